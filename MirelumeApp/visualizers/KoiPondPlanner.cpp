/*
 * Steps the fish and ripples once per frame, then packs the outcome into one reused plan for the
 * GPU. plan() drives it all: vigour and pan bias first, since the fish read both, then the
 * ripples, then stepFish(), and last the geometry, built from the moved spine chains. Each fish
 * runs two linked state machines, a swim mode that sets its speed and a cruise phase that sets its
 * heading. The visible rectangle, derived from the view's aspect, bounds homes and edge steering,
 * so it is refreshed before anything is placed in it.
 */
#include "visualizers/KoiPondPlanner.h"
#include "visualizers/VizSineHash.h"
#include "visualizers/VizPlannerMath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace MirelumeApp {

namespace {

// Going through sine and cosine brings an angle into −π..π, so a heading difference turns the
// short way round: 6.0 becomes about −0.283.
float wrapAngle(float x) { return std::atan2(std::sin(x), std::cos(x)); }
float clampf(float x, float lo, float hi) { return std::min(std::max(x, lo), hi); }
float lengthOf(KoiPoint v) { return std::sqrt(v.x * v.x + v.y * v.y); }
float angleOf(KoiPoint v) { return std::atan2(v.y, v.x); }
KoiPoint minus(KoiPoint a, KoiPoint b) { return {a.x - b.x, a.y - b.y}; }

} // namespace

KoiPondPlanner::KoiPondPlanner(const KoiStyle& style)
    : style_(style), chainConfig_(chainConfig()), ripples_(style) {
    // plan() clears these vectors but keeps their capacity, so later frames refill them without
    // allocating while they stay within these counts.
    plan_.vertices.reserve(static_cast<std::size_t>(fishCount * KoiFishGeometry::verticesPerFish));
    plan_.ranges.reserve(static_cast<std::size_t>(fishCount * 5));
    // Must precede seedFish(), which places the homes inside this rectangle. At the starting
    // aspect of 1 it spans 0.05 to 0.95 on both axes.
    updateVisibleRect();
    seedFish();
}

OrvaneKit::KoiChainConfig KoiPondPlanner::chainConfig() { return {13, 0.018f, 0.3f, 0.2f, 1.5f}; }

int KoiPondPlanner::fishTextureEdge(VizSize size) {
    // A NaN would pass through the clamp below and reach the integer conversion, so a side that is
    // not finite counts as 1. A 1920 × 1080 drawable gives 960.
    const double w = std::isfinite(size.width) ? size.width : 1.0;
    const double h = std::isfinite(size.height) ? size.height : 1.0;
    // Clamped before rounding, so no size reaches an out-of-range conversion.
    const double half = std::clamp(std::max(w, h) / 2.0, 128.0, 1536.0);
    return static_cast<int>(std::round(half));
}

int KoiPondPlanner::focusIndex(double time, double period) {
    // Truncation, and a remainder with the dividend's sign, in doubles so that a long session never
    // overflows an integer.
    const double q = std::trunc(time / period);
    // A zero period also ends here. No fish has index −1, so the comparison in chooseNextHeading()
    // fails for all of them. With a period of 45, time 100 gives fish 2 and time 230 wraps round
    // to fish 0.
    if (!std::isfinite(q)) return -1;
    return static_cast<int>(std::fmod(q, static_cast<double>(fishCount)));
}

KoiDrawInfo KoiPondPlanner::drawInfo(const KoiDrawRange& range) {
    return {static_cast<std::uint32_t>(range.fishIndex), range.kind,
            range.kind == KoiDrawRange::body ? 1.0f : 0.55f, 0};
}

void KoiPondPlanner::drawableSizeWillChange(VizSize size) {
    // Sides are raised to at least 1, so a collapsed or invalid size can neither divide by zero
    // nor make the aspect negative.
    const double w = std::isfinite(size.width) ? std::max(size.width, 1.0) : 1.0;
    const double h = std::isfinite(size.height) ? std::max(size.height, 1.0) : 1.0;
    viewAspect_ = static_cast<float>(w / h);
    updateVisibleRect();
    for (KoiFish& f : fish_) {
        // Rebuilt from the relative home rather than scaled from the old one, so repeated resizes
        // do not accumulate error. A head left outside the new rectangle is brought back by the
        // edge steering in stepFish().
        f.homeUV = {visibleMin_.x + f.homeRel.x * (visibleMax_.x - visibleMin_.x),
                    visibleMin_.y + f.homeRel.y * (visibleMax_.y - visibleMin_.y)};
    }
}

