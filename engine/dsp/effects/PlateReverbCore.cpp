#include "effects/PlateReverbCore.h"
#include "effects/PlateReverbLanes.h"

#include "dspkit/WideClones.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace plate {

namespace {

constexpr float kSilentWet = 0.0f; // the wet signal of a silent loop

using Lanes = float __attribute__((vector_size(16)));
using Ints = int32_t __attribute__((vector_size(16)));
using Shorts = int16_t __attribute__((vector_size(8)));

} // namespace

void Reverb::Lfo::Init(float cyclesPerStep) noexcept {
    // Parabolic stand-in for 2 cos(2 pi f), good for the very low rates used here.
    float x = cyclesPerStep - 0.25f;
    float sign;
    if (x < 0.0f) {
        x = -x;
        sign = 16.0f;
    } else if (x > 0.5f) {
        x -= 0.5f;
        sign = 16.0f;
    } else {
        sign = -16.0f;
    }
    iirCoefficient = sign * x * (1.0f - 2.0f * x);
    initialAmplitude = iirCoefficient * 0.25f;
    y1 = initialAmplitude;
    y0 = 0.5f;
}

void Reverb::Lfo::Step() noexcept {
    const float t = y0;
    y0 = iirCoefficient * y0 - y1;
    y1 = t;
}

void Reverb::Init(int16_t* memory, float sampleRate) noexcept {
    buffer_ = memory;
    std::memset(buffer_, 0, sizeof(int16_t) * kMemorySize);
    writePtr_ = 0;
    lfo_[0].Init(0.5f / sampleRate * kLfoInterval);
    lfo_[1].Init(0.3f / sampleRate * kLfoInterval);
    amount_ = wetGain_ = dryGain_ = inputGain_ = 0.0f;
    heldRampFrames_ = 0;
    lpCoefficient_ = 0.7f;
    lpState1_ = lpState2_ = 0.0f;
    offset1_ = offset2_ = 0.0f;
    ringSilent_ = true;
}

bool Reverb::Silent() const noexcept { return ringSilent_ && FiltersInert(); }

bool Reverb::FiltersInert() const noexcept {
    return offset1_ == 0.0f && offset2_ == 0.0f && DampingInert(lpState1_, -kDiffusion) &&
           DampingInert(lpState2_, kDiffusion);
}

// With flush-to-zero a decaying damping state can stick a little above the smallest normal float:
// its step toward zero flushes to nothing. Fed a silent ring it then stays as it is, and if what it
// stores in the ring truncates to 0 and its two all-passes (first gain g, second -g) flush it to
// zero, a frame of the loop changes nothing and outputs silence, exactly as a state of 0. The test
// does the loop's own operations, in the caller's floating-point mode.
bool Reverb::DampingInert(float state, float g) const noexcept {
    if (state == 0.0f) return true;
    if (state + lpCoefficient_ * (0.0f - state) != state) return false;
    const float first = state * -g + 0.0f;
    const float second = first * g + 0.0f;
    return ToSample(state) == 0 && ToSample(first) == 0 && second == 0.0f;
}

void Reverb::BeginRamps(uint64_t frames) noexcept {
    heldRampFrames_ = 0;
    if (frames == 0) return;
    // The same arithmetic as Process uses for a block of `frames` frames.
    const float t = 0.2f * (1.0f - 0.333f * reverbTime_);
    const float a = amount_;
    const float r = a * (2.0f - a);
    const float r2 = r * (2.0f - r);
    const auto n = static_cast<float>(frames);
    heldWetStep_ = (0.4f / t - wetGain_) / n;
    heldDryStep_ = (1.0f - a * a - dryGain_) / n;
    heldInputStep_ = (t * r2 - inputGain_) / n;
    heldRampFrames_ = frames;
}

Reverb::Ramps Reverb::RampsFor(uint64_t count) const noexcept {
    // A longer loop gets less input, so the tail level stays about the same across sizes.
    const float t = 0.2f * (1.0f - 0.333f * reverbTime_);
    const float a = amount_;
    const float r = a * (2.0f - a);
    const float r2 = r * (2.0f - r);
    const auto n = static_cast<float>(count);
    const bool held = heldRampFrames_ >= count;
    Ramps ramps;
    ramps.wet = held ? heldWetStep_ : (0.4f / t - wetGain_) / n;
    ramps.dry = held ? heldDryStep_ : (1.0f - a * a - dryGain_) / n;
    ramps.input = held ? heldInputStep_ : (t * r2 - inputGain_) / n;
    ramps.heldLeft = held ? heldRampFrames_ - count : 0;
    return ramps;
}

bool Reverb::ProcessSettledSilence(uint64_t count, float& out) noexcept {
    if (count == 0 || buffer_ == nullptr || !skipSilence_) return false;
    const Ramps ramps = RampsFor(count);
    // A step that leaves its gain as it is leaves it so on every frame.
    if (wetGain_ + ramps.wet != wetGain_ || dryGain_ + ramps.dry != dryGain_ ||
        inputGain_ + ramps.input != inputGain_)
        return false;
    if (!FiltersInert() || !(ringSilent_ || (ringSilent_ = RingSilent()))) return false;
    heldRampFrames_ = ramps.heldLeft;
    AdvancePosition(count);
    // What Process gives every frame of +0 input, in its two silent forms.
    const bool still = ramps.wet == 0.0f && ramps.dry == 0.0f && ramps.input == 0.0f;
    out = still ? 0.0f : 0.0f * dryGain_ + kSilentWet * wetGain_;
    return true;
}

