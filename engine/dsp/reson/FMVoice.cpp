/*
 * Renders a two-oscillator FM voice whose loudness and brightness follow an excitation signal.
 * PrepareCall turns the settings into decay coefficients and per-sample ramps; then, for each
 * sample, the excitation's level and spectral balance feed two envelopes, these set the FM index
 * and gain, and a modulator sine bends the phase of a carrier sine. Process runs one voice, while
 * ProcessFour runs four in vector lanes and stores its results in the same members, so the two can
 * alternate between calls. A change to the arithmetic of one path has to be mirrored in the other.
 */
#include "reson/FMVoice.h"
#include "dspkit/WideClones.h"

#include <algorithm>
#include <cmath>

#include "dspkit/FourSamples.h"
#include "dspkit/Math.h"
#include "dspkit/Tables.h"
#include "reson/Rates.h"
#include "reson/Tables.h"

namespace reson {
namespace {

// Per-sample coefficients for the low, mid and high band, in the order of the bands arrays below.
// Higher bands react faster, and within a band the attack is quicker than the decay.
constexpr float kAttack[3] = {0.0033333334f, 0.010540926f, 0.12909944f};
constexpr float kDecay[3] = {0.000745356f, 0.0033333334f, 0.010540926f};

// One-pole follower with separate rising and falling coefficients.
inline void Follow(float& state, float target, float rising, float falling) noexcept {
    // Covers a fixed share of the remaining distance: from 0 towards 1 with rising 0.05, the state
    // goes to 0.05, then 0.0975.
    state += (target > state ? rising : falling) * (target - state);
}

// Cycles to a 32-bit phase step, wrapping; out-of-range values wrap instead of overflowing.
inline uint32_t ToPhase(float cycles) noexcept {
    // The 64-bit step keeps negative values meaningful: -0.25 cycles becomes -2^30, whose low 32
    // bits are 0xC0000000, three quarters of a turn forward and so the same point on the circle.
    return static_cast<uint32_t>(dspkit::TruncateToInt64(static_cast<double>(cycles * 4294967296.0f)));
}

// Sine of phase offset by m cycles, read from the table with linear interpolation.
inline float SineFm(uint32_t phase, float m) noexcept {
    // (m + 4) * 2^29 << 3 is m * 2^32 modulo 2^32; the offset keeps the product positive.
    const uint32_t offset =
        static_cast<uint32_t>(dspkit::TruncateToInt64(static_cast<double>((m + 4.0f) * 536870912.0f)));
    // The shift discards the 4 added cycles. For m = 0.25, 4.25 * 2^29 is 0x88000000, and shifting
    // it leaves 0x40000000, a quarter turn.
    const uint32_t p = phase + (offset << 3);
    // The top 12 bits select one of 4096 steps; the other 20 become the fraction, which a float
    // holds exactly. Index 4095 also reads entry 4096, so the table needs that extra closing
    // entry.
    const uint32_t index = p >> 20;
    const float fraction = static_cast<float>(p << 12) * (1.0f / 4294967296.0f);
    const float a = lut_sine[index];
    const float b = lut_sine[index + 1];
    return a + (b - a) * fraction;
}

} // namespace

// Replaces the whole object, so stored settings return to their defaults together with the phases,
// envelopes and filter states.
void FMVoice::Init() noexcept { *this = FMVoice{}; }

// Filters in place. A constant input makes in - x zero, leaving only the fading kPole * y term.
// The last input and output stay in x and y, so consecutive blocks join without a step.
void FMVoice::DcBlock::Run(float* buffer, std::size_t n) noexcept {
    for (std::size_t i = 0; i < n; ++i) {
        const float in = buffer[i];
        y = in - x + kPole * y;
        x = in;
        buffer[i] = y;
    }
}

// Splits the input into three bands, tracks the level of each, and returns their sum; the spectral
// balance is left in centroid_ for the caller. It must run exactly once per sample, because it
// advances the filters and detectors.
float FMVoice::FollowExcitation(float x) noexcept {
    x = dspkit::Sanitize(x); // a non-finite excitation must not lock the follower's states at NaN
    const float high = highSplit_.Split(x);
    // Takes what the first split left below its band, so the high split has to run first.
    const float mid = lowSplit_.Split(highSplit_.low);
    const float low = lowSplit_.low;
    const float bands[3] = {low, mid, high};
    for (int b = 0; b < 3; ++b) Follow(detector_[b], std::fabs(bands[b]), kAttack[b], kDecay[b]);
    const float total = detector_[0] + detector_[1] + detector_[2];
    // Weights of 0, 0.5 and 1 for low, mid and high place the balance between 0 and 1: three equal
    // detectors of 0.2 give 0.3 / 0.601, about 0.5. The 0.001 avoids 0 / 0 in silence.
    const float centroidTarget = (0.5f * detector_[1] + detector_[2]) / (total + 0.001f);
    Follow(centroid_, centroidTarget, 0.05f, 0.001f);
    return total;
}

// Works out what stays constant over one call without touching the voice's state. n must not be
// zero, since the ramps divide by it; both callers return early in that case.
FMVoice::CallSettings FMVoice::PrepareCall(std::size_t n) const noexcept {
    // Near full damping the follower lets go and the voice drones at full level.
    const float envelopeAmount = damping_ < 0.9f ? 1.0f : (1.0f - damping_) * 10.0f;
    // A fall with this coefficient leaves 0.001 of the distance after 0.1 s times the ratio. At
    // damping 0.5 the 48 semitones give a ratio of 16, so 1.6 s; the brightness below uses 42
    // semitones and fades sooner.
    const float amplitudeDecay =
        1.0f - std::pow(0.001f, 1.0f / (0.1f * dspkit::SemitonesToRatio(96.0f * damping_) * kFrameRate));
    const float brightnessDecay =
        1.0f - std::pow(0.001f, 1.0f / (0.1f * dspkit::SemitonesToRatio(84.0f * damping_) * kFrameRate));

    const float ratioSemitones = dspkit::Interpolate(lut_fm_ratio_steps, ratio_, 128.0f);
    // Held to half a cycle per sample, the highest frequency the sample rate can represent.
    const float modulatorFrequency = std::min(frequency_ * dspkit::SemitonesToRatio(ratioSemitones), 0.5f);

    // Recentres the control to -1..1. A setting of 0.25 gives -0.5 and a phase feedback of 0.125;
    // 0.75 gives +0.5, which leaves phaseFeedback at zero and acts through fbr in the sample loop.
    const float feedback = (feedback_ - 0.5f) * 2.0f;
    // Below the middle the feedback bends the modulator's phase; above it, its FM index.
    const float phaseFeedback = feedback < 0.0f ? 0.5f * feedback * feedback : 0.0f;

    // Each ramp starts from the value the last call ended on and reaches the new setting on the
    // final sample, so control changes do not step at block edges.
    const float inverseN = 1.0f / static_cast<float>(n);
    return CallSettings{envelopeAmount,
                        amplitudeDecay,
                        brightnessDecay,
                        phaseFeedback,
                        (frequency_ - previousCarrierIncrement_) * inverseN,
                        (modulatorFrequency - previousModulatorIncrement_) * inverseN,
                        (brightness_ - previousBrightness_) * inverseN,
                        (feedback - previousFeedback_) * inverseN};
}

void FMVoice::Process(const float* in, float* out, float* aux, std::size_t n) noexcept {
    if (n == 0) return;
    const CallSettings settings = PrepareCall(n);
    const float envelopeAmount = settings.envelopeAmount;
    const float amplitudeDecay = settings.amplitudeDecay;
    const float brightnessDecay = settings.brightnessDecay;
    const float phaseFeedback = settings.phaseFeedback;
    const float carrierStep = settings.carrierStep;
    const float modulatorStep = settings.modulatorStep;
    const float brightnessStep = settings.brightnessStep;
    const float feedbackStep = settings.feedbackStep;

    for (std::size_t s = 0; s < n; ++s) {
        // The step is added before use, so n additions land on the target, apart from rounding.
        previousCarrierIncrement_ += carrierStep;
        previousModulatorIncrement_ += modulatorStep;
        previousBrightness_ += brightnessStep;
        previousFeedback_ += feedbackStep;

        // Updates centroid_ as well, which the brightness envelope reads two lines down, so this
        // call has to stay first.
        const float total = FollowExcitation(in[s]);
        Follow(amplitudeEnvelope_, total, 0.05f, amplitudeDecay);
        Follow(brightnessEnvelope_, centroid_ * 2.0f * total * (2.0f - total), 0.01f, brightnessDecay);

        // The squared brightness sets a floor and a span for the FM index. At 0.5, b is 0.25:
        // floor 0, span 0.5, so a full envelope targets 1. At 1 both are 1 and the target runs
        // from 2 to 4.
        const float b = previousBrightness_ * previousBrightness_;
        const float minimum = b < 0.5f ? 0.0f : 2.0f * b - 1.0f;
        const float maximum = b < 0.5f ? 2.0f * b : 1.0f;
        const float envelope = 0.5f + envelopeAmount * (brightnessEnvelope_ - 0.5f);
        const float fmTarget = (minimum + maximum * envelope) * 2.0f;
        const float slew = 0.005f + 0.015f * maximum;
        // Limits the index to a change of 0.005 to 0.02 per sample; at full brightness, going from
        // 0 to 4 takes about 200 samples.
        fmAmount_ += std::clamp(fmTarget - fmAmount_, -slew, slew);

        // previousSample_ is the smoothed carrier of the sample before, which is what allows
        // feedback without needing the current output.
        modulatorPhase_ += ToPhase(previousModulatorIncrement_ * (1.0f + previousSample_ * phaseFeedback));
        carrierPhase_ += ToPhase(previousCarrierIncrement_);

        const float fbr = previousFeedback_ > 0.0f ? previousFeedback_ : 0.0f;
        const float modulator = SineFm(modulatorPhase_, 0.25f * fbr * fbr * previousSample_);
        const float carrier = SineFm(carrierPhase_, fmAmount_ * modulator);

        // With envelopeAmount at 0 the target is 1 whatever the excitation does; at 1 it is the
        // amplitude envelope itself. A higher FM index makes the gain move faster.
        gain_ +=
            (0.005f + 0.045f * fmAmount_) * (1.0f + envelopeAmount * (amplitudeEnvelope_ - 1.0f) - gain_);

        out[s] = (carrier + 0.5f * modulator) * gain_;
        aux[s] = 0.5f * modulator * gain_;
        previousSample_ += 0.1f * (carrier - previousSample_);
    }
    // Can wait until after the loop because the feedback uses the raw carrier, not the blocked
    // output.
    outBlock_.Run(out, n);
    auxBlock_.Run(aux, n);
}

} // namespace reson

