// Four plain strings stepped together. A single string's loop is one long chain of dependent
// operations (read, loss filters, write), so it waits on latency; four independent strings in the
// lanes of one vector fill those waits. Each lane performs the scalar loop's operations in the same
// order (the build forbids contracting them into fused operations), so the result is identical.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "dspkit/FourSamples.h"
#include "dspkit/Math.h"
#include "dspkit/WideClones.h"
#include "dspkit/Random.h"
#include "reson/String.h"
#include "reson/StringTuning.h"

namespace reson {
namespace {

using Lanes = float __attribute__((vector_size(16)));
using Bits = uint32_t __attribute__((vector_size(16)));
using Ints = int32_t __attribute__((vector_size(16)));

Lanes Gather(const float (&x)[4]) noexcept { return Lanes{x[0], x[1], x[2], x[3]}; }
using dspkit::LoadFour;
using dspkit::Splat;
// Rows r0..r3 (one lane's four samples each) to columns c0..c3 (one sample of every lane each).
void Transpose(Lanes r0, Lanes r1, Lanes r2, Lanes r3, Lanes& c0, Lanes& c1, Lanes& c2, Lanes& c3) noexcept {
    const Lanes t0 = __builtin_shufflevector(r0, r1, 0, 4, 1, 5);
    const Lanes t1 = __builtin_shufflevector(r2, r3, 0, 4, 1, 5);
    const Lanes t2 = __builtin_shufflevector(r0, r1, 2, 6, 3, 7);
    const Lanes t3 = __builtin_shufflevector(r2, r3, 2, 6, 3, 7);
    c0 = __builtin_shufflevector(t0, t1, 0, 1, 4, 5);
    c1 = __builtin_shufflevector(t0, t1, 2, 3, 6, 7);
    c2 = __builtin_shufflevector(t2, t3, 0, 1, 4, 5);
    c3 = __builtin_shufflevector(t2, t3, 2, 3, 6, 7);
}

// dspkit::ClampLanes keeps the truncation after it defined.
using dspkit::Abs;
using dspkit::ClampLanes;

} // namespace

DSPKIT_WIDE_CLONES void String::ProcessFour(String* const strings[4], const float* const in[4],
                                            float* const out[4], float* const aux[4],
                                            std::size_t n) noexcept {
    bool together = true;
    for (int l = 0; l < 4; ++l)
        together = together && !strings[l]->enableDispersion_ && strings[l]->RunsAtOutputRate();
    if (!together) {
        for (int l = 0; l < 4; ++l) strings[l]->Process(in[l], out[l], aux[l], n);
        return;
    }
    ProcessFourLanes<false>(strings, in, nullptr, out, aux, n);
}

bool String::DispersiveFourTogether(const String* const strings[4]) noexcept {
    bool together = true;
    for (int l = 0; l < 4; ++l)
        together = together && strings[l]->enableDispersion_ && strings[l]->RunsAtOutputRate();
    return together;
}

void String::DrawDispersionNoise(float* draws, std::size_t n) noexcept {
    // The same words as n GetFloat calls, four at a time from a run held in a register.
    dspkit::Random::Run random;
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const dspkit::Random::Words4 words = random.PeekFourWords();
        random.Skip(words);
        const dspkit::Random::Floats4 values = dspkit::Random::WordsToFloats(words);
        std::memcpy(draws + i, &values, sizeof values);
    }
    for (; i < n; ++i) draws[i] = random.NextFloat();
}

DSPKIT_WIDE_CLONES void String::ProcessFourDispersive(String* const strings[4], const float* const in[4],
                                                      const float* const draws[4], float* const out[4],
                                                      float* const aux[4], std::size_t n) noexcept {
    ProcessFourLanes<true>(strings, in, draws, out, aux, n);
}

