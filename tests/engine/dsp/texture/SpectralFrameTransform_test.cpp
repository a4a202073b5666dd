/*
 * Tests the spectral frame transform step by step and then as a whole through Process. A frame is
 * one float array with real parts from index 0 and imaginary parts from kC. RectangularToPolar
 * turns the first half into magnitudes and keeps phases and their change per frame inside the
 * transform; the magnitude steps then store, replay, warp, shift or quantize that half. SetPhases
 * writes integer phases into the second half, and PolarToRectangular turns both halves back into a
 * spectrum. The random generator is shared state outside the transform, so tests that predict its
 * draws seed it first.
 */
#include "texture/SpectralFrameTransform.h"
#include "TextureTestShared.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "dspkit/Random.h"

namespace {

using texture_test::kFft;
constexpr int32_t kC = kFft / 2;
// With a 4096-point frame this is 2032: the top 16 of the 2048 bins are not processed, and the
// tests use them to detect writes past the end.
constexpr int32_t kSlotSize = kFft / 2 - 16;
using texture_test::kTwoPi;

// Owns the slot memory that the transform points into. The two belong together: a copied fixture
// would have a transform that still points into the memory of the first one.
struct Fixture {
    std::vector<float> memory;
    texture::SpectralFrameTransform transform;
    // The memory starts at 1.0 and not 0.0, so a texture that Init forgot to clear would show up.
    explicit Fixture(int32_t slots = 7) : memory(static_cast<size_t>(slots) * kSlotSize, 1.0f) {
        transform.Init(memory.data(), kFft, slots);
    }
};

using texture_test::NextLcg;

int32_t PhaseNumber(const float* x, int32_t bin) {
    int32_t value;
    // The second half of the frame holds int32 bit patterns in float storage. Copying the bytes
    // reads the number back; converting the float would give an unrelated value.
    std::memcpy(&value, x + kC + bin, sizeof value);
    return value;
}

// Magnitudes m (bins 0..size-1) stored at `position` with `rate`, starting from empty textures.
void StoreConstant(texture::SpectralFrameTransform& t, float m, float position, float rate) {
    std::vector<float> magnitudes(kSlotSize, m);
    t.StoreMagnitudes(magnitudes.data(), position, rate);
}

TEST(SpectralFrameTransform, InitCarvesSixTexturesAndAPhaseSlot) {
    Fixture f;
    const auto& t = f.transform;
    EXPECT_TRUE(t.active());
    // Seven slots give six textures, as the last slot is kept for the phase data.
    EXPECT_EQ(t.numTextures(), 6);
    EXPECT_EQ(t.size(), 2032);
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(t.texture(i), f.memory.data() + i * kSlotSize);
        EXPECT_EQ(t.texture(i)[0], 0.0f);
        EXPECT_EQ(t.texture(i)[kSlotSize - 1], 0.0f);
    }
    EXPECT_EQ(reinterpret_cast<const float*>(t.phases()), f.memory.data() + 6 * kSlotSize);
    // Both 16-bit arrays share the seventh slot: 2032 phases followed by 2032 phase changes take
    // the same 8128 bytes as 2032 floats.
    EXPECT_EQ(t.phaseDeltas(), t.phases() + kSlotSize);
    EXPECT_EQ(t.phases()[5], 0);
}

TEST(SpectralFrameTransform, WithoutEnoughSlotsItPassesSpectraThrough) {
    for (int32_t slots : {0, 1}) {
        // The zero-slot case still builds the fixture with one slot, then repeats Init with a null
        // pointer and no slots. Init must therefore also work on an object that was set up before.
        Fixture f(slots == 0 ? 1 : slots);
        f.transform.Init(slots == 0 ? nullptr : f.memory.data(), kFft, slots);
        EXPECT_FALSE(f.transform.active());
        std::vector<float> in(kFft), out(kFft, -1.0f);
        for (int32_t i = 0; i < kFft; ++i) in[static_cast<size_t>(i)] = static_cast<float>(i);
        f.transform.Process(texture::Parameters{}, in.data(), out.data());
        // The whole frame has to match, including bin 0 and the top 16 bins that an active
        // transform would clear.
        EXPECT_EQ(out, in);
    }
}

