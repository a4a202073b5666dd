/*
 * Paints named one-colour symbols as vector shapes at any size. `paintSymbol` finds the drawing
 * function in `table`, maps the unit box onto a square around the given centre and calls the
 * function with a `Pen` that holds the painter and the colour. Coordinates and stroke widths are
 * both in box units, so they scale together. Gaps inside filled symbols are cut out of the path,
 * which lets the background show through. The table is built once, on first use.
 */
#include "kit/KitIcons.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <functional>
#include <numbers>

namespace MirelumeApp {
namespace {

// Symbols are drawn in a unit box (0..1 both ways, y down); `line` is the stroke width there.
struct Pen {
    // A reference to the caller's painter, so a `Pen` must not outlive the `paintSymbol` call that
    // makes it.
    QPainter& p;
    QColor c;
    static constexpr qreal line = 0.11;

    void stroke(const QPainterPath& path, qreal width = line) const {
        // The painter's scale applies to the width as well: 0.11 in a 16-pixel symbol is 1.76
        // pixels. Round caps add half the width at each end, so shapes need that much room to the
        // box's edge.
        QPen pen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.strokePath(path, pen);
    }
    void fill(const QPainterPath& path) const { p.fillPath(path, c); }
    void polyline(std::initializer_list<QPointF> pts, qreal width = line) const {
        QPainterPath path;
        // The first point must be a move; otherwise the path would start with a line from the
        // origin.
        bool first = true;
        for (QPointF pt : pts) {
            if (first)
                path.moveTo(pt);
            else
                path.lineTo(pt);
            first = false;
        }
        stroke(path, width);
    }
    void circle(QPointF c0, qreal r, bool filled, qreal width = line) const {
        QPainterPath path;
        path.addEllipse(c0, r, r);
        // A filled circle ignores `width`.
        filled ? fill(path) : stroke(path, width);
    }
};

using Draw = std::function<void(const Pen&)>;

QPainterPath regularPolygon(QPointF centre, qreal r, int sides, qreal rotationDeg) {
    QPainterPath path;
    for (int i = 0; i < sides; ++i) {
        // Angles start at the right and, as y points down, run clockwise. Eight sides turned by
        // 22.5 degrees put corners at 22.5 and 67.5, which makes the top, bottom and sides flat.
        const qreal a = (rotationDeg + 360.0 * i / sides) * std::numbers::pi / 180.0;
        const QPointF pt(centre.x() + r * std::cos(a), centre.y() + r * std::sin(a));
        i == 0 ? path.moveTo(pt) : path.lineTo(pt);
    }
    path.closeSubpath();
    return path;
}

QPainterPath star(QPointF centre, qreal outer, qreal inner) {
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        // Ten corners 36 degrees apart, starting straight up at -90. Even ones lie on the outer
        // radius and odd ones on the inner, giving five points.
        const qreal a = (-90.0 + 36.0 * i) * std::numbers::pi / 180.0;
        const qreal r = i % 2 == 0 ? outer : inner;
        const QPointF pt(centre.x() + r * std::cos(a), centre.y() + r * std::sin(a));
        i == 0 ? path.moveTo(pt) : path.lineTo(pt);
    }
    path.closeSubpath();
    return path;
}

void lock(const Pen& d, bool open) {
    QPainterPath body;
    body.addRoundedRect(QRectF(0.18, 0.45, 0.64, 0.5), 0.08, 0.08);
    d.fill(body);
    // The open shackle swings to the right of the body.
    const qreal left = open ? 0.62 : 0.32;
    QPainterPath shackle;
    shackle.moveTo(left, 0.46);
    shackle.lineTo(left, 0.28);
    // The arc starts at its left end (180 degrees), and the negative sweep takes it over the top
    // to the right end.
    shackle.arcTo(QRectF(left, 0.06, 0.36, 0.4), 180, -180);
    // Closed, the right leg ends at 0.46, just inside the body, whose top is at 0.45. Open, it
    // stops at 0.3 and hangs free.
    shackle.lineTo(left + 0.36, open ? 0.3 : 0.46);
    d.stroke(shackle, 0.1);
}

void recordCircle(const Pen& d, bool filled) {
    if (filled) {
        // One colour: a solid disc with a thin gap around its centre.
        QPainterPath disc, gap, centre;
        disc.addEllipse(QPointF(0.5, 0.5), 0.47, 0.47);
        gap.addEllipse(QPointF(0.5, 0.5), 0.33, 0.33);
        centre.addEllipse(QPointF(0.5, 0.5), 0.25, 0.25);
        // Leaves a ring from 0.33 to 0.47 and a centre disc of 0.25, with a clear gap of 0.08
        // between them.
        d.fill(disc.subtracted(gap).united(centre));
    } else {
        d.circle({0.5, 0.5}, 0.43, false, 0.08);
        d.circle({0.5, 0.5}, 0.22, true);
    }
}

void exclamation(const Pen& d, QPainterPath outline) {
    // The shape filled, the mark punched out of it.
    QPainterPath mark;
    // The mark spans y 0.3 to about 0.815, so an outline passed in must be wide enough there to
    // surround it.
    mark.addRoundedRect(QRectF(0.455, 0.3, 0.09, 0.34), 0.04, 0.04);
    mark.addEllipse(QPointF(0.5, 0.76), 0.055, 0.055);
    d.fill(outline.subtracted(mark));
}

const QHash<QString, Draw>& table() {
    static const QHash<QString, Draw> t = [] {
        QHash<QString, Draw> m;
        // The four chevrons are one shape: up is down with y mirrored, and left and right are up
        // and down with x and y swapped.
        m["chevron.down"] = [](const Pen& d) { d.polyline({{0.15, 0.33}, {0.5, 0.68}, {0.85, 0.33}}, 0.13); };
        m["chevron.up"] = [](const Pen& d) { d.polyline({{0.15, 0.67}, {0.5, 0.32}, {0.85, 0.67}}, 0.13); };
        m["chevron.left"] = [](const Pen& d) { d.polyline({{0.67, 0.15}, {0.32, 0.5}, {0.67, 0.85}}, 0.13); };
        m["chevron.right"] = [](const Pen& d) {
            d.polyline({{0.33, 0.15}, {0.68, 0.5}, {0.33, 0.85}}, 0.13);
        };
        m["slider.horizontal.3"] = [](const Pen& d) {
            const qreal ys[3] = {0.2, 0.5, 0.8}, xs[3] = {0.65, 0.3, 0.55};
            for (int i = 0; i < 3; ++i) {
                d.polyline({{0.06, ys[i]}, {0.94, ys[i]}}, 0.08);
                // Knobs of radius 0.1 on rows 0.3 apart leave 0.1 clear between neighbouring rows.
                d.circle({xs[i], ys[i]}, 0.1, true);
            }
        };
        m["gearshape"] = [](const Pen& d) {
            // The teeth are circles centred on the octagon's corners, so both use radius 0.36 and
            // steps of 45 degrees. The gear reaches 0.46 from the centre.
            QPainterPath gear = regularPolygon({0.5, 0.5}, 0.36, 8, 0);
            for (int i = 0; i < 8; ++i) {
                const qreal a = 45.0 * i * std::numbers::pi / 180.0;
                QPainterPath tooth;
                tooth.addEllipse(QPointF(0.5 + 0.36 * std::cos(a), 0.5 + 0.36 * std::sin(a)), 0.1, 0.1);
                // United rather than added, because overlapping subpaths would cancel out under
                // the default odd-even fill.
                gear = gear.united(tooth);
            }
            QPainterPath hole;
            hole.addEllipse(QPointF(0.5, 0.5), 0.14, 0.14);
            d.fill(gear.subtracted(hole));
        };
        m["checkmark"] = [](const Pen& d) { d.polyline({{0.12, 0.52}, {0.4, 0.8}, {0.9, 0.2}}, 0.13); };
        m["checkmark.circle.fill"] = [](const Pen& d) {
            QPainterPath disc;
            disc.addEllipse(QPointF(0.5, 0.5), 0.47, 0.47);
            QPainterPath tick;
            tick.moveTo(0.27, 0.52);
            tick.lineTo(0.44, 0.68);
            tick.lineTo(0.74, 0.34);
            // Subtraction works on areas, so the open tick is first turned into the outline of a
            // stroke 0.1 wide.
            QPainterPathStroker s;
            s.setWidth(0.1);
            s.setCapStyle(Qt::RoundCap);
            s.setJoinStyle(Qt::RoundJoin);
            d.fill(disc.subtracted(s.createStroke(tick)));
        };
        m["plus"] = [](const Pen& d) {
            d.polyline({{0.5, 0.12}, {0.5, 0.88}});
            d.polyline({{0.12, 0.5}, {0.88, 0.5}});
        };
        m["minus"] = [](const Pen& d) { d.polyline({{0.12, 0.5}, {0.88, 0.5}}); };
        m["minus.circle"] = [](const Pen& d) {
            d.circle({0.5, 0.5}, 0.43, false, 0.08);
            d.polyline({{0.3, 0.5}, {0.7, 0.5}}, 0.09);
        };
        m["trash"] = [](const Pen& d) {
            d.polyline({{0.1, 0.22}, {0.9, 0.22}}, 0.08);
            d.polyline({{0.38, 0.22}, {0.4, 0.08}, {0.6, 0.08}, {0.62, 0.22}}, 0.07);
            // The bin tapers from 0.6 wide at the lid line to 0.48 at the bottom.
            d.polyline({{0.2, 0.22}, {0.26, 0.92}, {0.74, 0.92}, {0.8, 0.22}}, 0.08);
            d.polyline({{0.42, 0.36}, {0.42, 0.78}}, 0.06);
            d.polyline({{0.58, 0.36}, {0.58, 0.78}}, 0.06);
        };
        // The centre sits below 0.5 because a star reaches further up than down: 0.44 against 0.44
        // * cos 36, about 0.36. The half stroke width of 0.04 brings its outer radius to the 0.48
        // of the filled star.
        m["star"] = [](const Pen& d) { d.stroke(star({0.5, 0.53}, 0.44, 0.19), 0.08); };
        m["star.fill"] = [](const Pen& d) { d.fill(star({0.5, 0.53}, 0.48, 0.2)); };
        m["lock.fill"] = [](const Pen& d) { lock(d, false); };
        m["lock.open.fill"] = [](const Pen& d) { lock(d, true); };
        m["snowflake"] = [](const Pen& d) {
            for (int i = 0; i < 3; ++i) {
                // Three lines through the centre, at 90, 150 and 210 degrees, make six arms.
                const qreal a = (90.0 + 60.0 * i) * std::numbers::pi / 180.0;
                const QPointF u(std::cos(a) * 0.45, std::sin(a) * 0.45);
                d.polyline({{0.5 - u.x(), 0.5 - u.y()}, {0.5 + u.x(), 0.5 + u.y()}}, 0.08);
                // The sign picks the arm at either end of the line.
                for (int s : {-1, 1}) {
                    // The branches leave the arm at 70 % of its length. Each runs 0.3 of the
                    // length outwards and 0.3 sideways, so it slants by 45 degrees and ends level
                    // with the arm's tip.
                    const QPointF tip(0.5 + s * u.x() * 0.7, 0.5 + s * u.y() * 0.7);
                    const QPointF side(-u.y() * 0.3, u.x() * 0.3);
                    d.polyline({tip + side + QPointF(s * u.x(), s * u.y()) * 0.3, tip,
                                tip - side + QPointF(s * u.x(), s * u.y()) * 0.3},
                               0.07);
                }
            }
        };
        m["record.circle"] = [](const Pen& d) { recordCircle(d, false); };
        m["record.circle.fill"] = [](const Pen& d) { recordCircle(d, true); };
        m["play.fill"] = [](const Pen& d) {
            QPainterPath tri;
            tri.moveTo(0.22, 0.12);
            tri.lineTo(0.86, 0.5);
            tri.lineTo(0.22, 0.88);
            tri.closeSubpath();
            d.fill(tri);
        };
        m["stop.fill"] = [](const Pen& d) {
            QPainterPath sq;
            sq.addRoundedRect(QRectF(0.16, 0.16, 0.68, 0.68), 0.1, 0.1);
            d.fill(sq);
        };
        m["film.fill"] = [](const Pen& d) {
            QPainterPath body;
            body.addRoundedRect(QRectF(0.14, 0.06, 0.72, 0.88), 0.08, 0.08);
            QPainterPath holes;
            for (int i = 0; i < 4; ++i) {
                // The four rows start at 0.14, 0.34, 0.54 and 0.74; the last ends at 0.84, inside
                // the body's lower edge at 0.94.
                holes.addRect(QRectF(0.2, 0.14 + 0.2 * i, 0.09, 0.1));
                holes.addRect(QRectF(0.71, 0.14 + 0.2 * i, 0.09, 0.1));
            }
            holes.addRect(QRectF(0.36, 0.14, 0.28, 0.3));
            holes.addRect(QRectF(0.36, 0.56, 0.28, 0.3));
            d.fill(body.subtracted(holes));
        };
        m["waveform"] = [](const Pen& d) {
            const qreal hs[7] = {0.2, 0.45, 0.75, 0.5, 0.85, 0.4, 0.2};
            for (int i = 0; i < 7; ++i) {
                // Seven bars have six gaps of 0.14, which spread them from 0.08 to 0.92. Each is
                // centred on y 0.5.
                const qreal x = 0.08 + i * (0.84 / 6);
                d.polyline({{x, 0.5 - hs[i] / 2}, {x, 0.5 + hs[i] / 2}}, 0.08);
            }
        };
        m["waveform.path"] = [](const Pen& d) {
            QPainterPath path;
            path.moveTo(0.04, 0.5);
            for (int i = 1; i <= 48; ++i) {
                const qreal x = i / 48.0;
                // The half sine is zero at both ends, so the wave swells and fades. The factor 6
                // pi gives three cycles, drawn with 16 segments each; the highest crest, at x =
                // 5/12, rises about 0.41.
                const qreal env = std::sin(x * std::numbers::pi);
                path.lineTo(0.04 + 0.92 * x, 0.5 - 0.42 * env * std::sin(x * 6 * std::numbers::pi));
            }
            d.stroke(path, 0.08);
        };
        m["square.and.arrow.down"] = [](const Pen& d) {
            // The tray is open between 0.32 and 0.68 at the top, where the arrow comes in.
            d.polyline({{0.32, 0.36}, {0.14, 0.36}, {0.14, 0.94}, {0.86, 0.94}, {0.86, 0.36}, {0.68, 0.36}},
                       0.08);
            d.polyline({{0.5, 0.04}, {0.5, 0.66}}, 0.09);
            d.polyline({{0.32, 0.48}, {0.5, 0.66}, {0.68, 0.48}}, 0.09);
        };
        m["exclamationmark.triangle.fill"] = [](const Pen& d) {
            QPainterPath tri;
            tri.moveTo(0.5, 0.06);
            tri.lineTo(0.97, 0.92);
            tri.lineTo(0.03, 0.92);
            tri.closeSubpath();
            // At the top of the mark (y 0.3) the triangle is about 0.13 wide on each side of the
            // middle, and the mark needs 0.045.
            exclamation(d, tri);
        };
        m["exclamationmark.octagon.fill"] = [](const Pen& d) {
            exclamation(d, regularPolygon({0.5, 0.5}, 0.49, 8, 22.5));
        };
        m["die.face.5"] = [](const Pen& d) {
            QPainterPath face;
            face.addRoundedRect(QRectF(0.08, 0.08, 0.84, 0.84), 0.16, 0.16);
            d.stroke(face, 0.07);
            for (QPointF pip : {QPointF(0.3, 0.3), QPointF(0.7, 0.3), QPointF(0.5, 0.5), QPointF(0.3, 0.7),
                                QPointF(0.7, 0.7)})
                d.circle(pip, 0.075, true);
        };
        m["circle.hexagongrid.fill"] = [](const Pen& d) {
            QPainterPath disc;
            disc.addEllipse(QPointF(0.5, 0.5), 0.47, 0.47);
            // The outer six cells all lie 0.26 from the centre, 60 degrees apart. Neighbours face
            // each other with flat sides about 0.087 apart, so they do not overlap and can simply
            // be added to one path.
            QPainterPath cells;
            for (QPointF c : {QPointF(0.5, 0.5), QPointF(0.5, 0.24), QPointF(0.5, 0.76), QPointF(0.275, 0.37),
                              QPointF(0.725, 0.37), QPointF(0.275, 0.63), QPointF(0.725, 0.63)})
                cells.addPath(regularPolygon(c, 0.1, 6, 0));
            d.fill(disc.subtracted(cells));
        };
        m["arrow.up.left.and.arrow.down.right"] = [](const Pen& d) {
            d.polyline({{0.1, 0.1}, {0.42, 0.42}}, 0.08);
            d.polyline({{0.1, 0.38}, {0.1, 0.1}, {0.38, 0.1}}, 0.08);
            // The second arrow is the first turned by 180 degrees: each coordinate becomes 1 minus
            // itself.
            d.polyline({{0.9, 0.9}, {0.58, 0.58}}, 0.08);
            d.polyline({{0.9, 0.62}, {0.9, 0.9}, {0.62, 0.9}}, 0.08);
        };
        // The restore glyph: the same two diagonals with the heads turned inwards, towards the centre.
        m["arrow.down.right.and.arrow.up.left"] = [](const Pen& d) {
            d.polyline({{0.1, 0.1}, {0.42, 0.42}}, 0.08);
            d.polyline({{0.14, 0.42}, {0.42, 0.42}, {0.42, 0.14}}, 0.08);
            d.polyline({{0.9, 0.9}, {0.58, 0.58}}, 0.08);
            d.polyline({{0.86, 0.58}, {0.58, 0.58}, {0.58, 0.86}}, 0.08);
        };
        return m;
    }();
    return t;
}

} // namespace

