// The particles panel: status chips, the tape strip (bins, splice marks, write head, read heads and
// time axis), the grain field and the three head cards. Grains are sorted into 20 dot batches and 80
// trail batches, by head colour and opacity level, so a frame's grains cost at most one fill per
// batch whatever their number: on an image through the bench's own dot raster, elsewhere as the
// paths kept in the cache.
#include "signalbench/QvBenchFull.h"

#include "signalbench/QvBenchDotRaster.h"
#include "signalbench/QvBenchFullCache.h"
#include "signalbench/QvBenchPainter.h"
#include "signalbench/QvBenchQtLabels.h"
#include "signalbench/QvBenchStyle.h"
#include "signalbench/model/QvBenchFullPanels.h"
#include "signalbench/model/QvBenchPoll.h"
#include "kit/OvColor.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace MirelumeApp::QvBenchFull {

namespace {

namespace L = QvBenchQtLabels;
using Run = std::array<QString, 6>;

constexpr double kSpliceFadeSeconds = 2.5;
// Only the text of the head cards uses this, as the figure after the slash; it limits nothing in
// the drawing.
constexpr int kHeadGrainSlots = 32;

// 0 ... 1, with anything not finite as 0.
float unit(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

QColor headColour(int g) { return QvBenchStyle::headColor(g); }

// One chip of the title bar from `x`, which moves past it.
void chip(QPainter& p, double& x, const Run& pieces, const QColor& colour) {
    // The width is worked out from the number of characters rather than measured: 0.6 of the font
    // size for each, plus five points of padding at either side. Code points are counted because a
    // QString's length counts a surrogate pair twice.
    int chars = 0;
    for (const QString& piece : pieces) chars += QvBenchPainter::codePoints(piece);
    const double w = chars * f8b().size * 0.6 + 10;
    const double top = QvBenchFullLayout::panel(QvBenchFullLayout::Panel::particles).rect.minY();
    QPainterPath frame;
    frame.addRoundedRect(QRectF(x, top + 6, w, 12), 2, 2);
    QvBenchPainter::strokeOutline(p, frame, linePen(colour, 1));
    QvBenchPainter::textRun(p, pieces, x + 5, top + 15, f8b(), colour, 0);
    x += w + 5;
}

void drawChips(QPainter& p, const QvBenchPoll& poll) {
    static const QString tape = QStringLiteral("TAPE "), seconds = QStringLiteral(" s"),
                         freeze = QStringLiteral("FREEZE"), write = QStringLiteral("WRITE"),
                         fb = QStringLiteral("FB ");
    const QString none;
    const QColor dim = ovColor(OvTheme::inkDim);
    // Each chip moves x on by its own width and a gap of five, so a longer text shifts all the
    // chips after it.
    double x = QvBenchFullLayout::panel(QvBenchFullLayout::Panel::particles).rect.minX() + 110;
    chip(p, x, Run{engineModeText(poll.cloudEngineMode), none, none, none, none, none}, dim);
    chip(p, x, Run{tape, L::tenths(poll.bufferLengthSeconds), seconds, none, none, none}, dim);
    if (poll.cloudFreeze)
        chip(p, x, Run{freeze, none, none, none, none, none}, ovColor(OvTheme::freeze));
    else
        chip(p, x, Run{write, none, none, none, none, none}, ovColor(OvTheme::accent));
    chip(p, x, Run{fb, L::unit2(poll.readback.cloudFeedback), none, none, none, none}, dim);
}

// Painted from the bottom up: freeze tint, bins, splice marks, write head, then the time labels
// and the field's grid. The grid belongs to the field but is drawn here because it shares the
// tape's seven time positions.
void drawTape(QPainter& p, const QvBenchPoll& poll, double now) {
    const QRectF tape = qRect(QvBenchFullLayout::tape());
    const QRectF field = qRect(QvBenchFullLayout::field());
    const bool frozen = poll.cloudFreeze;
    if (frozen) p.fillRect(tape, ovColor(OvTheme::freeze, 0.06));

    // Limits the count to the array's size and rules out negative values. The test after it also
    // protects the division by n.
    const int n = std::clamp(poll.tapeBinsValid, 0, static_cast<int>(poll.tapeBins.size()));
    if (n > 0) {
        const double pitch = tape.width() / n;
        // Leaves a gap of 0.4 between bars while there is room. A pitch of 4 gives bars of 3.6,
        // and a pitch of 1.2 gives bars of 1.
        const double bar = std::max(1.0, pitch - 0.4);
        const QColor ink = frozen ? ovColor(OvTheme::freeze, 0.45) : ovColor(OvTheme::inkDim, 0.7);
        // Takes the receiver of the rectangles as a parameter, so that the raster and the path get
        // exactly the same bars.
        const auto bars = [&](auto&& add) {
            for (int i = 0; i < n; ++i) {
                // Half the bar's height, drawn both ways from the tape's middle. A bin of 1 covers
                // 92 percent of the tape's height, and bins that come out at 0.05 points or less
                // are left out.
                const double h = tape.height() * unit(poll.tapeBins[static_cast<std::size_t>(i)]) * 0.46;
                if (h > 0.05) add(QRectF(tape.left() + i * pitch, tape.center().y() - h, bar, 2 * h));
            }
        };
        // One batch: through the bench's own raster on an image, clipped to bounds that hold every
        // bar (bars are at least a point wide, so on a narrow strip the last may reach past it),
        // else one path.
        QvBenchDotRaster& raster = QvBenchDotRaster::shared();
        const QRectF bounds(tape.left(), tape.top(), std::max(tape.width(), (n - 1) * pitch + bar),
                            tape.height());
        if (raster.begin(p, bounds)) {
            bars([&](const QRectF& r) { raster.addRect(r); });
            raster.fill(ink);
            raster.end(p);
        } else {
            QPainterPath bins;
            // When the pitch is under a point, neighbouring bars overlap. The default odd-even
            // rule would leave holes where two of them meet.
            bins.setFillRule(Qt::WindingFill);
            bars([&](const QRectF& r) { bins.addRect(r); });
            if (!bins.isEmpty()) p.fillPath(bins, ink);
        }
    }

    const int splices = std::clamp(poll.splices.count, 0, QvSpliceLog::kCapacity);
    for (int i = 0; i < splices; ++i) {
        const QvSpliceEvent& e = poll.splices.buffer[static_cast<std::size_t>(i)];
        const double age = (now - e.t) / kSpliceFadeSeconds;
        // A mark vanishes after 2.5 seconds, and at 1.25 seconds it has half its opacity. The
        // negated comparison also drops an age that is NaN.
        if (!(age < 1) || !std::isfinite(e.pos) || !std::isfinite(e.mag)) continue;
        QColor colour = headColour(e.head);
        colour.setAlphaF(static_cast<float>(std::max(0.0, 1 - age)));
        const double x = tape.left() + tape.width() * e.pos + 0.5;
        QPainterPath mark;
        mark.moveTo(x, tape.bottom() - 10 * static_cast<double>(e.mag));
        mark.lineTo(x, tape.bottom());
        p.strokePath(mark, linePen(colour, 1));
    }

    // A frozen tape shows no write head, and neither does a position that is not finite.
    if (!frozen && std::isfinite(poll.writeHead)) {
        const double x = tape.left() + tape.width() * poll.writeHead;
        QPainterPath line;
        line.moveTo(x, tape.top());
        line.lineTo(x, tape.bottom());
        p.strokePath(line, linePen(ovColor(OvTheme::accent), 1.5));
        static const QString w = QStringLiteral("W");
        QvBenchPainter::text(p, w, x + 3, tape.top() + 9, f8b(), ovColor(OvTheme::accent), 0);
    }

    static const QString s = QStringLiteral("s");
    const QString none;
    const QColor dim = ovColor(OvTheme::inkDim);
    // The labels lie below the tape and the lines in the field, so the lines go in one batch.
    for (int i = 0; i <= 6; ++i) {
        // The labels divide the buffer into sixths: a 12-second buffer is marked at 0, 2, 4 and so
        // on up to 12.
        const float seconds = static_cast<float>(i) / 6.0f * poll.bufferLengthSeconds;
        // The first label starts at the tape's left edge and the last ends at its right edge; the
        // others are centred on their position.
        const double anchor = i == 0 ? 0 : i == 6 ? 1 : 0.5;
        QvBenchPainter::textRun(p, Run{L::tenths(seconds), s, none, none, none, none},
                                tape.left() + tape.width() * i / 6, tape.bottom() + 11, f8(), dim, anchor);
    }
    const QColor gridInk = ovColor(OvTheme::cardEdgeLight, 0.4);
    // A point-wide line with flat ends is the point-wide rectangle about it: on an image the bench's
    // own raster fills the seven (Qt's antialiased stroke of a few long thin lines costs as much as
    // the whole grain field), elsewhere one stroke. The last line lies just right of the field.
    QvBenchDotRaster& raster = QvBenchDotRaster::shared();
    // The bounds are one point wider than the field, since the last line begins exactly at its
    // right edge and would otherwise be clipped away.
    if (raster.begin(p, field.adjusted(0, 0, 1, 0))) {
        for (int i = 0; i <= 6; ++i)
            raster.addRect(QRectF(field.left() + field.width() * i / 6, field.top(), 1, field.height()));
        raster.fill(gridInk);
        raster.end(p);
        // The grid is finished at this point. This return makes it the last step of the function,
        // so anything added after the stroke below would be missed whenever the raster is used.
        return;
    }
    QPainterPath grid;
    for (int i = 0; i <= 6; ++i) {
        // A stroke lies half on each side of its path. The half point makes it cover x to x + 1,
        // as the raster's rectangles do.
        const double x = field.left() + field.width() * i / 6 + 0.5;
        grid.moveTo(x, field.top());
        grid.lineTo(x, field.bottom());
    }
    p.strokePath(grid, linePen(gridInk, 1));
}

void drawHeads(QPainter& p, const QvBenchPoll& poll, int drawn, std::optional<int> selectedMod) {
    static const std::array<QString, 3> labels{QStringLiteral("H1"), QStringLiteral("H2"),
                                               QStringLiteral("H3")};
    const QRectF tape = qRect(QvBenchFullLayout::tape());
    const QRectF field = qRect(QvBenchFullLayout::field());
    for (int g = 0; g < drawn; ++g) {
        const QvBenchPoll::Head& head = poll.heads[static_cast<std::size_t>(g)];
        // An inactive head is skipped whole, including the outline of its card. The position is
        // tested here because every x below is derived from it.
        if (!head.active || !std::isfinite(head.pos)) continue;
        const QColor colour = headColour(g);

        const double fx = field.left() + field.width() * head.pos + 0.5;
        QPainterPath fieldLine;
        fieldLine.moveTo(fx, field.top());
        fieldLine.lineTo(fx, field.bottom());
        QColor faded = colour;
        faded.setAlphaF(0.45f);
        p.strokePath(fieldLine, linePen(faded, 1));

        // The outline goes round the head's card, not the tape. drawCards runs later and paints
        // over it where the two meet.
        if (selectedHead(g, poll, selectedMod)) {
            QPainterPath outline;
            outline.addRoundedRect(qRect(QvBenchFullLayout::headCard(g)), 3, 3);
            QvBenchPainter::strokeOutline(p, outline, linePen(ovColor(OvTheme::bloom), 1));
        }

        const double x = tape.left() + tape.width() * head.pos;
        // The bar above the tape shows speed and direction: 0.1 gives 30 points to the right, and
        // beyond 0.2 either way it stays at 60. A velocity that is not finite gives no length.
        const double d = std::isfinite(head.vel) ? std::clamp(head.vel * 300.0, -60.0, 60.0) : 0.0;
        QPainterPath mark;
        mark.moveTo(x, tape.top());
        mark.lineTo(x, tape.bottom());
        mark.moveTo(x, tape.top() - 3);
        mark.lineTo(x + d, tape.top() - 3);
        p.strokePath(mark, linePen(colour, 1));
        // Near the tape's right end the label stops 18 points short of the edge instead of
        // following the head out.
        QvBenchPainter::text(p, labels[static_cast<std::size_t>(g)], std::min(x + 3, tape.right() - 18),
                             tape.bottom() - 3, f8b(), colour, 0);
    }
}

// One grain as the field draws it: centre, dot radius, trail length and its dot path's index.
struct GrainShape {
    double x, y, r, trail;
    // Combines colour and opacity as colour bucket * kGrainLevels + level, the number by which the
    // grains are sorted and batched.
    int d;
};

// The trail's four quarters left of the dot, segment 0 touching it. The tape is circular: what runs
// off the field's left edge comes back at the right. A copy of a piece inside the field would lie
// wholly past its right edge, clipped, so only pieces that cross the left edge get one.
template <class Add> void trailPieces(const GrainShape& g, int segment, const QRectF& field, Add&& add) {
    const double quarter = g.trail / 4;
    // The extra 0.2 makes each piece overlap its right-hand neighbour, so no seam shows between
    // them. With a trail of 32, segment 1 runs from x - 16 to x - 7.8.
    const QRectF piece(g.x - (segment + 1) * quarter, g.y - 1, quarter + 0.2, 2);
    add(piece);
    if (piece.left() < field.left()) add(piece.translated(field.width(), 0));
}

// Works in three passes: turn each record into a shape, sort the shapes by batch with a counting
// sort, then draw batch by batch. Nothing is drawn in record order across batches, so overlaps
// follow colour and level rather than age.
void drawGrains(QPainter& p, const QvBenchPoll& poll, QvBenchFullCache& cache) {
    const QRectF field = qRect(QvBenchFullLayout::field());
    // The cache's paths live on between frames, so they are reset before this frame's grains are
    // added to them.
    cache.resetGrainPaths(kGrainBuckets);
    const int count = std::clamp(poll.grainCount, 0, static_cast<int>(poll.grainBuf.size()));
    std::array<GrainShape, QvBenchPoll::kGrains> shapes{};
    // The grains by dot path, in record order within each: where path d's grains start in `order`.
    std::array<int, kGrainBuckets + 1> first{};
    std::array<int, QvBenchPoll::kGrains> order{};
    for (int i = 0; i < count; ++i) {
        const OrvaneGrainSnapshotC& g = poll.grainBuf[static_cast<std::size_t>(i)];
        const float phase = unit(g.phase);
        // A half sine over the grain's life: 0 at birth, 1 halfway, close to 0 at the end. The
        // constant is the float just below pi, so phase 1 gives a tiny positive value; the float
        // nearest to pi lies above it and would give a negative one.
        const float envelope = std::sin(phase * 3.1415925f);
        const float amplitude = unit(g.amplitude) * 4.0f;
        // The middle of the pitch scale, kept for a ratio that is zero, negative or not finite.
        // Otherwise a ratio of 0.5 gives 0, 1 gives 0.5 and 2 gives 1, with anything beyond held
        // at the ends.
        double q = 0.5;
        if (std::isfinite(g.pitch_ratio) && g.pitch_ratio > 0.0f)
            q = (std::clamp(static_cast<double>(std::log2(g.pitch_ratio)), -1.0, 1.0) + 1) / 2;
        GrainShape& shape = shapes[static_cast<std::size_t>(i)];
        shape.x = field.left() + unit(g.position) * field.width();
        // The same mapping as pitchY, five points of margin included, so that a grain at ratio 2
        // sits on the grid line for 2. A change to either must be made in both.
        shape.y = field.bottom() - q * (field.height() - 10) - 5;
        shape.d = grainColourBucket(g.head) * kGrainLevels + grainLevel(envelope);
        // The radius runs from 2 to 6 points, so that even a silent or newborn grain remains
        // visible.
        shape.r = static_cast<double>(amplitude * envelope) + 2;
        // The trail grows with the phase up to the grain's width on the tape, but no further than
        // 32 points. In a field 600 wide, a size of 0.1 at phase 0.5 gives half of 32, which is
        // 16.
        shape.trail = phase * std::min(field.width() * unit(g.size), 32.0);
        // Counted one place further on, so that the running sum below turns the counts into start
        // positions.
        ++first[static_cast<std::size_t>(shape.d) + 1];
    }
    // Counts of 2, 0 and 3 become starts of 0, 2 and 2, with 5 as the end. Batch d then covers
    // first[d] up to but not including first[d + 1], and an empty batch has two equal bounds.
    for (std::size_t d = 0; d < kGrainBuckets; ++d) first[d + 1] += first[d];
    {
        // The write positions are a copy because placing the grains advances them, while `first`
        // must keep the bounds for the drawing below.
        std::array<int, kGrainBuckets> next{};
        std::copy(first.begin(), first.end() - 1, next.begin());
        for (int i = 0; i < count; ++i)
            order[static_cast<std::size_t>(
                next[static_cast<std::size_t>(shapes[static_cast<std::size_t>(i)].d)]++)] = i;
    }
    const auto grainsOf = [&](int d, auto&& visit) {
        for (int k = first[static_cast<std::size_t>(d)]; k < first[static_cast<std::size_t>(d) + 1]; ++k)
            visit(shapes[static_cast<std::size_t>(order[static_cast<std::size_t>(k)])]);
    };

    // The same batches either way: the bench's own raster on an image, the cache's paths elsewhere.
    QvBenchDotRaster& raster = QvBenchDotRaster::shared();
    const bool rastered = raster.begin(p, field);
    // The raster is given the field as its bounds, but the painter has to be clipped by hand.
    // Trails and dots near the edges would otherwise spill out of the field.
    if (!rastered) {
        p.save();
        p.setClipRect(field, Qt::IntersectClip);
    }
    // The trail's opacity as a share of the dot's, falling from the quarter at the dot to the far
    // end.
    static constexpr std::array<double, 4> trailShare{2.0 / 3, 1.0 / 2, 1.0 / 3, 1.0 / 6};
    // The loop runs one past the head colours; that last bucket takes the dim ink.
    for (int bucket = 0; bucket <= kHeadColours; ++bucket) {
        const QColor colour = bucket < kHeadColours ? headColour(bucket) : ovColor(OvTheme::inkDim);
        for (int level = 0; level < kGrainLevels; ++level) {
            const int d = bucket * kGrainLevels + level;
            if (first[static_cast<std::size_t>(d)] == first[static_cast<std::size_t>(d) + 1]) continue;
            // Level 0 gives 0.25, and each level adds 0.1875, so level 4 reaches full opacity.
            const double o = 0.25 + 0.1875 * level;
            // The trail comes before the dot of the same batch, so the dot covers the end that
            // touches it.
            for (int s = 0; s < 4; ++s) {
                QColor c = colour;
                c.setAlphaF(static_cast<float>(o * trailShare[static_cast<std::size_t>(s)]));
                if (rastered) {
                    grainsOf(d, [&](const GrainShape& g) {
                        // Trails of half a point or less are left out, as the dot hides them
                        // anyway.
                        if (g.trail > 0.5)
                            trailPieces(g, s, field, [&](const QRectF& r) { raster.addRect(r); });
                    });
                    raster.fill(c);
                    continue;
                }
                // Four trail paths belong to each dot path: batch 7 and segment 2 use path 30.
                QPainterPath& trail = cache.grainTrailPaths[static_cast<std::size_t>(d * 4 + s)];
                // Grains of one batch often overlap. Winding fill merges them into one area, where
                // odd-even would cut holes into the overlaps.
                trail.setFillRule(Qt::WindingFill);
                grainsOf(d, [&](const GrainShape& g) {
                    if (g.trail > 0.5) trailPieces(g, s, field, [&](const QRectF& r) { trail.addRect(r); });
                });
                if (!trail.isEmpty()) p.fillPath(trail, c);
            }
            QColor c = colour;
            c.setAlphaF(static_cast<float>(o));
            if (rastered) {
                grainsOf(d, [&](const GrainShape& g) { raster.addDisc(QPointF(g.x, g.y), g.r); });
                raster.fill(c);
                continue;
            }
            QPainterPath& dots = cache.grainPaths[static_cast<std::size_t>(d)];
            dots.setFillRule(Qt::WindingFill);
            grainsOf(d, [&](const GrainShape& g) {
                dots.addEllipse(QRectF(g.x - g.r, g.y - g.r, 2 * g.r, 2 * g.r));
            });
            p.fillPath(dots, c);
        }
    }
    // Each way of drawing is closed by its own counterpart, end for a successful begin and restore
    // for the save.
    if (rastered)
        raster.end(p);
    else
        p.restore();
}

void drawCards(QPainter& p, const QvBenchPoll& poll, int drawn) {
    static const std::array<QString, 3> names{QStringLiteral("HEAD 1"), QStringLiteral("HEAD 2"),
                                              QStringLiteral("HEAD 3")};
    static const QString slash = QStringLiteral("/"), slots = QString::number(kHeadGrainSlots),
                         gr = QStringLiteral(" gr"), off = QStringLiteral("off"),
                         pos = QStringLiteral("pos "), sv = QStringLiteral("s  v ");
    const QString none;
    const QColor dim = ovColor(OvTheme::inkDim);
    for (int g = 0; g < 3; ++g) {
        const std::size_t i = static_cast<std::size_t>(g);
        const QRectF card = qRect(QvBenchFullLayout::headCard(g));
        const QColor colour = headColour(g);
        // Cards are drawn for all three heads. One beyond `drawn`, or inactive, is dimmed and
        // reads off instead of a grain count, but still shows its latched position and velocity.
        const bool shown = g < drawn && poll.heads[i].active;
        p.save();
        // The opacity applies to everything on the card and is undone by the restore at the end of
        // the pass, so it does not carry over to the next card.
        p.setOpacity(shown ? 1.0 : 0.4);
        p.fillRect(QRectF(card.left(), card.top(), 3, 44), colour);
        QvBenchPainter::text(p, names[i], card.left() + 8, card.top() + 11, f8b(), colour, 0);
        if (shown)
            QvBenchPainter::textRun(p,
                                    Run{L::intLabel(poll.latch.headGrains[i]), slash, slots, gr, none, none},
                                    card.right() - 8, card.top() + 11, f8(), dim, 1);
        else
            QvBenchPainter::text(p, off, card.right() - 8, card.top() + 11, f8(), dim, 1);
        QvBenchPainter::textRun(p,
                                Run{pos, L::tenths(poll.latch.headPos[i] * poll.bufferLengthSeconds), sv,
                                    L::signed2(poll.latch.headVel[i]), none, none},
                                card.left() + 8, card.top() + 22, f8(), dim, 0);
        // The pan track is 114 points wide and centred 65 points from the card's left edge, so a
        // pan of 1 or -1 moves the marker's centre 57 points to one of its ends.
        p.fillRect(QRectF(card.left() + 8, card.top() + 28, 114, 4), ovColor(OvTheme::cardEdgeLight, 0.5));
        QPainterPath tick;
        tick.moveTo(card.left() + 65.5, card.top() + 26);
        tick.lineTo(card.left() + 65.5, card.top() + 34);
        p.strokePath(tick, linePen(ovColor(OvTheme::inkFaint), 1));
        // Without a valid pan the track and its centre tick stay, but no marker is drawn. A NaN
        // pan puts the marker at the left end.
        if (poll.headPanValid[i]) {
            const float pan =
                std::isnan(poll.headPanShown[i]) ? -1.0f : std::clamp(poll.headPanShown[i], -1.0f, 1.0f);
            p.fillRect(QRectF(card.left() + 65 + pan * 57.0 - 2, card.top() + 27, 4, 6), colour);
        }
        p.restore();
    }
}

} // namespace

const std::array<PitchLine, 4>& pitchGrid() {
    // Positions are log2 of the ratios in the labels; 0.5849625 is log2 of 1.5. They are in the
    // units pitchY takes.
    static const std::array<PitchLine, 4> grid{{{-1.0, QStringLiteral("\u00D70.5")},
                                                {0.0, QStringLiteral("\u00D71")},
                                                {0.5849625, QStringLiteral("\u00D71.5")},
                                                {1.0, QStringLiteral("\u00D72")}}};
    return grid;
}

double pitchY(double log2Ratio) {
    const QvBenchRect& field = QvBenchFullLayout::field();
    // NaN falls on the line for ratio 1, and values beyond an octave are held at the outer lines.
    const double p = std::isnan(log2Ratio) ? 0.0 : std::clamp(log2Ratio, -1.0, 1.0);
    // Higher pitch lies higher on screen. In a field 110 high, -1 is 5 points above the bottom, 0
    // is 55 and 1 is 105.
    return field.maxY() - 5 - (field.height - 10) * (p + 1) / 2;
}

void chromeParticles(QPainter& p) {
    const QvBenchFullLayout::PanelCard& card = QvBenchFullLayout::panel(QvBenchFullLayout::Panel::particles);
    // The subtitle is left empty; drawChips later fills the title bar with its chips.
    panel(p, qRect(card.rect), qText(card.title), QString());
    const QRectF field = qRect(QvBenchFullLayout::field());
    QPainterPath wells;
    wells.addRect(qRect(QvBenchFullLayout::tape()));
    wells.addRect(field);
    p.fillPath(wells, ovColor(OvTheme::scopeBg));

    const QColor dim = ovColor(OvTheme::inkDim);
    for (const PitchLine& line : pitchGrid()) {
        const double y = pitchY(line.log2Ratio);
        QPainterPath path;
        path.moveTo(field.left(), y + 0.5);
        path.lineTo(field.right(), y + 0.5);
        // The line for ratio 1 is drawn in a stronger ink. The exact comparison holds because the
        // grid stores a literal 0.0 for it.
        p.strokePath(path, linePen(line.log2Ratio == 0.0 ? ovColor(OvTheme::inkDim, 0.65)
                                                         : ovColor(OvTheme::cardEdgeLight),
                                   1));
        QvBenchPainter::text(p, line.label, field.left() - 5, y + 3, f8(), dim, 1);
    }
    QvBenchPainter::text(p, QStringLiteral("PITCH \u00D7 TAPE POSITION   \u00B7   trail = lifetime phase"),
                         field.left(), field.top() - 5, f8(), dim, 0);
    QPainterPath cards;
    for (int g = 0; g < 3; ++g) cards.addRect(qRect(QvBenchFullLayout::headCard(g)));
    p.fillPath(cards, ovColor(OvTheme::cardSurface2));
}

void drawParticles(QPainter& p, const QvBenchPoll& poll, double now, QvBenchFullCache& cache,
                   std::optional<int> selectedMod) {
    // Engine mode 3 plays from the first head only.
    const int drawn = poll.cloudEngineMode == 3 ? 1 : 3;
    // The order decides what covers what: the head lines cross the field over its grid but under
    // the grains, and the card contents go over the outline of a selected head.
    drawChips(p, poll);
    drawTape(p, poll, now);
    drawHeads(p, poll, drawn, selectedMod);
    drawGrains(p, poll, cache);
    drawCards(p, poll, drawn);
    static const QString live = QStringLiteral(" grains live");
    const QRectF field = qRect(QvBenchFullLayout::field());
    const QString none;
    // The count is the latched one, not the number of grains drawn in this frame, so the two can
    // differ.
    QvBenchPainter::textRun(p, Run{L::intLabel(poll.latch.grains), live, none, none, none, none},
                            field.right(), field.bottom() + 13, f9(), ovColor(OvTheme::inkPrimary), 1);
}

} // namespace MirelumeApp::QvBenchFull
