/*
 * Paints the metal knob face, the brushed cap and the fader cap as stacks of gradients, blurred
 * layers and strokes. A resting dial is drawn once into the painter object's own image and then
 * copied, while any other dial is drawn straight onto the target. Both ways run through the same
 * direct drawing, which stacks well, cap, highlight, track, value arc, rings and pointer from back
 * to front. The costly parts come from one process-wide layer cache keyed by name, size and pixel
 * ratio, so a cached drawing may depend on nothing else that varies. Lengths are in points and are
 * multiplied by the pixel ratio just for blurring.
 */
#include "kit/MachinedPaint.h"

#include "kit/OvColor.h"
#include "kit/model/KnobModel.h"
#include "kit/model/MachinedSurface.h"

#include <QLinearGradient>
#include <QRadialGradient>

#include <cmath>

namespace MirelumeApp {
namespace {

// Channels run 0 to 255 while the alpha is a fraction from 0 to 1.
QColor rgb(int r, int g, int b, qreal a = 1.0) {
    QColor c(r, g, b);
    c.setAlphaF(static_cast<float>(a));
    return c;
}

template <class G> void setStops(G& g, const std::vector<GradientStop>& stops) {
    for (const auto& s : stops) g.setColorAt(s.location, ovColor(s.color));
}

// Spreads the colours from 0 to 1 inclusive: six colours land at 0, 0.2, 0.4, 0.6, 0.8 and 1. A
// single colour goes to 0, which avoids dividing by zero, and an empty list gives no stops.
std::vector<std::pair<qreal, QColor>> evenly(const std::vector<QColor>& colours) {
    std::vector<std::pair<qreal, QColor>> out;
    for (std::size_t i = 0; i < colours.size(); ++i)
        out.emplace_back(colours.size() > 1 ? static_cast<qreal>(i) / (colours.size() - 1) : 0.0, colours[i]);
    return out;
}

// A transparent image of `logical` points at the painter's pixel ratio.
QImage layerImage(QSizeF logical, qreal dpr) {
    // The extra pixel each way keeps a rounded-down size from cutting the edge. A side of 40.2
    // points at ratio 2 is 80.4 pixels, rounds to 80 and becomes 81.
    QImage img((logical * dpr).toSize() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::transparent);
    return img;
}

// A painter without a device counts as ratio 1.
qreal ratioOf(const QPainter& p) { return p.device() ? p.device()->devicePixelRatioF() : 1.0; }

// Draws `layer` with its shadow under it (the shadow from the layer's combined outline).
void drawWithShadow(QPainter& p, const QImage& layer, QColor shadow, qreal radius, QPointF offset) {
    p.drawImage(offset, shadowImage(layer, shadow, radius));
    p.drawImage(QPointF(0, 0), layer);
}

void paintWell(QPainter& p, QPointF c, double s) {
    const double r = 0.56 * s;
    QRadialGradient g(c, r);
    g.setColorAt(0.0, rgb(6, 6, 7));
    // The gradient is measured in fractions of r, so this stop keeps the colour flat out to 0.3 of
    // the dial size. At size 48 that is 14.4 of the 26.88 point radius.
    g.setColorAt(0.3 / 0.56, rgb(6, 6, 7));
    g.setColorAt(1.0, rgb(4, 4, 5));
    const QRectF circle(c.x() - r, c.y() - r, 2 * r, 2 * r);
    QPainterPath disc;
    disc.addEllipse(circle);
    p.fillPath(disc, g);
    // The inner border, blurred, kept inside the well.
    {
        const qreal dpr = ratioOf(p);
        // Room around the circle for the blur to spread into; the same pad is taken off again when
        // the image is placed.
        const double pad = 6;
        QImage border = layerImage(circle.size() + QSizeF(2 * pad, 2 * pad), dpr);
        {
            QPainter bp(&border);
            bp.setRenderHint(QPainter::Antialiasing);
            bp.setPen(QPen(rgb(4, 4, 5), 3));
            // Insetting by 1.5, half the pen's width, puts the whole 3 point stroke inside the
            // circle before it is blurred.
            bp.drawEllipse(QRectF(pad, pad, circle.width(), circle.height()).adjusted(1.5, 1.5, -1.5, -1.5));
        }
        border = gaussianBlurred(border, 2.5 * dpr);
        p.save();
        // The blur also spreads outwards, so the disc clips it. Intersecting respects a clip the
        // caller already set, and the restore lifts this one before the rim is stroked.
        p.setClipPath(disc, Qt::IntersectClip);
        p.drawImage(circle.topLeft() - QPointF(pad, pad), border);
        p.restore();
    }
    QPen rim(rgb(68, 70, 76, 0.3), 1.2);
    rim.setCapStyle(Qt::RoundCap);
    // The rim light covers 126° of the lower edge, from just below 3 o'clock round through 6
    // o'clock to the lower left.
    p.strokePath(clockwiseArc(circle, 108, 234), rim);
}

void paintTrack(QPainter& p, QPointF c, double s, const DialMetrics& m) {
    const double r = 0.45 * s;
    const QRectF circle(c.x() - r, c.y() - r, 2 * r, 2 * r);
    const auto stroke = [&](QColor colour, double width, QPointF shift) {
        QPen pen(colour, width);
        pen.setCapStyle(Qt::FlatCap);
        p.strokePath(clockwiseArc(circle.translated(shift), -135, 135), pen);
    };
    // The order makes the groove look cut in: a dark copy shifted up and left, the groove over it,
    // then a thin light line shifted down and right. Drawing the groove last would hide most of
    // the sheen.
    stroke(ovColor(KnobGrooveMetrics::shadowColor), m.grooveWidth, QPointF(-0.7, -0.7));
    stroke(ovColor(KnobGrooveMetrics::grooveColor), m.grooveWidth, QPointF(0, 0));
    stroke(ovColor(OvTheme::knobSheen, 0.2), 1.4, QPointF(1, 1));
}

} // namespace

LayerCache& machinedLayerCache() {
    // Built on the first call and shared by every later caller for the rest of the process.
    static LayerCache cache;
    return cache;
}

QPainterPath clockwiseArc(const QRectF& rect, double fromDegrees, double toDegrees) {
    QPainterPath path;
    // Qt measures arc angles anticlockwise from 3 o'clock, so the start is 90 minus the clockwise
    // angle and the sweep is negated. From -135 to 135 this starts at Qt's 225° and sweeps -270°,
    // passing over the top.
    path.arcMoveTo(rect, 90.0 - fromDegrees);
    path.arcTo(rect, 90.0 - fromDegrees, -(toDegrees - fromDegrees));
    return path;
}

QImage shadowImage(const QImage& layer, const QColor& colour, qreal radiusPoints) {
    QImage shape = layer.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        QPainter sp(&shape);
        // SourceIn keeps the layer's alpha and replaces its colour, so soft edges stay soft and a
        // half-transparent pixel casts half the shadow.
        sp.setCompositionMode(QPainter::CompositionMode_SourceIn);
        sp.fillRect(QRectF(0, 0, shape.width(), shape.height()), colour);
    }
    const qreal dpr = layer.devicePixelRatio();
    // The blur works on pixels, so the radius in points is scaled up. The ratio is then set on the
    // result so that it covers the same area in points as the layer.
    QImage blurred = gaussianBlurred(shape, radiusPoints * dpr);
    blurred.setDevicePixelRatio(dpr);
    return blurred;
}

