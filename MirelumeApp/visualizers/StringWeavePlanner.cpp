/*
 * Builds the frame plan of the string spiral: state advances first, then vertices are computed,
 * then draws are recorded. plan() lets updateTouch turn the pointer into rotation, spin or a
 * change of figure, then updates the breathing and flash envelopes, adds slow rotation and zoom,
 * and fills one vertex array. That array holds the centre, the chord ends, the halo samples and
 * the globes, in this order, and the draw offsets depend on it. Both zoom layers draw the same
 * vertices and differ in scale and weight. State carries over between frames until reset().
 */
#include "visualizers/StringWeavePlanner.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace MirelumeApp {

using pen::Vec2;

namespace {

constexpr float twoPi = 2.0f * std::numbers::pi_v<float>;

// Slots of any value land on a globe.
std::size_t globeOf(std::int64_t slot, int count) {
    // The remainder takes the sign of the slot, so a negative one needs the shift below: slot -1
    // with 5 globes gives -1, then globe 4.
    const std::int64_t m = slot % count;
    return static_cast<std::size_t>(m < 0 ? m + count : m);
}

} // namespace

std::vector<pen::BufferSpec> StringWeavePlanner::buffers() { return {{vbuf, vbufBytes, {}}}; }

std::vector<Vec2> StringWeavePlanner::spiralPoints(const Figure& figure, float rotation, const Style& style) {
    std::vector<Vec2> pts(static_cast<std::size_t>(figure.points));
    for (int i = 0; i < figure.points; ++i) {
        const float u = static_cast<float>(i) / static_cast<float>(figure.points);
        const float radius = style.innerRadiusFrac +
                             (style.outerRadiusFrac - style.innerRadiusFrac) * std::pow(u, style.radialPower);
        const float angle = twoPi * figure.turns * u + rotation;
        pts[static_cast<std::size_t>(i)] = {radius * std::cos(angle), radius * std::sin(angle)};
    }
    return pts;
}

// The array gets its full size here because plan() writes by index and never grows it. The
// capacity allows 5 halo samples per chord at 220 points, so a larger haloSamplesPerChord needs a
// larger vertexCapacity too.
StringWeavePlanner::StringWeavePlanner() : vertices_(static_cast<std::size_t>(vertexCapacity), Vec2{0, 0}) {}

// Clearing touchWasActive_ makes a finger that is still down count as a new press in the next
// frame. The drawable size is kept; globe alphas, layers and vertices are left alone, since plan()
// rewrites what it uses of them.
void StringWeavePlanner::reset() {
    figureIndex_ = 0;
    rotationAngle_ = zoomPhase_ = breatheEnv_ = tapFlashEnv_ = touchMovedMax_ = 0;
    dragAngularVelocity_ = spinVelocity_ = 0;
    touchWasActive_ = false;
    lastFingerAngle_.reset();
    globeFlash_.fill(0);
}

// Works on the edges between touchWasActive_ and touch.active, so it must run once per frame.
// Holding turns the figure directly and measures a smoothed speed; release either counts as a tap
// or hands that speed over as spin.
void StringWeavePlanner::updateTouch(const VizTouchState& touch, float dt) {
    const Vec2 uv{pen::finiteOr0(touch.uv.first), pen::finiteOr0(touch.uv.second)};
    if (touch.active) {
        if (!touchWasActive_) {
            // A new press stops any spin at once.
            touchDownUV_ = uv;
            lastFingerAngle_.reset();
            dragAngularVelocity_ = spinVelocity_ = touchMovedMax_ = 0;
        }
        // Keeps the farthest distance from the press, not the present one, so a drag that returns
        // to its start is still no tap.
        touchMovedMax_ =
            std::max(touchMovedMax_, std::hypot(uv[0] - touchDownUV_[0], uv[1] - touchDownUV_[1]));
        const float m = std::exp(-dt / std::max(style_.momentumVelocitySmoothingTau, 0.0001f));
        // The v axis is flipped so that angles grow in the same sense as those of the spiral.
        const float dx = uv[0] - 0.5f, dy = 0.5f - uv[1];
        if (std::sqrt(dx * dx + dy * dy) >= style_.dragDeadzoneRadius) {
            const float angle = std::atan2(dy, dx);
            // The first sample after a press or after leaving the centre has nothing to be
            // compared with; it only sets the reference angle, so the figure does not jump.
            if (!lastFingerAngle_) {
                dragAngularVelocity_ = 0;
            } else {
                // atan2 jumps by a whole turn at the negative x axis. A move from 3.0 to -3.0
                // gives d = -6.0, which the loops turn into the short way, about 0.28.
                float d = angle - *lastFingerAngle_;
                while (d > std::numbers::pi_v<float>) d -= twoPi;
                while (d < -std::numbers::pi_v<float>) d += twoPi;
                rotationAngle_ += d;
                // A step near zero gives no usable speed and would blow up the division.
                const float v = dt > 0.0001f ? d / dt : 0.0f;
                dragAngularVelocity_ += (1.0f - m) * (v - dragAngularVelocity_);
            }
            lastFingerAngle_ = angle;
        } else {
            // Near the centre the angle means nothing: no turn, and the drag speed fades.
            lastFingerAngle_.reset();
            dragAngularVelocity_ += (1.0f - m) * (0.0f - dragAngularVelocity_);
        }
    } else if (touchWasActive_) {
        // A short press advances the figure, and the modulo leads from the last back to the first.
        // A longer drag passes on its smoothed speed, limited to 6 radians per second either way
        // by default.
        if (touchMovedMax_ < style_.tapMoveThreshold) {
            figureIndex_ = (figureIndex_ + 1) % static_cast<int>(figures.size());
            rotationAngle_ += style_.tapRotationNudge;
            tapFlashEnv_ = 1;
            spinVelocity_ = 0;
        } else {
            spinVelocity_ =
                std::clamp(dragAngularVelocity_, -style_.momentumMaxVelocity, style_.momentumMaxVelocity);
        }
        lastFingerAngle_.reset();
        dragAngularVelocity_ = 0;
    }
    touchWasActive_ = touch.active;
}

