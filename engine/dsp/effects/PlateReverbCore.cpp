#include "effects/PlateReverbCore.h"

#include "dspkit/FourFrameRing.h"
#include "dspkit/WideClones.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace plate {

namespace {

constexpr int32_t kRingMask = Reverb::kMemorySize - 1;
constexpr int32_t kLfoInterval = 32; // frames per oscillator step
constexpr float kDiffusion = 0.625f;
constexpr float kToSample = 32768.0f;
constexpr float kFromSample = 1.0f / 32768.0f;
constexpr float kSilentWet = 0.0f; // the wet signal of a silent loop

// Truncates toward zero and saturates, so an overloaded loop clips instead of wrapping around.
// NaN is stored as silence: the ring must never carry it into later frames. The two tests are
// branches the processor predicts (the loop almost never clips); select and min/max forms measured
// 7 to 11 % slower here, as they lengthen every store.
inline int16_t ToSample(float value) noexcept {
    float s = value * kToSample;
    if (!(s > -32768.0f)) s = (s == s) ? -32768.0f : 0.0f;
    if (s > 32767.0f) s = 32767.0f;
    return static_cast<int16_t>(s);
}

using Lanes = dspkit::FourFloats;
using Ints = dspkit::FourInts;
using Shorts = dspkit::FourShorts;

// ToSample on each lane: the same tests as selects, then the truncation.
inline Shorts ToSamples(Lanes value) noexcept {
    Lanes s = value * kToSample;
    const Lanes lowest{-32768.0f, -32768.0f, -32768.0f, -32768.0f};
    const Lanes highest{32767.0f, 32767.0f, 32767.0f, 32767.0f};
    const Lanes zero{};
    s = s > lowest ? s : (s == s ? lowest : zero);
    s = s > highest ? highest : s;
    return __builtin_convertvector(__builtin_convertvector(s, Ints), Shorts);
}

// The loop's offset average: a one-pole low-pass at about 4.6 Hz of the core's rate, well below
// anything the loop is meant to ring at. Once it has decayed below anything a 16-bit sample can
// hold it is set to 0, so that a silent loop is recognised as such and skipped (under flush-to-zero
// its last steps toward 0 would otherwise vanish and leave it stuck).
constexpr float kOffsetCoefficient = 0.0006f;
constexpr float kOffsetFloor = 1e-12f;

inline float TrackOffset(float average, float value) noexcept {
    average += kOffsetCoefficient * (value - average);
    return std::fabs(average) < kOffsetFloor ? 0.0f : average;
}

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
    // The loop's state lives in locals: the frames may alias members as far as the compiler
    // knows, which would otherwise store every gain and filter back to memory on every frame.
    int16_t* const ring = buffer_;
    int32_t position = writePtr_;
    float wetGain = wetGain_;
    float dryGain = dryGain_;
    float inputGain = inputGain_;
    float lp1 = lpState1_;
    float lp2 = lpState2_;
    float offset1 = offset1_;
    float offset2 = offset2_;
    const float loopGain = reverbTime_;
    const float lpCoefficient = lpCoefficient_;
    float lfo1 = lfo_[0].Value();
    float lfo2 = lfo_[1].Value();
    auto read = [&](Line line, int32_t offset) noexcept {
        return static_cast<float>(ring[(position + line.base + offset) & kRingMask]) * kFromSample;
    };
    auto readInterpolated = [&](Line line, float offset) noexcept {
        const auto i = static_cast<int32_t>(offset);
        const float f = offset - static_cast<float>(i);
        const float a = read(line, i);
        const float b = read(line, i + 1);
        return a + (b - a) * f;
    };
    auto write = [&](Line line, int32_t offset, float value) noexcept {
        ring[(position + line.base + offset) & kRingMask] = ToSample(value);
    };
    auto allPass = [&](Line line, float g, float acc) noexcept {
        const float r = read(line, line.length - 1);
        acc += g * r;
        write(line, 0, acc);
        return acc * -g + r;
    };
    auto frame = [&](Frame<float>& io) noexcept {
        wetGain += wetStep;
        dryGain += dryStep;
        inputGain += inputStep;

        if (--position < 0) position = kMemorySize - 1;
        if ((position & (kLfoInterval - 1)) == 0) {
            lfo_[0].Step();
            lfo_[1].Step();
            lfo1 = lfo_[0].Value();
            lfo2 = lfo_[1].Value();
        }

        // Smear the first diffuser by rewriting part of it from a wandering read.
        float acc = readInterpolated(kAp1, 10.0f + 80.0f * lfo1);
        write(kAp1, 100, acc);

        acc = (io.l + io.r) * inputGain;
        acc = allPass(kAp1, kDiffusion, acc);
        acc = allPass(kAp2, kDiffusion, acc);
        acc = allPass(kAp3, kDiffusion, acc);
        acc = allPass(kAp4, kDiffusion, acc);
        const float apout = acc;

        acc = apout + loopGain * readInterpolated(kDel2, 6261.0f + 50.0f * lfo2);
        lp1 += lpCoefficient * (acc - lp1);
        offset1 = TrackOffset(offset1, lp1);
        acc = allPass(kDap1a, -kDiffusion, lp1 - offset1);
        acc = allPass(kDap1b, kDiffusion, acc);
        write(kDel1, 0, acc);
        const float wetL = acc;

        acc = apout + loopGain * readInterpolated(kDel1, 4460.0f + 40.0f * lfo1);
        lp2 += lpCoefficient * (acc - lp2);
        offset2 = TrackOffset(offset2, lp2);
        acc = allPass(kDap2a, kDiffusion, lp2 - offset2);
        acc = allPass(kDap2b, -kDiffusion, acc);
        write(kDel2, 0, acc);
        const float wetR = acc;

        io.l = io.l * dryGain + wetL * wetGain;
        io.r = io.r * dryGain + wetR * wetGain;
    };

