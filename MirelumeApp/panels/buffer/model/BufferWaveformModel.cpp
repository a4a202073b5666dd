/*
 * Keeps the tape view's state in step with the patch and the engine, and works out what one canvas
 * frame shows. Values come in from the patch through reseed() and go out through the setters,
 * which change `state` first and then pass the result on. The engine and patch pointers may be
 * null; a call then returns early or does the part it still can. A drag runs through
 * dragChanged(), holdDrag() and dragEnded(), which share the held head and its target in `state`.
 * For drawing, frame() collects the envelope points and envelopeCoverage() turns such points into
 * pixel shares.
 */
#include "panels/buffer/model/BufferWaveformModel.h"

#include "OrvaneKit/CloudModesDistribution.h"
#include "OrvaneKit/OrvanePatch.h"
#include "OrvaneKit/ParticlesClockPush.h"
#include "OrvaneKit/ParticlesClockState.h"
#include "OrvaneKit/ParticlesClockSweep.h"

#include <foundation/MainQueue.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace MirelumeApp {

using OrvaneKit::CloudModesDistribution;
using OrvaneKit::OrvanePresetParams;
using Mode = OrvaneKit::OrvaneEngine::CloudEngineMode;

namespace {

// Wraps onto the unit tape, negative values included: floor(−0.7) is −1, so −0.7 becomes 0.3. A
// plain fmod would keep the minus sign and put the head off the canvas.
double frac(double v) { return v - std::floor(v); }

const std::vector<OvRgb>& defaultTints() {
    static const std::vector<OvRgb> tints{OvRgb{212, 164, 74}, OvRgb{143, 216, 180}, OvRgb{223, 106, 60}};
    return tints;
}

// How much of a pixel row [b, b + 1] (measured from the centre line, downwards positive) a band
// of half-height s covers, g(s), and its integral G(a) = ∫₀ᵃ g(s) ds. A row off the centre line
// fills as the band's edge passes through it: g = clamp(s − d, 0, 1) with d its distance from the
// line; a row across the line fills from both sides: g = min(t, s) + min(−b, s), t = b + 1.
double rampIntegral(double u) { return u <= 0 ? 0.0 : (u < 1 ? u * u / 2 : u - 0.5); }
// Integral of min(c, s) from 0 to a: a triangle up to c, then a strip of constant height c. Both
// branches give c²/2 at a = c, so there is no jump. With c = 0.5 and a = 2 it is 1 − 0.125 =
// 0.875.
double capIntegral(double a, double c) { return a <= c ? a * a / 2 : c * a - c * c / 2; }

// The three cases are a row below the centre line, one above it and one across it. For b = 2 and s
// = 2.25 the band's edge is a quarter into the row, giving 0.25; for b = −0.5 and s = 0.25 both
// sides add 0.25, giving 0.5.
double rowCover(double s, double b) {
    const double t = b + 1;
    if (b >= 0) return std::clamp(s - b, 0.0, 1.0);
    if (t <= 0) return std::clamp(s + t, 0.0, 1.0);
    return std::min(t, s) + std::min(-b, s);
}

// Antiderivative of rowCover() in s, with the same three cases, so the difference of two calls
// gives the summed cover while the edge moves between two half-heights. The cases must stay in
// step with rowCover().
double rowIntegral(double a, double b) {
    const double t = b + 1;
    if (b >= 0) return rampIntegral(a - b);
    if (t <= 0) return rampIntegral(a + t);
    return capIntegral(a, t) + capIntegral(a, -b);
}

} // namespace

const std::array<const char*, 4> BufferWaveformModel::tapeLabels{"CLEAN", "WARM", "MONO", "LOFI"};
// Indexed by ladderIndex(), as is bufNames, so the two tables must keep the same length and order.
// Slot 3 is 4 beats and reads "1 bar". The 5 used in the position arithmetic is the last index and
// has to follow any change of length.
const std::array<float, 6> BufferWaveformModel::bufBeats{0.5f, 1.0f, 2.0f, 4.0f, 8.0f, 16.0f};
const std::array<const char*, 6> BufferWaveformModel::bufNames{"1/8",   "1/4",   "1/2",
                                                               "1 bar", "2 bar", "4 bar"};

// The token is a shared pointer to this model's address, and the model keeps the strong reference.
// When the model dies the token expires, which is how the delayed job in setTapeMode() finds out.
BufferWaveformModel::BufferWaveformModel(BufferWaveformInputs inputs)
    : in_(std::move(inputs)), token_(std::make_shared<BufferWaveformModel*>(this)) {}

