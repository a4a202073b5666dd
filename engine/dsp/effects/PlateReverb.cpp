/*
 * Turns a stereo block into dry signal plus plate reverb, in place. The settings become core
 * parameters and a dry target; the input goes into frames_, the core overwrites it there, and
 * subtracting a gain-scaled copy of the input leaves the wet part, which is added to the block's
 * own ramped dry signal. Prepare comes first, since it hands the core its memory; then either
 * Process takes whole blocks, or BeginCell fixes the ramps that ProcessCellPiece follows. At high
 * rates both go through ProcessHalfRate, which carries its pair phase, pending input and last wet
 * frame from call to call.
 */
#include "effects/PlateReverb.h"

#include <algorithm>
#include <cmath>

#include "dspkit/Math.h"
#include "dspkit/SampleChecks.h"

namespace Orvane {

namespace {

constexpr float kWetLevel = 1.88f;
constexpr float kHalfRateThreshold = 88200.0f;
// 512 inputs complete 256 pairs whichever phase they start in, which is exactly what frames_ and a
// StereoChunk hold.
constexpr uint64_t kHalfRateChunk = 512; // input frames that decimate into one core chunk

float SettingOrDefault(float value, float fallback) noexcept {
    return std::isnan(value) ? fallback : dspkit::Clamp(value, 0.0f, 1.0f);
}

// Non-finite input would stay in the damping filters for good; it enters the core as silence.
plate::Frame<float> InputFrame(const float* left, const float* right, uint64_t k, bool freeze) noexcept {
    // Freezing silences the core's feed alone; the dry path reads the caller's block and goes on
    // sounding.
    if (freeze) return {0.0f, 0.0f};
    return {dspkit::Sanitize(left[k]), dspkit::Sanitize(right[k])};
}

} // namespace

bool PlateReverb::SettledSilence(float* left, float* right, uint64_t count, float sendStep, float dry,
                                 float dryStep, bool freeze) noexcept {
    // Both ramps must stand still (a step that changes nothing once changes nothing on any frame)
    // and the core must see +0 on every frame.
    if (sendRamp_ + sendStep != sendRamp_ || dry + dryStep != dry) return false;
    // A frozen block may hold sound, because InputFrame would feed the core zeros anyway.
    if (!freeze && !(dspkit::AllPositiveZero(left, static_cast<int32_t>(count)) &&
                     dspkit::AllPositiveZero(right, static_cast<int32_t>(count))))
        return false;
    float coreOut = 0.0f;
    // This test has to stay last: on success the core has already moved its ring position and
    // oscillators, so the full path must not run for these frames as well.
    if (!core_.ProcessSettledSilence(count, coreOut)) return false;
    // The full path's arithmetic with the values every frame shares.
    const float copy = 0.0f * sendRamp_;
    const float wet = (coreOut - copy) * kWetLevel;
    // The loop is still needed, since a frozen block can carry dry sound that has to be scaled.
    for (uint64_t k = 0; k < count; ++k) {
        left[k] = left[k] * dry + wet;
        right[k] = right[k] * dry + wet;
    }
    return true;
}

void PlateReverb::SetMix(float mix) noexcept {
    // Relaxed order is enough, as each setting is a value of its own and publishes no other data.
    mix_.store(SettingOrDefault(mix, kDefaultMix), std::memory_order_relaxed);
}
void PlateReverb::SetSize(float size) noexcept {
    size_.store(SettingOrDefault(size, kDefaultSize), std::memory_order_relaxed);
}
void PlateReverb::SetDamping(float damping) noexcept {
    damping_.store(SettingOrDefault(damping, kDefaultDamping), std::memory_order_relaxed);
}

void PlateReverb::Prepare(double sampleRate) noexcept {
    float rate = static_cast<float>(sampleRate);
    if (std::isnan(rate)) rate = 48000.0f;
    if (rate < 8000.0f) rate = 8000.0f;
    // Chosen before the core starts, because the core must be given the rate it really runs at:
    // 96000 Hz gives divisor 2 and a 48000 Hz core.
    rateDivisor_ = rate >= kHalfRateThreshold ? 2 : 1;
    core_.Init(memory_.data(), rate / static_cast<float>(rateDivisor_));
    // Starts at zero together with the core's own dry gain, which Init clears; the wet subtraction
    // relies on the two moving alike.
    sendRamp_ = 0.0f;
    halfRatePhase_ = false;
    pendingInput_ = previousWet_ = {0.0f, 0.0f};
    resetDryRamp_ = true;
}

void PlateReverb::RunCore(uint64_t count, float dryTarget, StereoChunk& copy) noexcept {
    // Starts from the gain actually reached, so rounding left by one chunk is taken up by the
    // next. A count of 0 would divide by zero; callers pass at least 1.
    const float step = (dryTarget - sendRamp_) / static_cast<float>(count);
    // The ramp in a local: the copy's stores could otherwise alias it.
    float ramp = sendRamp_;
    for (uint64_t k = 0; k < count; ++k) {
        ramp += step;
        copy[k] = {frames_[k].l * ramp, frames_[k].r * ramp};
    }
    sendRamp_ = ramp;
    // Must follow the copy loop, because the core replaces the input in frames_ with its output.
    core_.Process(frames_.data(), count);
}

// Takes a fixed step instead of deriving one from count, so a ramp cut into several pieces keeps
// one slope.
void PlateReverb::RunCoreWithStep(uint64_t count, float step, StereoChunk& copy) noexcept {
    // The ramp in a local: the copy's stores could otherwise alias it.
    float ramp = sendRamp_;
    for (uint64_t k = 0; k < count; ++k) {
        ramp += step;
        copy[k] = {frames_[k].l * ramp, frames_[k].r * ramp};
    }
    sendRamp_ = ramp;
    core_.Process(frames_.data(), count);
}

float PlateReverb::ApplySettings(bool& freeze) noexcept {
    const float mix = SettingOrDefault(Mix(), kDefaultMix);
    // For example, a mix of 0.3 gives an amount of 0.09 and a dry target of 1 - 0.0081 = 0.9919.
    const float a = mix * mix; // a squared law keeps low mix settings subtle
    core_.set_amount(a);
    freeze = Freeze();
    if (freeze) {
        core_.set_time(0.999f);
        // With a coefficient of 1 the damping filter follows its input fully, so the frozen loop
        // loses no treble to it.
        core_.set_lp(1.0f);
    } else {
        // Size 0..1 maps to a loop gain of 0.3..0.95, and damping 0..1 to a coefficient of 0.85
        // down to 0.25.
        core_.set_time(0.3f + 0.65f * Size());
        core_.set_lp(0.85f - 0.6f * Damping());
    }
    // Equals 1 - a * a, the target the core uses for its own dry gain.
    return (1.0f + a) * (1.0f - a);
}

void PlateReverb::BeginCell(uint64_t frames) noexcept {
    cellDryTarget_ = ApplySettings(cellFreeze_);
    if (frames == 0) return;
    if (resetDryRamp_) {
        dryRamp_ = cellDryTarget_; // no fade-in of the dry signal right after preparation
        resetDryRamp_ = false;
    }
    const auto n = static_cast<float>(frames);
    cellDry_ = dryRamp_;
    cellDryStep_ = (cellDryTarget_ - dryRamp_) / n;
    // At half rate the core sees one frame per input pair (the pairs never straddle an even cell).
    const uint64_t coreFrames = frames / static_cast<uint64_t>(rateDivisor_);
    // A one-frame cell at half rate has no core frames, so the divisor is held to at least 1.
    cellSendStep_ = (cellDryTarget_ - sendRamp_) / static_cast<float>(std::max<uint64_t>(coreFrames, 1));
    // Needs the amount and time set by ApplySettings above, and the same frame count as the send
    // step, so that both dry gains ramp together.
    core_.BeginRamps(coreFrames);
    dryRamp_ = cellDryTarget_;
}

void PlateReverb::ProcessCellPiece(float* left, float* right, uint64_t frames) noexcept {
    if (frames == 0 || left == nullptr || right == nullptr) return;
    if (rateDivisor_ == 2) {
        ProcessHalfRate(left, right, frames, cellDryTarget_, cellDry_, cellDryStep_, cellFreeze_,
                        cellSendStep_);
        return;
    }
    StereoChunk copy;
    for (uint64_t start = 0; start < frames; start += kChunk) {
        const uint64_t count = std::min(kChunk, frames - start);
        float* l = left + start;
        float* r = right + start;
        // Skipping leaves cellDry_ as it is, which is right because its step was found to change
        // nothing.
        if (SettledSilence(l, r, count, cellSendStep_, cellDry_, cellDryStep_, cellFreeze_)) continue;
        for (uint64_t k = 0; k < count; ++k) frames_[k] = InputFrame(l, r, k, cellFreeze_);
        RunCoreWithStep(count, cellSendStep_, copy);
        float dry = cellDry_;
        const float dryStep = cellDryStep_;
        for (uint64_t k = 0; k < count; ++k) {
            dry += dryStep;
            l[k] = l[k] * dry + (frames_[k].l - copy[k].l) * kWetLevel;
            r[k] = r[k] * dry + (frames_[k].r - copy[k].r) * kWetLevel;
        }
        cellDry_ = dry;
    }
}

void PlateReverb::Process(float* left, float* right, uint64_t frames) noexcept {
    bool freeze = false;
    const float dryTarget = ApplySettings(freeze);
    if (frames == 0 || left == nullptr || right == nullptr) return;

    if (resetDryRamp_) {
        dryRamp_ = dryTarget; // no fade-in of the dry signal right after preparation
        resetDryRamp_ = false;
    }
    float dry = dryRamp_;
    const float dryStep = (dryTarget - dry) / static_cast<float>(frames);

    if (rateDivisor_ == 2) {
        ProcessHalfRate(left, right, frames, dryTarget, dry, dryStep, freeze, std::nanf(""));
    } else {
        StereoChunk copy;
        for (uint64_t start = 0; start < frames; start += kChunk) {
            const uint64_t count = std::min(kChunk, frames - start);
            float* l = left + start;
            float* r = right + start;
            // The send ramp spans one chunk, as the core's gains do, while the dry ramp spans the
            // block: with 1024 frames the send arrives after 256.
            const float sendStep = (dryTarget - sendRamp_) / static_cast<float>(count);
            if (SettledSilence(l, r, count, sendStep, dry, dryStep, freeze)) continue;
            for (uint64_t k = 0; k < count; ++k) frames_[k] = InputFrame(l, r, k, freeze);
            RunCore(count, dryTarget, copy);
            for (uint64_t k = 0; k < count; ++k) {
                dry += dryStep;
                l[k] = l[k] * dry + (frames_[k].l - copy[k].l) * kWetLevel;
                r[k] = r[k] * dry + (frames_[k].r - copy[k].r) * kWetLevel;
            }
        }
    }
    // Stores the exact target, so rounding from the repeated additions does not carry into the
    // next block.
    dryRamp_ = dryTarget;
}

void PlateReverb::ProcessHalfRate(float* left, float* right, uint64_t frames, float dryTarget, float& dryRamp,
                                  float dryStep, bool freeze, float heldSendStep) noexcept {
    StereoChunk copy;
    for (uint64_t start = 0; start < frames; start += kHalfRateChunk) {
        const uint64_t count = std::min(kHalfRateChunk, frames - start);
        float* l = left + start;
        float* r = right + start;

        // Two-sample average: every completed input pair becomes one core frame.
        const bool startPhase = halfRatePhase_;
        bool phase = startPhase;
        uint64_t produced = 0;
        for (uint64_t k = 0; k < count; ++k) {
            const plate::Frame<float> x = InputFrame(l, r, k, freeze);
            if (phase) {
                frames_[produced++] = {(pendingInput_.l + x.l) * 0.5f, (pendingInput_.r + x.r) * 0.5f};
            } else {
                pendingInput_ = x;
            }
            phase = !phase;
        }
        // A lone first half of a pair completes no core frame; it waits in pendingInput_, and
        // RunCore is spared a division by zero.
        if (produced > 0) {
            if (std::isnan(heldSendStep))
                RunCore(produced, dryTarget, copy);
            else
                RunCoreWithStep(produced, heldSendStep, copy);
        }

        // Back to full rate: the first sample of a pair holds the last wet frame, the second one
        // lands midway between it and the new frame.
        phase = startPhase;
        // Replaying the phases from startPhase consumes exactly the frames produced above.
        uint64_t next = 0;
        for (uint64_t k = 0; k < count; ++k) {
            plate::Frame<float> w = previousWet_;
            if (phase) {
                const plate::Frame<float> wetNew{frames_[next].l - copy[next].l,
                                                 frames_[next].r - copy[next].r};
                ++next;
                // With a last wet frame of 0.2 and a new one of 0.6 this gives 0.4, and the next
                // sample holds 0.6.
                w = {(previousWet_.l + wetNew.l) * 0.5f, (previousWet_.r + wetNew.r) * 0.5f};
                previousWet_ = wetNew;
            }
            dryRamp += dryStep;
            l[k] = l[k] * dryRamp + w.l * kWetLevel;
            r[k] = r[k] * dryRamp + w.r * kWetLevel;
            phase = !phase;
        }
        // Kept for the next chunk or call, so blocks of odd length still pair up correctly.
        halfRatePhase_ = phase;
    }
}

} // namespace Orvane