// Works from the width alone, so the rectangle should be square. The layers build on each other:
// overlay and screen blend with what is already there, so the wall must be painted first.
void paintBrushedMetalCap(QPainter& p, const QRectF& rect, int spokes) {
    const double S = rect.width();
    const QPointF c = rect.center();
    QPainterPath circle;
    circle.addEllipse(rect);
    p.save();
    p.setClipPath(circle, Qt::IntersectClip);
    // 1. Wall.
    QLinearGradient wall(rect.topLeft(), rect.bottomRight());
    wall.setColorAt(0, ovColor(OvTheme::knobWallHi));
    wall.setColorAt(1, ovColor(OvTheme::knobWallLo));
    p.fillRect(rect, wall);
    // 2. Striations.
    QLinearGradient stri(QPointF(rect.left(), c.y()), QPointF(rect.right(), c.y()));
    setStops(stri, MachinedSurface::striationStops(48, OvTheme::knobWallHi, OvTheme::knobWallLo));
    p.setCompositionMode(QPainter::CompositionMode_Overlay);
    p.setOpacity(0.22);
    p.fillRect(rect, stri);
    // 3. Angular sheen.
    const QColor lo = ovColor(OvTheme::knobWallLo), hi = ovColor(OvTheme::knobWallHi);
    p.setOpacity(0.6);
    // The six stops are a fifth of a turn apart, so the bright part lies 144° to 216° past the
    // start angle. Both ends have the same colour, which leaves no visible seam where the turn
    // closes.
    p.fillRect(rect, clockwiseAngularGradient(c, 45, evenly({lo, lo, hi, hi, lo, lo})));
    p.setOpacity(1);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);

    // 4. The flat top, drawn on its own so its shadow follows it.
    const double T = 0.76 * S;
    const qreal dpr = ratioOf(p);
    // The margin holds the flat top's shadow, which is blurred and dropped slightly. At S = 48 the
    // top is 36.48 points wide with 6.8 points of margin on each side.
    const double pad = 0.1 * S + 2;
    QImage top = layerImage(QSizeF(T + 2 * pad, T + 2 * pad), dpr);
    {
        QPainter tp(&top);
        tp.setRenderHint(QPainter::Antialiasing);
        const QRectF disc(pad, pad, T, T);
        const QPointF tc = disc.center();
        QPainterPath dp;
        dp.addEllipse(disc);
        tp.setClipPath(dp);
        QLinearGradient fill(disc.topLeft(), disc.bottomRight());
        fill.setColorAt(0, ovColor(OvTheme::knobTopFlat));
        fill.setColorAt(0.5, ovColor(OvTheme::knobTopFlat));
        fill.setColorAt(1, ovColor(OvTheme::knobTopFlat, 0.85));
        tp.fillRect(disc, fill);
        tp.setCompositionMode(QPainter::CompositionMode_Overlay);
        // Each call builds a whole turn of brush marks around the top's centre; the opacity set
        // just before the fill decides how strongly they show.
        const auto brush = [&](int count, double startDegrees) {
            std::vector<std::pair<qreal, QColor>> stops;
            for (const auto& s : brushStops(count)) stops.emplace_back(s.location, ovColor(s.color));
            return clockwiseAngularGradient(tc, startDegrees, stops);
        };
        tp.setOpacity(0.3);
        tp.fillRect(disc, brush(spokes, 90));
        // The fine layer turned 11° clockwise: its gradient starts 11° further round.
        tp.setOpacity(0.16);
        // With 84 spokes this layer asks for 175, so the fine marks do not simply repeat the
        // coarse ones.
        tp.fillRect(disc, brush(2 * spokes + 7, 90 + 11));
        tp.setOpacity(1);
        tp.setCompositionMode(QPainter::CompositionMode_Screen);
        QRadialGradient hl(QPointF(disc.left() + 0.3 * T, disc.top() + 0.24 * T), 0.62 * T);
        hl.setColorAt(0, ovColor(OvTheme::knobSheen, 0.10));
        hl.setColorAt(1, ovColor(OvTheme::knobSheen, 0.0));
        tp.fillRect(disc, hl);
        tp.setCompositionMode(QPainter::CompositionMode_SourceOver);
        // The bevel never gets thinner than 1.6 points. The proportional width takes over above
        // about S = 73; at S = 100 it is 2.2.
        const double chamfer = std::max(0.022 * S, 1.6);
        const QColor ch = ovColor(OvTheme::knobChamfer), chHalf = ovColor(OvTheme::knobChamfer, 0.5);
        // The bevel is bright around 225°, where the gradient starts and ends, and falls to the
        // dark wall colour on the opposite side.
        QPen pen(QBrush(clockwiseAngularGradient(tc, 225, evenly({ch, chHalf, lo, lo, chHalf, ch}))),
                 chamfer);
        tp.setPen(pen);
        tp.setBrush(Qt::NoBrush);
        tp.drawEllipse(strokeInsideRect(disc, chamfer));
    }
    // Taking off the pad as well as half the top puts the disc, not its padded image, on the cap's
    // centre. The cap's circular clip is still in force, so the shadow cannot leave the wall.
    const QPointF topAt(c.x() - T / 2 - pad, c.y() - T / 2 - pad);
    p.drawImage(topAt + QPointF(0, 0.012 * S), shadowImage(top, QColor(0, 0, 0, 166), 0.018 * S));
    p.drawImage(topAt, top);
    p.restore();
}