// ---- the length and sync ----

float BufferWaveformModel::seconds(float position) { return 0.1f * std::pow(160.0f, position); }

// Position 0.25 gives 0.1 · 160^0.25 ≈ 0.356 s and reads "356ms"; position 0.5 gives about 1.265 s
// and reads in seconds with two decimals.
std::string BufferWaveformModel::bufSecLabel(float position) {
    const float s = seconds(position);
    char text[32];
    if (s < 1.0f)
        std::snprintf(text, sizeof text, "%.0fms", static_cast<double>(s * 1000.0f));
    else
        std::snprintf(text, sizeof text, "%.2fs", static_cast<double>(s));
    return text;
}

// Rounds to the nearest of six rungs: 0.6 · 5 = 3, the "1 bar" slot. NaN is caught first because
// lround has no defined result for it, and the clamp keeps the value usable as an index into the
// tables.
int BufferWaveformModel::ladderIndex(float position) {
    if (std::isnan(position)) return 0;
    return static_cast<int>(std::clamp(std::lround(position * 5.0f), 0L, 5L));
}

// The shared clock store counts only while the clock is visible; otherwise the view's own flag
// decides alone. This answer is for showing: applyBufferLength() passes on the plain flag.
bool BufferWaveformModel::syncedForDisplay() const {
    if (!CloudModesDistribution::clockVisible()) return state.bufSync;
    return state.bufSync ||
           (in_.clockStore && in_.clockStore->effective() == OrvaneKit::ParticlesClock::sync);
}

// Passes the ladder's beats and the free length in seconds together with the sync flag. Without a
// patch or an engine the edit stays in `state` and nothing is sent.
void BufferWaveformModel::applyBufferLength() {
    if (!in_.patch || !in_.engine) return;
    OrvaneKit::ParticlesClockSweep::bufferLengthDidChange(
        state.bufSync, bufBeats[static_cast<std::size_t>(ladderIndex(state.bufDiv))], seconds(state.bufLen),
        *in_.patch, *in_.engine);
}

// Flipping the flag leaves both positions as they are, so going back to the other kind of length
// finds its last setting again.
void BufferWaveformModel::toggleSync() {
    state.bufSync = !state.bufSync;
    applyBufferLength();
}

// Stores the snapped rung rather than the raw position: 0.47 · 5 = 2.35 rounds to 2, so 0.4 is
// kept.
void BufferWaveformModel::setDivision(float position) {
    state.bufDiv = snapDivision(position);
    applyBufferLength();
}

void BufferWaveformModel::setSeconds(float position) {
    state.bufLen = position;
    applyBufferLength();
}

// The caller's argument picks the wording, not the sync flag, so either length can be shown
// whichever is in force.
std::string BufferWaveformModel::lengthText(bool division) const {
    return division ? bufNames[static_cast<std::size_t>(ladderIndex(state.bufDiv))]
                    : bufSecLabel(state.bufLen);
}

// ---- reseed ----

void BufferWaveformModel::reseed() {
    // Copies from the patch into `state` and sends nothing back. The length undoes seconds(): 1.6
    // s becomes log(16) / log(160) ≈ 0.546, and anything below 0.1 s lands on 0, which also keeps
    // the logarithm's argument positive.
    if (!in_.patch) return;
    const OrvanePresetParams& p = in_.patch->params.get();
    state.bufSync = p.bufferSync;
    // A stored length that is not finite leaves the position as it was.
    if (std::isfinite(p.bufferLengthSeconds))
        state.bufLen =
            std::clamp(std::log(std::max(0.1f, p.bufferLengthSeconds) / 0.1f) / std::log(160.0f), 0.0f, 1.0f);
    if (std::isfinite(p.bufferSyncBeats)) {
        std::size_t best = 0;
        // Finds the rung nearest to the stored beats. The strict comparison keeps the shorter one
        // on a tie: 3 beats is as far from 2 as from 4, so index 2 stays and the position is 0.4.
        for (std::size_t k = 1; k < bufBeats.size(); ++k)
            if (std::fabs(bufBeats[k] - p.bufferSyncBeats) < std::fabs(bufBeats[best] - p.bufferSyncBeats))
                best = k;
        state.bufDiv = static_cast<float>(best) / 5.0f;
    }
    state.tapeMode = p.cloudTapeMode >= 0 && p.cloudTapeMode <= 3 ? static_cast<int>(p.cloudTapeMode) : 0;
    state.tapeSwitching = false;
}

