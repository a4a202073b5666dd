// The full layout's hover test, in design points: the signal-flow cards and bloom strip, the
// modulation lanes, the tape with its head marks, the grain field and head cards, the roll, voices,
// MIDI log and register lights, the spectrum and the stereo field. A panel that contains the point
// but none of its areas has no tooltip.
#include "signalbench/model/QvBenchFullChainGeometry.h"
#include "signalbench/model/QvBenchFullLayout.h"
#include "signalbench/model/QvBenchHitTest.h"
#include "signalbench/model/QvBenchPoll.h"

#include <algorithm>
#include <cmath>

namespace MirelumeApp {

// Left and top edges belong to the rectangle, right and bottom do not, so two rectangles sharing
// an edge never both claim a point. An empty rectangle or a NaN coordinate matches nothing.
bool benchContains(const QvBenchRect& r, double x, double y) {
    return x >= r.minX() && x < r.maxX() && y >= r.minY() && y < r.maxY();
}

namespace QvBenchFull {

namespace {

using L = QvBenchFullLayout;
namespace T = QvBenchTipTarget;

// How close to a head's mark on the tape the pointer must be, in design points.
constexpr double kHeadReach = 4;

QvBenchTipKey signalFlow(double x, double y, const QvBenchPoll& poll) {
    for (const QvBenchStage s : kBenchAllStages)
        if (benchContains(QvBenchFullChainGeometry::card(s), x, y)) return QvBenchTipKey::stage(s, poll);
    // The lower row of cards ends at y 219 and this strip starts at 236, so the two tests cannot
    // both match.
    if (benchContains(QvBenchRect{30, 236, 720, 32}, x, y)) {
        QvBenchTipKey key = QvBenchTipKey::only(T::kBloom);
        key.v0 = QvBenchTipKey::q(poll.latch.bloom, 1000.0f);
        return key;
    }
    return QvBenchTipKey::none();
}

// Lanes sit 31.5 points apart but are 30 high, so a pointer in the gap between two lanes gets no
// tooltip.
QvBenchTipKey modulation(double x, double y, const QvBenchPoll& poll) {
    for (int j = 0; j < QvBenchPoll::kModSlots; ++j)
        if (benchContains(L::modLane(j), x, y)) return QvBenchTipKey::modLane(j, poll);
    return QvBenchTipKey::none();
}

QvBenchTipKey particles(double x, double y, const QvBenchPoll& poll) {
    const QvBenchRect& tape = L::tape();
    // The band reaches 4 points above and below the tape, y 300 to 370, which still leaves it
    // clear of the grain field starting at 398.
    if (benchContains(QvBenchRect{tape.x, tape.y - 4, tape.width, tape.height + 8}, x, y)) {
        // The spectral engine plays one head only.
        const int heads = poll.cloudEngineMode == 3 ? 1 : QvBenchPoll::kHeads;
        for (int j = 0; j < heads; ++j) {
            const QvBenchPoll::Head& h = poll.heads[static_cast<std::size_t>(j)];
            if (!h.active) continue;
            const double mark = tape.minX() + tape.width * static_cast<double>(h.pos);
            // Only the horizontal distance counts. On a tape 638 wide starting at x 620, a head at
            // 0.5 has its mark at 939 and answers from 935 to 943. Where marks lie close together,
            // the active head with the lowest index wins.
            if (std::abs(x - mark) <= kHeadReach) return headKey(T::kTapeHead, j, poll);
        }
        // Inside the band but near no active mark, the tape as a whole answers, which is why the
        // marks are tried first.
        QvBenchTipKey key = QvBenchTipKey::only(T::kTape);
        key.v0 = QvBenchTipKey::q(poll.bufferLengthSeconds, 100.0f);
        key.v1 = QvBenchTipKey::q(poll.writeHead, 1000.0f);
        key.flag = poll.cloudFreeze;
        return key;
    }
    if (benchContains(L::field(), x, y)) {
        QvBenchTipKey key = QvBenchTipKey::only(T::kGrainField);
        key.v0 = poll.latch.grains;
        return key;
    }
    // All head cards are tried, whatever the engine mode, unlike the marks on the tape.
    for (int g = 0; g < QvBenchPoll::kHeads; ++g)
        if (benchContains(L::headCard(g), x, y)) return headKey(T::kHeadCard, g, poll);
    return QvBenchTipKey::none();
}

QvBenchTipKey notes(double x, double y, const QvBenchPoll& poll) {
    const QvBenchRect& roll = L::roll();
    if (benchContains(roll, x, y)) return QvBenchTipKey::only(T::kRoll);
    // Voice rows are 16 high at a pitch of 18, starting 14 points below the roll's top edge.
    for (int m = 0; m < QvBenchPoll::kVoices; ++m)
        if (benchContains(QvBenchRect{L::voiceX(), roll.minY() + 14 + 18.0 * m, L::voiceW(), 16}, x, y))
            return QvBenchTipKey::voice(m, poll);
    if (benchContains(L::midiLog(), x, y)) {
        QvBenchTipKey key = QvBenchTipKey::only(T::kMidiLog);
        // Going through an unsigned 32-bit value keeps the low 32 bits, so a counter that outgrows
        // the field wraps round and successive values still differ.
        key.v0 = static_cast<std::int32_t>(static_cast<std::uint32_t>(poll.midiLog.revision));
        key.v1 = static_cast<std::int32_t>(static_cast<std::uint32_t>(poll.midiDropped));
        key.flag = poll.telemetrySource.connected;
        return key;
    }
    if (benchContains(L::autoLeds(), x, y)) return QvBenchTipKey::autoRegister(poll);
    return QvBenchTipKey::none();
}

QvBenchTipKey spectrum(double x, double y, const QvBenchPoll& poll) {
    if (benchContains(L::bands(), x, y)) return QvBenchTipKey::spectrum(poll);
    if (benchContains(L::gonio(), x, y)) return QvBenchTipKey::stereoField(poll);
    return QvBenchTipKey::none();
}

} // namespace

// Shared by tape marks and head cards, told apart by `target`. `head` indexes the poll's arrays
// unchecked, so callers must pass a valid head.
QvBenchTipKey headKey(int target, int head, const QvBenchPoll& poll) {
    const auto j = static_cast<std::size_t>(head);
    QvBenchTipKey key = QvBenchTipKey::only(target);
    // Capping the grains at 999 keeps them from spilling into the head's thousands: head 2 with 37
    // grains gives 2037, and with 1500 gives 2999.
    key.v0 = 1000 * head + std::min(poll.latch.headGrains[j], 999);
    key.v1 = QvBenchTipKey::q(poll.latch.headPos[j], 1000.0f);
    key.v2 = QvBenchTipKey::q(poll.latch.headVel[j], 1000.0f);
    // Without a valid pan, `v3` keeps what `only` gave it.
    if (poll.headPanValid[j]) key.v3 = QvBenchTipKey::q(poll.latch.headPan[j], 100.0f);
    key.flag = poll.heads[j].active;
    return key;
}

QvBenchTipKey tooltipKey(double px, double py, double width, double height, const QvBenchPoll& poll) {
    const L::Frame f = L::Frame::fit(width, height);
    // Undoes the frame's mapping from design to canvas; `fit` never returns a scale below 0.01, so
    // the division is defined. On a 1280 x 766 canvas the scale is 1 and the offset (0, 6), so the
    // pointer at (100, 106) becomes (100, 100), on the first signal-flow card.
    const double x = (px - f.ox) / f.scale;
    const double y = (py - f.oy) / f.scale;
    const auto in = [&](L::Panel p) { return benchContains(L::panel(p).rect, x, y); };
    // The first panel holding the point decides, and its result is returned even when it is none.
    // The system panel has no test here.
    if (in(L::Panel::signalFlow)) return signalFlow(x, y, poll);
    if (in(L::Panel::modulation)) return modulation(x, y, poll);
    if (in(L::Panel::particles)) return particles(x, y, poll);
    if (in(L::Panel::notes)) return notes(x, y, poll);
    if (in(L::Panel::spectrum)) return spectrum(x, y, poll);
    return QvBenchTipKey::none();
}

} // namespace QvBenchFull

} // namespace MirelumeApp