// The body, striations, sheen and grip are painted inside the clip. The edge comes after the
// restore and uses the same corner radius of 0.18 of the shorter side, so the two must change
// together.
void paintMachinedFaderCap(QPainter& p, const QRectF& rect) {
    const double w = rect.width(), h = rect.height();
    const QPainterPath shape = continuousRoundedRect(rect, 0.18 * std::min(w, h));
    p.save();
    p.setClipPath(shape, Qt::IntersectClip);
    // 1. Body.
    QLinearGradient body(rect.topLeft(), rect.bottomRight());
    body.setColorAt(0, ovColor(OvTheme::knobTopFlat));
    body.setColorAt(0.5, ovColor(OvTheme::knobTopFlat));
    body.setColorAt(1, ovColor(OvTheme::knobWallHi));
    p.fillRect(rect, body);
    // 2. Striations.
    QLinearGradient stri(QPointF(rect.left(), rect.center().y()), QPointF(rect.right(), rect.center().y()));
    setStops(stri, MachinedSurface::striationStops(26, OvTheme::knobWallHi, OvTheme::knobWallLo));
    p.setCompositionMode(QPainter::CompositionMode_Overlay);
    p.setOpacity(0.26);
    p.fillRect(rect, stri);
    p.setOpacity(1);
    // 3. Sheen.
    p.setCompositionMode(QPainter::CompositionMode_Screen);
    QRadialGradient sheen(QPointF(rect.left() + 0.28 * w, rect.top() + 0.18 * h), 0.9 * h);
    sheen.setColorAt(0, ovColor(OvTheme::knobSheen, 0.14));
    sheen.setColorAt(1, ovColor(OvTheme::knobSheen, 0.0));
    p.fillRect(rect, sheen);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // 4. Grip: the dark column, then the light one, per groove.
    const int grooves = w >= 32 ? 5 : 3;
    // Both groove counts are odd, so integer division finds a true middle: index 2 of 5, or 1 of
    // 3.
    const int centreIndex = grooves / 2;
    const double spacing = 0.075 * w;
    const double centreLight = std::max(0.04 * w, 1.5);
    double rowWidth = 0;
    // Adds up the same widths the drawing loop steps by, so that the row can be centred. At w = 40
    // the middle light column is 1.6, the columns total 10.6 and the four gaps 12, giving a row of
    // 22.6 that starts 11.3 left of centre.
    for (int i = 0; i < grooves; ++i) rowWidth += 1 + (i == centreIndex ? centreLight : 1.0);
    rowWidth += spacing * (grooves - 1);
    double x = rect.center().x() - rowWidth / 2;
    for (int i = 0; i < grooves; ++i) {
        const bool centre = i == centreIndex;
        const double gh = (centre ? 0.62 : 0.44) * h;
        const double top = rect.center().y() - gh / 2;
        const double light = centre ? centreLight : 1.0;
        // The dark line and the light one to its right share an edge, which makes each pair read
        // as a cut. The middle groove is taller, and its light is wider and brighter.
        p.fillRect(QRectF(x, top, 1, gh), rgb(4, 4, 5, 0.9));
        p.fillRect(QRectF(x + 1, top, light, gh),
                   centre ? ovColor(OvTheme::knobSheen, 0.72) : ovColor(OvTheme::knobChamfer, 0.5));
        x += 1 + light + spacing;
    }
    p.restore();
    // 5. Edge.
    QLinearGradient edge(rect.topLeft(), rect.bottomRight());
    edge.setColorAt(0, ovColor(OvTheme::knobChamfer, 0.85));
    edge.setColorAt(0.5, ovColor(OvTheme::knobChamfer, 0.2));
    edge.setColorAt(1, rgb(4, 4, 5));
    strokeInside(p, rect, 0.18 * std::min(w, h), edge, 1);
}