void KoiPondPlanner::updateVisibleRect() {
    const float a = std::max(viewAspect_, 0.05f);
    // The longer side of the view spans the whole pond and the shorter side a centred part of it.
    // An aspect of 0.5 gives half extents 0.25 and 0.5, hence x from 0.30 to 0.70 and y from 0.05
    // to 0.95 once the margin is taken off.
    const float hx = 0.5f * std::min(a, 1.0f);
    const float hy = 0.5f * std::min(1.0f / a, 1.0f);
    // A view so narrow that the margin would cross the middle shows its centre line only.
    const auto axis = [](float half, float& lo, float& hi) {
        if (0.05f > half) {
            lo = hi = 0.5f;
            return;
        }
        lo = 0.5f - half + 0.05f;
        hi = 0.5f + half - 0.05f;
    };
    axis(hx, visibleMin_.x, visibleMax_.x);
    axis(hy, visibleMin_.y, visibleMax_.y);
}

std::array<float, 2> KoiPondPlanner::viewScale() const {
    const float a = viewAspect_;
    // The negated comparison sends NaN here as well as narrow views. Unlike the visible rectangle,
    // this scale has no margin taken off.
    if (!(a >= 0.05f)) return {0.05f, 1.0f};
    return {std::min(a, 1.0f), std::min(1.0f / a, 1.0f)};
}

// Every trait is hashed from the index alone, so a given index gets the same fish after each
// reset; only the home depends on the view.
KoiFish KoiPondPlanner::makeFish(int index, KoiPoint home) const {
    const float f = static_cast<float>(index);
    KoiFish fish;
    // Vertical homes fall into separate bands, about 0 to 0.11 for fish 0 and 0.89 to 1 for fish
    // 4, which spreads the fish down the pond. seedFish() repeats these expressions for the
    // absolute home, and the two must agree or the first resize would move the homes.
    fish.homeRel = {koiDraw((1.9f * f + 0.4f) * 78.233f + 38.9694f),
                    (0.1f * koiDraw((2.3f * f + 0.7f) * 12.9898f + 391.165f) + 0.2f * f) / 0.9f};
    fish.homeUV = home;
    fish.headPos = home;
    const float a = koiDraw((4.1f * f + 1.3f) * 12.9898f + 625.864f);
    const float b = koiDraw((5.3f * f + 2.0f) * 12.9898f + 469.398f);
    const float c = koiDraw((6.7f * f + 3.0f) * 12.9898f + 547.631f);
    const float d = koiDraw((8.1f * f + 4.0f) * 12.9898f + 704.097f);
    // A lasting offset of up to 0.06 either way, so the fish respond differently to the same
    // shared vigour level.
    fish.vigorBias = 0.12f * (a - 0.5f);
    fish.sizeScale = 0.85f + 0.4f * b;
    fish.wanderSeed = 10.0f + 900.0f * c;
    fish.finPhase = kTwoPi * d;
    const float g = koiDraw((1.7f * f + 0.1f) * 12.9898f + 156.466f);
    const float h = koiDraw((9.3f * f + 5.0f) * 12.9898f + 782.33f);
    const float heading = kTwoPi * g;
    fish.chain = OrvaneKit::KoiChain(chainConfig_, home, heading);
    fish.straightHeading = heading;
    fish.phaseTimeLeft = 3.0f + 3.0f * h;
    fish.cruisePhase = KoiFish::CruisePhase::straight;
    fish.phase = 0;
    fish.turnCurrent = 0;
    fish.turnTarget = 0;
    fish.turnDuration = 1;
    fish.turnElapsed = 0;
    fish.segSeedCounter = 0;
    // The largest value stands for no swipe yet; a touch of any other generation can startle the
    // fish.
    fish.lastNudgeGeneration = 0xFFFFFFFFu;
    const float e = koiDraw((11.7f * f + 6.0f) * 12.9898f + 938.796f);
    // One draw picks both the mode and its remaining time: below 0.5 a glide of 1 to 3 seconds,
    // otherwise a hover of 3 to 5. The staggered times keep the fish from changing mode together.
    if (e < 0.5f) {
        fish.swimMode = KoiFish::SwimMode::glide;
        fish.speedCurrent = 0.04f;
        fish.gaitEnv = 0.4f;
    } else {
        fish.swimMode = KoiFish::SwimMode::hover;
        fish.speedCurrent = 0.006f;
        fish.gaitEnv = 0.1f;
    }
    fish.modeTimeLeft = 1.0f + 4.0f * e;
    return fish;
}