TEST(SpectralFrameTransform, RectangularToPolarGivesMagnitudeAndSixteenBitPhase) {
    struct Case {
        float a, b;
    };
    const Case cases[] = {{1, 0},  {0, 1},  {-1, 0},  {0, -1},        {1, 1},          {-1, -1}, {3, 4},
                          {-3, 4}, {3, -4}, {-3, -4}, {0.001f, 2000}, {5e-3f, -1e-4f}, {0, 0}};
    Fixture f;
    std::vector<float> x(kFft, 0.0f);
    for (size_t k = 0; k < std::size(cases); ++k) {
        // Case k goes into bin k + 1, so bin 0 stays out of the test and the last case, zero over
        // zero, lands in bin 13.
        x[1 + k] = cases[k].a;
        x[kC + 1 + k] = cases[k].b;
    }
    f.transform.RectangularToPolar(x.data());
    for (size_t k = 0; k < std::size(cases); ++k) {
        const double a = cases[k].a, b = cases[k].b;
        const double magnitude = std::hypot(a, b);
        EXPECT_NEAR(x[1 + k], magnitude, magnitude * 2e-3) << k;
        // The magnitude is approximate but one-sided: it may fall short by up to 0.2 %, while
        // above the true value there is room for rounding alone.
        EXPECT_LE(x[1 + k], magnitude * (1 + 1e-6)) << k;
        double turns = magnitude == 0.0 ? 0.0 : std::atan2(b, a) / kTwoPi;
        // atan2 returns negative angles for the lower half plane, but stored phases are unsigned.
        // For (0, -1) it gives -0.25 turns, which becomes 0.75 turns or 49152.
        if (turns < 0) turns += 1.0;
        const double expected = turns * 65536.0;
        const double got = f.transform.phases()[1 + k];
        double error = std::fabs(got - expected);
        // Phases lie on a circle, so the shorter way round counts: 65530 against 5 differs by
        // 65525 one way and by 11 the other.
        error = std::min(error, 65536.0 - error);
        EXPECT_LE(error, 48.0) << k << " expected " << expected << " got " << got;
    }
    // Exact quadrants.
    EXPECT_EQ(f.transform.phases()[1], 0);
    // These four must be exact although other angles may be off by 48 units, about a quarter of a
    // degree.
    EXPECT_EQ(f.transform.phases()[2], 16384);
    EXPECT_EQ(f.transform.phases()[3], 32768);
    EXPECT_EQ(f.transform.phases()[4], 49152);
    EXPECT_EQ(f.transform.phases()[13], 0); // zero magnitude
    EXPECT_EQ(x[13], 0.0f);
}

TEST(SpectralFrameTransform, RectangularToPolarRecordsThePhaseChange) {
    Fixture f;
    std::vector<float> x(kFft, 0.0f);
    x[1] = 1.0f; // phase 0
    x[2] = 1.0f;
    // The first call sets the phases that the second call is measured against; the change is the
    // new phase minus the one from the call before, modulo 65536.
    f.transform.RectangularToPolar(x.data());
    std::fill(x.begin(), x.end(), 0.0f);
    x[kC + 1] = 1.0f;  // bin 1 now at +90 degrees
    x[kC + 2] = -1.0f; // bin 2 now at -90 degrees
    f.transform.RectangularToPolar(x.data());
    EXPECT_EQ(f.transform.phaseDeltas()[1], 16384);
    EXPECT_EQ(f.transform.phaseDeltas()[2], 49152); // -16384 in 16-bit wrap-around
}

