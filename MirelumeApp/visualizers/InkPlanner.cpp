/*
 * Turns one display frame into a complete list of GPU work without touching the GPU. The plan
 * method sets the aspect ratio and a bounded time step, has the frame's splats built, and passes
 * both to step, which fills the parameter records and appends the passes in running order. State
 * carried between frames is the set of ping-pong indices, the seeding and trail-clear flags, the
 * wrapped weather clock and the viscosity remainder. Changing the grid, the trail size or the
 * palette only raises those flags, and the next step acts on them.
 */
#include "visualizers/InkPlanner.h"
#include "visualizers/VizPlannerMath.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace MirelumeApp {

namespace {

using OrvaneKit::VizQuality;

// A retention per 1/30 s turned into one for a step of dt.
float perStep(float retention, float dt) {
    // The tuning values are per 1/30 s, so the exponent is 1 at 30 Hz and 0.5 at 60 Hz. A
    // retention of 0.99 becomes about 0.995 for a 1/60 s step, and two such steps lose as much as
    // one long one. A dt of zero gives 1, meaning no loss.
    return static_cast<float>(std::pow(static_cast<double>(retention), 30.0 * static_cast<double>(dt)));
}

InkRgba withW(const InkRgb& c, float w) { return {c[0], c[1], c[2], w}; }

float vhash(float x, float y) { return fract(std::sin(127.1f * x + 311.7f * y) * 43758.5453f); }

// Blends the four corner hashes of the cell around p with smoothstep weights, whose slope is zero
// at the cell edges, so neighbouring cells join without a crease. The hash is taken by non-const
// reference because the caching version fills its table as it is called.
template <class Hash> float vnoise(InkVec2 p, Hash& hash) {
    const float ix = std::floor(p[0]), iy = std::floor(p[1]);
    const float fx = p[0] - ix, fy = p[1] - iy;
    const float ux = fx * fx * (3.0f - 2.0f * fx), uy = fy * fy * (3.0f - 2.0f * fy);
    const float a = hash(ix, iy), b = hash(ix + 1.0f, iy);
    const float c = hash(ix, iy + 1.0f), d = hash(ix + 1.0f, iy + 1.0f);
    const float lo = a + (b - a) * ux, hi = c + (d - c) * ux;
    return lo + (hi - lo) * uy;
}

template <class Hash> float fbmRotWith(InkVec2 p, Hash& hash) {
    float sum = 0.0f, amplitude = 0.5f;
    for (int octave = 0; octave < 4; ++octave) {
        sum += amplitude * vnoise(p, hash);
        amplitude *= 0.5f;
        const float x = 2.0f * p[0], y = 2.0f * p[1];
        p = {0.8508f * x - 0.5255f * y, 0.5255f * x + 0.8508f * y};
    }
    return sum;
}

// The lattice hashes of one weather measurement. Its 4,800 noise evaluations ask for 19,200
// corner hashes, each the sine of a large argument, but the sample lattice is regular and its
// coarse octaves share their corners: only a tenth or so are distinct, so each is computed once
// and kept in an open-addressed table keyed by the corner's two floats (the same value as
// computing it again, bit for bit). A full table computes the rest directly.
class LatticeHashes {
public:
    // Only the keys need filling: a value is read solely after its key has matched, and both are
    // written together.
    LatticeHashes() { keys_.fill(kEmpty); }
    float operator()(float x, float y) {
        const std::uint64_t key =
            (std::uint64_t{std::bit_cast<std::uint32_t>(x)} << 32) | std::bit_cast<std::uint32_t>(y);
        // The empty marker cannot be stored as a key, since it would match a vacant slot and
        // return an unset value, so that input skips the table.
        if (key == kEmpty) return vhash(x, y);
        // Multiplying spreads the key's bits upward and the shift keeps the top 12, giving a slot
        // from 0 to 4095. Collisions walk forward and wrap with the mask, which needs kSize to be
        // a power of two.
        std::uint32_t slot = static_cast<std::uint32_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - kBits));
        for (;;) {
            if (keys_[slot] == key) return values_[slot];
            if (keys_[slot] == kEmpty) break;
            slot = (slot + 1) & (kSize - 1);
        }
        const float value = vhash(x, y);
        // Storing stops at 2048 entries, so at least half the slots stay empty and the probe loop
        // above is certain to reach one and end.
        if (used_ < kSize / 2) {
            keys_[slot] = key;
            values_[slot] = value;
            ++used_;
        }
        return value;
    }