void KoiPondPlanner::seedFish() {
    const KoiPoint span = minus(visibleMax_, visibleMin_);
    for (int i = 0; i < fishCount; ++i) {
        const float f = static_cast<float>(i);
        const float relX = koiDraw((1.9f * f + 0.4f) * 78.233f + 38.9694f);
        const float relY = (0.2f * f + 0.1f * koiDraw((2.3f * f + 0.7f) * 12.9898f + 391.165f)) / 0.9f;
        const KoiPoint home{visibleMin_.x + relX * span.x, visibleMin_.y + relY * span.y};
        fish_[static_cast<std::size_t>(i)] = makeFish(i, home);
        anatomy_[static_cast<std::size_t>(i)] = koiAnatomy(i);
    }
    // Packs the patches of all the fish at once, so it has to follow the loop that fills the
    // anatomy.
    patches_ = koiPatchBuffer(anatomy_);
    ripples_.reset();
    vigorLevel_ = style_.vigorFloorNormal;
    panBiasTarget_ = 0;
}

// The view, the buffer ring's position and the last finite time carry over; only the pond's
// contents start again.
void KoiPondPlanner::reset() { seedFish(); }

void KoiPondPlanner::updateVigorAndPanBias(const VizFrameInput& frame, float dt) {
    float e = 0;
    for (const auto& voice : frame.voices) e += vizFiniteOrZero(voice.energy);
    // The cap on energy lies above the level's own cap of 1.1, so sustained loud sound reaches the
    // top instead of only approaching it.
    e = std::min(e, 1.3f);
    // With the default time constant of 8 seconds, a full step of 0.05 closes 0.00625 of the gap.
    // The limit of 1 prevents overshoot if the time constant is made very short.
    const float k = std::min(std::min(dt, maxStep) / style_.vigorTau, 1.0f);
    const float floor = frame.patch.freeze ? style_.vigorFloorFreeze : style_.vigorFloorNormal;
    // The floor is applied last and at once, so switching freeze on lifts a quiet pond straight to
    // 0.25 with the default style.
    vigorLevel_ = std::max(floor, std::min(vigorLevel_ + (e - vigorLevel_) * k, 1.1f));
    float a = 0, p = 0;
    for (const auto& impulse : frame.impulses) {
        const float amp = vizFiniteOrZero(impulse.amplitude);
        a += amp;
        p += amp * vizFiniteOrZero(impulse.pan);
    }
    // The target follows the amplitude-weighted mean pan: amplitudes 0.3 at pan 1 and 0.1 at pan
    // −1 give 0.5. Without audible impulses the old bias stays, and the threshold avoids a
    // division by zero.
    if (a > 1e-4f) panBiasTarget_ += (p / a - panBiasTarget_) * style_.panBiasRate;
}

// Different values of k give separate draws at one counter, but the same k repeats its number
// until the counter moves. A new use therefore needs its own constant or an advance of the
// counter.
float KoiPondPlanner::durationDraw(const KoiFish& fish, float k) {
    return koiDraw((fish.segSeedCounter + k) * 78.233f + fish.wanderSeed * 12.9898f);
}

float KoiPondPlanner::fishVigor(const KoiFish& fish) const {
    // The lower bound matches the default floor of 0.08 with the most sluggish bias of −0.06.
    return clampf(vigorLevel_ + fish.vigorBias, 0.02f, 1.1f);
}