TEST(SpectralFrameTransform, NonFiniteBinsGiveSilenceNotGarbage) {
    Fixture f;
    std::vector<float> x(kFft, 0.0f);
    x[1] = std::numeric_limits<float>::infinity();
    x[2] = std::numeric_limits<float>::quiet_NaN();
    x[kC + 3] = 3e38f; // the power overflows
    f.transform.RectangularToPolar(x.data());
    // The power of these bins is infinite or NaN. Setting the magnitude to 0 keeps them out of the
    // textures, where a NaN would survive later blends that keep part of the old value.
    EXPECT_EQ(x[1], 0.0f);
    EXPECT_EQ(x[2], 0.0f);
    EXPECT_EQ(x[3], 0.0f);
}

TEST(SpectralFrameTransform, PositionsSelectTexturePairs) {
    struct Case {
        float position;
        int32_t first, second;
        float firstValue, secondValue;
    };
    // Refresh 0.5 replaces: texture A gets (1 - f) of the way to m, B gets f.
    const Case cases[] = {{0.0f, 0, 1, 8.0f, 0.0f},
                          {1.0f, 5, 4, 8.0f, 0.0f},
                          {0.5f, 2, 3, 4.0f, 4.0f},
                          {0.2f, 1, 2, 8.0f, 0.0f},
                          {0.3f, 1, 2, 4.0f, 4.0f}};
    // Position times 5 gives the texture and the fraction f. Position 0.3 gives 1.5, so textures 1
    // and 2 take half each. Position 1.0 gives 5 with f = 0, and because there is no texture 6 the
    // partner is texture 4.
    for (const Case& c : cases) {
        Fixture f;
        StoreConstant(f.transform, 8.0f, c.position, 0.5f);
        for (int32_t t = 0; t < 6; ++t) {
            float expected = 0.0f;
            if (t == c.first) expected = c.firstValue;
            if (t == c.second) expected = c.secondValue;
            EXPECT_NEAR(f.transform.texture(t)[7], expected, 1e-5f) << c.position << " texture " << t;
        }
        std::vector<float> out(kFft, -1.0f);
        f.transform.ReplayMagnitudes(out.data(), c.position);
        // Replay blends the same pair with the same weights. Between two textures that gives 0.5 *
        // 4 + 0.5 * 4 = 4, half of the stored 8, while on a texture it gives the full 8.
        EXPECT_NEAR(out[7], c.position == 0.5f || c.position == 0.3f ? 4.0f : 8.0f, 1e-5f) << c.position;
    }
}

TEST(SpectralFrameTransform, SparseRefreshFollowsTheSharedRandomSequence) {
    for (float rate : {0.01f, 0.2f, 0.499f}) {
        Fixture f;
        const uint32_t seed = 12345;
        dspkit::Random::Seed(seed);
        // Below rate 0.5 a bin is refreshed by chance, and the chance grows with the square of the
        // rate. Rate 0.01 gives 0.02 * 0.02 * 65535 = 26.2, cut to 26, so 27 of 65536 draws
        // refresh a bin, or about one bin per frame.
        const uint32_t threshold = static_cast<uint32_t>((2 * rate) * (2 * rate) * 65535.0f);
        std::vector<float> magnitudes(kSlotSize, 3.0f);
        f.transform.StoreMagnitudes(magnitudes.data(), 0.0f, rate);
        uint32_t state = seed;
        int32_t refreshed = 0;
        for (int32_t i = 0; i < kSlotSize; ++i) {
            state = NextLcg(state);
            // The draw is the upper 16 bits of the generator state, compared inclusively. Bins
            // that miss keep the 0 left by Init.
            const float expected = (state >> 16) <= threshold ? 3.0f : 0.0f;
            refreshed += expected != 0.0f;
            ASSERT_EQ(f.transform.texture(0)[i], expected) << rate << " bin " << i;
        }
        // An equal end state proves one draw per bin, whether or not the bin was refreshed. An
        // extra or skipped draw would shift the sequence for the next user of the generator.
        EXPECT_EQ(dspkit::Random::State(), state);
        if (rate == 0.01f) {
            EXPECT_EQ(threshold, 26u);
        }
        if (rate == 0.499f) {
            // 0.998 squared is 0.996, so nearly the whole texture is refreshed and the chance mode
            // runs smoothly into full replacement at 0.5.
            EXPECT_GT(refreshed, kSlotSize * 99 / 100);
        }
    }
}

