/*
 * Turns each frame's voices and note onsets into the rosette's draw records, carrying the pen's
 * phases, amplitudes and envelopes from one frame to the next. plan() runs the whole path: the
 * voices set rate, gear and amplitudes, a strike adds its kicks, then the curve is traced, joined,
 * resampled and packed. Tracing has to come before the phases advance, because the curve starts at
 * the old phase and ends at the new one. allocated() supplies the texture edge that turns the
 * stamp spacing from pixels into curve units. The returned plan is a member, so the next call
 * overwrites it.
 */
#include "visualizers/RosettePlanner.h"

#include <algorithm>
#include <cmath>

#include "visualizers/VizFrameGuards.h"
#include "visualizers/VizPlannerMath.h"

namespace MirelumeApp {

namespace {

float length(RosettePoint a, RosettePoint b) { return std::hypot(b.x - a.x, b.y - a.y); }

// A finite value rounded half away from zero, as an interval class 0 … 11.
int intervalClass(float semitones) {
    // The difference of two finite notes can overflow to infinity. The clamp turns that into a
    // number, where fmod would give NaN, which has no int value.
    const double rounded = std::round(std::clamp(static_cast<double>(semitones), -1e6, 1e6));
    const int c = static_cast<int>(std::fmod(rounded, 12.0));
    // fmod keeps the sign of its input, so −5 semitones gives −5 and then 7, the same class as a
    // fifth up.
    return c < 0 ? c + 12 : c;
}

} // namespace

int RosettePlanner::accumEdge(OrvaneKit::VizQuality quality) {
    using Q = OrvaneKit::VizQuality;
    switch (quality) {
        case Q::low:
            return 384;
        case Q::medium:
            return 576;
        case Q::high:
            return 768;
        case Q::ultra:
            // ultra, and a value outside the enumerators, leave the switch for the 1024 below.
            break;
    }
    return 1024;
}

void RosettePlanner::allocated(int edge) {
    currentEdge_ = edge;
    // The request stays set until the next plan() hands it on as clearTraces.
    needsSeed_ = true;
}

void RosettePlanner::reset() {
    lastPenPos_.reset();
    needsSeed_ = true;
    rotationAngle_ = activityEnv_ = onsetEnv_ = 0;
    freqX_ = freqY_ = phaseX_ = phaseY_ = ampX_ = ampY_ = 0;
    // The next voice then sets its rate at once instead of gliding up from 0. The held interval
    // and the ratio are kept as that voice's starting gear.
    seeded_ = false;
    pendingKickX_ = pendingKickY_ = pendingNudge_ = 0;
    strikeAmpFloorX_ = strikeAmpFloorY_ = 0;
}

RosettePlanner::Voices RosettePlanner::pickVoices(const std::vector<OrvaneKit::VizVoice>& voices) {
    // The two loudest in a stable order: an equal energy never displaces an earlier voice.
    Voices v;
    for (const auto& voice : voices) {
        // The negated comparison also rejects a NaN energy, which a plain "<=" would let through.
        if (!voice.gated || !(voice.energy > 0.001f) || !std::isfinite(voice.energy) ||
            !std::isfinite(voice.midiNote))
            continue;
        if (!v.any || voice.energy > v.energy0) {
            // The former loudest voice moves down to second place. Energies 0.5, 0.8, 0.6 arriving
            // in that order end as 0.8 first and 0.6 second.
            if (v.any) {
                v.second = true;
                v.note1 = v.note0;
                v.energy1 = v.energy0;
            }
            v.any = true;
            v.note0 = voice.midiNote;
            v.energy0 = voice.energy;
        } else if (!v.second || voice.energy > v.energy1) {
            v.second = true;
            v.note1 = voice.midiNote;
            v.energy1 = voice.energy;
        }
    }
    return v;
}

void RosettePlanner::rateAndGear(const Voices& v, float dt) {
    float q = std::fmod(v.note0, 12.0f);
    if (q < 0) q += 12.0f;
    // Only the pitch class counts, so the rate stays between baseHz and twice that. Note 69 gives
    // q = 9 and 2^0.75 × 2.6, about 4.37 Hz.
    const float targetRate = std::exp2(q / 12.0f) * style_.baseHz;
    // A lone voice picks the gear by its own pitch class, as an interval above a note that is a
    // multiple of 12.
    const int w = intervalClass(v.second ? v.note1 - v.note0 : v.note0);
    // This clock runs only in frames that have a voice, since plan() skips the call otherwise.
    timeSinceGear_ += dt;
    if (w != heldInterval_ || pendingInterval_) {
        if (w != heldInterval_) pendingInterval_ = w;
        const int candidate = *pendingInterval_;
        if (timeSinceGear_ >= style_.gearHoldSec) {
            gearWait_ += dt;
            // Once the hold time is over, the change waits until phaseX_ is near an extreme of its
            // sine, or until gearWait_ has used up the commit window. A slow pen therefore can't
            // delay it without end.
            if (std::abs(std::sin(phaseX_)) >= style_.gearEdgeFrac ||
                gearWait_ >= style_.gearCommitWindowSec) {
                heldInterval_ = candidate;
                pendingInterval_.reset();
                timeSinceGear_ = gearWait_ = 0;
            }
        }
    }
    const float ratioTarget = justRatios[static_cast<std::size_t>(heldInterval_)];
    if (!seeded_) {
        // The first voice sets the rate at once; the ratio starts from the interval held so far
        // and glides toward this voice's from the next frame.
        freqX_ = targetRate;
        currentRatio_ = ratioTarget;
        heldInterval_ = w;
        pendingInterval_.reset();
        timeSinceGear_ = gearWait_ = 0;
        seeded_ = true;
    } else {
        // The glide closes a fixed share of the gap in each frame, 6 % for the rate and 30 % for
        // the ratio with the default style.
        freqX_ += (targetRate - freqX_) * style_.freqGlideFollow;
        currentRatio_ += (ratioTarget - currentRatio_) * style_.ratioGlideFollow;
    }
    // Taken from the gliding rate, so both frequencies keep the current ratio while the pitch
    // moves.
    freqY_ = currentRatio_ * freqX_;
}

void RosettePlanner::traceCurve(float dt) {
    const int n = style_.substeps;
    // n steps need n + 1 points: the first is at the frame's start and the last at its end.
    curve_.resize(static_cast<std::size_t>(n) + 1);
    const float c = std::cos(rotationAngle_), s = std::sin(rotationAngle_);
    for (int i = 0; i <= n; ++i) {
        const float f = static_cast<float>(i) / static_cast<float>(n);
        const float t = static_cast<float>(i) * dt / static_cast<float>(n);
        // Amplitudes run linearly from the last frame's values to this one's. Using the new ones
        // at once would put a step at the start of the stroke.
        const float ax = prevAmpX_ + f * (ampX_ - prevAmpX_), ay = prevAmpY_ + f * (ampY_ - prevAmpY_);
        const float tx = kTwoPi * freqX_ * t + phaseX_, ty = kTwoPi * freqY_ * t + phaseY_;
        RosettePoint p;
        if (style_.trochoidPen) {
            const float a1 = ax * style_.arm1Frac, a2 = ay * style_.arm2Frac;
            // The sign decides whether the second arm turns against the first. With both
            // amplitudes at 1 the default arms reach at most 0.6 + 0.34 = 0.94 from the centre.
            const float t2 = style_.counterRotate ? -ty : ty;
            p = {a1 * std::cos(tx) + a2 * std::cos(t2), a1 * std::sin(tx) + a2 * std::sin(t2)};
        } else {
            p = {ax * std::sin(tx), ay * std::sin(ty)};
        }
        curve_[static_cast<std::size_t>(i)] = {p.x * c - p.y * s, p.x * s + p.y * c};
    }
    prevAmpX_ = ampX_;
    prevAmpY_ = ampY_;
}

// Closes the gap that a phase kick or the frame's rotation leaves between the last stroke's end
// and this curve's start, by bending the new curve. It needs lastPenPos_ from the previous frame
// and does nothing after a reset.
void RosettePlanner::join() {
    if (!lastPenPos_ || curve_.empty()) return;
    const RosettePoint d{lastPenPos_->x - curve_[0].x, lastPenPos_->y - curve_[0].y};
    const float gap = std::hypot(d.x, d.y);
    // A tiny gap needs no work and one of 0.35 or more stays a jump. Written this way, a NaN gap
    // returns too.
    if (!(gap > 1e-5f && gap < 0.35f)) return;
    arc_.assign(curve_.size(), 0.0f);
    for (std::size_t i = 1; i < curve_.size(); ++i) arc_[i] = arc_[i - 1] + length(curve_[i - 1], curve_[i]);
    // With a third of the length as sigma, the pull has dropped to e^−3, about 5 %, at the curve's
    // end. The cap of 0.09 keeps the bend local on long curves, and the lower bound avoids
    // dividing by zero on a curve without length.
    float sigma = arc_.back() / 3.0f;
    sigma = sigma > 1e-4f ? std::min(sigma, 0.09f) : 1e-4f;
    // The start moves onto the last stroke's end; the pull fades along the curve.
    for (std::size_t i = 0; i < curve_.size(); ++i) {
        const float w = i == 0 ? 1.0f : std::exp(-arc_[i] / sigma);
        curve_[i].x += w * d.x;
        curve_[i].y += w * d.y;
    }
}

void RosettePlanner::resample(const std::vector<RosettePoint>& curve, float minSpacing, int cap,
                              std::vector<RosettePoint>& out) {
    out.clear();
    if (curve.empty() || cap < 1) return;
    float total = 0;
    for (std::size_t i = 1; i < curve.size(); ++i) total += length(curve[i - 1], curve[i]);
    // The spacing widens when the minimum would need more than cap stamps. A length of 1.5 with
    // cap 4 gives 0.5, so the stamps cover the whole curve instead of stopping partway.
    const float spacing = std::max(minSpacing, cap > 1 ? total / static_cast<float>(cap - 1) : total);
    out.push_back(curve[0]);
    float carry = 0;
    for (std::size_t i = 1; i < curve.size() && static_cast<int>(out.size()) < cap; ++i) {
        const RosettePoint a = curve[i - 1], b = curve[i];
        const float segment = length(a, b);
        // carry is the distance already covered since the last stamp. With spacing 1 and two
        // segments of 0.6, the first has no stamp and carries 0.6, the second gets one at 0.4 and
        // carries 0.2.
        float at = spacing - carry;
        // −1 marks a segment that received no stamp, whose whole length then adds to the carry.
        float last = -1;
        while (at <= segment && static_cast<int>(out.size()) < cap) {
            const float f = segment > 0 ? at / segment : 0.0f;
            out.push_back({a.x + f * (b.x - a.x), a.y + f * (b.y - a.y)});
            last = at;
            at += spacing;
        }
        carry = last >= 0 ? segment - last : carry + segment;
    }
}

const RosetteFramePlan& RosettePlanner::plan(const VizFrameInput& frame) {
    const float dt = safeStep(frame.dt);
    const Voices v = pickVoices(frame.voices);
    if (v.any) rateAndGear(v, dt);

    // Amplitudes follow the voices' energies up and decay with their own time constant.
    const float targetX = v.any ? v.energy0 : 0.0f;
    // A single voice also drives the Y amplitude at a reduced level: energy 0.6 gives a target of
    // 0.51.
    const float targetY = v.second ? v.energy1 : v.any ? style_.soloYEnergyMul * v.energy0 : 0.0f;
    // Read before the amplitudes move, so the energy of the voice being struck doesn't hide that
    // the pen was at rest.
    const bool resting = ampX_ < style_.restThreshold && ampY_ < style_.restThreshold;
    const float a = std::exp(-dt / style_.ampDecayTauSec);
    // The attack only raises an amplitude, while the decay applies in each frame, even under a
    // held voice.
    for (auto [amp, target] : {std::pair{&ampX_, targetX}, std::pair{&ampY_, targetY}}) {
        if (target > *amp) *amp += (target - *amp) * style_.ampAttackFollow;
        *amp *= a;
    }
    onsetEnv_ *= std::exp(-dt / style_.onsetDecayTauSec);

    // A strike's kicks, nudge and amplitude floors are spread over a short time.
    float kickX = pendingKickX_, kickY = pendingKickY_, nudge = pendingNudge_;
    if (const auto onset = VizNoteOnset::coalesced(frame.noteOnsets)) {
        const float vel = finiteOrZero(onset->velocity);
        const float strength = std::max(style_.strikeMin, std::min(vel, style_.strikeMax));
        // A strike from rest starts a fresh stroke: without a last position join() leaves the
        // curve alone. rateAndGear() has already run, so the direct jump to a new rate happens in
        // the next frame that has a voice.
        if (resting) {
            seeded_ = false;
            lastPenPos_.reset();
        }
        // Floors take the stronger strike, whereas the kicks below add up when strikes follow
        // closely.
        strikeAmpFloorX_ = std::max(strikeAmpFloorX_, strength);
        strikeAmpFloorY_ = std::max(strikeAmpFloorY_, strength * style_.strikeYMul);
        kickX += style_.strikePhaseKickX;
        kickY += style_.strikePhaseKickY;
        nudge += style_.onsetPrecessionNudge;
        onsetEnv_ = std::min(onsetEnv_ + 0.5f + 0.5f * vel, 1.4f);
    }
    // A share k is applied now and the rest stays pending, so the parts add up to the whole kick
    // at any frame rate. At 1/60 s k is about 0.073, so a kick of 0.28 moves the phase by 0.020
    // and leaves 0.260.
    const float k = 1.0f - std::exp(-dt / std::max(style_.strikeSpreadSec, 0.01f));
    phaseX_ += k * kickX;
    phaseY_ += k * kickY;
    pendingKickX_ = (1.0f - k) * kickX;
    pendingKickY_ = (1.0f - k) * kickY;
    const float appliedNudge = k * nudge;
    pendingNudge_ = (1.0f - k) * nudge;
    for (auto [amp, floor] : {std::pair{&ampX_, &strikeAmpFloorX_}, std::pair{&ampY_, &strikeAmpFloorY_}}) {
        // A floor pulls its amplitude up by the same share k and can't lower it, then fades at the
        // amplitude's own decay rate.
        if (*floor > 0.001f) {
            *amp = std::max(*amp, *amp + (*floor - *amp) * k);
            *floor *= a;
        }
    }

    // The envelope tops out at 1.4, so with the default style the deposits gain at most about 17
    // %, while the live stroke's factor reaches 2.82 before its alpha is limited to 1.
    const float alphaBoost = 1.0f + 0.4f * style_.onsetAlphaGain * onsetEnv_;
    const float liveBoost = 1.0f + style_.onsetLiveAlphaGain * onsetEnv_;
    activityEnv_ += (std::min(std::max(ampX_, ampY_), 1.0f) - activityEnv_) * style_.persistEnergyFollow;
    // Trails fade faster during play: activity 0 gives 45 s, 0.5 gives 31.5 s and 1 gives 18 s.
    const float tau =
        style_.persistTauIdleSec + activityEnv_ * (style_.persistTauBusySec - style_.persistTauIdleSec);

    rotationAngle_ += appliedNudge + style_.rotationSpeed * dt;
    if (rotationAngle_ > 6.283185f) rotationAngle_ -= 6.283185f;

    traceCurve(dt);
    join();
    // The curve's two units span the texture edge, so an edge of 1024 has 512 pixels per unit and
    // a spacing of 1.6 pixels is 0.003125 units.
    const float pixelsPerUnit = std::max(static_cast<float>(currentEdge_) * 0.5f, 1.0f);
    resample(curve_, style_.stampSpacingPx / pixelsPerUnit, style_.stampCap, stamps_);
    // Taken after join(), so the next frame connects to the end of the stroke as it was drawn.
    lastPenPos_ = curve_.back();
    // Advances by what traceCurve() has just covered, so a change of rate leaves no jump in phase.
    // The wrap keeps the float small enough to stay precise.
    phaseX_ = std::fmod(phaseX_ + kTwoPi * freqX_ * dt, kTwoPi);
    phaseY_ = std::fmod(phaseY_ + kTwoPi * freqY_ * dt, kTwoPi);

    plan_.clearTraces = needsSeed_;
    needsSeed_ = false;
    // The extra last point is the resting dot, which stampCount leaves out.
    plan_.points.resize(stamps_.size() + 1);
    for (std::size_t i = 0; i < stamps_.size(); ++i)
        plan_.points[i] = {2.0f * stamps_[i].x, 2.0f * stamps_[i].y};
    plan_.points.back() = {0, 0};
    plan_.stampCount = static_cast<int>(stamps_.size());
    const auto& ink = style_.inkColor;
    plan_.decay = {std::exp(-dt / tau), style_.maxAccum, 0, 0};
    // The deposit amounts grow with the square root of the step, so a step four times as long
    // doubles them.
    plan_.restingDot = {ink, std::sqrt(style_.restingDotRate * dt), 1.4f * style_.haloSize, 0, 0};
    plan_.halo = {ink, std::sqrt(style_.haloDepositRate * dt) * alphaBoost, 2.0f * style_.haloSize, 0, 0};
    plan_.core = {ink, std::sqrt(style_.coreDepositRate * dt) * alphaBoost * style_.coreDotAlphaMul,
                  style_.coreDotSize, 0, 0};
    plan_.paper = {style_.paperColor};
    const float aspect = drawableAspect(frame.drawableSize);
    // The shared trail spans twice the curve's units, so half the fit fills the same share.
    plan_.present = {aspect, style_.exposure, 0.5f * style_.fit, 0};
    plan_.view = {aspect, 0.5f * style_.fit, 0, 0};
    const float liveCore = std::min(style_.liveCoreAlpha * liveBoost, 1.0f);
    plan_.liveHalo = {ink, std::min(style_.liveHaloAlpha * liveBoost, 1.0f), style_.liveHaloSize, 0, 0};
    plan_.liveLine = {ink, liveCore, style_.liveHaloSize, 0, 0};
    plan_.liveDots = {ink, liveCore * style_.coreDotAlphaMul, 2.0f * style_.coreDotSize, 0, 0};
    return plan_;
}

} // namespace MirelumeApp