void DialPainter::paint(QPainter& p, QPointF c, const DialPaintState& st) {
    const QTransform t = p.deviceTransform();
    const qreal scale = t.m11();
    // Copying is limited to cases where image pixels match device pixels one to one: no rotation,
    // shear or mirroring, and a scale equal to the device's own ratio. Active states are left out
    // because they change from frame to frame and use screen blending.
    const bool copyable = st.activeAmount == 0 && !st.active && t.type() <= QTransform::TxScale &&
                          scale > 0 && scale == t.m22() && scale == ratioOf(p) && p.opacity() == 1.0 &&
                          p.compositionMode() == QPainter::CompositionMode_SourceOver;
    if (!copyable) {
        paintDirectly(p, c, st);
        return;
    }
    // The face's reach from its centre: the cap with its shadow (shifted right), the well, the
    // driven rings with their glow.
    const double s = st.size;
    // These are the half sides of the cap and well images built in the direct drawing; the cap's
    // 0.765 is 0.5 + 0.245 of padding + 0.02 of shift. At size 48 they are 40.72 and 30.88. If
    // padding grows there and not here, the copied face is cut off.
    double reach = std::max(0.765 * s + 4, (1.12 * s + 8) / 2);
    // A ring's stroke straddles its circle, so half the glow's width lies beyond the radius.
    for (const auto& ring : st.rings) reach = std::max(reach, (ring.frame + ring.glowWidth) / 2);
    const int halfPixels = static_cast<int>(std::ceil((reach + 2) * scale));
    // The centre on the device: its whole pixel and where it falls inside it.
    const QPointF device = t.map(c);
    const QPointF whole(std::floor(device.x()), std::floor(device.y()));
    // A centre at device x 100.25 splits into pixel 100 and offset 0.25. Moving the dial by whole
    // pixels leaves the offset as it was and so reuses the image.
    const QPointF offset = device - whole;
    if (restingFace_.isNull() || !(st == restingState_) || scale != restingScale_ ||
        offset != restingOffset_ || restingFace_.width() != 2 * halfPixels) {
        restingFace_ = QImage(2 * halfPixels, 2 * halfPixels, QImage::Format_ARGB32_Premultiplied);
        restingFace_.setDevicePixelRatio(scale);
        restingFace_.fill(Qt::transparent);
        {
            QPainter fp(&restingFace_);
            // Puts the centre at the same place within a pixel as on the real device, so
            // antialiased edges come out alike. Dividing by the scale turns pixels into the
            // image's points.
            paintDirectly(fp, (QPointF(halfPixels, halfPixels) + offset) / scale, st);
        }
        restingState_ = st;
        restingScale_ = scale;
        restingOffset_ = offset;
        ++restingFaceDraws_;
    }
    // Maps a whole device pixel back to the painter's coordinates, so the image lands on the pixel
    // grid and is not resampled.
    const QPointF corner = t.inverted().map(whole - QPointF(halfPixels, halfPixels));
    p.drawImage(corner, restingFace_);
}

