/*
 * Turns one frame's touch, voices, notes and patch into a list of GPU passes with the data they
 * read. The grid check comes first, since stroke shapes and aspects depend on the grid's size;
 * then plan() runs the touch, growth, note, melt and stroke steps in that order and swaps the
 * texture pair. If the melt could not be encoded, meltSkipped() must undo that swap before the
 * next frame is planned. The tip field, the smudge ring and the current texture index carry over
 * between frames, and reset() restarts only part of that state.
 */
#include "visualizers/FrostPlanner.h"

#include <algorithm>
#include <cmath>

#include "visualizers/CoralBloomPlanner.h" // vizFiniteDt
#include "visualizers/VizPlannerMath.h"

namespace MirelumeApp {

namespace {

using OrvaneKit::FrostSegment;
using OrvaneKit::Point2;

// NaN counts as 0, so a broken patch value never reaches a record.
float clamp01OrEnd(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : (v > 0 ? 1.0f : 0.0f); }

// Six RGB entries, copied by index into the present record's backdrop, so their order and number
// must match it and the other palette.
constexpr std::array<std::array<float, 3>, 6> kPaleGreen{{{0.62f, 0.74f, 0.70f},
                                                          {0.72f, 0.84f, 0.78f},
                                                          {0.24f, 0.36f, 0.36f},
                                                          {0.20f, 0.32f, 0.38f},
                                                          {0.88f, 0.90f, 0.80f},
                                                          {0.92f, 0.88f, 0.78f}}};
constexpr std::array<std::array<float, 3>, 6> kSteelBlue{{{0.42f, 0.50f, 0.58f},
                                                          {0.55f, 0.64f, 0.72f},
                                                          {0.09f, 0.13f, 0.21f},
                                                          {0.07f, 0.11f, 0.19f},
                                                          {0.85f, 0.78f, 0.62f},
                                                          {0.90f, 0.82f, 0.66f}}};

// Small vector helpers for the stroke geometry. mul and div work per component and carry points
// between grid UV and a space where both axes have the same scale.
struct V2 {
    float x, y;
};
V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
V2 operator*(V2 a, float s) { return {a.x * s, a.y * s}; }
V2 mul(V2 a, V2 b) { return {a.x * b.x, a.y * b.y}; }
V2 div(V2 a, V2 b) { return {a.x / b.x, a.y / b.y}; }
float dot(V2 a, V2 b) { return a.x * b.x + a.y * b.y; }
float length(V2 a) { return std::sqrt(dot(a, a)); }
V2 v2(Point2 p) { return {p.x, p.y}; }

} // namespace

// Reserves for the largest frame, five passes and a full vertex buffer, so that planning need not
// regrow these two vectors.
FrostPlanner::FrostPlanner() {
    plan_.vertices.reserve(maxVertices);
    plan_.passes.reserve(5);
}

// The longer side gets the tier's base and the shorter follows the view's shape: 1920 x 1080 at
// high gives 2048 x 1152, since 2048 * 1080 / 1920 = 1152. The shorter side never drops below 256,
// so a very narrow view gets a grid of a different aspect, which presentUniforms allows for.
FrostGrid FrostPlanner::targetGrid(OrvaneKit::VizQuality quality, VizSize size) {
    using Q = OrvaneKit::VizQuality;
    const int base = quality == Q::low      ? 1024
                     : quality == Q::medium ? 1536
                     : quality == Q::ultra  ? 2816
                                            : 2048;
    // A NaN side counts as 1: max() with a NaN first argument would keep the NaN.
    const double w = std::isfinite(size.width) ? std::max(size.width, 1.0) : 1.0;
    const double h = std::isfinite(size.height) ? std::max(size.height, 1.0) : 1.0;
    if (w >= h) return {base, std::max(256, static_cast<int>(std::round(base * h / w)))};
    return {std::max(256, static_cast<int>(std::round(base * w / h))), base};
}

void FrostPlanner::allocatedInitial() {
    grid_ = initialGrid;
    hasTextures_ = true;
    cur_ = 0;
    needsClear_ = true;
}

bool FrostPlanner::tryAllocate(FrostGrid grid, const Allocate& allocate) {
    // An empty callback counts as a failure. Nothing is changed before success, so the old pair,
    // its size and its current index stay valid together.
    if (!allocate || !allocate(grid)) return false;
    grid_ = grid;
    hasTextures_ = true;
    cur_ = 0;
    needsClear_ = true;
    return true;
}

void FrostPlanner::ensureGrid(OrvaneKit::VizQuality quality, VizSize size, const Allocate& allocate) {
    const FrostGrid wanted = targetGrid(quality, size);
    if (wanted == requested_ && hasTextures_) return;
    // The request is remembered before it is tried, so while a pair exists a failed size is not
    // attempted again every frame, only once quality or size ask for another. The fallback is
    // remembered under the ultra size too: 2816 x 1584 stays the request even when 2048 x 1152 was
    // made.
    requested_ = wanted;
    const FrostGrid before = grid_;
    if (!tryAllocate(wanted, allocate) && quality == OrvaneKit::VizQuality::ultra)
        tryAllocate(targetGrid(OrvaneKit::VizQuality::high, size), allocate);
    // The old picture went with the old textures.
    if (grid_ != before) tipField_.reset();
}

void FrostPlanner::drawableSizeWillChange(VizSize size, OrvaneKit::VizQuality quality,
                                          const Allocate& allocate) {
    drawableSize_ = size;
    ensureGrid(quality, size, allocate);
}

void FrostPlanner::reset() {
    needsClear_ = true;
    tipField_.reset();
    energyEase_ = 0;
    for (auto& s : smudges_) s.birth = -1000.0f;
    trackedTouchGeneration_.reset();
    touchGestureAccumDrag_ = 0;
    // Forgetting the touch keeps a finger lifted right after the reset from counting as a tap.
    touchWasActive_ = false;
}

// A ring of eight: the ninth smudge replaces the first, whether or not that one has faded.
void FrostPlanner::writeSmudge(std::array<float, 2> uv, float birth, float radius) {
    smudges_[static_cast<std::size_t>(smudgeCursor_)] = {uv[0], uv[1], birth, radius};
    smudgeCursor_ = (smudgeCursor_ + 1) % 8;
}

// The same count, note and 1.5-second bucket give the same place; at 4.0 s the bucket is
// floor(2.67) = 2. The two hashes weigh their inputs differently so that u and v do not move
// together, and the clamp keeps notes off the grid's border. Changing a constant moves the notes
// of every replay.
std::array<float, 2> FrostPlanner::scatter(std::uint32_t noteCount, float m, double time) {
    const float n = static_cast<float>(noteCount);
    const float bucket = static_cast<float>(std::floor(time / 1.5));
    const float h1 =
        fract(std::sin(1.9f * bucket * 78.233f + (0.01f * n + 3.7f * m) * 12.9898f) * 43758.547f);
    const float h2 =
        fract(std::sin((0.017f * n + 5.1f * m) * 78.233f + 2.3f * bucket * 12.9898f) * 43758.547f);
    return {std::clamp(h1, 0.05f, 0.95f), std::clamp(h2, 0.05f, 0.95f)};
}

// Call after plan() and before the next one. The texture that holds the latest picture becomes
// current again; otherwise the next frame would melt from one that was never written. The pass
// list itself is left as it was.
void FrostPlanner::meltSkipped() {
    cur_ = plan_.meltSource;
    plan_.meltDestination = cur_;
}

// The result refers to a member that the next call overwrites, so it must be used or copied before
// then.
const FrostFramePlan& FrostPlanner::plan(const VizFrameInput& frame) {
    FrostFramePlan& p = plan_;
    p.passes.clear();
    const float dt = vizFiniteDt(frame.dt);
    const float now = static_cast<float>(frame.time);
    const auto& touch = frame.touch;
    const bool touchFinite = std::isfinite(touch.uv.first) && std::isfinite(touch.uv.second) &&
                             std::isfinite(touch.delta.first) && std::isfinite(touch.delta.second);
    const float touchMoved = touchFinite ? std::hypot(touch.delta.first, touch.delta.second) : 0.0f;

    // The finger: a gesture that ends having moved less than a tap's worth leaves a smudge.
    if (!trackedTouchGeneration_ || *trackedTouchGeneration_ != touch.generation) {
        trackedTouchGeneration_ = touch.generation;
        touchGestureAccumDrag_ = 0;
    }
    if (touch.active) {
        // Adds up the path, not the distance from the start: 0.01 out and 0.01 back makes 0.02,
        // over the 0.015 limit, so it is no tap.
        touchGestureAccumDrag_ += touchMoved;
        if (touchFinite) lastActiveTouchUV_ = {touch.uv.first, touch.uv.second};
    } else if (touchWasActive_ && touchGestureAccumDrag_ < style_.tapMaxDragUV) {
        // Uses the last finite position seen while the finger was down, not whatever the lifting
        // frame reports.
        writeSmudge(lastActiveTouchUV_, now, style_.tapSmudgeRadius);
    }
    touchWasActive_ = touch.active;

    // Must be read before the swap further down, as the clear and the melt both refer to this
    // texture.
    p.meltSource = cur_;
    if (needsClear_) {
        p.passes.push_back(FrostPass::clear);
        needsClear_ = false;
    }

    // Growth: the voices' summed energy, eased, speeds the tips; freeze halves them.
    float target = 0;
    for (const auto& voice : frame.voices)
        if (std::isfinite(voice.energy)) target += std::max(voice.energy, 0.0f);
    target = std::min(target, 1.0f);
    // The exponential step makes the easing independent of frame rate: with a time constant of 2
    // s, two seconds cover about 63% of the gap, in however many frames. A dt of zero changes
    // nothing.
    energyEase_ += (target - energyEase_) * (1.0f - std::exp(-dt / std::max(style_.energyEaseTau, 0.001f)));
    // With the default style the drive runs from 0.15 in silence to 1.0 at full energy, so growth
    // is still driven without sound; freeze makes that 0.075 to 0.5.
    float drive = energyEase_ * style_.growthSpan + style_.growthFloor;
    if (frame.patch.freeze) drive *= 0.5f;
    // Taken before the note and the wipe below, so neither alters the strokes deposited this
    // frame; they act on the tip field from the next advance.
    const std::vector<FrostSegment> segments = tipField_.advance(dt, drive);

    // A note seeds a crystal and leaves a small smudge where it landed.
    const auto onset = VizNoteOnset::coalesced(frame.noteOnsets);
    if (onset && std::isfinite(onset->midiNote) && std::isfinite(onset->velocity)) {
        // Counts only onsets with finite values. As the count feeds the hash, a repeated note
        // within one time bucket still lands elsewhere.
        ++noteCounter_;
        const auto at = scatter(noteCounter_, onset->midiNote, frame.time);
        tipField_.noteOnset(onset->velocity, {at[0], at[1]});
        writeSmudge(at, now, 0.04f + 0.02f * clamp01OrEnd(onset->velocity));
    }

    // Melt: the damping sets the rate; freeze stops it, but the finger still wipes.
    const bool touchActive = touch.active && touchMoved > 1e-4f;
    FrostMeltU& melt = p.melt;
    melt.dt = dt;
    melt.time = now;
    // Damping 0 gives 0.002, 0.5 gives 0.013 and 1 gives 0.024 with the default style.
    melt.meltRate = frame.patch.freeze
                        ? 0.0f
                        : clamp01OrEnd(frame.patch.damping) * style_.meltRateRange + style_.meltRateFloor;
    melt.meltImmunityLo = style_.meltImmunityLo;
    melt.meltImmunityHi = style_.meltImmunityHi;
    melt.touchActive = touchActive ? 1.0f : 0.0f;
    melt.touchUV = touchFinite ? std::array<float, 2>{touch.uv.first, touch.uv.second} : lastActiveTouchUV_;
    melt.touchDelta = touchFinite ? std::array<float, 2>{touch.delta.first, touch.delta.second}
                                  : std::array<float, 2>{0, 0};
    melt.touchMeltRadius = style_.touchMeltRadius;
    melt.aspect = static_cast<float>(grid_.width) / static_cast<float>(std::max(grid_.height, 1));
    p.passes.push_back(FrostPass::melt);
    // The pair swaps roles here, so the melt never reads the texture it writes, and the next frame
    // starts from this one's result.
    p.meltDestination = 1 - cur_;
    cur_ = p.meltDestination;
    if (touchActive) tipField_.meltTouch({touch.uv.first, touch.uv.second}, style_.touchMeltRadius);

    buildDepositVertices(segments, p.vertices);
    p.vertexBuffer = vbIndex_;
    if (!p.vertices.empty()) p.passes.push_back(FrostPass::deposit);
    // The index moves on even when there was nothing to deposit. A buffer comes round again only
    // after two other frames, which leaves the GPU time to finish reading it.
    vbIndex_ = (vbIndex_ + 1) % buffersInRotation;

    p.smudges = smudges_;
    p.smudgeBuffer = sbIndex_;
    p.passes.push_back(FrostPass::smudgeCopy);
    sbIndex_ = (sbIndex_ + 1) % buffersInRotation;

    p.present = presentUniforms(now, frame);
    p.passes.push_back(FrostPass::present);
    return p;
}

int FrostPlanner::buildDepositVertices(const std::vector<FrostSegment>& segments,
                                       std::vector<FrostDepositVertex>& out) const {
    out.clear();
    if (grid_.width <= 0 || grid_.height <= 0 || segments.empty()) return 0;
    const float gw = static_cast<float>(grid_.width), gh = static_cast<float>(grid_.height);
    // Scales UV so the grid's shorter side is 1: for 2048 x 1152, A is (1.78, 1). Angles and
    // widths are worked out in that space and divided by A on the way back, or strokes would be
    // skewed on a grid that is not square.
    const V2 A{gw / std::min(gw, gh), gh / std::min(gw, gh)};
    const float S = std::max(gw, gh) / 1024.0f;
    const float longSide = std::max(gw, gh);
    const float core = style_.coreAlpha, taper = style_.tipTaper;
    const float c35 = std::cos(35.0f * 3.14159265f / 180.0f), s35 = std::sin(35.0f * 3.14159265f / 180.0f);
    const auto fits = [&out] { return out.size() + 6 <= static_cast<std::size_t>(maxVertices); };
    const auto put = [&out](V2 p, float side, float alpha) { out.push_back({p.x, p.y, side, alpha}); };

    // A segment takes at most 30 vertices: 6 for the core, 12 for the two wings and 12 for the two
    // needles. 512 * 30 is exactly maxVertices, so adding geometry means raising that limit, or
    // fits() will start dropping strokes.
    const std::size_t count = std::min(segments.size(), static_cast<std::size_t>(maxSegments));
    for (std::size_t i = 0; i < count; ++i) {
        if (!fits()) break;
        const FrostSegment& s = segments[i];
        const V2 from = v2(s.from), to = v2(s.to);
        const V2 d = mul(to - from, A);
        const float len = length(d);
        // A segment without length gets an arbitrary direction instead of a division by zero.
        const V2 dir = len > 1e-6f ? d * (1.0f / len) : V2{0, 1};
        const V2 nrm{-dir.y, dir.x};
        // Thickness grows with the grid: width 1 on a 2048-wide grid gives 4.0 * 1.4 * 2 = 11.2,
        // and h, half the stroke's breadth, is then about 0.0055 of the shorter side.
        const float T = std::max(1.6f * s.width + 2.4f, 1.8f) * 1.4f * S;
        const float h = T / 2048.0f;

        // The far end is narrowed and dimmed by the same taper, so the quad is a trapezoid.
        const V2 o1 = div(nrm, A) * h, o2 = div(nrm, A) * (h * taper);
        put(from + o1, 1, core);
        put(from - o1, -1, core);
        put(to + o2, 1, taper * core);
        put(from - o1, -1, core);
        put(to - o2, -1, taper * core);
        put(to + o2, 1, taper * core);

        // The first two generations also get a soft wing on each side, swept back 35 degrees,
        // fading from the segment itself to nothing at the outer edge. The alpha comes to 0.38 for
        // any core of at least 1e-4, and to 0 for a core of 0.
        if (s.generation == 0 || s.generation == 1) {
            const float L = T * 2.4f / 1024.0f;
            const float a = 0.38f * core / std::max(core, 1e-4f);
            for (const float side : {1.0f, -1.0f}) {
                if (!fits()) break;
                const V2 b = div(nrm * (side * c35) - dir * s35, A) * L;
                put(from, 0, a);
                put(from + b, 1, 0);
                put(to, 0, a);
                put(from + b, 1, 0);
                put(to + b, 1, 0);
                put(to, 0, a);
            }
        }

        // Needles sit where the segment crosses evenly spaced marks along its own direction.
        // Measuring from the origin rather than the segment's start keeps the spacing even when a
        // straight branch grows in many short pieces. With a long side of 2048, going from 0.500
        // to 0.510 moves from mark 56 to 58; that still gives one pair of needles, not two.
        const float k0 = std::floor(dot(mul(from, A), dir) * longSide / 18.0f);
        const float k1 = std::floor(dot(mul(to, A), dir) * longSide / 18.0f);
        if (k0 != k1) {
            const float needle = 3.0f * T / 1024.0f;
            const float w0 = 0.3f * T / 1024.0f, w1 = 0.15f * w0;
            for (const float side : {1.0f, -1.0f}) {
                if (!fits()) break;
                // A unit vector, as the squares of the sine and cosine add up to 1, so needle is
                // the true length; p lies across it and gives the width.
                const V2 u = nrm * (side * c35) - dir * s35;
                const V2 p = div(V2{-u.y, u.x}, A);
                const V2 tip = to + div(u, A) * needle;
                put(to + p * w0, 1, 0.5f * core);
                put(to - p * w0, -1, 0.5f * core);
                put(tip + p * w1, 1, 0.5f * core * taper);
                put(to - p * w0, -1, 0.5f * core);
                put(tip - p * w1, -1, 0.5f * core * taper);
                put(tip + p * w1, 1, 0.5f * core * taper);
            }
        }
    }
    return static_cast<int>(out.size());
}

FrostPresentU FrostPlanner::presentUniforms(float now, const VizFrameInput& frame) const {
    FrostPresentU u;
    u.texel = {1.0f / static_cast<float>(std::max(grid_.width, 1)),
               1.0f / static_cast<float>(std::max(grid_.height, 1))};
    u.now = now;
    u.tipGlowTau = style_.tipGlowTau;
    const float gridAspect = static_cast<float>(grid_.width) / static_cast<float>(std::max(grid_.height, 1));
    const double vw = std::isfinite(drawableSize_.width) ? std::max(drawableSize_.width, 1.0) : 1.0;
    const double vh = std::isfinite(drawableSize_.height) ? std::max(drawableSize_.height, 1.0) : 1.0;
    const float viewAspect = static_cast<float>(vw / vh);
    // Shrinks only the axis on which the grid has too much, so neither factor exceeds 1. A square
    // grid in a 1920 x 1080 view gives (1, 0.5625), which keeps the picture from being stretched.
    u.uvScale = gridAspect > viewAspect ? std::array<float, 2>{viewAspect / gridAspect, 1.0f}
                                        : std::array<float, 2>{1.0f, gridAspect / viewAspect};
    u.warmBokeh = style_.warmBokeh ? 1.0f : 0.0f;
    u.brightness = clamp01OrEnd(frame.patch.brightness);
    u.tint = opaque(style_.tint);
    const auto& backdrop = style_.backdrop == FrostBackdrop::paleGreen ? kPaleGreen : kSteelBlue;
    for (std::size_t i = 0; i < 6; ++i) u.backdrop[i] = opaque(backdrop[i]);
    u.bokehColor = opaque(style_.bokehColor);
    u.glowColor = opaque(style_.glowColor);
    u.smudgeTint = opaque(style_.smudgeTint);
    // The order is fixed by the record: amplitude, bloom time, life, fade start.
    u.smudge = {style_.smudgeAmp, style_.smudgeBloomTime, style_.smudgeLife, style_.smudgeFadeStart};
    return u;
}

} // namespace MirelumeApp