TEST(SpectralFrameTransform, HighRefreshRatesAccumulate) {
    Fixture f;
    // Rate 1: l = 0.85, u = 0.745, so a steady input converges to 0.745 / 0.15 of itself.
    StoreConstant(f.transform, 1.0f, 0.0f, 1.0f);
    EXPECT_NEAR(f.transform.texture(0)[3], 0.745f, 1e-6f);
    StoreConstant(f.transform, 1.0f, 0.0f, 1.0f);
    // A store computes l * old + u * input, here 0.85 * 0.745 + 0.745 = 1.378. The value exceeds
    // the input of 1 because l + u is greater than 1.
    EXPECT_NEAR(f.transform.texture(0)[3], 0.745f * 0.85f + 0.745f, 1e-5f);
    for (int i = 0; i < 200; ++i) StoreConstant(f.transform, 1.0f, 0.0f, 1.0f);
    EXPECT_NEAR(f.transform.texture(0)[3], 0.745f / 0.15f, 1e-3f);

    // Rate 0.75: l = u = 0.5.
    Fixture g;
    StoreConstant(g.transform, 2.0f, 0.0f, 0.75f);
    StoreConstant(g.transform, 2.0f, 0.0f, 0.75f);
    // The first store gives 0.5 * 0 + 0.5 * 2 = 1, the second 0.5 * 1 + 0.5 * 2 = 1.5.
    EXPECT_NEAR(g.transform.texture(0)[3], 1.5f, 1e-6f);

    // Rate 0.5 exactly on a texture replaces what it held.
    StoreConstant(g.transform, 3.0f, 0.0f, 0.5f);
    EXPECT_EQ(g.transform.texture(0)[3], 3.0f);

    // Rate 0.6: a partial step towards the input, u = 0.8.
    Fixture h;
    StoreConstant(h.transform, 5.0f, 0.0f, 0.6f);
    // The texture was empty, so l plays no part and the result is u alone: 0.8 * 5 = 4.
    EXPECT_NEAR(h.transform.texture(0)[3], 4.0f, 1e-5f);
}

TEST(SpectralFrameTransform, WarpHalfIsTheIdentityAndOtherCurvesStayInsideTheBins) {
    Fixture f;
    // NaN is left in the bins from kSlotSize up, so an interpolation that touches one of them
    // yields NaN in the output and fails the finite check.
    std::vector<float> src(kFft, std::numeric_limits<float>::quiet_NaN());
    for (int32_t i = 0; i < kSlotSize; ++i)
        src[static_cast<size_t>(i)] = 1.0f + std::sin(0.01f * static_cast<float>(i));
    std::vector<float> dst(kFft, 0.0f);
    f.transform.WarpMagnitudes(src.data(), dst.data(), 0.5f);
    for (int32_t i = 1; i < kSlotSize; ++i)
        ASSERT_NEAR(dst[static_cast<size_t>(i)], src[static_cast<size_t>(i)], 1e-3f) << i;

    // Curves ending just past the last bin or just below bin 0 read only processed bins (the
    // unprocessed ones here hold NaN).
    for (float warp : {0.0f, 0.1f, 0.25f, 0.75f, 0.9f, 1.0f, 2.0f, std::numeric_limits<float>::quiet_NaN()}) {
        f.transform.WarpMagnitudes(src.data(), dst.data(), warp);
        for (int32_t i = 1; i < kSlotSize; ++i) {
            ASSERT_TRUE(std::isfinite(dst[static_cast<size_t>(i)])) << warp << " bin " << i;
            // The source lies between 0 and 2, so blending two neighbours stays in that range. A
            // value outside it by more than rounding would mean extrapolation past a neighbour.
            ASSERT_GE(dst[static_cast<size_t>(i)], -1e-3f);
            ASSERT_LE(dst[static_cast<size_t>(i)], 2.001f);
        }
    }
    // Row 3 (warp 0.75) maps x to (x^2 + x) / 2: bin 1016 reads near (0.25 + 0.5) / 2 * 2032 = 762.
    f.transform.WarpMagnitudes(src.data(), dst.data(), 0.75f);
    // The source changes by at most 0.01 per bin, so the tolerance allows a read position about
    // two bins off.
    EXPECT_NEAR(dst[1016], 1.0f + std::sin(0.01f * 762.0f), 2e-2f);
}

