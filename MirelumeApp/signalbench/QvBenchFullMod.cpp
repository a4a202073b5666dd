// The modulation panel: eight lanes, one per slot, with number, kind and rate, the phase dot on its
// orbit, a decimated trace of the slot's recent output, the latched value and up to two routes with
// their live contribution bars. The texts go lane by lane; the shapes of all lanes are gathered into
// seven paths drawn after the loop, so a frame costs the same few fills whatever the slots do.
#include "signalbench/QvBenchFull.h"

#include "signalbench/QvBenchPainter.h"
#include "signalbench/QvBenchQtLabels.h"
#include "signalbench/model/QvBenchFullPanels.h"
#include "signalbench/model/QvBenchLabels.h"
#include "signalbench/model/QvBenchPoll.h"
#include "kit/OvColor.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace MirelumeApp::QvBenchFull {

namespace {

namespace L = QvBenchQtLabels;
using Run = std::array<QString, 6>;
using Kind = QvBenchModSlotInfo::Kind;

// The six names are converted from UTF-8 once, on the first call, and the same array is handed out
// afterwards, so a frame makes no new strings for them. Callers index it directly, so an index has
// to be checked against 0 ... 5 first, as drawMod does.
const std::array<QString, 6>& shapeNames() {
    static const std::array<QString, 6> names = [] {
        std::array<QString, 6> out;
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = QString::fromUtf8(QvModShapes::names[i]);
        return out;
    }();
    return names;
}

// The slots' rate texts as Qt strings, converted again only when a slot's text changes.
const QString& rateText(int slot, const std::string& label) {
    struct Memo {
        std::string from;
        QString text;
    };
    // One entry per slot, kept between frames. The slot is used as an index without a check, so it
    // must lie in 0 ... kModSlots - 1.
    static std::array<Memo, QvBenchPoll::kModSlots> memo;
    Memo& m = memo[static_cast<std::size_t>(slot)];
    // Comparing the source text is the usual test. The emptiness test also refreshes an entry
    // whose converted text is empty while the label is not, or the reverse.
    if (m.from != label || m.text.isEmpty() != label.empty()) {
        m.from = label;
        m.text = QString::fromStdString(label);
    }
    return m.text;
}

QRectF lane(int s) { return qRect(QvBenchFullLayout::modLane(s)); }

// The trace's y of a sample: bipolar LFOs about the lane's centre line, everything else up from one
// point above the band's bottom.
double traceY(float sample, bool bipolar, double top) {
    // NaN is tested first because std::clamp would pass it through and the path would get an
    // undefined y. Infinities need no test, since they clamp to -1 or 1.
    const double v = std::isnan(sample) ? 0.0 : std::clamp(static_cast<double>(sample), -1.0, 1.0);
    const double band = top + 2;
    // The factor 0.9 keeps full scale off the band's edges. A bipolar 1 lands at top + 3.3, 0 at
    // top + 15 and -1 at top + 26.7, while a unipolar 0 lands at top + 27 and 1 at top + 3.6.
    return bipolar ? band + 13 - 0.9 * v * 13 : band + 26 - 1 - 0.9 * v * 26;
}

void addTrace(QPainterPath& path, const QvRing& ring, bool bipolar, double left, double top) {
    const std::size_t n = ring.storage.size();
    // The index below takes a remainder by n and the x divides by n - 1, so a ring with fewer than
    // two samples has to leave here.
    if (n < 2) return;
    // Several lanes share one path. The first point of each ring therefore starts a new subpath
    // with moveTo, or a line would run from the end of one lane's trace to the start of the next.
    bool first = true;
    forEachTraceAge(n, ring.pushCount, [&](std::size_t age) {
        // Walks back from the head, age 0 being the head itself. Adding n before subtracting keeps
        // the unsigned value from wrapping: with n = 8, head = 2 and age = 5 it gives (2 + 8 - 5)
        // % 8 = 5.
        const std::size_t index = (ring.head % n + n - age % n) % n;
        // Age 0 falls at left + 244 and age n - 1 at left + 84, so time runs to the right over the
        // same 160 points as the zero line from chromeMod.
        const QPointF at(left + 84 + 160.0 * static_cast<double>(n - 1 - age) / static_cast<double>(n - 1),
                         traceY(ring.storage[index], bipolar, top));
        if (first)
            path.moveTo(at);
        else
            path.lineTo(at);
        first = false;
    });
}

} // namespace