DSPKIT_WIDE_CLONES void Reverb::Process(Frame<float>* frames, uint64_t count) noexcept {
    if (count == 0 || buffer_ == nullptr) return;
    const Ramps ramps = RampsFor(count);
    const float wetStep = ramps.wet;
    const float dryStep = ramps.dry;
    const float inputStep = ramps.input;
    heldRampFrames_ = ramps.heldLeft;

    // The ring is looked at only when everything else is silent: a tail that has died out is then
    // found once, and the busy loop keeps no books.
    if (skipSilence_ && FiltersInert() && InputSilent(frames, count) &&
        (ringSilent_ || (ringSilent_ = RingSilent()))) {
        if (wetStep == 0.0f && dryStep == 0.0f && inputStep == 0.0f) {
            // Settled gains: the additions would change nothing, so only the ring position and
            // the oscillators move, and silence times any gain is +0.
            AdvancePosition(count);
            for (uint64_t k = 0; k < count; ++k) frames[k] = {0.0f, 0.0f};
        } else {
            ProcessSilent(frames, count, wetStep, dryStep, inputStep);
        }
        return;
    }

    ringSilent_ = false; // the loop below may store sound
    LoopState state{buffer_,
                    writePtr_,
                    wetGain_,
                    dryGain_,
                    inputGain_,
                    wetStep,
                    dryStep,
                    inputStep,
                    lpState1_,
                    lpState2_,
                    offset1_,
                    offset2_,
                    reverbTime_,
                    lpCoefficient_,
                    {lfo_[0].y1, lfo_[1].y1},
                    {lfo_[0].y0, lfo_[1].y0},
                    {lfo_[0].iirCoefficient, lfo_[1].iirCoefficient},
                    lfo_[0].Value(),
                    lfo_[1].Value()};
    // Eight frames at a time where the processor has the wider vector unit, then four, then one.
    uint64_t k = RunWideFrameGroups(state, frames, count);
    k += RunFrameGroups<Lanes, Ints, Shorts>(state, frames + k, count - k);
    for (; k < count; ++k) RunFrame(state, frames[k]);
    writePtr_ = state.position;
    wetGain_ = state.wetGain;
    dryGain_ = state.dryGain;
    inputGain_ = state.inputGain;
    lpState1_ = state.lp1;
    lpState2_ = state.lp2;
    offset1_ = state.offset1;
    offset2_ = state.offset2;
    for (int i = 0; i < 2; ++i) {
        lfo_[i].y1 = state.lfoY1[i];
        lfo_[i].y0 = state.lfoY0[i];
    }
}

// The ring position moves down by count frames; the oscillators step on every frame whose new
// position is a multiple of the step interval, as in the frame loop.
void Reverb::AdvancePosition(uint64_t count) noexcept {
    const auto frames = static_cast<int32_t>(count % kMemorySize);
    const int32_t last = writePtr_ - 1 + kMemorySize;         // first new position, made positive
    const int32_t end = writePtr_ - frames - 1 + kMemorySize; // one below the last new position
    int32_t steps = last / kLfoInterval - end / kLfoInterval;
    steps += static_cast<int32_t>(count / kMemorySize) * (kMemorySize / kLfoInterval);
    for (int32_t s = 0; s < steps; ++s) {
        lfo_[0].Step();
        lfo_[1].Step();
    }
    writePtr_ = (writePtr_ - frames + kMemorySize) & kRingMask;
    SettleDamping();
}

// Every sample of the ring is 0, checked a slice at a time so that a ringing tail stops the
// search at its first slice.
bool Reverb::RingSilent() const noexcept {
    constexpr int32_t kSlice = 1024;
    for (int32_t start = 0; start < kMemorySize; start += kSlice) {
        int32_t bits = 0;
        for (int32_t i = 0; i < kSlice; ++i) bits |= buffer_[start + i];
        if (bits != 0) return false;
    }
    return true;
}

bool Reverb::InputSilent(const Frame<float>* frames, uint64_t count) noexcept {
    bool silent = true;
    for (uint64_t k = 0; k < count; ++k) silent = silent && frames[k].l == 0.0f && frames[k].r == 0.0f;
    return silent;
}

// Silence in and a silent ring and filters: every line reads and writes zeros, so the wet signal
// is exactly 0. Only what moves regardless runs: the gain ramps, the ring position and the
// oscillators, in the same steps as the full loop, so the tail that follows sounds the same.
void Reverb::ProcessSilent(Frame<float>* frames, uint64_t count, float wetStep, float dryStep,
                           float inputStep) noexcept {
    for (uint64_t k = 0; k < count; ++k) {
        wetGain_ += wetStep;
        dryGain_ += dryStep;
        inputGain_ += inputStep;
        if (--writePtr_ < 0) writePtr_ = kMemorySize - 1;
        if ((writePtr_ & (kLfoInterval - 1)) == 0) {
            lfo_[0].Step();
            lfo_[1].Step();
        }
        Frame<float>& io = frames[k];
        io.l = io.l * dryGain_ + kSilentWet * wetGain_;
        io.r = io.r * dryGain_ + kSilentWet * wetGain_;
    }
    SettleDamping();
}

// What the full loop leaves in inert damping states: +0 for a zero, a stuck value as it was.
void Reverb::SettleDamping() noexcept {
    if (lpState1_ == 0.0f) lpState1_ = 0.0f;
    if (lpState2_ == 0.0f) lpState2_ = 0.0f;
}

} // namespace plate