float KoiPondPlanner::burstTarget(float vig) const {
    // With the default style the target runs from about 0.068 at vigour 0.08 to 0.132 at 1.1.
    return (style_.speedVigorGain * vig + style_.speedBase) * style_.burstSpeedMul;
}

// Only sets the turn up; stepFish() carries it out over later frames. A target 3 radians away is
// cut to the default limit of 2.094, about 120°, and the rest is dropped.
void KoiPondPlanner::beginTurn(KoiFish& fish, float target) {
    const float cur = fish.chain.heading();
    const float delta =
        clampf(wrapAngle(target - cur), -style_.cruiseTurnAngleMax, style_.cruiseTurnAngleMax);
    fish.cruisePhase = KoiFish::CruisePhase::turning;
    fish.turnCurrent = cur;
    // May lie outside −π..π, so later differences against it go through wrapAngle().
    fish.turnTarget = cur + delta;
    fish.turnDuration =
        style_.cruiseTurnDurationMin +
        (style_.cruiseTurnDurationMax - style_.cruiseTurnDurationMin) * durationDraw(fish, 71);
    fish.turnElapsed = 0;
    // Advanced after the duration draw, so that a following startBurst() draws from a fresh
    // counter.
    fish.segSeedCounter += 1;
}

float KoiPondPlanner::chooseNextHeading(const KoiFish& fish, int index, int focus) const {
    // Starts from a random offset to either side of the present heading. The pulls below bend that
    // choice rather than replace it, and beginTurn() wraps and limits the result.
    float h = fish.chain.heading() + (2.0f * durationDraw(fish, 11) - 1.0f) * style_.cruiseTurnAngleMax;
    const KoiPoint d = minus(fish.homeUV, fish.headPos);
    const float dist = lengthOf(d);
    // Homesickness starts 0.12 from home and peaks at 0.37, where it closes 60% of the angle to
    // home; nearer than that the fish roams freely.
    if (dist > 0.12f) h += wrapAngle(angleOf(d) - h) * 0.6f * std::min((dist - 0.12f) * 4.0f, 1.0f);
    if (index == focus) {
        // Pan maps to a horizontal place in the pond, so a bias of 0.5 gives x = 0.7. Height is
        // ignored: the pull is purely left or right, and is skipped when the fish is already
        // there.
        const float tx = clampf(panBiasTarget_ * 0.4f + 0.5f, 0.12f, 0.88f);
        const KoiPoint v{tx - fish.headPos.x, 0.0f};
        if (lengthOf(v) > 0.001f) h += wrapAngle(angleOf(v) - h) * style_.panBiasWeight;
    }
    return h;
}

// Leaves the speed alone; stepFish() eases it up over the following frames, so the fish does not
// jump.
void KoiPondPlanner::startBurst(KoiFish& fish) {
    fish.swimMode = KoiFish::SwimMode::burst;
    fish.modeTimeLeft =
        style_.burstDurMin + (style_.burstDurMax - style_.burstDurMin) * durationDraw(fish, 17);
    fish.segSeedCounter += 1;
}