// Converted once and shared. The size of 52 is repeated as a bound in drawMod, where a target
// number outside it is shown as unknown, so the two must change together.
const std::array<QString, 52>& targetNames() {
    static const std::array<QString, 52> names = [] {
        std::array<QString, 52> out;
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = QString::fromStdString(targetDisplayNames()[i]);
        return out;
    }();
    return names;
}

// Paints what does not depend on the poll. The lane backgrounds are filled here, so this has to
// come before drawMod or they would cover its texts and shapes.
void chromeMod(QPainter& p) {
    const QvBenchFullLayout::PanelCard& card = QvBenchFullLayout::panel(QvBenchFullLayout::Panel::modulation);
    panel(p, qRect(card.rect), qText(card.title), qText(card.subtitle));
    QPainterPath zero;
    for (int s = 0; s < QvBenchPoll::kModSlots; ++s) {
        const QRectF r = lane(s);
        QPainterPath background;
        background.addRoundedRect(r, 3, 3);
        p.fillPath(background, ovColor(OvTheme::scopeBg));
        // The half point puts the one-point stroke over the row from top + 15 to top + 16, beside
        // the centre of a bipolar trace.
        zero.moveTo(r.left() + 84, r.top() + 15.5);
        zero.lineTo(r.left() + 244, r.top() + 15.5);
    }
    // The zero lines lie on the lane backgrounds, never across another lane: one stroke.
    p.strokePath(zero, linePen(ovColor(OvTheme::cardSurface), 1));
}