// ---- tape formats ----

void BufferWaveformModel::setTapeMode(int mode) {
    // A second choice during the lock-out, or the format already in force, is dropped. Without an
    // engine the state does not change either.
    if (state.tapeSwitching || mode == state.tapeMode || !in_.engine) return;
    state.tapeSwitching = true;
    state.tapeMode = mode;
    // The cast to the engine's enum gets a value from 0 to 3; anything else goes to the engine as
    // 0.
    const int sent = mode >= 0 && mode <= 3 ? mode : 0;
    in_.engine->setCloudTapeMode(static_cast<OrvaneKit::OrvaneEngine::CloudTapeMode>(sent));
    if (in_.patch) {
        // The edit comes before the sweep, so the sweep is handed a patch that already holds the
        // new format.
        in_.patch->edit([mode](OrvanePresetParams& p) { p.cloudTapeMode = mode; });
        OrvaneKit::ParticlesClockSweep::run(*in_.patch, *in_.engine);
    }
    if (in_.freezeOn && in_.freezeOn->set) in_.freezeOn->set(false);
    // The job captures the weak token instead of `this`, since the model may be destroyed within
    // the lock-out time.
    std::weak_ptr<BufferWaveformModel*> guard = token_;
    foundation::MainQueue::main().postAfter(kLockOutSeconds, [guard] {
        if (const auto model = guard.lock()) (*model)->state.tapeSwitching = false;
    });
}

// ---- heads ----

int BufferWaveformModel::headCount() const {
    if (!in_.engine) return 0;
    // Bounds the head loops in nearestActiveHead() and frame(), so in spectral mode neither draws
    // nor grabs more than the first head.
    return in_.engine->getCloudEngineMode() == Mode::spectral ? 1 : 3;
}