// Four strings' loop state in vector lanes: Begin takes it from the strings, Step runs one sample
// exactly as the scalar loop does, End hands it back.
template <bool kDispersive> class String::FourLanes {
public:
    void Begin(String* const strings[4], std::size_t n) noexcept {
        for (int l = 0; l < 4; ++l) {
            String& s = *strings[l];
            s.resting_ = false;
            const LoopTargets t = s.PrepareCall(n);
            noiseFilter[l] = t.noiseFilter;
            dispersionNoise[l] = s.dispersionNoise_;
            curvedBridge[l] = s.curvedBridge_;
            acX[l] = s.acBlockerX_;
            acY[l] = s.acBlockerY_;
            stretchLines[l] = s.stretchLine_.samples.data();
            stretchIndices[l] = s.stretchLine_.writeIndex;
            // The same ramps as the scalar loop's, started from the carried values.
            Ramp ramps[4];
            ramps[0].Start(s.delay_, t.delay, n);
            ramps[1].Start(s.clampedPosition_, t.position, n);
            ramps[2].Start(s.previousDispersion_, t.dispersion, n);
            ramps[3].Start(s.previousDampingCompensation_, t.compensation, n);
            delay[l] = ramps[0].value;
            delayStep[l] = ramps[0].step;
            position[l] = ramps[1].value;
            positionStep[l] = ramps[1].step;
            dispersion[l] = ramps[2].value;
            dispersionStep[l] = ramps[2].step;
            compensation[l] = ramps[3].value;
            compensationStep[l] = ramps[3].step;
            firX1[l] = s.firX1_;
            firX2[l] = s.firX2_;
            firDamping[l] = s.firDamping_;
            firDampingStep[l] = s.firDampingStep_;
            firBrightness[l] = s.firBrightness_;
            firBrightnessStep[l] = s.firBrightnessStep_;
            g[l] = s.iirDamping_.g;
            r[l] = s.iirDamping_.r;
            h[l] = s.iirDamping_.h;
            s1[l] = s.iirDamping_.s1;
            s2[l] = s.iirDamping_.s2;
            out0[l] = s.outSample_[0];
            out1[l] = s.outSample_[1];
            aux0[l] = s.auxSample_[0];
            aux1[l] = s.auxSample_[1];
            srcPhase[l] = s.srcPhase_;
            lines[l] = s.stringLine_.samples.data();
            writeIndices[l] = s.stringLine_.writeIndex;
        }
        // The loop runs at the output rate: the phase goes up by 1 and back down on every sample.
        // After the first sample that leaves it as it is (the sum is exact once the phase is a
        // multiple of the sum's step), so it moves here, once for the call.
        if (n > 0) {
            srcPhase += 1.0f;
            srcPhase -= 1.0f;
        }
    }

    // Whether a write of the next n samples may reach a line's first slots, whose guard copies
    // past the end must then be written too (see BackwardDelayLine::Store): a write index moves
    // down by one a sample, so it stays clear of them from at least n - 1 + kGuard on.
    bool WritesNearGuard(std::size_t n) const noexcept {
        const int32_t clear =
            static_cast<int32_t>(n) - 1 + static_cast<int32_t>(BackwardDelayLine<kStringLength>::kGuard);
        bool near = false;
        for (int l = 0; l < 4; ++l) {
            near = near || writeIndices[l] < clear;
            if constexpr (kDispersive) near = near || stretchIndices[l] < clear;
        }
        return near;
    }

    // One sample; kGuarded: the stores write the lines' guard copies where they fall on them.
    template <bool kGuarded>
    [[gnu::always_inline]] void Step(Lanes input, const float* const draws[4], std::size_t i,
                                     Lanes& outSample, Lanes& auxSample) noexcept {
        constexpr int kMask = BackwardDelayLine<kStringLength>::kMask;
        constexpr int kStretchMask = BackwardDelayLine<kStretchLength>::kMask;

        const Lanes loopDelay = delay += delayStep;
        const Lanes pickup = position += positionStep;
        const Lanes x = dispersion += dispersionStep;
        Lanes d = loopDelay * (compensation += compensationStep) - 1.0f;
        const Lanes combDelay = loopDelay * pickup;

        // The dispersive read (as Disperse): the delay bent by the noise and the curved bridge, and
        // split between the main line and the all-pass stretch where both parts are long enough.
        Lanes bridgeCurving{}, apGain{}, apDelay{};
        decltype(x > x) stretched{};
        if constexpr (kDispersive) {
            const Lanes draw = Lanes{draws[0][i], draws[1][i], draws[2][i], draws[3][i]};
            const Lanes noise = (2.0f * draw - 1.0f) * (1.0f / (0.2f + noiseFilter));
            dispersionNoise += noiseFilter * (noise - dispersionNoise);
            const Lanes zero{};
            const Lanes stretchPoint = x > zero ? x * (2.0f - x) * 0.475f : zero;
            const Lanes excess = 4.0f * (x - 0.75f);
            const Lanes noiseAmount = x > Splat(0.75f) ? excess * excess * 0.025f : zero;
            bridgeCurving = x < zero ? -x : zero;
            apGain = -0.618f * x / (0.15f + Abs(x));
            d *= 1.0f + dispersionNoise * noiseAmount - curvedBridge * 0.01f * bridgeCurving * bridgeCurving;
            apDelay = d * stretchPoint;
            const Lanes mainDelay = d - apDelay;
            stretched = (apDelay >= Splat(kStringShortestDelay)) & (mainDelay >= Splat(kStringShortestDelay));
            d = stretched ? mainDelay : d;
        }

        // Hermite read at d: the taps and fraction per lane, the arithmetic across lanes. The lanes
        // are gathered into registers (not written one by one into a vector in memory, which
        // would stall the vector loads behind the scalar stores).
        // The clamp, the truncation and the fraction across lanes, as the scalar read's.
        const Lanes t = ClampLanes(d, -kStringDelayGuard, kStringDelayGuard);
        const Ints whole = __builtin_convertvector(t, Ints);
        const Lanes f = t - __builtin_convertvector(whole, Lanes);
        const Ints tap = writeIndices + whole;
        // The four taps of a lane sit side by side (the guard samples continue the line past its
        // end): one load per lane, then a transpose into one vector per tap.
        Lanes xm, x0, x1, x2;
        Transpose(LoadFour(lines[0] + ((tap[0] - 1) & kMask)), LoadFour(lines[1] + ((tap[1] - 1) & kMask)),
                  LoadFour(lines[2] + ((tap[2] - 1) & kMask)), LoadFour(lines[3] + ((tap[3] - 1) & kMask)),
                  xm, x0, x1, x2);
        const Lanes c = (x1 - xm) * 0.5f;
        const Lanes v = x0 - x1;
        const Lanes wv = c + v;
        const Lanes a = wv + v + (x2 - x0) * 0.5f;
        const Lanes b = wv + a;
        Lanes sample = ((a * f - b) * f + c) * f + x0;
        if constexpr (kDispersive) {
            // The all-pass stretch on the lanes that take it: a plain read of its line (the
            // conversion clamped as the scalar one), then its write.
            const Ints stretchTapIndex =
                (stretchIndices +
                 __builtin_convertvector(ClampLanes(apDelay, 0.0f, kStringDelayGuard), Ints)) &
                kStretchMask;
            float tv[4];
            for (int l = 0; l < 4; ++l) tv[l] = stretchLines[l][stretchTapIndex[l]];
            const Lanes stretchTap = Gather(tv);
            const Lanes w = sample + apGain * stretchTap;
            for (int l = 0; l < 4; ++l)
                if (stretched[l]) Put<kGuarded, kStretchLength>(stretchLines[l], stretchIndices[l], w[l]);
            stretchIndices = stretched ? (stretchIndices - 1) & kStretchMask : stretchIndices;
            sample = stretched ? stretchTap - apGain * w : sample;

            const Lanes blocked = sample - acX + kStringAcBlockerPole * acY;
            acX = sample;
            acY = blocked;
            sample += (blocked - sample) * (bridgeCurving + (1.0f - bridgeCurving) * kStringDcLeak);
            const Lanes over = Abs(sample) - 0.025f;
            curvedBridge = (Abs(over) + over) * (sample > Lanes{} ? Splat(1.0f) : Splat(-1.5f));
        } else {
            // The plain loop's share of its AC blocker, as the scalar loop's.
            const Lanes blocked = sample - acX + kStringAcBlockerPole * acY;
            acX = sample;
            acY = blocked;
            sample += (blocked - sample) * LoopBlockerBlend(0.0f);
        }
        sample += input;

        const Lanes fir = firDamping * ((1.0f + firBrightness) * 0.5f * firX1 +
                                        (1.0f - firBrightness) * 0.25f * (sample + firX2));
        firX2 = firX1;
        firX1 = sample;
        firDamping += firDampingStep;
        firBrightness += firBrightnessStep;

        // The state-variable low-pass, as dspkit::Svf::Tick.
        const Lanes high = (fir - r * s1 - g * s1 - s2) * h;
        const Lanes band = g * high + s1;
        const Lanes low = g * band + s2;
        s1 = g * high + band;
        s2 = g * band + low;

        for (int l = 0; l < 4; ++l) Put<kGuarded, kStringLength>(lines[l], writeIndices[l], low[l]);
        writeIndices = (writeIndices - 1) & kMask;
        const Lanes pickT = ClampLanes(combDelay, -kStringDelayGuard, kStringDelayGuard);
        const Ints pickWhole = __builtin_convertvector(pickT, Ints);
        const Lanes pickF = pickT - __builtin_convertvector(pickWhole, Lanes);
        const Ints pickTap = writeIndices + pickWhole;
        Lanes pickA, pickB, unusedC, unusedD;
        Transpose(LoadFour(lines[0] + (pickTap[0] & kMask)), LoadFour(lines[1] + (pickTap[1] & kMask)),
                  LoadFour(lines[2] + (pickTap[2] & kMask)), LoadFour(lines[3] + (pickTap[3] & kMask)), pickA,
                  pickB, unusedC, unusedD);
        out1 = out0;
        out0 = low;
        aux1 = aux0;
        aux0 = pickA + (pickB - pickA) * pickF;

        outSample = out1 + (out0 - out1) * srcPhase;
        auxSample = aux1 + (aux0 - aux1) * srcPhase;
    }

    void End(String* const strings[4]) const noexcept {
        for (int l = 0; l < 4; ++l) {
            String& s = *strings[l];
            s.delay_ = delay[l];
            s.clampedPosition_ = position[l];
            s.previousDispersion_ = dispersion[l];
            s.previousDampingCompensation_ = compensation[l];
            s.firX1_ = firX1[l];
            s.firX2_ = firX2[l];
            s.firDamping_ = firDamping[l];
            s.firBrightness_ = firBrightness[l];
            s.iirDamping_.s1 = s1[l];
            s.iirDamping_.s2 = s2[l];
            s.outSample_[0] = out0[l];
            s.outSample_[1] = out1[l];
            s.auxSample_[0] = aux0[l];
            s.auxSample_[1] = aux1[l];
            s.srcPhase_ = srcPhase[l];
            s.stringLine_.writeIndex = writeIndices[l];
            s.acBlockerX_ = acX[l];
            s.acBlockerY_ = acY[l];
            if constexpr (kDispersive) {
                s.dispersionNoise_ = dispersionNoise[l];
                s.curvedBridge_ = curvedBridge[l];
                s.stretchLine_.writeIndex = stretchIndices[l];
            }
        }
    }

private:
    template <bool kGuarded, std::size_t kLength>
    [[gnu::always_inline]] static void Put(float* line, int32_t i, float value) noexcept {
        if constexpr (kGuarded) {
            BackwardDelayLine<kLength>::Store(line, i, value);
        } else {
            line[static_cast<std::size_t>(i)] = value;
        }
    }

    Lanes delay{}, delayStep{}, position{}, positionStep{}, dispersion{}, dispersionStep{}, compensation{},
        compensationStep{};
    Lanes firX1{}, firX2{}, firDamping{}, firDampingStep{}, firBrightness{}, firBrightnessStep{};
    Lanes g{}, r{}, h{}, s1{}, s2{}, out0{}, out1{}, aux0{}, aux1{}, srcPhase{};
    // The loop's AC blocker; the dispersive read's state: the jitter noise, the curved bridge, the
    // all-pass stretch line.
    Lanes noiseFilter{}, dispersionNoise{}, curvedBridge{}, acX{}, acY{};
    float* lines[4] = {};
    Ints writeIndices{};
    float* stretchLines[4] = {};
    Ints stretchIndices{};
};