// Selection and texts are painted inside the loop, while dots, traces and bars only collect in
// paths. Those shapes therefore end up above the texts and the selection tint of every lane.
void drawMod(QPainter& p, const QvBenchPoll& poll, std::optional<int> selectedMod) {
    QPainterPath dots, lfoTraces, euclidTraces, barWells, positive, negative, ticks;
    const QColor ink = ovColor(OvTheme::inkPrimary), dim = ovColor(OvTheme::inkDim),
                 faint = ovColor(OvTheme::inkFaint), soft = ovColor(OvTheme::bloomSoft);
    static const QString off = QStringLiteral("OFF"), lfo = QStringLiteral("LFO"), e = QStringLiteral("E "),
                         slash = QStringLiteral("/"), unknown = QStringLiteral("Unknown target");
    const QString none;

    for (int s = 0; s < QvBenchPoll::kModSlots; ++s) {
        const std::size_t i = static_cast<std::size_t>(s);
        const QvBenchModSlotInfo& info = poll.modInfo[i];
        const QRectF r = lane(s);
        const double left = r.left(), top = r.top(), right = r.right();
        const bool selected = selectedMod && *selectedMod == s;
        const bool isOff = info.kind == Kind::off;

        if (selected) {
            QPainterPath fill, outline;
            fill.addRoundedRect(r, 3, 3);
            // Insetting by half a point keeps the one-point outline inside the lane.
            outline.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
            p.fillPath(fill, ovColor(OvTheme::bloom, 0.07));
            QvBenchPainter::strokeOutline(p, outline, linePen(ovColor(OvTheme::bloom), 1));
        }

        QvBenchPainter::text(p, L::intLabel(s + 1), left + 6, top + 16, f10b(), isOff ? faint : ink, 0);
        switch (info.kind) {
            case Kind::off:
                QvBenchPainter::text(p, off, left + 18, top + 11, f8(), faint, 0);
                break;
            case Kind::lfo:
                QvBenchPainter::text(p,
                                     info.shape >= 0 && info.shape <= 5
                                         ? shapeNames()[static_cast<std::size_t>(info.shape)]
                                         : lfo,
                                     left + 18, top + 11, f8(), dim, 0);
                break;
            case Kind::euclid:
                QvBenchPainter::textRun(
                    p, Run{e, L::intLabel(info.hits), slash, L::intLabel(info.steps), none, none}, left + 18,
                    top + 11, f8(), dim, 0);
                break;
        }
        if (!isOff) QvBenchPainter::text(p, rateText(s, info.rateLabel), left + 18, top + 21, f8(), dim, 0);

        // Phase 0 at twelve o'clock, growing clockwise on screen (y points down).
        const double theta =
            2 * std::numbers::pi * static_cast<double>(poll.modPhase[i]) - std::numbers::pi / 2;
        // A phase that is not finite leaves the dot out. A phase of 0.25 gives theta 0, which puts
        // the dot at three o'clock, at left + 78 and top + 15. The slot's kind is not asked, so an
        // off slot has a dot too.
        if (std::isfinite(theta))
            dots.addEllipse(QPointF(left + 70 + 8 * std::cos(theta), top + 15 + 8 * std::sin(theta)), 2.4,
                            2.4);

        // The bipolar flag counts for LFOs only; Euclidean and off slots are drawn from the bottom
        // up whatever it says. An off slot's trace goes into the LFO path.
        const bool bipolar = info.kind == Kind::lfo && info.bipolar;
        addTrace(info.kind == Kind::euclid ? euclidTraces : lfoTraces, poll.modTrace[i], bipolar, left, top);

        QvBenchPainter::text(p, L::signed2(poll.latch.modValue[i]), left + 274, top + 16, f10(), ink, 1);

        // Targets and depths are separate containers, so the shorter one sets the limit, and the
        // two rows of a lane cap it at two.
        const std::size_t routes =
            std::min({info.routeTargets.size(), info.routeDepths.size(), std::size_t{2}});
        for (std::size_t k = 0; k < routes; ++k) {
            const double y = top + 4 + 13.0 * static_cast<double>(k);
            barWells.addRect(QRectF(right - 44, y + 2, 36, 5));
            const int t = info.routeTargets[k];
            const QString& name = t >= 0 && t < 52 ? targetNames()[static_cast<std::size_t>(t)] : unknown;
            p.save();
            // A long target name is cut six points before the bar well. The save and restore
            // around it confine the clip to this one name.
            p.setClipRect(QRectF(left + 284, y - 3, (right - 44) - (left + 284) - 6, 13), Qt::IntersectClip);
            QvBenchPainter::text(p, name, left + 284, y + 7, f8(), selected ? soft : ink, 0);
            p.restore();

            // The live value, not the latched readout: the bars move every frame.
            float v = info.routeDepths[k] * poll.modValue[i];
            // A zero depth times an infinite value is NaN, so the product is tested rather than
            // its factors. Anything not finite shows as an empty bar.
            v = std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
            // The middle of the 36-point well. A value of 0.5 fills nine points to the right of
            // it, and -0.5 starts nine points to the left, with the sign turned so that the width
            // stays positive.
            const double cx = right - 44 + 18;
            if (v >= 0)
                positive.addRect(QRectF(cx, y + 2, 18.0 * v, 5));
            else
                negative.addRect(QRectF(cx + 18.0 * v, y + 2, -18.0 * v, 5));
            ticks.moveTo(cx + 0.5, y + 1);
            ticks.lineTo(cx + 0.5, y + 8);
        }
    }

    if (!dots.isEmpty()) p.fillPath(dots, ovColor(OvTheme::accent));
    if (!lfoTraces.isEmpty()) QvBenchPainter::strokeTrace(p, lfoTraces, linePen(ink, 1));
    if (!euclidTraces.isEmpty()) QvBenchPainter::strokeTrace(p, euclidTraces, linePen(soft, 1));
    // Each route adds a well and a tick together, so without wells there are no bars or ticks
    // either. The fills after this go from well to bar to tick, each on top of the one before.
    if (barWells.isEmpty()) return;
    p.fillPath(barWells, ovColor(OvTheme::cardEdgeLight, 0.5));
    if (!positive.isEmpty()) p.fillPath(positive, ovColor(OvTheme::accent));
    if (!negative.isEmpty()) p.fillPath(negative, ovColor(OvTheme::grainSecond));
    QvBenchPainter::strokeTrace(p, ticks, linePen(faint, 1));
}

} // namespace MirelumeApp::QvBenchFull