// Compares distances on screen, using the same wrapped place that frame() draws. With the write
// head at 0.2, a head position of 0.9 and a width of 100, the head sits at frac(−0.7) · 100 = 30.
// On a tie the lower index wins; with no active head the result is empty.
std::optional<int> BufferWaveformModel::nearestActiveHead(double x, double width) const {
    if (!in_.engine) return std::nullopt;
    const double write = in_.engine->cloudWriteHead();
    std::optional<int> best;
    double bestDistance = 0;
    for (int i = 0; i < headCount(); ++i) {
        if (!in_.engine->cloudHeadActive(i)) continue;
        const double d = std::fabs(frac(write - in_.engine->cloudHeadPosition(i)) * width - x);
        if (!best || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

void BufferWaveformModel::pin(int head, float target) {
    if (!in_.engine) return;
    // Turns a place on the canvas into a distance behind the write head, the reverse of the
    // drawing formula. Write 0.2 and target 0.3 give 0.9, and frac(0.2 − 0.9) leads back to 0.3.
    const auto rel = static_cast<float>(frac(static_cast<double>(in_.engine->cloudWriteHead()) - target));
    if (!in_.patch) {
        OrvaneKit::ParticlesClockPush::cloudHeadPositionAbsolute(head, rel, *in_.engine,
                                                                 OrvaneKit::ParticlesClockState::free);
        return;
    }
    const auto clock = OrvaneKit::ParticlesClockState::derive(in_.patch->params.get(), *in_.engine,
                                                              CloudModesDistribution::clockVisible());
    const auto knob = OrvaneKit::ParticlesClockPush::cloudHeadPositionAbsolute(head, rel, *in_.engine, clock);
    // With no knob value returned there is nothing to store, and the patch stays as it was.
    if (!knob) return;
    const auto i = static_cast<std::size_t>(head);
    in_.patch->edit([i, k = *knob](OrvanePresetParams& p) {
        if (i < p.headPosition.size()) p.headPosition[i] = k;
    });
}

void BufferWaveformModel::writeHeadPos(int head) {
    if (!in_.engine || !in_.headPos.get || !in_.headPos.set) return;
    std::vector<float> positions = in_.headPos.get();
    const auto i = static_cast<std::size_t>(head);
    // A binding shorter than the heads gets no entry written past its end.
    if (i >= positions.size()) return;
    // Reads the parameter back from the engine, so the binding gets what the engine holds after
    // the pin and not the drag's target. The binding works on whole lists, hence the copy, the
    // single change and the write.
    positions[i] = in_.engine->cloudHeadPositionParam(head);
    in_.headPos.set(std::move(positions));
}

void BufferWaveformModel::dragChanged(double x, double width) {
    // Written as a negation so that a NaN width is turned away along with zero and negative ones,
    // before the division below.
    if (!(width > 0)) return;
    // The head is chosen once and then held, so dragging across another head does not switch to
    // it. If none was active, the next move tries again.
    if (!state.dragHead) state.dragHead = nearestActiveHead(x, width);
    if (!state.dragHead) return;
    const auto target = static_cast<float>(std::clamp(x, 0.0, width) / width);
    state.dragTargetNorm = target;
    pin(*state.dragHead, target);
    writeHeadPos(*state.dragHead);
}

void BufferWaveformModel::dragEnded() {
    // holdDrag() moves the head without telling the binding, so the last position is written here,
    // before the held head is forgotten.
    if (state.dragHead) writeHeadPos(*state.dragHead);
    state.dragHead.reset();
    state.dragTargetNorm.reset();
}

void BufferWaveformModel::holdDrag() {
    // The pin is relative to the write head, which moves on. Repeating it with the same target
    // keeps the head under the pointer while the pointer rests.
    if (state.dragHead && state.dragTargetNorm) pin(*state.dragHead, *state.dragTargetNorm);
}

// ---- the canvas ----

OvRgb BufferWaveformModel::tint(int head) const {
    const std::vector<OvRgb>& tints = in_.headTints.empty() ? defaultTints() : in_.headTints;
    // Tints repeat when there are more heads than colours: with three tints, head 4 gets tint 1.
    // The fallback list is never empty, so the modulo has a divisor.
    return tints[static_cast<std::size_t>(head) % tints.size()];
}

TapeFrame BufferWaveformModel::frame(double w, double h, std::vector<float>& scratch) const {
    TapeFrame f;
    f.width = w;
    f.height = h;
    f.mid = h / 2;
    if (!in_.engine) return f;
    OrvaneKit::OrvaneEngine& e = *in_.engine;
    scratch.assign(static_cast<std::size_t>(std::max(0, in_.bins)), 0.0f);
    const std::int64_t n = scratch.empty() ? 0 : e.copyCloudWaveform(scratch);
    // The reported count is limited to the buffer's size, so upperEdge() cannot read past the end
    // of scratch.
    upperEdge(scratch.data(), std::min<std::int64_t>(n, static_cast<std::int64_t>(scratch.size())), w, f.mid,
              f.upper);
    f.frozen = e.cloudFreeze();
    const double write = std::clamp(static_cast<double>(e.cloudWriteHead()), 0.0, 1.0);
    f.writeX = write * w;
    // The label sits 16 left of the write line but no closer than 18 to the left edge: at 100 it
    // goes to 84, at 10 it stays at 18.
    f.labelCentre = {std::max(f.writeX - 16, 18.0), h - 7};
    for (int i = 0; i < headCount(); ++i) {
        if (!e.cloudHeadActive(i)) continue;
        // Speeds within ±0.0001 count as standing still and give the rectangle, so tiny jitter
        // does not flip the triangle.
        const double v = e.cloudHeadVelocity(i);
        f.heads.push_back({i, frac(static_cast<double>(e.cloudWriteHead()) - e.cloudHeadPosition(i)) * w,
                           tint(i), v > 0.0001 ? 1 : (v < -0.0001 ? -1 : 0)});
    }
    return f;
}

void BufferWaveformModel::upperEdge(const float* levels, std::int64_t n, double width, double mid,
                                    std::vector<TapeFrame::Point>& out) {
    out.clear();
    if (!levels || n < 2) return;
    // For a height of 78, mid is 39 and the amplitude 36: level 0.5 gives y = 21, and full level
    // stops 3 short of the top.
    const double amp = mid - 3;
    out.reserve(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) {
        // A level that is not a number counts as silence.
        const float level = levels[i];
        const double v = std::isnan(level) ? 0.0 : std::clamp(static_cast<double>(level), 0.0, 1.0);
        out.push_back({static_cast<double>(i) / static_cast<double>(n - 1) * width, mid - v * amp});
    }
}

std::pair<int, int> BufferWaveformModel::envelopeCoverage(const std::vector<TapeFrame::Point>& upper,
                                                          double mid, double scale, int columns, int rows,
                                                          std::vector<float>& coverage) {
    // Starts as an inverted range, so the first row touched sets both ends and an untouched grid
    // is recognised by first > last.
    std::pair<int, int> touched{rows, -1};
    if (columns <= 0 || rows <= 0) {
        coverage.clear();
        return {0, -1};
    }
    const std::size_t cells = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
    coverage.assign(cells, 0.0f);
    if (!(scale > 0) || upper.size() < 2) return {0, -1};
    // Rows a piece covers whole are marked where the run starts and after it ends, and summed down
    // each column at the end: a tall envelope then costs its edge rows, not every row it spans.
    thread_local std::vector<float> runs;
    // One row more than the grid, because a run that reaches the bottom row places its closing
    // mark one row below it.
    runs.assign(cells + static_cast<std::size_t>(columns), 0.0f);
    const auto at = [columns](int row, int col) {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
               static_cast<std::size_t>(col);
    };
    const double m = mid * scale;
    for (std::size_t i = 0; i + 1 < upper.size(); ++i) {
        const double x0 = upper[i].x * scale;
        const double x1 = upper[i + 1].x * scale;
        if (!(x1 > x0)) continue;
        const double a0 = std::max(0.0, (mid - upper[i].y) * scale);
        const double a1 = std::max(0.0, (mid - upper[i + 1].y) * scale);
        const double slope = (a1 - a0) / (x1 - x0);
        const double left = std::max(x0, 0.0);
        const double right = std::min(x1, static_cast<double>(columns));
        // Each piece of the segment inside one pixel column adds its share to that column's rows.
        for (int col = static_cast<int>(std::floor(left)); col < right; ++col) {
            const double xl = std::max(left, static_cast<double>(col));
            const double xr = std::min(right, static_cast<double>(col + 1));
            const double len = xr - xl;
            if (!(len > 0)) continue;
            const double p0 = a0 + slope * (xl - x0);
            const double p1 = a0 + slope * (xr - x0);
            const double lo = std::min(p0, p1);
            const double hi = std::max(p0, p1);
            // Rows the band reaches at its widest in this piece. With m = 39 and hi = 10.5 they
            // run from floor(28.5) = 28 to ceil(49.5) − 1 = 49.
            const int first = std::max(0, static_cast<int>(std::floor(m - hi)));
            const int last = std::min(rows - 1, static_cast<int>(std::ceil(m + hi)) - 1);
            if (first > last) continue;
            touched.first = std::min(touched.first, first);
            touched.second = std::max(touched.second, last);
            // Inside the band all along the piece: rows from m − lo down to m + lo.
            const int wholeFirst = std::max(first, static_cast<int>(std::ceil(m - lo)));
            // With m = 39 and lo = 10.2 the fully covered rows are 29 to 48, leaving 28 and 49 to
            // be worked out singly.
            const int wholeLast = std::min(last, static_cast<int>(std::floor(m + lo)) - 1);
            // The mean cover over the piece is the integral between its two half-heights divided
            // by their difference. A flat piece would divide by almost zero, so it takes the cover
            // at one height instead.
            const auto partial = [&](int row) {
                const double b = row - m;
                const double share =
                    hi - lo < 1e-9 ? rowCover(p0, b) : (rowIntegral(p1, b) - rowIntegral(p0, b)) / (p1 - p0);
                coverage[at(row, col)] += static_cast<float>(len * share);
            };
            if (wholeFirst > wholeLast) {
                for (int row = first; row <= last; ++row) partial(row);
                continue;
            }
            for (int row = first; row < wholeFirst; ++row) partial(row);
            for (int row = wholeLast + 1; row <= last; ++row) partial(row);
            // Plus len at the first whole row and minus len after the last: the running sum below
            // then adds len to the rows between, in two writes however tall the band is.
            runs[at(wholeFirst, col)] += static_cast<float>(len);
            runs[at(wholeLast + 1, col)] -= static_cast<float>(len);
        }
    }
    if (touched.first > touched.second) return {0, -1};
    for (int col = 0; col < columns; ++col) {
        float run = 0.0f;
        for (int row = touched.first; row <= touched.second; ++row) {
            run += runs[at(row, col)];
            coverage[at(row, col)] += run;
        }
    }
    if (touched.first > touched.second) return {0, -1};
    return touched;
}

} // namespace MirelumeApp
