#pragma once
// Fixed-size real FFT of the spectral texture engine: 4096 real samples, no twiddle table.
//
// Spectrum layout (both directions): element 0 holds the DC value, element 2048 the Nyquist value,
// and for bins k = 1..2047 element k holds the cosine component sum(x[n] cos(2 pi k n / N)) and
// element 2048 + k the sine component sum(x[n] sin(2 pi k n / N)). Neither direction normalises,
// so Inverse(Direct(x)) = 4096 x.
//
// Twiddles are produced by a rotation phasor: each radix-2 pass starts its running twiddle at 1 and
// multiplies it by the pass's unit step after each butterfly, so the object holds nine steps and a
// running value instead of a table.
#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace dspkit {

struct Complex32 {
    float re;
    float im;
};

class PhasorTwiddle {
public:
    // Passes 1 and 2 (radix 4) and 3 (radix 8) need no rotation; passes 4..12 each have a step.
    static constexpr int kFirstPass = 4;
    static constexpr int kLastPass = 12;
    static constexpr int kNumSteps = kLastPass - kFirstPass + 1;

    PhasorTwiddle() noexcept { SetSteps(); }

    // Steps for the angles 2 pi / 16 .. 2 pi / 4096; clears the running value.
    void SetSteps() noexcept;

    // Running twiddle back to 1 at the start of each block of a pass.
    void Start() noexcept { value = {1.0f, 0.0f}; }

    // The next twiddle of `pass`: the running value rotated by the pass's step.
    Complex32 Advance(int pass) noexcept {
        const Complex32 step = steps[static_cast<std::size_t>(pass - kFirstPass)];
        value = {value.re * step.re - value.im * step.im, value.re * step.im + value.im * step.re};
        return value;
    }

    std::array<Complex32, kNumSteps> steps;
    Complex32 value;
};

// 4096 real samples -> spectrum. Reads `input` in bit-reversed order and works in place in `output`;
// `input` is left unchanged but callers must not rely on that.
struct ForwardTransform {
    void operator()(float* input, float* output, const uint8_t* bitReverseTable,
                    PhasorTwiddle& phasor) const noexcept;
};

// Spectrum -> 4096 real samples (times 4096). Works in place in `input`, which it destroys, and
// writes `output` in natural order at the end.
struct BackwardTransform {
    void operator()(float* input, float* output, const uint8_t* bitReverseTable,
                    PhasorTwiddle& phasor) const noexcept;
};

namespace detail {
constexpr std::array<uint8_t, 256> MakeBitReverseTable() noexcept {
    std::array<uint8_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned reversed = 0;
        for (unsigned bit = 0; bit < 8; ++bit)
            if (i & (1u << bit)) reversed |= 0x80u >> bit;
        table[i] = static_cast<uint8_t>(reversed);
    }
    return table;
}
} // namespace detail

template <typename T, std::size_t N, typename Twiddle> class CompactFft {
    static_assert(std::is_same_v<T, float> && N == 4096 && std::is_same_v<Twiddle, PhasorTwiddle>,
                  "only the 4096-point single-precision phasor transform exists");

public:
    static constexpr std::size_t kSize = N;
    // Entry i = i with its 8 bits reversed; two lookups give a 12-bit reversal.
    static constexpr std::array<uint8_t, 256> bitReverseTable = detail::MakeBitReverseTable();

    // Sets the rotation steps (the constructor does too); cheap, so every user may call it.
    void Init() noexcept { twiddle_.SetSteps(); }

    void Direct(float* input, float* output) noexcept {
        ForwardTransform{}(input, output, bitReverseTable.data(), twiddle_);
    }
    void Inverse(float* input, float* output) noexcept {
        BackwardTransform{}(input, output, bitReverseTable.data(), twiddle_);
    }

    const Twiddle& twiddle() const noexcept { return twiddle_; }

private:
    Twiddle twiddle_;
};

using TextureFft = CompactFft<float, 4096, PhasorTwiddle>;

} // namespace dspkit