namespace reson {
namespace {

using Lanes = float __attribute__((vector_size(16)));
using Bits = uint32_t __attribute__((vector_size(16)));

using dspkit::Abs;
using dspkit::Splat;
using Ints = int32_t __attribute__((vector_size(16)));

// Every lane inside -2^31 < y < 2^32 (NaN is outside): there WrapToWords gives what the scalar
// conversion (double, truncation to 64 bits, low 32 bits kept) gives.
[[gnu::always_inline]] inline bool InWordRange(Lanes y) noexcept {
    // Comparisons give all ones or zero per lane, so the ANDed lanes are nonzero only if all four
    // pass.
    const Ints inside = (y > Splat(-2147483648.0f)) & (y < Splat(4294967296.0f));
    return (inside[0] & inside[1] & inside[2] & inside[3]) != 0;
}
[[gnu::always_inline]] inline Bits WrapToWords(Lanes y) noexcept {
    // At and above 2^31 the float is a whole number and y - 2^31 is exact; the top bit goes back in.
    const Ints high = y >= Splat(2147483648.0f);
    // Signed conversion cannot hold 2^31 or more. For 3000000000, 852516352 is converted and the
    // top bit restores the rest; negative lanes already have the right bits in two's complement.
    const Lanes shifted = high ? y - 2147483648.0f : y;
    const Bits words = reinterpret_cast<Bits>(__builtin_convertvector(shifted, Ints));
    return words ^ (reinterpret_cast<Bits>(high) & 0x80000000u);
}
// SineFm on each lane, given the offset already converted to a word.
[[gnu::always_inline]] inline Lanes SineFmLanes(Bits phase, Bits offset) noexcept {
    const Bits p = phase + (offset << 3);
    const Bits index = p >> 20;
    // The 32-bit fraction word in two exact halves: their sum is rounded once, as the scalar
    // conversion of the whole word is.
    const Bits word = p << 12;
    // Each half is below 65536, so the signed conversion stays positive; the whole word would turn
    // negative once its top bit is set.
    const Lanes high = __builtin_convertvector(reinterpret_cast<Ints>(word >> 16), Lanes);
    const Lanes low = __builtin_convertvector(reinterpret_cast<Ints>(word & 0xffffu), Lanes);
    const Lanes fraction = (high * 65536.0f + low) * (1.0f / 4294967296.0f);
    Lanes a, b;
    for (int l = 0; l < 4; ++l) {
        a[l] = lut_sine[index[l]];
        b[l] = lut_sine[index[l] + 1];
    }
    return a + (b - a) * fraction;
}

// As Follow, on each lane.
[[gnu::always_inline]] inline void FollowLanes(Lanes& state, Lanes target, Lanes rising,
                                               Lanes falling) noexcept {
    state += (target > state ? rising : falling) * (target - state);
}

} // namespace

// Each lane carries one voice through the steps of Process. The four pointers must name different
// voices: with a repeated one, both lanes would start from the same state and the later write-back
// would replace the earlier.
DSPKIT_WIDE_CLONES void FMVoice::ProcessFour(FMVoice* const voices[4], const float* const in[4],
                                             float* const out[4], float* const aux[4],
                                             std::size_t n) noexcept {
    if (n == 0) return;
    Lanes envelopeAmount{}, amplitudeDecay{}, brightnessDecay{}, phaseFeedback{};
    Lanes carrierIncrement{}, carrierStep{}, modulatorIncrement{}, modulatorStep{};
    Lanes brightness{}, brightnessStep{}, feedback{}, feedbackStep{};
    Lanes fmAmount{}, amplitudeEnvelope{}, brightnessEnvelope{}, gain{}, previousSample{};
    Lanes highF{}, highDamping{}, highLow{}, highBand{}, lowF{}, lowDamping{}, lowLow{}, lowBand{};
    Lanes detector[3] = {}, centroid{};
    Bits carrierPhase{}, modulatorPhase{};
    for (int l = 0; l < 4; ++l) {
        const FMVoice& v = *voices[l];
        // Reads the previous values as the last call left them, so it has to come before the
        // write-back at the end.
        const CallSettings c = v.PrepareCall(n);
        envelopeAmount[l] = c.envelopeAmount;
        amplitudeDecay[l] = c.amplitudeDecay;
        brightnessDecay[l] = c.brightnessDecay;
        phaseFeedback[l] = c.phaseFeedback;
        carrierIncrement[l] = v.previousCarrierIncrement_;
        carrierStep[l] = c.carrierStep;
        modulatorIncrement[l] = v.previousModulatorIncrement_;
        modulatorStep[l] = c.modulatorStep;
        brightness[l] = v.previousBrightness_;
        brightnessStep[l] = c.brightnessStep;
        feedback[l] = v.previousFeedback_;
        feedbackStep[l] = c.feedbackStep;
        fmAmount[l] = v.fmAmount_;
        amplitudeEnvelope[l] = v.amplitudeEnvelope_;
        brightnessEnvelope[l] = v.brightnessEnvelope_;
        gain[l] = v.gain_;
        previousSample[l] = v.previousSample_;
        highF[l] = v.highSplit_.f;
        highDamping[l] = v.highSplit_.damping;
        highLow[l] = v.highSplit_.low;
        highBand[l] = v.highSplit_.band;
        lowF[l] = v.lowSplit_.f;
        lowDamping[l] = v.lowSplit_.damping;
        lowLow[l] = v.lowSplit_.low;
        lowBand[l] = v.lowSplit_.band;
        for (int b = 0; b < 3; ++b) detector[b][l] = v.detector_[b];
        centroid[l] = v.centroid_;
        carrierPhase[l] = v.carrierPhase_;
        modulatorPhase[l] = v.modulatorPhase_;
    }
    // The voices' output blockers run in the lanes too, each lane the scalar blocker's steps.
    Lanes outX{}, outY{}, auxX{}, auxY{};
    for (int l = 0; l < 4; ++l) {
        outX[l] = voices[l]->outBlock_.x;
        outY[l] = voices[l]->outBlock_.y;
        auxX[l] = voices[l]->auxBlock_.x;
        auxY[l] = voices[l]->auxBlock_.y;
    }
    const Lanes zero{};

    for (std::size_t s = 0; s < n; ++s) {
        carrierIncrement += carrierStep;
        modulatorIncrement += modulatorStep;
        brightness += brightnessStep;
        feedback += feedbackStep;

        // The follower (FollowExcitation): a non-finite excitation counts as silence.
        Lanes x = Lanes{in[0][s], in[1][s], in[2][s], in[3][s]};
        // NaN fails the comparison and infinity exceeds the largest finite float, so both select
        // zero.
        x = Abs(x) <= Splat(3.40282347e38f) ? x : zero;
        // Both splits written out: low advances with the band of the previous sample, then high
        // and band follow. Reordering these lines would change the filter and break the match with
        // the scalar path.
        highLow += highF * highBand;
        const Lanes high = x - highDamping * highBand - highLow;
        highBand += highF * high;
        lowLow += lowF * lowBand;
        const Lanes mid = highLow - lowDamping * lowBand - lowLow;
        lowBand += lowF * mid;
        const Lanes bands[3] = {lowLow, mid, high};
        for (int b = 0; b < 3; ++b)
            FollowLanes(detector[b], Abs(bands[b]), Splat(kAttack[b]), Splat(kDecay[b]));
        const Lanes total = detector[0] + detector[1] + detector[2];
        const Lanes centroidTarget = (0.5f * detector[1] + detector[2]) / (total + 0.001f);
        FollowLanes(centroid, centroidTarget, Splat(0.05f), Splat(0.001f));

        FollowLanes(amplitudeEnvelope, total, Splat(0.05f), amplitudeDecay);
        FollowLanes(brightnessEnvelope, centroid * 2.0f * total * (2.0f - total), Splat(0.01f),
                    brightnessDecay);

        const Lanes b = brightness * brightness;
        const auto dark = b < Splat(0.5f);
        const Lanes minimum = dark ? zero : 2.0f * b - 1.0f;
        const Lanes maximum = dark ? 2.0f * b : Splat(1.0f);
        const Lanes envelope = 0.5f + envelopeAmount * (brightnessEnvelope - 0.5f);
        const Lanes fmTarget = (minimum + maximum * envelope) * 2.0f;
        const Lanes slew = 0.005f + 0.015f * maximum;
        // std::clamp(v, -slew, slew) lane by lane, as min(max(v, -slew), slew).
        const Lanes change = fmTarget - fmAmount;
        // Lower bound first, then the upper one on the next line.
        const Lanes raised = change < -slew ? -slew : change;
        fmAmount += slew < raised ? slew : raised;

        const Lanes modulatorCycles = modulatorIncrement * (1.0f + previousSample * phaseFeedback);
        const Lanes fbr = feedback > zero ? feedback : zero;
        const Lanes modulatorBend = 0.25f * fbr * fbr * previousSample;
        // The phase steps and sine reads across lanes where every value is in the range the vector
        // conversion handles exactly (always, for sounding notes); lane by lane otherwise.
        const Lanes modulatorWords = modulatorCycles * 4294967296.0f;
        // The same product ToPhase forms, kept in float so that both routes round alike.
        const Lanes carrierWords = carrierIncrement * 4294967296.0f;
        const Lanes modulatorOffset = (modulatorBend + 4.0f) * 536870912.0f;
        Lanes modulator;
        // One lane out of range sends all four through the scalar functions for this sample. Both
        // branches advance the phases before reading the sine.
        if (InWordRange(modulatorWords) && InWordRange(carrierWords) && InWordRange(modulatorOffset)) {
            modulatorPhase += WrapToWords(modulatorWords);
            carrierPhase += WrapToWords(carrierWords);
            modulator = SineFmLanes(modulatorPhase, WrapToWords(modulatorOffset));
        } else {
            for (int l = 0; l < 4; ++l) {
                modulatorPhase[l] += ToPhase(modulatorCycles[l]);
                carrierPhase[l] += ToPhase(carrierIncrement[l]);
                modulator[l] = SineFm(modulatorPhase[l], modulatorBend[l]);
            }
        }
        const Lanes carrierBend = fmAmount * modulator;
        const Lanes carrierOffset = (carrierBend + 4.0f) * 536870912.0f;
        Lanes carrier;
        // Needs its own test because the bend depends on the modulator just computed. The vector
        // route covers bends above -8 and below 4 cycles; exactly 4 gives 2^32 and goes lane by
        // lane.
        if (InWordRange(carrierOffset)) {
            carrier = SineFmLanes(carrierPhase, WrapToWords(carrierOffset));
        } else {
            for (int l = 0; l < 4; ++l) carrier[l] = SineFm(carrierPhase[l], carrierBend[l]);
        }

        gain += (0.005f + 0.045f * fmAmount) * (1.0f + envelopeAmount * (amplitudeEnvelope - 1.0f) - gain);

        const Lanes o = (carrier + 0.5f * modulator) * gain;
        const Lanes a = 0.5f * modulator * gain;
        // outX must still hold the previous input here, so it is overwritten only afterwards.
        outY = o - outX + DcBlock::kPole * outY;
        outX = o;
        auxY = a - auxX + DcBlock::kPole * auxY;
        auxX = a;
        for (int l = 0; l < 4; ++l) {
            out[l][s] = outY[l];
            aux[l][s] = auxY[l];
        }
        previousSample += 0.1f * (carrier - previousSample);
    }

    // Stores all the state that advanced. The splits' f and damping were only read, so they are
    // not written back.
    for (int l = 0; l < 4; ++l) {
        FMVoice& v = *voices[l];
        v.previousCarrierIncrement_ = carrierIncrement[l];
        v.previousModulatorIncrement_ = modulatorIncrement[l];
        v.previousBrightness_ = brightness[l];
        v.previousFeedback_ = feedback[l];
        v.fmAmount_ = fmAmount[l];
        v.amplitudeEnvelope_ = amplitudeEnvelope[l];
        v.brightnessEnvelope_ = brightnessEnvelope[l];
        v.gain_ = gain[l];
        v.previousSample_ = previousSample[l];
        v.outBlock_ = {outX[l], outY[l]};
        v.auxBlock_ = {auxX[l], auxY[l]};
        v.highSplit_.low = highLow[l];
        v.highSplit_.band = highBand[l];
        v.lowSplit_.low = lowLow[l];
        v.lowSplit_.band = lowBand[l];
        for (int b = 0; b < 3; ++b) v.detector_[b] = detector[b][l];
        v.centroid_ = centroid[l];
        v.carrierPhase_ = carrierPhase[l];
        v.modulatorPhase_ = modulatorPhase[l];
    }
}

} // namespace reson