// Each cached image is drawn before the next cache call, so no reference has to outlive one. The
// painter's state is saved at the start and restored at the end, because the pointer step leaves
// it moved and turned.
void DialPainter::paintDirectly(QPainter& p, QPointF c, const DialPaintState& st) {
    const double s = st.size;
    const auto m = DialMetrics::forSize(s);
    const qreal dpr = ratioOf(p);
    const double shift = 0.02 * s;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Cached layers are resampled when the dial grows under a drag or the pointer turns; smoothing
    // keeps them from looking jagged.
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const double scale = 1.0 + 0.05 * st.activeAmount;
    // Moving the centre to the origin and back makes the dial grow around its own centre, by at
    // most 5% when activeAmount is 1.
    p.translate(c);
    p.scale(scale, scale);
    p.translate(-c);

    // 1. Well (flattened per size).
    const double wellSide = 1.12 * s + 8;
    const QImage& well = machinedLayerCache().image(
        QStringLiteral("well"), QSizeF(wellSide, wellSide), 0, dpr,
        [&](QPainter& lp, QSizeF sz) { paintWell(lp, QPointF(sz.width() / 2, sz.height() / 2), s); });
    p.drawImage(c - QPointF(wellSide / 2, wellSide / 2), well);

    // 2. Cap with its drop shadow (flattened per size).
    const double capPad = 0.085 * s * 2 + 0.075 * s + 4;
    // The padding allows twice the shadow's blur radius, its downward drop and 4 points more. At
    // size 48 that is 15.76 on each side, for an image 79.52 wide.
    const double capSide = s + 2 * capPad;
    const QImage& cap = machinedLayerCache().image(
        QStringLiteral("cap"), QSizeF(capSide, capSide), 0, dpr, [&](QPainter& lp, QSizeF sz) {
            QImage body = layerImage(sz, dpr);
            {
                QPainter bp(&body);
                bp.setRenderHint(QPainter::Antialiasing);
                paintBrushedMetalCap(bp, QRectF(capPad, capPad, s, s), capSpokes);
            }
            drawWithShadow(lp, body, QColor(0, 0, 0, 153), 0.085 * s, QPointF(0.012 * s, 0.075 * s));
        });
    // The cap sits 2% of the size to the right of the well's centre; the highlight and pointer
    // take the same shift to stay on it.
    p.drawImage(c - QPointF(capSide / 2 - shift, capSide / 2), cap);

    // 3. Sweep highlight while dragged.
    if (st.active) {
        const double hlPad = 0.3 * s;
        const double hlSide = s + 2 * hlPad;
        // Cached unturned, so one blurred stroke serves every sweep angle.
        const QImage& hl = machinedLayerCache().image(
            QStringLiteral("sweep"), QSizeF(hlSide, hlSide), 0, dpr, [&](QPainter& lp, QSizeF sz) {
                QImage stroke = layerImage(sz, dpr);
                {
                    QPainter sp(&stroke);
                    sp.setRenderHint(QPainter::Antialiasing);
                    const double r = 0.46 * s;
                    const QPointF hc(sz.width() / 2, sz.height() / 2);
                    QPen pen(rgb(244, 236, 220, 0.35), 0.3 * s);
                    pen.setCapStyle(Qt::RoundCap);
                    sp.strokePath(clockwiseArc(QRectF(hc.x() - r, hc.y() - r, 2 * r, 2 * r), 90, 126), pen);
                }
                QImage blurred = gaussianBlurred(stroke, 0.12 * s * dpr);
                blurred.setDevicePixelRatio(dpr);
                lp.drawImage(QPointF(0, 0), blurred);
            });
        // The turned highlight is cut to the cap's circle in an image of its own. DestinationIn
        // erases what lies outside its shape, so using it on the target would wipe the face
        // already painted.
        QImage masked = layerImage(QSizeF(s, s), dpr);
        {
            QPainter mp(&masked);
            mp.setRenderHint(QPainter::Antialiasing);
            mp.setRenderHint(QPainter::SmoothPixmapTransform);
            mp.translate(s / 2, s / 2);
            mp.rotate(st.sweep);
            mp.drawImage(QPointF(-hlSide / 2, -hlSide / 2), hl);
            // Back to unturned coordinates, so the circle is placed from the image's corner.
            mp.resetTransform();
            mp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            QPainterPath disc;
            disc.addEllipse(QRectF(0, 0, s, s));
            mp.fillPath(disc, Qt::black);
        }
        p.setCompositionMode(QPainter::CompositionMode_Screen);
        p.drawImage(c - QPointF(s / 2 - shift, s / 2), masked);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }

    // 4. Engraved track (flattened per size, with a margin of m so the strokes are not cut).
    const double trackSide = m.trackDiameter + 2 * m.grooveWidth + 4;
    const QImage& track = machinedLayerCache().image(
        QStringLiteral("track"), QSizeF(trackSide, trackSide), 0, dpr,
        [&](QPainter& lp, QSizeF sz) { paintTrack(lp, QPointF(sz.width() / 2, sz.height() / 2), s, m); });
    p.drawImage(c - QPointF(trackSide / 2, trackSide / 2), track);

    // 5. Value arc.
    const double r = m.trackDiameter / 2;
    const QRectF circle(c.x() - r, c.y() - r, 2 * r, 2 * r);
    const double theta = DialMetrics::pointerAngle(std::clamp(st.value, 0.0f, 1.0f));
    // An angle of -135 is the start of the track, so a dial at its minimum gets no arc, shadow or
    // glow.
    if (theta > -135) {
        QPen shadow(ovColor(KnobGrooveMetrics::shadowColor, 0.6), 1);
        shadow.setCapStyle(Qt::FlatCap);
        p.strokePath(clockwiseArc(circle.translated(-0.7, -0.7), -135, theta), shadow);
        const QPainterPath arc = clockwiseArc(circle, -135, theta);
        if (st.activeAmount > 0) {
            const double pad = 12;
            QImage glow = layerImage(QSizeF(2 * r + 2 * pad, 2 * r + 2 * pad), dpr);
            {
                QPainter gp(&glow);
                gp.setRenderHint(QPainter::Antialiasing);
                // Shifts the arc's own coordinates so that its circle starts at the pad inside the
                // glow image.
                gp.translate(pad - circle.left(), pad - circle.top());
                QPen gpen(ovColor(OvTheme::knobFill, 0.55 * st.activeAmount), m.valueWidth);
                gpen.setCapStyle(Qt::FlatCap);
                gp.strokePath(arc, gpen);
            }
            // Strength and spread both follow the easing: at activeAmount 0.5 the alpha is 0.275
            // and the blur radius 2 points.
            glow = gaussianBlurred(glow, 4 * st.activeAmount * dpr);
            glow.setDevicePixelRatio(dpr);
            p.drawImage(circle.topLeft() - QPointF(pad, pad), glow);
        }
        // The colour follows the active flag, so it switches at once while the glow eases.
        QPen pen(ovColor(st.active ? OvTheme::knobFillSoft : OvTheme::knobFill), m.valueWidth);
        pen.setCapStyle(Qt::FlatCap);
        p.strokePath(arc, pen);
    }

    // 6, 7. Driven rings: the glow, then the arc, from the 7:30 position clockwise.
    for (const auto& ring : st.rings) {
        // A ring with no arc opacity or no sweep is skipped whole, its glow included.
        if (ring.arcOpacity <= 0 || ring.sweepDegrees <= 0) continue;
        const double rr = ring.frame / 2;
        const QRectF rc(c.x() - rr, c.y() - rr, 2 * rr, 2 * rr);
        const QPainterPath path = clockwiseArc(rc, -135, -135 + ring.sweepDegrees);
        QPen glow(ovColor(ring.tint, ring.glowOpacity), ring.glowWidth);
        glow.setCapStyle(Qt::RoundCap);
        p.strokePath(path, glow);
        QPen arc(ovColor(ring.tint, ring.arcOpacity), ring.arcWidth);
        arc.setCapStyle(Qt::RoundCap);
        p.strokePath(path, arc);
    }

    // 8. Pointer: slot, its rim and the indicator, lifted, turned and shifted with the cap.
    p.translate(c + QPointF(shift, 0));
    // Turning before lifting makes the lift run along the pointer: at 0° the slot moves up, at 90°
    // to the right. From here on coordinates are relative to the pointer.
    p.rotate(theta);
    p.translate(0, -m.pointerLift);
    const QRectF slot(-m.slotWidth / 2, -m.slotHeight / 2, m.slotWidth, m.slotHeight);
    p.fillPath(continuousRoundedRect(slot, m.slotWidth / 2), rgb(4, 4, 5));
    QLinearGradient rim(slot.topLeft(), slot.bottomRight());
    rim.setColorAt(0, ovColor(OvTheme::knobSheen, 0.55));
    rim.setColorAt(0.5, QColor(0, 0, 0, 0));
    rim.setColorAt(1, rgb(4, 4, 5));
    p.setPen(QPen(QBrush(rim), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(continuousRoundedRect(slot, m.slotWidth / 2));
    const QRectF ind(-m.indicatorWidth / 2, -m.indicatorHeight / 2, m.indicatorWidth, m.indicatorHeight);
    const QPainterPath indicator = continuousRoundedRect(ind, m.indicatorWidth / 2);
    // The glow is always drawn in knobFill and its cache key holds no colour, so pointers of
    // another colour go without it.
    if (st.pointer == OvTheme::knobFill) {
        // The glow turns with the pointer, so one blurred image per size serves every angle.
        const double pad = 4;
        const QSizeF glowSize = ind.size() + QSizeF(2 * pad, 2 * pad);
        const QImage& glow = machinedLayerCache().image(
            QStringLiteral("pointerGlow"), glowSize, 0, dpr, [&](QPainter& lp, QSizeF sz) {
                QImage shape = layerImage(sz, dpr);
                {
                    QPainter gp(&shape);
                    gp.setRenderHint(QPainter::Antialiasing);
                    gp.translate(pad - ind.left(), pad - ind.top());
                    gp.fillPath(indicator, ovColor(OvTheme::knobFill, 0.5));
                }
                QImage blurred = gaussianBlurred(shape, 2 * dpr);
                blurred.setDevicePixelRatio(dpr);
                lp.drawImage(QPointF(0, 0), blurred);
            });
        p.drawImage(ind.topLeft() - QPointF(pad, pad), glow);
    }
    p.fillPath(indicator, ovColor(st.pointer));
    p.restore();
}

} // namespace MirelumeApp