private:
    static constexpr int kBits = 12;
    static constexpr std::uint32_t kSize = 1u << kBits;
    static constexpr std::uint64_t kEmpty = ~std::uint64_t{0}; // a NaN pair no floor returns
    std::array<std::uint64_t, kSize> keys_;
    std::array<float, kSize> values_;
    std::uint32_t used_ = 0;
};

struct DirectHash {
    float operator()(float x, float y) const { return vhash(x, y); }
};

bool finite(const InkSplat& s) {
    const float all[] = {s.pos[0],   s.pos[1],   s.vel[0], s.vel[1],    s.color[0], s.color[1],
                         s.color[2], s.color[3], s.radius, s.inkWeight, s.pad1,     s.pad2};
    return std::all_of(std::begin(all), std::end(all), [](float v) { return std::isfinite(v); });
}

} // namespace

InkPlanner::InkPlanner(OrvaneKit::VisualizerSkinID skin) : skin_(skin), currentSkin_(isInkCurrentSkin(skin)) {
    applyPalette(InkPalette::forRenderer(skin));
}

// Rises with quality. The final return covers a value outside the enumeration and equals the high
// setting.
int InkPlanner::gridEdge(VizQuality quality) {
    switch (quality) {
        case VizQuality::low:
            return 128;
        case VizQuality::medium:
            return 192;
        case VizQuality::high:
            return 256;
        case VizQuality::ultra:
            return 384;
    }
    return 256;
}

int InkPlanner::trailEdge(VizSize drawable, VizQuality quality) {
    if (std::max(drawable.width, drawable.height) > 1400.0) return quality == VizQuality::ultra ? 2816 : 2048;
    return 1024;
}

// The longer side of the view spans the whole field and the shorter side a centred part: aspect 2
// gives {1, 0.5} and aspect 0.5 gives {0.5, 1}. The negated test also catches NaN, which would
// fail a plain less-than check.
InkVec2 InkPlanner::fieldScaleFor(float aspect) {
    if (!(aspect >= 0.05f)) return {0.05f, 1.0f};
    return {std::min(aspect, 1.0f), std::min(1.0f / aspect, 1.0f)};
}

// Maps canvas positions into the visible part of the field, keeping the centre fixed. At aspect 2,
// canvas y from 0 to 1 becomes field y from 0.25 to 0.75.
InkVec2 InkPlanner::fieldUV(InkVec2 canvas) const {
    const InkVec2 s = fieldScaleFor(viewAspect_);
    return {(canvas[0] - 0.5f) * s[0] + 0.5f, (canvas[1] - 0.5f) * s[1] + 0.5f};
}

std::vector<InkTracer> InkPlanner::initialTracers() {
    std::vector<InkTracer> tracers(tracerCount);
    // A fixed start value makes the tracer layout the same on every call. The generator relies on
    // unsigned 32-bit wraparound, and its top 24 bits fit a float exactly, so next() stays below
    // 1.
    std::uint32_t state = 2654435769u;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f;
    };
    for (InkTracer& t : tracers) {
        const float u1 = next(), u2 = next(), u3 = next();
        t.pos = {u1 * 0.98f + 0.01f, u2 * 0.98f + 0.01f};
        t.seed = u3 * 100.0f;
        // With the previous position equal to the current one, a new tracer starts with no
        // movement behind it.
        t.prevPos = t.pos;
    }
    return tracers;
}