template <bool kDispersive>
inline void String::ProcessFourLanes(String* const strings[4], const float* const in[4],
                                     const float* const draws[4], float* const out[4], float* const aux[4],
                                     std::size_t n) noexcept {
    FourLanes<kDispersive> lanes;
    lanes.Begin(strings, n);
    // The same loop with and without the guard copies' stores (rarely needed: a line's first slots).
    const auto run = [&](auto guarded) __attribute__((always_inline)) {
        constexpr bool kGuarded = decltype(guarded)::value;
        std::size_t i = 0;
        // Four samples at a time the inputs come in and the outputs are added through transposes (four
        // loads and stores per row instead of one per sample and lane). Lanes may share an output row
        // (several strings of one voice): the rows are added in lane order, so each sample takes the
        // lanes' values in the order the sample-by-sample loop adds them. An out row is never an aux
        // row, nor an input row.
        for (; i + 4 <= n; i += 4) {
            Lanes x0, x1, x2, x3;
            Transpose(LoadFour(in[0] + i), LoadFour(in[1] + i), LoadFour(in[2] + i), LoadFour(in[3] + i), x0,
                      x1, x2, x3);
            Lanes o0, o1, o2, o3, a0, a1, a2, a3;
            lanes.template Step<kGuarded>(x0, draws, i, o0, a0);
            lanes.template Step<kGuarded>(x1, draws, i + 1, o1, a1);
            lanes.template Step<kGuarded>(x2, draws, i + 2, o2, a2);
            lanes.template Step<kGuarded>(x3, draws, i + 3, o3, a3);
            Lanes rows[4];
            Transpose(o0, o1, o2, o3, rows[0], rows[1], rows[2], rows[3]);
            for (int l = 0; l < 4; ++l) {
                const Lanes sum = LoadFour(out[l] + i) + rows[l];
                std::memcpy(out[l] + i, &sum, sizeof sum);
            }
            Transpose(a0, a1, a2, a3, rows[0], rows[1], rows[2], rows[3]);
            for (int l = 0; l < 4; ++l) {
                const Lanes sum = LoadFour(aux[l] + i) + rows[l];
                std::memcpy(aux[l] + i, &sum, sizeof sum);
            }
        }
        for (; i < n; ++i) {
            Lanes outSample, auxSample;
            lanes.template Step<kGuarded>(Lanes{in[0][i], in[1][i], in[2][i], in[3][i]}, draws, i, outSample,
                                          auxSample);
            for (int l = 0; l < 4; ++l) {
                out[l][i] += outSample[l];
                aux[l][i] += auxSample[l];
            }
        }
    };
    if (lanes.WritesNearGuard(n)) {
        run(std::true_type{});
    } else {
        run(std::false_type{});
    }
    lanes.End(strings);
}

} // namespace reson