void StringWeavePlanner::updateGlobeFlash(const std::vector<VizNoteOnset>& onsets, float dt) {
    // Old flashes fade before new onsets are added, so a new one shows at its full velocity in its
    // own frame. Taking the maximum keeps a soft note from dimming a brighter flash and holds the
    // value at 1 or below.
    const float decay = std::exp(-dt / style_.globeFlashDecayTauSec);
    for (float& f : globeFlash_) f *= decay;
    for (const VizNoteOnset& onset : onsets) {
        float& f = globeFlash_[globeOf(onset.slot, globeCount)];
        f = std::max(f, std::clamp(pen::finiteOr0(onset.velocity), 0.0f, 1.0f));
    }
}

// The touch comes first because a tap can change the figure and angle that the geometry below
// uses. The returned plan belongs to this object and is overwritten by the next call.
const VizFramePlan& StringWeavePlanner::plan(const VizFrameInput& frame) {
    const float dt = pen::frameStep(frame.dt, 0.05f);
    updateTouch(frame.touch, dt);
    float total = 0;
    for (const auto& v : frame.voices) total += std::clamp(pen::finiteOr0(v.energy), 0.0f, 1.2f);
    total = std::min(total, 1.6f);
    // The exponential step approaches the summed energy at a pace independent of the frame rate;
    // the floor on the time constant prevents a division by zero.
    breatheEnv_ +=
        (total - breatheEnv_) * (1.0f - std::exp(-dt / std::max(style_.breatheFollowTau, 0.0001f)));
    updateGlobeFlash(frame.noteOnsets, dt);
    tapFlashEnv_ *= std::exp(-dt / style_.tapFlashDecayTauSec);

    float base = rotationAngle_;
    // Momentum acts only while no finger is down. From 6 radians per second with a 1.4 s time
    // constant it fades for about 11 s before the threshold sets it to exactly zero.
    if (!frame.touch.active) {
        base = rotationAngle_ + dt * spinVelocity_;
        spinVelocity_ *= std::exp(-dt / style_.momentumDecayTauSec);
        if (std::fabs(spinVelocity_) < style_.momentumStopThreshold) spinVelocity_ = 0;
    }
    rotationAngle_ = base + dt * twoPi / style_.rotationPeriodSec;
    // Dropping a whole turn leaves every sine and cosine as it was and keeps the float from losing
    // precision as it grows.
    if (rotationAngle_ > 2.0f * twoPi) rotationAngle_ -= twoPi;
    zoomPhase_ += dt / style_.zoomOctaveSec;
    if (zoomPhase_ >= 1.0f) zoomPhase_ -= 1.0f;

    const Figure& figure = figures[static_cast<std::size_t>(figureIndex_)];
    const auto pts = spiralPoints(figure, rotationAngle_, style_);
    const int P = figure.points, S = style_.haloSamplesPerChord;
    std::size_t at = 0;
    vertices_[at++] = {0, 0};
    for (int j = 0; j < P; ++j) {
        vertices_[at++] = pts[static_cast<std::size_t>(j)];
        // Chord j runs from point j to point step * j modulo P: in the first figure j = 3 leads to
        // 213 mod 180 = 33.
        vertices_[at++] = pts[static_cast<std::size_t>((figure.step * j) % P)];
    }
    // Five samples fall at 0, 0.25, 0.5, 0.75 and 1 of the chord. The floor of 2 avoids dividing
    // by zero when S is 1.
    const float sampleDenominator = static_cast<float>(std::max(S, 2) - 1);
    for (int j = 0; j < P; ++j) {
        const Vec2 a = pts[static_cast<std::size_t>(j)],
                   b = pts[static_cast<std::size_t>((figure.step * j) % P)];
        for (int s = 0; s < S; ++s) {
            const float f = static_cast<float>(s) / sampleDenominator;
            vertices_[at++] = {a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f};
        }
    }
    const std::size_t globeStart = at;
    std::array<float, globeCount> voiceEnergy{};
    for (const auto& v : frame.voices) {
        float& e = voiceEnergy[globeOf(v.slot, globeCount)];
        // Voices whose slots fall on the same globe add up, but only to 1.
        e = std::min(e + std::max(pen::finiteOr0(v.energy), 0.0f), 1.0f);
    }
    const float strength = pen::finiteOr0(frame.touch.strength);
    const Vec2 touchPoint{(pen::finiteOr0(frame.touch.uv.first) - 0.5f) * style_.touchSpiralSpaceScale,
                          (0.5f - pen::finiteOr0(frame.touch.uv.second)) * style_.touchSpiralSpaceScale};
    for (int g = 0; g < globeCount; ++g) {
        // The half step centres the globes in five equal parts, u = 0.1 to 0.9. The radius and
        // angle formulas must match spiralPoints, or the globes leave the spiral.
        const float u = (static_cast<float>(g) + 0.5f) / static_cast<float>(globeCount);
        const float radius = style_.innerRadiusFrac + (style_.outerRadiusFrac - style_.innerRadiusFrac) *
                                                          std::pow(u, style_.radialPower);
        const float angle = twoPi * figure.turns * u + rotationAngle_;
        const Vec2 point{radius * std::cos(angle), radius * std::sin(angle)};
        vertices_[at++] = point;
        float alpha = style_.globeBaseAlpha +
                      style_.globeFlashAlpha * globeFlash_[static_cast<std::size_t>(g)] +
                      style_.globeVoiceGlowGain * voiceEnergy[static_cast<std::size_t>(g)];
        if (strength > 0) {
            const float dx = point[0] - touchPoint[0], dy = point[1] - touchPoint[1];
            // Gaussian falloff around the pointer: at a distance of one sigma, 0.35, about 0.61 of
            // the full touch glow remains.
            alpha +=
                style_.globeTouchAlpha * strength *
                std::exp(-(dx * dx + dy * dy) / (2.0f * style_.globeTouchSigma * style_.globeTouchSigma));
        }
        globeAlpha_[static_cast<std::size_t>(g)] = alpha;
    }

    const float pixelScale = pen::pixelScale(drawableSize_);
    const float aspect = pen::aspectOf(drawableSize_);
    const float glow =
        (1.0f + style_.breatheGlowGain *
                    std::clamp(breatheEnv_ / std::max(style_.breatheEnergyRef, 0.0001f), 0.0f, 1.0f)) *
        (1.0f + style_.tapFlashGain * tapFlashEnv_);
    const float halfPi = std::numbers::pi_v<float> / 2.0f;
    // At phase 0 the layers have scales 1.5 and 0.75 with weights 1 and 0; near phase 1 they have
    // 3.0 and 1.5 with weights 0 and 1. The second layer thus ends where the first begins, and the
    // squared weights sum to 1 throughout.
    layers_[0] = {style_.fitBase * std::exp2(zoomPhase_), std::cos(halfPi * zoomPhase_)};
    layers_[1] = {style_.fitBase * std::exp2(zoomPhase_ - 1.0f), std::sin(halfPi * zoomPhase_)};

    pen::PlanWriter w(plan_);
    w.begin();
    using P_ = VizPlanPrimitive;
    const pen::Color& c = style_.coreColor;
    const float haloSize = style_.haloSize * pixelScale;
    for (const auto& [scale, weight] : layers_) {
        const float lw = weight * glow;
        w.draw(
            pipelines.haloKey, vbuf, 0, P_::point, 1,
            pen::FigureU{c, aspect, style_.coreDotAlpha * lw, style_.coreDotHaloSizeMul * haloSize, scale});
        // Halo samples start after the centre and the 2 * P chord ends, at vertex 361 for 180
        // points.
        w.draw(pipelines.haloKey, vbuf, 2 * P + 1, P_::point, P * S,
               pen::FigureU{c, aspect, style_.haloAlpha * lw, haloSize, scale});
        w.draw(pipelines.coreKey, vbuf, 1, P_::line, 2 * P,
               pen::FigureU{c, aspect, style_.coreAlpha * lw, haloSize, scale});
        for (int g = 0; g < globeCount; ++g) {
            const float a = globeAlpha_[static_cast<std::size_t>(g)] * lw;
            // Skips globes too faint to matter, as in a layer whose weight is close to zero.
            if (a > 0.0005f)
                w.draw(pipelines.haloKey, vbuf, static_cast<int>(globeStart) + g, P_::point, 1,
                       pen::FigureU{c, aspect, a, style_.globeHaloSizeMul * haloSize, scale});
        }
    }
    // The whole array is written whatever the figure. Vertices behind the globes may be left from
    // a larger figure, but no draw reaches them.
    w.writeBuffer(vbuf,
                  {reinterpret_cast<const std::uint8_t*>(vertices_.data()), vertices_.size() * sizeof(Vec2)});
    return plan_;
}

} // namespace MirelumeApp