// Head positions here are those plan() stored after the previous step, since the chains move only
// at the end of each pass. The numbered steps depend on their order, because earlier ones change
// the mode and phase that later ones test.
void KoiPondPlanner::stepFish(const VizFrameInput& frame, float dt, KoiPoint touch) {
    using Mode = KoiFish::SwimMode;
    using Cruise = KoiFish::CruisePhase;
    const int focus = focusIndex(frame.time, style_.focusRotatePeriod);
    const float tau = static_cast<float>(frame.time) * 0.15f;
    // A touch is either startling or attracting within one frame, never both.
    const bool nudging = frame.touch.active && frame.touch.speed > style_.nudgeSpeedThreshold;
    const bool curious = frame.touch.active && !nudging;
    const float m = style_.edgeSoftMargin;
    for (int i = 0; i < fishCount; ++i) {
        KoiFish& fish = fish_[static_cast<std::size_t>(i)];
        const float vig = fishVigor(fish);
        const float target = burstTarget(vig);

        // 1. A fast swipe close by startles a straight cruiser away from the pointer, once per touch.
        const KoiPoint away = minus(fish.headPos, touch);
        const float awayLength = lengthOf(away);
        if (nudging && fish.cruisePhase == Cruise::straight && awayLength < style_.nudgeRadius &&
            fish.lastNudgeGeneration != frame.touch.generation) {
            fish.lastNudgeGeneration = frame.touch.generation;
            // With the pointer right on the head there is no direction to flee, so the fish keeps
            // its heading. beginTurn() also leaves the straight phase, which makes step 2 pass
            // over this fish for the frame.
            beginTurn(fish, awayLength < 1e-4f ? fish.chain.heading() : angleOf(away));
            startBurst(fish);
        }

        // 2. A straight cruiser inside the hard margin turns back in a burst.
        if (fish.cruisePhase == Cruise::straight && fish.swimMode != Mode::hover) {
            KoiPoint push{0, 0};
            if (fish.headPos.x < visibleMin_.x + style_.edgeHardMargin) push.x = 1;
            // Subtracting lets opposite edges cancel when a narrow rectangle makes the margins
            // overlap. In the top left corner the push is (1, 1), a heading of π/4, down and to
            // the right.
            if (fish.headPos.x > visibleMax_.x - style_.edgeHardMargin) push.x -= 1;
            if (fish.headPos.y < visibleMin_.y + style_.edgeHardMargin) push.y = 1;
            if (fish.headPos.y > visibleMax_.y - style_.edgeHardMargin) push.y -= 1;
            if (lengthOf(push) > 1e-4f) {
                beginTurn(fish, angleOf(push));
                startBurst(fish);
            }
        }

        // 3. Mode timer: hover → burst → glide → burst again or hover.
        fish.modeTimeLeft -= dt;
        // Written as a negation so that a NaN timer counts as expired instead of holding the mode
        // for ever.
        if (!(fish.modeTimeLeft > 0)) {
            switch (fish.swimMode) {
                case Mode::hover:
                    beginTurn(fish, chooseNextHeading(fish, i, focus));
                    startBurst(fish);
                    break;
                case Mode::burst:
                    fish.swimMode = Mode::glide;
                    fish.modeTimeLeft = style_.glideDurMin +
                                        (style_.glideDurMax - style_.glideDurMin) * durationDraw(fish, 23);
                    break;
                case Mode::glide: {
                    const float v = std::min(vig, 1.0f);
                    // The chance of another burst grows with vigour, by default from about 0.24 at
                    // 0.08 to 0.75 at 1. Capping v at 1 also keeps the hover's shortening factor
                    // at 0.45 or more.
                    if (style_.chainBurstBase + style_.chainBurstVigorGain * v > durationDraw(fish, 29)) {
                        startBurst(fish);
                    } else {
                        fish.swimMode = Mode::hover;
                        // Vigour shortens only the random part: at full vigour the default hover
                        // lasts 2.5 to about 4.5 seconds rather than up to 7.
                        fish.modeTimeLeft =
                            style_.hoverDurMin + durationDraw(fish, 31) *
                                                     (style_.hoverDurMax - style_.hoverDurMin) *
                                                     (1.0f - 0.55f * v);
                        fish.segSeedCounter += 1;
                    }
                    break;
                }
            }
        }

        // 4-6. Speed by mode; the wanted heading from the cruise and the soft edge.
        float desired = fish.chain.heading();
        if (fish.swimMode == Mode::hover) {
            fish.speedCurrent += (style_.hoverDriftSpeed - fish.speedCurrent) * std::min(dt / 0.8f, 1.0f);
        } else {
            if (fish.swimMode == Mode::burst) {
                fish.speedCurrent += (target - fish.speedCurrent) * std::min(dt / style_.burstAccelTau, 1.0f);
            } else {
                // Exact exponential decay toward the drift speed, so the glide's slowdown does not
                // depend on the frame rate. After 1.8 seconds, by default, about 37% of the excess
                // speed is left.
                fish.speedCurrent = style_.hoverDriftSpeed + (fish.speedCurrent - style_.hoverDriftSpeed) *
                                                                 std::exp(-dt / style_.glideDecayTau);
            }
            if (fish.cruisePhase == Cruise::turning) {
                fish.turnElapsed += dt;
                const float most = style_.cruiseTurnRateMax * dt;
                // The wanted heading sweeps at a limited rate, by default 0.5 radians per second,
                // so a full 2.094 turn takes about 4.2 seconds.
                fish.turnCurrent += clampf(wrapAngle(fish.turnTarget - fish.turnCurrent), -most, most);
                desired = fish.turnCurrent;
                // Both conditions must hold: a small turn waits out its drawn duration, and a
                // large one runs past it until the heading has arrived.
                if (fish.turnElapsed >= fish.turnDuration &&
                    std::abs(wrapAngle(fish.turnTarget - fish.turnCurrent)) < 0.02f) {
                    fish.cruisePhase = Cruise::straight;
                    fish.straightHeading = fish.turnTarget;
                    fish.phaseTimeLeft =
                        style_.cruiseSegmentMin +
                        (style_.cruiseSegmentMax - style_.cruiseSegmentMin) * durationDraw(fish, 41);
                }
            } else {
                fish.phaseTimeLeft -= dt;
                if (!(fish.phaseTimeLeft > 0)) {
                    beginTurn(fish, chooseNextHeading(fish, i, focus));
                    // The new turn starts from the present heading, so the fish bends only from
                    // the next frame on, without a jump.
                    desired = fish.turnCurrent;
                } else {
                    const float w = fish.wanderSeed;
                    // The three sine weights sum to 1, which bounds the sway at the jitter
                    // setting, by default 0.15 radians. The wander seed shifts the waves so that
                    // the fish do not sway in step.
                    desired = fish.straightHeading +
                              style_.cruiseStraightJitter *
                                  (0.6f * std::sin(0.9f * tau + w) + 0.3f * std::sin(1.7f * w + 0.37f * tau) +
                                   0.1f * std::sin(3.1f * w + 1.6f * tau));
                }
            }
            KoiPoint push{0, 0};
            if (fish.headPos.x < visibleMin_.x + m) push.x = visibleMin_.x + m - fish.headPos.x;
            if (fish.headPos.x > visibleMax_.x - m) push.x += visibleMax_.x - m - fish.headPos.x;
            if (fish.headPos.y < visibleMin_.y + m) push.y = visibleMin_.y + m - fish.headPos.y;
            if (fish.headPos.y > visibleMax_.y - m) push.y += visibleMax_.y - m - fish.headPos.y;
            const float pushLength = lengthOf(push);
            // The correction grows with depth into the margin: 0.04 deep closes 10% of the angle,
            // and the share stops at 35% so that the edge bends the path smoothly.
            if (pushLength > 1e-4f)
                desired += wrapAngle(angleOf(push) - desired) * std::min(2.5f * pushLength, 0.35f);
        }

        // 7. A resting pointer close by draws the fish toward it.
        const KoiPoint toward = minus(touch, fish.headPos);
        const float towardLength = lengthOf(toward);
        // Applies in every mode, hover included. By default the pull is 0.1 of the angle at half
        // the radius and fades to nothing at its rim; a head on the pointer is skipped, having no
        // direction.
        if (curious && towardLength > 1e-4f && towardLength < style_.nudgeRadius) {
            desired += wrapAngle(angleOf(toward) - desired) * (1.0f - towardLength / style_.nudgeRadius) *
                       style_.curiosityPull * 0.4f;
        }

        // 8-10. Steer and swim; the gait and the undulation follow the mode.
        fish.chain.steer(desired, dt);
        fish.chain.advance(fish.speedCurrent, dt);
        float g = 1.0f;
        if (fish.swimMode == Mode::hover) g = 0.1f;
        // While gliding the tail beat fades with the speed. The guards avoid a division by zero
        // and keep a faint beat in a slow glide.
        if (fish.swimMode == Mode::glide) g = std::max(fish.speedCurrent / std::max(target, 1e-4f), 0.12f);
        const float tauG = g > fish.gaitEnv ? style_.gaitEnvRiseTau : style_.gaitEnvFallTau;
        fish.gaitEnv += (g - fish.gaitEnv) * std::min(dt / tauG, 1.0f);
        // The constant 0.5 keeps the body undulating even at rest. At vigour 1 and a full envelope
        // the rate is 3.5 cycles per second.
        fish.phase += kTwoPi * dt * ((1.8f * vig + 1.2f) * fish.gaitEnv + 0.5f);
    }
}