InkCellGrid InkPlanner::cellGrid(const InkPalette& palette) {
    // Cell k of an axis holds the positions x with floor(x / size) = k; x spans lo .. hi.
    const auto axis = [](double lo, double hi, double size, std::int32_t& origin, std::int32_t& count) {
        const double first = std::floor(lo / size) - 1.0, last = std::floor(hi / size) + 1.0;
        // The size is checked while still in double, because casting an out-of-range value to
        // int32 is undefined. The negated comparison rejects NaN too. For a size of 0.25 over 0 to
        // 1, first is -1, last is 5 and the count is 7.
        if (!(last - first + 1.0 <= maxCellsPerAxis)) return false;
        origin = static_cast<std::int32_t>(first);
        count = static_cast<std::int32_t>(last - first + 1.0);
        return true;
    };
    InkCellGrid grid;
    bool fits = false;
    if (palette.look() == InkLook::characters && palette.asciiCell > 0.0f) {
        const double size = palette.asciiCell;
        fits = axis(0.0, 1.0, size, grid.origin[0], grid.count[0]) &&
               axis(0.0, 1.0, size, grid.origin[1], grid.count[1]);
    } else if (palette.look() == InkLook::halftone && palette.halftonePitch > 0.0f) {
        // The field's unit square turned by 30 degrees: x' = c x - s y, y' = s x + c y.
        const double c = 0.8660254, s = 0.5, pitch = palette.halftonePitch;
        // For x and y in 0 to 1, x' runs from -s to c and y' from 0 to s + c, about 1.366, so the
        // two axes need different ranges.
        fits = axis(-s, c, pitch, grid.origin[0], grid.count[0]) &&
               axis(0.0, s + c, pitch, grid.origin[1], grid.count[1]);
    }
    // If either axis is refused the whole grid is dropped, so a half-filled origin or count is
    // never returned.
    return fits ? grid : InkCellGrid{};
}

float InkPlanner::fbmRot(InkVec2 p) {
    DirectHash hash;
    return fbmRotWith(p, hash);
}

void InkPlanner::applyQuality(VizQuality quality, const std::function<bool(int)>& allocate) {
    const int edge = gridEdge(quality);
    // Compares with the edge last asked for, not the one obtained. After ultra falls back to 256,
    // gridN_ is 256 but the request stays 384, so repeated calls do not allocate again.
    if (edge == requestedGridN_) return;
    requestedGridN_ = edge;
    int made = 0;
    if (allocate(edge))
        made = edge;
    else if (quality == VizQuality::ultra && allocate(initialGrid))
        made = initialGrid;
    // When nothing could be made, the old grid size and its seeded state stay in force. New
    // textures hold no fluid yet, so success forces a reseed.
    if (made != 0) {
        gridN_ = made;
        seeded_ = false;
    }
}

void InkPlanner::applyTrail(VizSize drawable, VizQuality quality, const std::function<bool(int)>& allocate) {
    const int edge = trailEdge(drawable, quality);
    // Unlike the grid, a failed trail size is not remembered, so the next call with the same
    // inputs tries again.
    if (edge == trailRes_ || !allocate(edge)) return;
    trailRes_ = edge;
    trailNeedsClear_ = true;
}

// Copies the tunable settings, then requests a reseed and a trail wipe so no dye or streaks from
// the former palette remain. The dye dissipation, replenish rate, bloom radius and streak point
// size are not palette settings and keep their values.
void InkPlanner::applyPalette(const InkPalette& palette) {
    palette_ = palette;
    exposure_ = palette.exposure;
    bloom_ = palette.bloom;
    velDissipation_ = palette.velDiss;
    viscosityPasses_ = palette.viscPasses;
    vorticity_ = palette.vorticity;
    streakDecay_ = palette.streakDecay;
    streakDeposit_ = palette.streakDeposit;
    streakSpeedNorm_ = palette.streakSpeedNorm;
    streakSpeedFloor_ = palette.streakFloor;
    streakDisturbNorm_ = palette.streakDisturbNorm;
    streakTrailK_ = palette.streakTrailK;
    streakWidth_ = palette.streakWidth;
    streakRampLo_ = palette.streakRampLo;
    streakRampMid_ = palette.streakRampMid;
    streakRampHi_ = palette.streakRampHi;
    seeded_ = false;
    trailNeedsClear_ = true;
}

