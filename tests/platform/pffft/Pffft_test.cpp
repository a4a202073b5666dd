// The PFFFT layer against a direct DFT: ordered layout, scaling, round trip and refusals.
#include "pffft.h"

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Lets a setup be released on each way out of a test, including an early return from a failed
// ASSERT.
struct SetupDeleter {
    void operator()(PFFFT_Setup* s) const { pffft_destroy_setup(s); }
};
using SetupPtr = std::unique_ptr<PFFFT_Setup, SetupDeleter>;

struct AlignedDeleter {
    void operator()(float* p) const { pffft_aligned_free(p); }
};
using AlignedPtr = std::unique_ptr<float, AlignedDeleter>;

// Takes a count of floats, not bytes. The contents are not initialised, so each test fills its
// input before a transform. The memory must go back through pffft_aligned_free, which the deleter
// takes care of.
AlignedPtr AlignedFloats(int n) {
    return AlignedPtr(static_cast<float*>(pffft_aligned_malloc(sizeof(float) * static_cast<size_t>(n))));
}

// Deterministic test signal with content in every bin, DC and Nyquist included.
std::vector<float> TestSignal(int n) {
    std::vector<float> x(static_cast<size_t>(n));
    uint32_t state = 12345u;
    for (int i = 0; i < n; ++i) {
        // Unsigned arithmetic wraps at 32 bits, which gives the same sequence on every platform.
        state = state * 1664525u + 1013904223u;
        // The shift leaves 24 bits, which a float holds exactly. The quotient lies in [0, 1) and
        // the sample in [-0.25, 0.75), whose mean near 0.25 is what puts content in the DC bin.
        x[static_cast<size_t>(i)] = static_cast<float>(state >> 8) / 16777216.0f - 0.5f + 0.25f;
    }
    return x;
}

// X_k = sum x_n e^{-2 pi i k n / N}, in double precision.
void DirectDft(const std::vector<float>& x, int k, double& re, double& im) {
    const int n = static_cast<int>(x.size());
    re = 0.0;
    im = 0.0;
    for (int t = 0; t < n; ++t) {
        const double angle = -2.0 * M_PI * static_cast<double>(k) * t / n;
        re += x[static_cast<size_t>(t)] * std::cos(angle);
        im += x[static_cast<size_t>(t)] * std::sin(angle);
    }
}

class PffftSize : public ::testing::TestWithParam<int> {};

TEST_P(PffftSize, ForwardMatchesDirectDftInOrderedLayout) {
    const int n = GetParam();
    SetupPtr setup(pffft_new_setup(n, PFFFT_REAL));
    ASSERT_NE(setup, nullptr);
    const std::vector<float> x = TestSignal(n);
    AlignedPtr in = AlignedFloats(n), out = AlignedFloats(n), work = AlignedFloats(n);
    std::copy(x.begin(), x.end(), in.get());
    pffft_transform_ordered(setup.get(), in.get(), out.get(), work.get(), PFFFT_FORWARD);

    // Rounding errors add up over the n terms of a sum, so the limit grows with the size: 0.00032
    // at 32 and about 0.01 at 1024.
    const double tolerance = 1e-5 * n;
    double re = 0.0, im = 0.0;
    DirectDft(x, 0, re, im);
    EXPECT_NEAR(out.get()[0], re, tolerance) << "DC";
    DirectDft(x, n / 2, re, im);
    // DC and Nyquist have no imaginary part for real input, so their real parts share the first
    // pair. Bins 1 to n / 2 - 1 follow as real and imaginary pairs and fill exactly n floats: at
    // 1024 the last one, 511, sits at 1022 and 1023.
    EXPECT_NEAR(out.get()[1], re, tolerance) << "Nyquist";
    for (int k = 1; k < n / 2; ++k) {
        DirectDft(x, k, re, im);
        EXPECT_NEAR(out.get()[2 * k], re, tolerance) << "bin " << k;
        EXPECT_NEAR(out.get()[2 * k + 1], im, tolerance) << "bin " << k;
    }
}

TEST_P(PffftSize, BackwardOfForwardReturnsNTimesTheSignalInPlace) {
    const int n = GetParam();
    SetupPtr setup(pffft_new_setup(n, PFFFT_REAL));
    ASSERT_NE(setup, nullptr);
    const std::vector<float> x = TestSignal(n);
    AlignedPtr buffer = AlignedFloats(n);
    std::copy(x.begin(), x.end(), buffer.get());
    // Input and output are the same buffer and no work area is passed, unlike in the test above,
    // which gives all three.
    pffft_transform_ordered(setup.get(), buffer.get(), buffer.get(), nullptr, PFFFT_FORWARD);
    pffft_transform_ordered(setup.get(), buffer.get(), buffer.get(), nullptr, PFFFT_BACKWARD);
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(buffer.get()[i], n * x[static_cast<size_t>(i)], 1e-5 * n) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P(Sizes, PffftSize, ::testing::Values(32, 1024));

TEST(Pffft, BackwardReadsDcAndNyquistFromTheFirstPair) {
    // A spectrum of DC 1 and Nyquist 1 only is x[t] = (1 + (-1)^t) / N, so backward gives 2, 0, 2, 0...
    const int n = 1024;
    SetupPtr setup(pffft_new_setup(n, PFFFT_REAL));
    ASSERT_NE(setup, nullptr);
    AlignedPtr spectrum = AlignedFloats(n), out = AlignedFloats(n);
    // Needed because the allocation does not clear its memory, and any other non-zero bin would
    // disturb the pattern.
    std::fill(spectrum.get(), spectrum.get() + n, 0.0f);
    spectrum.get()[0] = 1.0f;
    spectrum.get()[1] = 1.0f;
    pffft_transform_ordered(setup.get(), spectrum.get(), out.get(), nullptr, PFFFT_BACKWARD);
    for (int t = 0; t < n; ++t) EXPECT_NEAR(out.get()[t], t % 2 == 0 ? 2.0f : 0.0f, 1e-5f) << t;
}

TEST(Pffft, RefusesTransformsItCannotProvide) {
    // The size itself is fine, as the real transform above accepts it; here the kind of transform
    // is what gets refused.
    EXPECT_EQ(pffft_new_setup(1024, PFFFT_COMPLEX), nullptr);
    EXPECT_EQ(pffft_new_setup(1023, PFFFT_REAL), nullptr);
    EXPECT_EQ(pffft_new_setup(0, PFFFT_REAL), nullptr);
    EXPECT_EQ(pffft_new_setup(-2, PFFFT_REAL), nullptr);
    pffft_destroy_setup(nullptr); // must be harmless
}

TEST(Pffft, AlignedMemoryIsAligned) {
    // Zero bytes must still give a valid pointer that can be freed.
    for (size_t bytes : {size_t{0}, size_t{1}, size_t{4096}, size_t{4100}}) {
        void* p = pffft_aligned_malloc(bytes);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % PFFFT_ALIGNMENT, 0u) << bytes;
        pffft_aligned_free(p);
    }
    pffft_aligned_free(nullptr);
}

} // namespace