TEST(SpectralFrameTransform, OctaveUpMovesBinKToTwoKMinusOne) {
    Fixture f;
    std::vector<float> src(kFft, 0.0f), dst(kFft, -1.0f);
    // Neighbouring bins hold different values, so a shift that is off by one bin cannot pass.
    for (int32_t i = 0; i < kSlotSize; ++i) src[static_cast<size_t>(i)] = static_cast<float>(i % 97) + 1.0f;
    f.transform.ShiftMagnitudes(src.data(), dst.data(), 2.0f);
    for (int32_t k = 1; 2 * k - 1 < kSlotSize; ++k)
        ASSERT_EQ(dst[static_cast<size_t>(2 * k - 1)], src[static_cast<size_t>(k)]) << k;
    // Between them, the midpoint.
    EXPECT_FLOAT_EQ(dst[4], 0.5f * (src[2] + src[3]));
}

TEST(SpectralFrameTransform, ShiftingDownSpreadsEachBinOverItsNeighbours) {
    Fixture f;
    std::vector<float> src(kFft, 0.0f), dst(kFft, -1.0f);
    src[11] = 1.0f; // lands on 1 + 10 * 0.5 = 6
    src[20] = 2.0f; // lands on 1 + 19 * 0.5 = 10.5
    // Downwards each source bin is added into the output instead. Reading at 1 + (j - 1) * 2 would
    // visit odd bins alone and lose bin 20; spreading it puts half of its 2.0 into bin 10 and half
    // into bin 11.
    f.transform.ShiftMagnitudes(src.data(), dst.data(), 0.5f);
    EXPECT_FLOAT_EQ(dst[6], 1.0f);
    EXPECT_FLOAT_EQ(dst[10], 1.0f);
    EXPECT_FLOAT_EQ(dst[11], 1.0f);
    double total = 0.0;
    for (int32_t i = 1; i < kSlotSize; ++i) total += dst[static_cast<size_t>(i)];
    // Spreading keeps the sum of the magnitudes: 1 + 2 = 3.
    EXPECT_NEAR(total, 3.0, 1e-6);

    // Unity copies; a ratio a hair below 1 never writes past the processed bins.
    std::vector<float> full(kFft, 1.0f), out(kFft, 7.0f);
    f.transform.ShiftMagnitudes(full.data(), out.data(), 1.0f);
    EXPECT_EQ(out[kSlotSize - 1], 1.0f);
    EXPECT_EQ(out[kSlotSize], 7.0f);
    // This is the largest float below 1, so the downward path runs with hardly any movement and
    // its last bin sits at the very edge. The 7.0 left in bins 2032 and 2033 reveals a spread that
    // goes one neighbour too far.
    f.transform.ShiftMagnitudes(full.data(), out.data(), 0.99999994f);
    EXPECT_EQ(out[kSlotSize], 7.0f);
    EXPECT_EQ(out[kSlotSize + 1], 7.0f);
}

