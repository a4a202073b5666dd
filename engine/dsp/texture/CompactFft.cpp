#include "texture/CompactFft.h"

#include <cmath>

// Decimation in time over real data. After the bit-reversed radix-4 stage, every block of L samples
// holds the real DFT of one decimated subsequence in the final layout scaled to L: real parts at
// 0..L/2, imaginary parts of bins 1..L/2-1 at L/2 + k. A pass merges two neighbouring blocks E and O
// of size M into one of size 2M with X[k] = E[k] + W^k O[k] (W = e^(+2 pi i / 2M)); conjugate
// symmetry gives X[M - k] = conj(E[k] - W^k O[k]). Handling bins k and M/2 - k together touches the
// same eight positions it writes, so each pass runs in place, and W^(M/2 - k) = (sin, cos) of W^k
// lets one running twiddle serve both. The inverse undoes the passes one by one (each doubling),
// so the round trip gains 2^12 = 4096.

namespace dspkit {

namespace {

constexpr int kSize = 4096;
constexpr int kQuarter = kSize / 4;
constexpr float kHalfSqrt2 = 0.70710677f;

int SourceIndex(const uint8_t* bitReverseTable, int i) noexcept {
    // 12-bit reversal of i (a multiple of 4): low byte reversed into the top, top nibble into the
    // bottom.
    return 16 * bitReverseTable[i & 0xFC] + bitReverseTable[i >> 8] / 16;
}

// Blocks of 8 from pairs of 4-point blocks: k = 0 and the bin at 45 degrees.
void ForwardRadix8(float* d) noexcept {
    for (int b = 0; b < kSize; b += 8, d += 8) {
        const float e0 = d[0];
        const float o0 = d[4];
        d[0] = e0 + o0;
        d[4] = e0 - o0;
        const float er = d[1], ei = d[3], orr = d[5], oi = d[7];
        const float tr = kHalfSqrt2 * (orr - oi);
        const float ti = kHalfSqrt2 * (orr + oi);
        d[1] = er + tr;
        d[5] = ei + ti;
        d[3] = er - tr;
        d[7] = ti - ei;
    }
}

void ForwardPass(float* data, int pass, PhasorTwiddle& phasor) noexcept {
    const int length = 1 << pass;
    const int m = length / 2;
    const int q = m / 4;
    const int h = m / 2;
    for (int b = 0; b < kSize; b += length) {
        float* d = data + b;
        const float e0 = d[0];
        const float o0 = d[m];
        d[0] = e0 + o0;
        d[m] = e0 - o0;
        // The Nyquist bins of E and O already sit where X[M/2] belongs.
        {
            const float er = d[q], ei = d[3 * q], orr = d[m + q], oi = d[m + 3 * q];
            const float tr = kHalfSqrt2 * (orr - oi);
            const float ti = kHalfSqrt2 * (orr + oi);
            d[q] = er + tr;
            d[m + q] = ei + ti;
            d[3 * q] = er - tr;
            d[m + 3 * q] = ti - ei;
        }
        phasor.Start();
        for (int k = 1; k < q; ++k) {
            const Complex32 w = phasor.Advance(pass);
            const int k2 = h - k;
            const float er = d[k], ei = d[h + k], orr = d[m + k], oi = d[m + h + k];
            const float er2 = d[k2], ei2 = d[m - k], or2 = d[m + k2], oi2 = d[2 * m - k];
            const float tr = w.re * orr - w.im * oi;
            const float ti = w.re * oi + w.im * orr;
            const float tr2 = w.im * or2 - w.re * oi2;
            const float ti2 = w.im * oi2 + w.re * or2;
            d[k] = er + tr;
            d[m + k] = ei + ti;
            d[m - k] = er - tr;
            d[2 * m - k] = ti - ei;
            d[k2] = er2 + tr2;
            d[m + k2] = ei2 + ti2;
            d[m - k2] = er2 - tr2;
            d[2 * m - k2] = ti2 - ei2;
        }
    }
}

void BackwardPass(float* data, int pass, PhasorTwiddle& phasor) noexcept {
    const int length = 1 << pass;
    const int m = length / 2;
    const int q = m / 4;
    const int h = m / 2;
    for (int b = 0; b < kSize; b += length) {
        float* d = data + b;
        const float x0 = d[0];
        const float xm = d[m];
        d[0] = x0 + xm;
        d[m] = x0 - xm;
        d[h] *= 2.0f;
        d[m + h] *= 2.0f;
        {
            const float ar = d[q], ai = d[m + q], br = d[3 * q], bi = -d[m + 3 * q];
            const float dr = ar - br, di = ai - bi;
            d[q] = ar + br;
            d[3 * q] = ai + bi;
            d[m + q] = kHalfSqrt2 * (dr + di);
            d[m + 3 * q] = kHalfSqrt2 * (di - dr);
        }
        phasor.Start();
        for (int k = 1; k < q; ++k) {
            const Complex32 w = phasor.Advance(pass);
            const int k2 = h - k;
            const float ar = d[k], ai = d[m + k], br = d[m - k], bi = -d[2 * m - k];
            const float ar2 = d[k2], ai2 = d[m + k2], br2 = d[m - k2], bi2 = -d[2 * m - k2];
            const float dr = ar - br, di = ai - bi;
            const float dr2 = ar2 - br2, di2 = ai2 - bi2;
            d[k] = ar + br;
            d[h + k] = ai + bi;
            d[m + k] = dr * w.re + di * w.im;
            d[m + h + k] = di * w.re - dr * w.im;
            d[k2] = ar2 + br2;
            d[h + k2] = ai2 + bi2;
            d[m + k2] = dr2 * w.im + di2 * w.re;
            d[m + h + k2] = di2 * w.im - dr2 * w.re;
        }
    }
}

void BackwardRadix8(float* d) noexcept {
    for (int b = 0; b < kSize; b += 8, d += 8) {
        const float x0 = d[0];
        const float x4 = d[4];
        d[0] = x0 + x4;
        d[4] = x0 - x4;
        d[2] *= 2.0f;
        d[6] *= 2.0f;
        const float ar = d[1], ai = d[5], br = d[3], bi = -d[7];
        const float dr = ar - br, di = ai - bi;
        d[1] = ar + br;
        d[3] = ai + bi;
        d[5] = kHalfSqrt2 * (dr + di);
        d[7] = kHalfSqrt2 * (di - dr);
    }
}

} // namespace

void PhasorTwiddle::SetSteps() noexcept {
    for (int pass = kFirstPass; pass <= kLastPass; ++pass) {
        const double angle = 2.0 * 3.14159265358979323846 / static_cast<double>(1 << pass);
        steps[static_cast<std::size_t>(pass - kFirstPass)] = {static_cast<float>(std::cos(angle)),
                                                              static_cast<float>(std::sin(angle))};
    }
    value = {0.0f, 0.0f};
}

void ForwardTransform::operator()(float* input, float* output, const uint8_t* bitReverseTable,
                                  PhasorTwiddle& phasor) const noexcept {
    // Passes 1 and 2: 4-point transforms of the subsequences a_m = x[r + 1024 m].
    for (int i = 0; i < kSize; i += 4) {
        const int r = SourceIndex(bitReverseTable, i);
        const float a0 = input[r], a1 = input[r + kQuarter];
        const float a2 = input[r + 2 * kQuarter], a3 = input[r + 3 * kQuarter];
        const float s02 = a0 + a2, s13 = a1 + a3;
        output[i] = s02 + s13;
        output[i + 1] = a0 - a2;
        output[i + 2] = s02 - s13;
        output[i + 3] = a1 - a3;
    }
    ForwardRadix8(output);
    for (int pass = PhasorTwiddle::kFirstPass; pass <= PhasorTwiddle::kLastPass; ++pass)
        ForwardPass(output, pass, phasor);
}

void BackwardTransform::operator()(float* input, float* output, const uint8_t* bitReverseTable,
                                   PhasorTwiddle& phasor) const noexcept {
    for (int pass = PhasorTwiddle::kLastPass; pass >= PhasorTwiddle::kFirstPass; --pass)
        BackwardPass(input, pass, phasor);
    BackwardRadix8(input);
    for (int i = 0; i < kSize; i += 4) {
        const int r = SourceIndex(bitReverseTable, i);
        const float s = input[i] + input[i + 2];
        const float t = input[i] - input[i + 2];
        const float c = 2.0f * input[i + 1];
        const float sn = 2.0f * input[i + 3];
        output[r] = s + c;
        output[r + kQuarter] = t + sn;
        output[r + 2 * kQuarter] = s - c;
        output[r + 3 * kQuarter] = t - sn;
    }
}

} // namespace dspkit