// Uses the scale without the margin, so a touch at the view's rim lands outside the rectangle the
// fish keep to. At aspect 0.5 the view's top left corner maps to (0.25, 0).
KoiPoint KoiPondPlanner::touchFieldUV(VizFloatPair uv) const {
    const auto scale = viewScale();
    return {0.5f + (uv.first - 0.5f) * scale[0], 0.5f + (uv.second - 0.5f) * scale[1]};
}

KoiFishU KoiPondPlanner::fishUniforms() const {
    const auto rgba = [](const KoiColor& c) { return KoiFloat4{c[0], c[1], c[2], 1.0f}; };
    KoiFishU u;
    u.body = rgba(style_.bodyColor);
    u.orange = rgba(style_.orangeColor);
    u.black = rgba(style_.blackColor);
    u.fin = rgba(style_.finColor);
    u.patchesOn = style_.patchesEnabled && !style_.abstract ? 1.0f : 0.0f;
    return u;
}

KoiPresentU KoiPondPlanner::presentUniforms(double time) const {
    const auto rgba = [](const KoiColor& c) { return KoiFloat4{c[0], c[1], c[2], 1.0f}; };
    const float theta = style_.waterRotationDegrees * std::numbers::pi_v<float> / 180.0f;
    KoiPresentU u;
    u.viewScale = viewScale();
    u.time = static_cast<float>(time);
    u.rippleSpeed = style_.rippleSpeed;
    u.rippleLife = style_.rippleLife;
    u.rippleWidth = style_.rippleWidth;
    u.rotation = {std::sin(theta), std::cos(theta)};
    u.deep = rgba(style_.deepColor);
    u.lift = rgba(style_.liftColor);
    u.refractGain = style_.refractGain;
    // The whole ring is always passed on; slots not yet used have amplitude 0.
    u.rippleCount = static_cast<std::uint32_t>(KoiRippleField::slots);
    u.crestGain = style_.crestGain;
    u.troughGain = style_.troughGain;
    return u;
}