TEST(SpectralFrameTransform, QuantizationLeavesTheMiddleBandUntouchedAndSnapsBelow) {
    Fixture f;
    std::vector<float> x(kFft);
    for (int32_t i = 0; i < kSlotSize; ++i)
        x[static_cast<size_t>(i)] = 1e5f + 12345.6f * static_cast<float>(i);
    for (float amount : {0.481f, 0.5f, 0.519f}) {
        std::vector<float> y = x;
        f.transform.QuantizeMagnitudes(y.data(), amount);
        // In a band around 0.5 the magnitudes must come back bit for bit, without a round trip
        // through scaling that could change the last digit.
        EXPECT_EQ(y, x) << amount;
    }
    // Amount 0: steps of 2^22 (s = 2^-9 * 0.5 / 4096).
    std::vector<float> y = x;
    f.transform.QuantizeMagnitudes(y.data(), 0.0f);
    for (int32_t i = 0; i < kSlotSize; ++i) {
        const float step = 4194304.0f;
        // Truncation drops whatever is below a full step: bin 0 with 100000 becomes 0, and bin 400
        // with about 5038240 becomes 4194304.
        ASSERT_EQ(y[static_cast<size_t>(i)], std::trunc(x[static_cast<size_t>(i)] / step) * step) << i;
    }
    // Amount 1: the loudest bin drops to about 4 % of itself, quiet bins rise relative to it.
    std::vector<float> z(kFft, 0.0f);
    z[5] = 100.0f;
    z[6] = 25.0f;
    f.transform.QuantizeMagnitudes(z.data(), 1.0f);
    // Levels are taken relative to the loudest bin, with 0.0001 added to the divisor; that sum
    // stays above zero when the whole frame is silent.
    const float l = 25.0f / 100.0001f;
    EXPECT_NEAR(z[5], ((0.0f - 1.0f) * 0.96f + 1.0f) * 100.0f, 0.01f);
    // With l = 0.25 the curve 4 * l * (1 - l)^3 gives 0.42, and mixing in 96 % of it gives 0.415.
    // The quiet bin rises from 25 to 41.5 while the loudest falls from 100 to 4.
    EXPECT_NEAR(z[6], ((4 * l * (1 - l) * (1 - l) * (1 - l) - l) * 0.96f + l) * 100.0f, 1e-3f);
}

TEST(SpectralFrameTransform, PhasesAdvanceByTheirStepTimesTheRatio) {
    Fixture f;
    std::vector<float> x(kFft, 0.0f);
    // Two frames: phase 1000 then 1500 in bin 1, so the step is 500.
    auto setPhase = [&](int32_t bin, double units) {
        const double angle = units / 65536.0 * kTwoPi;
        x[static_cast<size_t>(bin)] = static_cast<float>(1000.0 * std::cos(angle));
        x[static_cast<size_t>(kC + bin)] = static_cast<float>(1000.0 * std::sin(angle));
    };
    setPhase(1, 1000);
    f.transform.RectangularToPolar(x.data());
    setPhase(1, 1500);
    f.transform.RectangularToPolar(x.data());
    // The measured values are read back because the analysis is approximate; the checks below are
    // exact relative to them.
    const uint16_t phase = f.transform.phases()[1];
    const uint16_t step = f.transform.phaseDeltas()[1];
    EXPECT_NEAR(step, 500, 40);

    std::vector<float> out(kFft, 0.0f);
    f.transform.SetPhases(out.data(), 0.0f, 2.0f);
    EXPECT_EQ(PhaseNumber(out.data(), 1), phase); // this frame sounds at the measured phase
    // SetPhases writes the current phase first and advances it afterwards. From about 1500 with a
    // step near 500 and ratio 2 it moves to about 2500, which the next call writes out. The cast
    // applies the 16-bit wrap.
    EXPECT_EQ(f.transform.phases()[1], static_cast<uint16_t>(phase + 2 * step));
    f.transform.SetPhases(out.data(), 0.0f, 2.0f);
    EXPECT_EQ(PhaseNumber(out.data(), 1), static_cast<uint16_t>(phase + 2 * step));
}