// A fixed order for listing, which the hash table does not give. The names repeat the keys of
// `table`, so a symbol added or renamed there must be changed here too.
const QStringList& symbolNames() {
    static const QStringList names = {"chevron.down",
                                      "chevron.up",
                                      "chevron.left",
                                      "chevron.right",
                                      "slider.horizontal.3",
                                      "gearshape",
                                      "checkmark",
                                      "checkmark.circle.fill",
                                      "plus",
                                      "minus",
                                      "minus.circle",
                                      "trash",
                                      "star",
                                      "star.fill",
                                      "lock.fill",
                                      "lock.open.fill",
                                      "snowflake",
                                      "record.circle",
                                      "record.circle.fill",
                                      "play.fill",
                                      "stop.fill",
                                      "film.fill",
                                      "waveform",
                                      "waveform.path",
                                      "square.and.arrow.down",
                                      "exclamationmark.triangle.fill",
                                      "exclamationmark.octagon.fill",
                                      "die.face.5",
                                      "circle.hexagongrid.fill",
                                      "arrow.up.left.and.arrow.down.right",
                                      "arrow.down.right.and.arrow.up.left"};
    return names;
}

// Asks the table, not the list, so the answer agrees with what `paintSymbol` can draw. The match
// is exact, including case.
bool hasSymbol(const QString& name) { return table().contains(name); }

bool paintSymbol(QPainter& p, const QString& name, QPointF centre, qreal size, const QColor& colour) {
    const auto it = table().find(name);
    // An unknown name or a size of zero or less returns false before the painter is touched.
    if (it == table().end() || size <= 0) return false;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The move must come before the scaling, or the offset would be scaled too. With centre (50,
    // 20) and size 16, the box's corner (0, 0) lands on (42, 12) and (1, 1) on (58, 28).
    p.translate(centre.x() - size / 2, centre.y() - size / 2);
    p.scale(size, size);
    it.value()(Pen{p, colour});
    // Gives the caller back its own transform and render hints.
    p.restore();
    return true;
}

} // namespace MirelumeApp