// Restarts the picture at the next step. The weather clock, ping-pong indices and viscosity
// remainder run on.
void InkPlanner::reset() {
    seeded_ = false;
    trailNeedsClear_ = true;
}

InkFramePlan InkPlanner::plan(const VizFrameInput& frame) {
    // Must be set before the splats and the step, as both map positions through this aspect. The
    // floor of 1 avoids dividing by a zero height.
    viewAspect_ = static_cast<float>(std::max(frame.drawableSize.width, 1.0) /
                                     std::max(frame.drawableSize.height, 1.0));
    // A damaged frame time must not stretch or stall the simulation.
    const float dt = std::isfinite(frame.dt) ? std::clamp(frame.dt, 0.0f, 1.0f / 30.0f) : 1.0f / 30.0f;
    const std::vector<InkSplat> splats = buildSplats(frame, dt);
    return step(splats, dt);
}

InkFramePlan InkPlanner::step(std::span<const InkSplat> splats, float dt) {
    InkFramePlan plan;
    plan.dt = dt;
    // Wrapping keeps the clock small enough for a float to resolve single-frame increments.
    bandTime_ = std::fmod(bandTime_ + dt, 4096.0f);

    const InkPalette& p = palette_;
    InkFluidParams& f = plan.fluid;
    const float texel = 1.0f / static_cast<float>(gridN_);
    f.texel = {texel, texel};
    f.dt = dt;
    f.velDiss = perStep(velDissipation_, dt);
    f.dyeDiss = perStep(dyeDissipation_, dt);
    f.vorticity = vorticity_;
    // A gain is turned into what remains, scaled by time, and turned back: 0.012 per 1/30 s
    // becomes about 0.006 at 60 Hz. The current drive below works the same way.
    f.replenish = 1.0f - perStep(1.0f - replenish_, dt);
    f.gridN = static_cast<std::uint32_t>(gridN_);
    f.inkDiss = perStep(p.inkDiss, dt);
    f.inkReplenishScale = p.inkReplenishScale;
    f.currentStrength = p.currentStrength;
    f.currentTurb = p.currentTurb;
    f.currentDrive = 1.0f - perStep(1.0f - p.currentDrive, dt);
    f.bandRelaxK = p.bandFieldTau > 0.0f
                       ? static_cast<float>(1.0 - std::exp(-static_cast<double>(dt) / p.bandFieldTau))
                       : 0.0f;
    f.bandWarpGain = p.bandWarpGain * dt;
    f.bandWarpKeep = static_cast<float>(std::exp(-static_cast<double>(dt) / std::max(0.001f, p.bandWarpTau)));
    f.medDeep = withW(p.medDeep, 0);
    f.medBright = withW(p.medBright, 0);
    f.medAccent = withW(p.medAccent, 0);
    // Copied once every other field is filled, so the priming record differs from the frame's own
    // in the relaxation factor alone.
    plan.priming = f;
    plan.priming.bandRelaxK = 1.0f;

    plan.splatBuffer = bufIndex_;
    bufIndex_ = (bufIndex_ + 1) % 3;
    // Every cell sums every splat, so one non-finite or zero-radius record would poison the
    // fields for good: such records are never uploaded.
    for (const InkSplat& s : splats) {
        // The limit counts accepted records, so rejected ones use no room and the first 512 valid
        // splats are kept.
        if (plan.upload.size() == maxSplats) break;
        if (finite(s) && s.radius > 0.0f) plan.upload.push_back(s);
    }

    // Records which member is A at the moment of the call. Each index flip must therefore follow
    // its add, or the pass would read the member it should write.
    const auto add = [&](InkPass::Kind kind) {
        plan.passes.push_back({kind, vel_, dye_, prs_, band_, trail_});
    };
    using K = InkPass::Kind;
    // Seeds write straight into the A members, so no index flips. Band priming reads dye A and has
    // to come after the dye seed.
    if (!seeded_) {
        add(K::seedMedium);
        add(K::seedDye);
        add(K::seedVel);
        add(K::primeBand);
        seeded_ = true;
    }
    add(K::advectVel);
    vel_ ^= 1;
    const double passes = static_cast<double>(viscosityPasses_);
    // Spreads whole viscosity passes over time and carries the fraction. With 2 passes per 1/30 s,
    // a 60 Hz frame gets one, and at 120 Hz w is 0.5 and then 1, giving one pass every second
    // frame. The cap of twice the setting bounds both the work and the remainder.
    const double w = passes * static_cast<double>(dt) * 30.0 + static_cast<double>(viscAccumulator_);
    const double k = std::min(2.0 * passes, std::floor(w));
    viscAccumulator_ = static_cast<float>(std::min(2.0 * passes, w - k));
    for (int i = 0; i < static_cast<int>(k); ++i) {
        add(K::viscosity);
        vel_ ^= 1;
    }
    // The splat pass writes dye and velocity together, so both flip. Without splats it is skipped
    // and neither may flip.
    if (!plan.upload.empty()) {
        add(K::splat);
        dye_ ^= 1;
        vel_ ^= 1;
    }
    // Curl leaves velocity untouched and feeds the vorticity pass, so only the latter flips it.
    // Divergence must then see that final velocity.
    add(K::curl);
    add(K::vorticity);
    vel_ ^= 1;
    add(K::divergence);
    // Each iteration reads the previous result. Thirty is even, so the pressure index ends where
    // it began.
    for (int i = 0; i < jacobiIterations; ++i) {
        add(K::jacobi);
        prs_ ^= 1;
    }
    // Subtracting the pressure gradient comes before the dye moves, so the dye is carried by the
    // corrected flow.
    add(K::gradSub);
    vel_ ^= 1;
    add(K::advectDye);
    dye_ ^= 1;
    if (p.bandFieldTau > 0.0f) {
        add(K::bandRelax);
        band_ ^= 1;
    }
    if (p.streaklines) {
        plan.streaks = true;
        InkStreakParams& s = plan.streak;
        s.dt = dt;
        // A decay of zero wipes the old trail within the normal decay pass. The flag is lowered
        // only in this branch, so a request made under a palette without streaklines waits until
        // one with them runs.
        s.decay = trailNeedsClear_ ? 0.0f : perStep(streakDecay_, dt);
        s.depositK = streakDeposit_;
        s.speedNorm = streakSpeedNorm_;
        s.speedFloor = streakSpeedFloor_;
        s.pointSize = streakPointSize_;
        s.gridN = static_cast<float>(gridN_);
        s.frame = frameIndex_;
        s.disturbNorm = streakDisturbNorm_;
        s.trailN = static_cast<float>(trailRes_);
        // The width is given for a 1024 trail and grows with it: 4 becomes 8 at 2048, the same
        // share of the field.
        s.width = streakWidth_ * static_cast<float>(trailRes_) / 1024.0f;
        s.respawnP = 1.0f - perStep(0.997f, dt);
        s.rampLo = withW(streakRampLo_, 0);
        s.rampMid = withW(streakRampMid_, 0);
        s.rampHi = withW(streakRampHi_, 0);
        trailNeedsClear_ = false;
        ++frameIndex_;
        add(K::trailDecay);
        add(K::tracerAdvance);
        // The decay wrote trail B; the deposit adds onto it, then it becomes A.
        plan.depositInto = static_cast<std::uint8_t>(trail_ ^ 1);
        trail_ ^= 1;
    }

    InkPresentParams& pr = plan.present;
    pr.exposure = exposure_;
    pr.bloom = bloom_;
    pr.bloomRadius = bloomRadius_;
    pr.marbleThreshold = p.marbleThreshold;
    pr.marbleAA = p.marbleAA;
    pr.marbleCoreLo = p.marbleCoreLo;
    pr.marbleCoreHi = p.marbleCoreHi;
    pr.marbleVeinGain = p.marbleVeinGain;
    pr.marbleSheen = p.marbleSheen;
    pr.fieldScale = fieldScaleFor(viewAspect_);
    pr.streakTrailK = p.streaklines ? streakTrailK_ : 0.0f;
    pr.bandCount = p.bandCount;
    pr.rorschachThreshold = p.rorschachThreshold;
    pr.weatherRate = p.weatherRate;
    pr.inkZeroMean = p.inkZeroMean;
    pr.weatherMix = p.weatherMix;
    pr.weatherScale = p.weatherScale;
    // The statistics take 400 warped noise samples, so they are computed just for palettes that
    // set one of these values. Otherwise the mean stays 0 and the inverse deviation 1.
    if (p.rorschachThreshold != 0.0f || p.asciiCell > 0.0f) {
        const InkStandingStats stats = standingStats();
        pr.fieldMean = stats.mean;
        pr.fieldInvStd = stats.invStd;
    }
    pr.asciiCell = p.asciiCell;
    // The unused fourth components carry scalars: the weather clock, the band droplet gain and,
    // below, the halftone pitch.
    pr.veinFloor = withW(p.dropletStops[0], bandTime_);
    pr.veinCeil = withW(p.dropletStops[3], p.bandDropletGain);
    pr.medBright = withW(p.medBright, p.halftonePitch);
    // Read after every flip, so these name the members holding this frame's results.
    plan.presentDye = dye_;
    plan.presentTrail = trail_;
    plan.presentBand = band_;
    return plan;
}