TEST(SpectralFrameTransform, LowPhaseRandomizationAddsNothingButStillDrawsPerBin) {
    Fixture f;
    for (float amount : {0.0f, 0.05f}) {
        dspkit::Random::Seed(99);
        std::vector<float> out(kFft, 0.0f);
        f.transform.SetPhases(out.data(), amount, 1.0f);
        // No frame has been analysed, so the step is 0 and phases() still equals what was written,
        // even though SetPhases has advanced it since.
        for (int32_t i = 0; i < kSlotSize; ++i)
            ASSERT_EQ(PhaseNumber(out.data(), i), f.transform.phases()[i]);
        uint32_t state = 99;
        for (int32_t i = 0; i < kSlotSize; ++i) state = NextLcg(state);
        // The draws happen even where their result is unused, so the amount of randomization does
        // not change what later users of the generator receive.
        EXPECT_EQ(dspkit::Random::State(), state) << amount;
    }
}

TEST(SpectralFrameTransform, FullPhaseRandomizationOffsetsUpToATurn) {
    Fixture f;
    dspkit::Random::Seed(7);
    std::vector<float> out(kFft, 0.0f);
    f.transform.SetPhases(out.data(), 1.0f, 1.0f);
    uint32_t state = 7;
    int32_t largest = 0;
    for (int32_t i = 0; i < kSlotSize; ++i) {
        state = NextLcg(state);
        // The upper half of the state, read as a signed number, runs from -32768 to 32767; times
        // 32768 and shifted down by 14 it is doubled, giving -65536 to 65534. The largest product
        // is 2^30 in size and fits in 32 bits.
        const int32_t offset = (32768 * (static_cast<int32_t>(state) >> 16)) >> 14;
        // The offset is not wrapped to 16 bits here, so the written number can be negative or
        // above 65535 and PolarToRectangular has to wrap it.
        ASSERT_EQ(PhaseNumber(out.data(), i), offset) << i; // phases start at 0
        largest = std::max(largest, std::abs(offset));
    }
    EXPECT_LE(largest, 65536);
    EXPECT_GT(largest, 60000);
}

TEST(SpectralFrameTransform, PolarToRectangularUsesTheSineTableAndClearsTheTopBins) {
    Fixture f;
    std::vector<float> x(kFft, 5.0f);
    auto storePhase = [&](int32_t bin, int32_t number) {
        std::memcpy(&x[static_cast<size_t>(kC + bin)], &number, 4);
    };
    storePhase(1, 0);
    storePhase(2, 16384);
    storePhase(3, -16384); // negative numbers wrap: -90 degrees
    // One and a half turns: the full turn drops out and 180 degrees remain, hence -5.
    storePhase(4, 65536 + 32768);
    // The remaining bins need a real phase number, because the 5.0 they were filled with would be
    // read as an integer bit pattern.
    for (int32_t i = 5; i < kSlotSize; ++i) storePhase(i, 0);
    f.transform.PolarToRectangular(x.data());
    EXPECT_FLOAT_EQ(x[1], 5.0f);
    EXPECT_FLOAT_EQ(x[kC + 1], 0.0f);
    EXPECT_NEAR(x[2], 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(x[kC + 2], 5.0f);
    EXPECT_FLOAT_EQ(x[kC + 3], -5.0f);
    EXPECT_FLOAT_EQ(x[4], -5.0f);
    for (int32_t i = kSlotSize; i < kC; ++i) {
        ASSERT_EQ(x[static_cast<size_t>(i)], 0.0f) << i;
        ASSERT_EQ(x[static_cast<size_t>(kC + i)], 0.0f) << i;
    }
}

TEST(SpectralFrameTransform, ProcessOfAToneKeepsItsBinAndPhaseAndClearsDcAndNyquist) {
    Fixture f;
    std::vector<float> in(kFft, 0.0f), out(kFft, 1.0f);
    in[0] = 50.0f;
    in[kC] = 60.0f;
    in[100] = 3000.0f;
    in[kC + 100] = 4000.0f;
    texture::Parameters p;
    p.refreshRate = 0.5f; // replace texture 0 with this frame
    // Quantization and warp leave the magnitudes as they are at 0.5, so what remains is the path
    // through texture and phases.
    p.quantization = 0.5f;
    p.warp = 0.5f;
    f.transform.Process(p, in.data(), out.data());
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[kC], 0.0f);
    // Phases resolve to 1/1024 turn and magnitudes to the fast inverse square root.
    EXPECT_NEAR(out[100], 3000.0f, 50.0f);
    EXPECT_NEAR(out[kC + 100], 4000.0f, 50.0f);
    float others = 0.0f;
    for (int32_t i = 1; i < kFft; ++i)
        if (i != 100 && i != kC + 100 && i != kC)
            others = std::max(others, std::fabs(out[static_cast<size_t>(i)]));
    EXPECT_LT(others, 5.0f); // the warp's float position leaks a trace into neighbours
}

