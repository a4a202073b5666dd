// Four plain strings stepped together. A single string's loop is one long chain of dependent
// operations (read, loss filters, write), so it waits on latency; four independent strings in the
// lanes of one vector fill those waits. Each lane performs the scalar loop's operations in the same
// order (the build forbids contracting them into fused operations), so the result is identical.
#include <algorithm>

#include "dspkit/Math.h"
#include "reson/String.h"

namespace reson {
namespace {

using Lanes = float __attribute__((vector_size(16)));

constexpr float kDelayGuard = 4096.0f; // as the scalar reads: keeps the integer conversion defined

Lanes Gather(const float (&x)[4]) noexcept { return Lanes{x[0], x[1], x[2], x[3]}; }

} // namespace

void String::ProcessFour(String* const strings[4], const float* const in[4], float* const out[4],
                         float* const aux[4], std::size_t n) noexcept {
    bool together = true;
    for (int l = 0; l < 4; ++l)
        together = together && !strings[l]->enableDispersion_ && strings[l]->RunsAtOutputRate();
    if (!together) {
        for (int l = 0; l < 4; ++l) strings[l]->Process(in[l], out[l], aux[l], n);
        return;
    }

    Lanes delay{}, delayStep{}, position{}, positionStep{}, dispersion{}, dispersionStep{}, compensation{},
        compensationStep{};
    Lanes firX1{}, firX2{}, firDamping{}, firDampingStep{}, firBrightness{}, firBrightnessStep{};
    Lanes g{}, r{}, h{}, s1{}, s2{}, out0{}, out1{}, aux0{}, aux1{}, srcPhase{};
    float* lines[4];
    int writeIndex[4];
    for (int l = 0; l < 4; ++l) {
        String& s = *strings[l];
        const LoopTargets t = s.PrepareCall(n);
        // The same ramps as the scalar loop's, started from the carried values.
        Ramp ramps[4];
        ramps[0].Start(s.delay_, t.delay, n);
        ramps[1].Start(s.clampedPosition_, t.position, n);
        ramps[2].Start(s.previousDispersion_, s.dispersion_, n);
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
        writeIndex[l] = s.stringLine_.writeIndex;
    }
    constexpr int kMask = BackwardDelayLine<kStringLength>::kMask;
    const auto at = [&](int l, int delayIndex) { return lines[l][(writeIndex[l] + delayIndex) & kMask]; };

    for (std::size_t i = 0; i < n; ++i) {
        // The loop runs at the output rate: the phase goes to 2 and back to 1 on every sample.
        srcPhase += 1.0f;
        srcPhase -= 1.0f;
        const Lanes loopDelay = delay += delayStep;
        const Lanes pickup = position += positionStep;
        dispersion += dispersionStep;
        const Lanes d = loopDelay * (compensation += compensationStep) - 1.0f;
        const Lanes combDelay = loopDelay * pickup;

        // Hermite read at d: the taps and fraction per lane, the arithmetic across lanes. The lanes
        // are gathered into registers (not written one by one into a vector in memory, which
        // would stall the vector loads behind the scalar stores).
        float tf[4], txm[4], tx0[4], tx1[4], tx2[4];
        for (int l = 0; l < 4; ++l) {
            const float t = dspkit::Clamp(d[l], -kDelayGuard, kDelayGuard);
            const int k = static_cast<int>(t);
            tf[l] = t - static_cast<float>(k);
            txm[l] = at(l, k - 1);
            tx0[l] = at(l, k);
            tx1[l] = at(l, k + 1);
            tx2[l] = at(l, k + 2);
        }
        const Lanes f = Gather(tf), xm = Gather(txm), x0 = Gather(tx0), x1 = Gather(tx1), x2 = Gather(tx2);
        Lanes sample = Lanes{in[0][i], in[1][i], in[2][i], in[3][i]};
        const Lanes c = (x1 - xm) * 0.5f;
        const Lanes v = x0 - x1;
        const Lanes wv = c + v;
        const Lanes a = wv + v + (x2 - x0) * 0.5f;
        const Lanes b = wv + a;
        sample = ((a * f - b) * f + c) * f + x0 + sample;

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

        float ta[4], tb[4], tp[4];
        for (int l = 0; l < 4; ++l) {
            lines[l][writeIndex[l]] = low[l];
            writeIndex[l] = (writeIndex[l] - 1) & kMask;
            const float t = dspkit::Clamp(combDelay[l], -kDelayGuard, kDelayGuard);
            const int k = static_cast<int>(t);
            tp[l] = t - static_cast<float>(k);
            ta[l] = at(l, k);
            tb[l] = at(l, k + 1);
        }
        const Lanes pickA = Gather(ta), pickB = Gather(tb), pickF = Gather(tp);
        out1 = out0;
        out0 = low;
        aux1 = aux0;
        aux0 = pickA + (pickB - pickA) * pickF;

        const Lanes outSample = out1 + (out0 - out1) * srcPhase;
        const Lanes auxSample = aux1 + (aux0 - aux1) * srcPhase;
        for (int l = 0; l < 4; ++l) {
            out[l][i] += outSample[l];
            aux[l][i] += auxSample[l];
        }
    }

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
        s.stringLine_.writeIndex = writeIndex[l];
    }
}

} // namespace reson