// Samples the weather at the centres of a 20 by 20 grid over the visible field and returns its
// mean and inverse standard deviation. One hash table serves all samples, which is where shared
// corners pay off.
InkStandingStats InkPlanner::standingStats() const {
    const float t = bandTime_ * palette_.weatherRate;
    const InkVec2 s = fieldScaleFor(viewAspect_);
    const float scale = 2.1f * palette_.weatherScale;
    float sum = 0.0f, sumSq = 0.0f;
    LatticeHashes hash;
    for (int i = 0; i < 20; ++i) {
        for (int j = 0; j < 20; ++j) {
            const float u = ((static_cast<float>(j) + 0.5f) / 20.0f - 0.5f) * s[0] + 0.5f;
            const float v = ((static_cast<float>(i) + 0.5f) / 20.0f - 0.5f) * s[1] + 0.5f;
            const InkVec2 q{u * scale + 0.015f * t, v * scale - 0.0084f * t};
            const float sx = 0.0042f * t, sy = 0.0032f * t;
            // Two noise values with distant offsets, 11.3 and 41.7, bend the sampling point
            // independently in x and y. Subtracting 0.5 makes the bend go both ways.
            const float wx = fbmRotWith({0.52f * q[0] + sx + 11.3f, 0.52f * q[1] + sy + 11.3f}, hash) - 0.5f;
            const float wy = fbmRotWith({0.52f * q[0] - sx + 41.7f, 0.52f * q[1] - sy + 41.7f}, hash) - 0.5f;
            const float value = fbmRotWith({q[0] + 0.85f * wx, q[1] + 0.85f * wy}, hash);
            sum += value;
            sumSq += value * value;
        }
    }
    const float mean = sum / 400.0f;
    // Rounding can push the variance of a nearly flat field to zero or below. The floor keeps the
    // root valid and limits the inverse deviation to about 10,000.
    return {mean, 1.0f / std::sqrt(std::max(1e-8f, sumSq / 400.0f - mean * mean))};
}

} // namespace MirelumeApp