const KoiFramePlan& KoiPondPlanner::plan(const VizFrameInput& frame) {
    // Only the upper bound is the pond's; a step that is negative or not a number is no step.
    const float frameDt = std::isfinite(frame.dt) && frame.dt > 0 ? frame.dt : 0.0f;
    // The cap keeps a stall from flinging the fish, while the ripples get the full step: a frame
    // of 0.2 seconds moves the fish by 0.05 and the drag timer by 0.2.
    const float dt = std::min(frameDt, maxStep);
    // A frame time that is not finite would leave no fish in focus and put NaN into the march and
    // every ripple born after it: the pond is drawn as it stands instead.
    if (std::isfinite(frame.time)) {
        lastTime_ = frame.time;
        updateVigorAndPanBias(frame, dt);
        const KoiPoint touch = touchFieldUV(frame.touch.uv);
        ripples_.update(frame, frameDt, touch);
        stepFish(frame, dt, touch);
    }
    // The index goes 0, 1, 2 and round again, and advances even when the frame time is not finite.
    plan_.buffer = vbIndex_;
    vbIndex_ = (vbIndex_ + 1) % buffersInFlight;
    plan_.vertices.clear();
    plan_.ranges.clear();
    for (int i = 0; i < fishCount; ++i) {
        KoiFish& fish = fish_[static_cast<std::size_t>(i)];
        const auto& head = fish.chain.joints().front();
        // Refreshed after the step, so the next frame's edge and touch tests start from where the
        // head is now.
        fish.headPos = head;
        geometry_.build(fish, i, vigorLevel_, style_, plan_.vertices, plan_.ranges);
    }
    plan_.fishU = fishUniforms();
    plan_.ripples = ripples_.records();
    plan_.present = presentUniforms(lastTime_);
    // The caller gets a reference to the one reused plan, which the next call overwrites.
    return plan_;
}

} // namespace MirelumeApp