TEST(SpectralFrameTransform, ProcessAtPlusTwelveMovesBinKToTwoKMinusOne) {
    Fixture f;
    std::vector<float> in(kFft, 0.0f), out(kFft);
    in[50] = 1000.0f;
    texture::Parameters p;
    p.refreshRate = 0.5f;
    p.quantization = 0.5f;
    p.warp = 0.5f;
    p.pitch = 12.0f;
    f.transform.Process(p, in.data(), out.data());
    auto magnitude = [&](int32_t bin) {
        // The shift moves magnitudes, while SetPhases takes the phase of each bin from that same
        // bin. The length of the vector is therefore compared and not its direction.
        return std::hypot(out[static_cast<size_t>(bin)], out[static_cast<size_t>(kC + bin)]);
    };
    EXPECT_NEAR(magnitude(99), 1000.0f, 5.0f);
    EXPECT_NEAR(magnitude(98), 500.0f, 5.0f); // halfway reads between bins 49 and 50
    EXPECT_NEAR(magnitude(100), 500.0f, 5.0f);
    // Bin 50 now reads at 1 + 49 / 2 = 25.5, where the input is empty.
    EXPECT_LT(magnitude(50), 1.0f);
}

TEST(SpectralFrameTransform, FreezeKeepsTexturesAndPhaseStepsAndKeepsSounding) {
    Fixture f;
    texture::Parameters p;
    p.refreshRate = 0.5f;
    p.quantization = 0.5f;
    p.warp = 0.5f;
    std::vector<float> in(kFft, 0.0f), out(kFft);
    in[50] = 100.0f;
    f.transform.Process(p, in.data(), out.data());
    const float stored = f.transform.texture(0)[50];
    const uint16_t step = f.transform.phaseDeltas()[50];
    // Without freeze, rate 0.5 would overwrite texture 0 with the next frame, erasing bin 50 and
    // letting in bin 70.
    p.freeze = true;
    std::fill(in.begin(), in.end(), 0.0f);
    in[70] = 500.0f; // ignored while frozen
    f.transform.Process(p, in.data(), out.data());
    EXPECT_EQ(f.transform.texture(0)[50], stored);
    EXPECT_EQ(f.transform.texture(0)[70], 0.0f);
    EXPECT_EQ(f.transform.phaseDeltas()[50], step);
    // The sound comes from the stored texture, since the input at bin 50 is 0 by now.
    EXPECT_NEAR(std::hypot(out[50], out[kC + 50]), 100.0f, 1.0f);
}

TEST(SpectralFrameTransform, NonFiniteParametersStayHarmless) {
    Fixture f;
    texture::Parameters p;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    p.position = nan;
    p.pitch = nan;
    p.refreshRate = nan;
    p.warp = nan;
    p.quantization = nan;
    p.phaseRandomization = nan;
    std::vector<float> in(kFft, 0.0f), out(kFft);
    in[30] = 10.0f;
    // Several frames are needed because textures and phases carry over: a NaN stored by the first
    // frame could first be heard in a later one.
    for (int frame = 0; frame < 3; ++frame) {
        f.transform.Process(p, in.data(), out.data());
        for (float v : out) ASSERT_TRUE(std::isfinite(v));
    }
    // Infinity is tried apart from NaN because it passes comparisons that NaN fails.
    p.pitch = std::numeric_limits<float>::infinity();
    f.transform.Process(p, in.data(), out.data());
    for (float v : out) ASSERT_TRUE(std::isfinite(v));
}

} // namespace