    // Four frames at a time, one per vector lane, each stage of the frame for all four before the
    // next stage. Every read of a stage is at least 2182 frames old except for the reads at a line's
    // tail, two slots short of the next line's write, and the loop delay's tap one slot short of the
    // next all-pass's write: each of those reads a frame that comes before the frame that writes the
    // slot, and its stage comes before that write's stage, so every read still finds what it finds
    // frame by frame. The two damping filters are chains through the frames and stay frame by frame.
    // Each lane does the frame's arithmetic in the same order: the samples are the same.
    uint64_t k = 0;
    for (; k + 4 <= count; k += 4) {
        Lanes wet, dry, in, l1, l2;
        for (int j = 0; j < 4; ++j) {
            wetGain += wetStep;
            dryGain += dryStep;
            inputGain += inputStep;
            if (--position < 0) position = kMemorySize - 1;
            if ((position & (kLfoInterval - 1)) == 0) {
                lfo_[0].Step();
                lfo_[1].Step();
                lfo1 = lfo_[0].Value();
                lfo2 = lfo_[1].Value();
            }
            wet[j] = wetGain;
            dry[j] = dryGain;
            in[j] = inputGain;
            l1[j] = lfo1;
            l2[j] = lfo2;
        }
        // Frame j sits 3 - j slots above the last frame's position (see FourFrameRing.h).
        const int32_t last = position;
        auto slotOf = [&](int j, int32_t slot) noexcept { return (last + 3 - j + slot) & kRingMask; };
        auto load4 = [&](int32_t slot) noexcept {
            return __builtin_convertvector(dspkit::LoadFourFrames(ring, kRingMask, last, slot), Lanes) *
                   kFromSample;
        };
        auto store4 = [&](int32_t slot, Lanes value) noexcept {
            dspkit::StoreFourFrames(ring, kRingMask, last, slot, ToSamples(value));
        };
        auto allPass4 = [&](Line line, float g, Lanes acc) noexcept {
            const Lanes r = load4(line.base + line.length - 1);
            acc += g * r;
            store4(line.base, acc);
            return acc * -g + r;
        };
        auto readInterpolated4 = [&](Line line, float from, float depth, Lanes lfo)
            __attribute__((always_inline)) {
            // The oscillators step at most once in four frames: mostly the four taps are
            // neighbours, read as the lines' slots are.
            if (lfo[0] == lfo[3]) {
                const float offset = from + depth * lfo[0];
                const auto i = static_cast<int32_t>(offset);
                const float f = offset - static_cast<float>(i);
                const Lanes a = load4(line.base + i);
                const Lanes b = load4(line.base + i + 1);
                return a + (b - a) * f;
            }
            Lanes y;
            for (int j = 0; j < 4; ++j) {
                const float offset = from + depth * lfo[j];
                const auto i = static_cast<int32_t>(offset);
                const float f = offset - static_cast<float>(i);
                const float a = static_cast<float>(ring[slotOf(j, line.base + i)]) * kFromSample;
                const float b = static_cast<float>(ring[slotOf(j, line.base + i + 1)]) * kFromSample;
                y[j] = a + (b - a) * f;
            }
            return y;
        };

        // Smear the first diffuser by rewriting part of it from a wandering read.
        const Lanes smear = readInterpolated4(kAp1, 10.0f, 80.0f, l1);
        for (int j = 0; j < 4; ++j) ring[slotOf(j, kAp1.base + 100)] = ToSample(smear[j]);

        Frame<float>* io = frames + k;
        const Lanes left{io[0].l, io[1].l, io[2].l, io[3].l};
        const Lanes right{io[0].r, io[1].r, io[2].r, io[3].r};
        Lanes acc = (left + right) * in;
        acc = allPass4(kAp1, kDiffusion, acc);
        acc = allPass4(kAp2, kDiffusion, acc);
        acc = allPass4(kAp3, kDiffusion, acc);
        acc = allPass4(kAp4, kDiffusion, acc);
        const Lanes apout = acc;

        acc = apout + loopGain * readInterpolated4(kDel2, 6261.0f, 50.0f, l2);
        Lanes damped;
        for (int j = 0; j < 4; ++j) {
            lp1 += lpCoefficient * (acc[j] - lp1);
            offset1 = TrackOffset(offset1, lp1);
            damped[j] = lp1 - offset1;
        }
        acc = allPass4(kDap1a, -kDiffusion, damped);
        acc = allPass4(kDap1b, kDiffusion, acc);
        store4(kDel1.base, acc);
        const Lanes wetL = acc;

        acc = apout + loopGain * readInterpolated4(kDel1, 4460.0f, 40.0f, l1);
        for (int j = 0; j < 4; ++j) {
            lp2 += lpCoefficient * (acc[j] - lp2);
            offset2 = TrackOffset(offset2, lp2);
            damped[j] = lp2 - offset2;
        }
        acc = allPass4(kDap2a, kDiffusion, damped);
        acc = allPass4(kDap2b, -kDiffusion, acc);
        store4(kDel2.base, acc);
        const Lanes wetR = acc;

        const Lanes outL = left * dry + wetL * wet;
        const Lanes outR = right * dry + wetR * wet;
        for (int j = 0; j < 4; ++j) io[j] = {outL[j], outR[j]};
    }
    for (; k < count; ++k) frame(frames[k]);
    writePtr_ = position;
    wetGain_ = wetGain;
    dryGain_ = dryGain;
    inputGain_ = inputGain;
    lpState1_ = lp1;
    lpState2_ = lp2;
    offset1_ = offset1;
    offset2_ = offset2;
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
