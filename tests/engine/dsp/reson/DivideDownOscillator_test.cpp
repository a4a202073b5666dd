#include "reson/DivideDownOscillator.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "SignalTools.h"

namespace {

using reson::DivideDownOscillator;
using Tone = DivideDownOscillator::SquareTone;

std::vector<float> Render(float frequency, float square, float saw, Tone tone, std::size_t length) {
    DivideDownOscillator oscillator;
    oscillator.Init();
    std::vector<float> out(length, 0.0f);
    for (std::size_t i = 0; i < length; i += 24)
        oscillator.Render(frequency, square, saw, tone, out.data() + i,
                          std::min<std::size_t>(24, length - i));
    return out;
}

double Mean(const std::vector<float>& x, std::size_t from) {
    double sum = 0.0;
    for (std::size_t i = from; i < x.size(); ++i) sum += x[i];
    return sum / static_cast<double>(x.size() - from);
}

TEST(DivideDownOscillator, SawHasTheExpectedFundamentalAndNoOffset) {
    const float f = 0.01f;
    const std::vector<float> saw = Render(f, 0.0f, 1.0f, Tone::kDark, 4800);
    // A unit sawtooth's fundamental is 2 / pi.
    EXPECT_NEAR(reson_test::ToneLevel(saw, f, 48), 2.0 / M_PI, 0.01);
    EXPECT_NEAR(Mean(saw, 48), 0.0, 0.01);
}

TEST(DivideDownOscillator, SquaresHaveOnlyOddHarmonics) {
    const float f = 0.01f;
    for (Tone tone : {Tone::kDark, Tone::kBright}) {
        const std::vector<float> square = Render(f, 1.0f, 0.0f, tone, 9600);
        const double fundamental = reson_test::ToneLevel(square, f, 4800);
        EXPECT_GT(fundamental, 0.05);
        EXPECT_LT(reson_test::ToneLevel(square, 2.0 * f, 4800), 0.01 * fundamental);
        EXPECT_GT(reson_test::ToneLevel(square, 3.0 * f, 4800), 0.05 * fundamental);
        EXPECT_NEAR(Mean(square, 4800), 0.0, 0.01);
    }
}

TEST(DivideDownOscillator, DarkSquareIsDullerThanTheBrightOne) {
    const float f = 0.01f;
    const std::vector<float> dark = Render(f, 1.0f, 0.0f, Tone::kDark, 9600);
    const std::vector<float> bright = Render(f, 1.0f, 0.0f, Tone::kBright, 9600);
    const double darkRatio =
        reson_test::ToneLevel(dark, 7.0 * f, 4800) / reson_test::ToneLevel(dark, f, 4800);
    const double brightRatio =
        reson_test::ToneLevel(bright, 7.0 * f, 4800) / reson_test::ToneLevel(bright, f, 4800);
    EXPECT_LT(darkRatio, 0.5 * brightRatio);
}

TEST(DivideDownOscillator, StepsAreBandLimited) {
    // A high saw: the naive waveform's fifth harmonic folds back to 0.385; the corrected one's much less.
    const float f = 0.123f;
    const std::vector<float> saw = Render(f, 0.0f, 1.0f, Tone::kDark, 9600);
    std::vector<float> naive(saw.size());
    double phase = 0.0;
    for (float& v : naive) {
        phase += f;
        phase -= std::floor(phase);
        v = static_cast<float>(2.0 * phase - 1.0);
    }
    const double alias = 1.0 - 5.0 * f;
    EXPECT_LT(reson_test::ToneLevel(saw, alias, 48), 0.5 * reson_test::ToneLevel(naive, alias, 48));
    EXPECT_NEAR(reson_test::ToneLevel(saw, f, 48), reson_test::ToneLevel(naive, f, 48), 0.1);
}

TEST(DivideDownOscillator, AmplitudesGlideInFromSilence) {
    const std::vector<float> first = Render(0.01f, 0.0f, 1.0f, Tone::kDark, 24);
    // The first call ramps the saw from 0 to full over its 24 samples.
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_LE(std::fabs(first[i]), static_cast<float>(i + 1) / 24.0f + 1e-6f) << i;
}

// Oscillators rendered together in vector lanes give Render's samples to the bit, frequencies and
// levels gliding from call to call through many square edges and wraps, calls of several lengths.
// One in three is dark, and the dark ones take the lanes first: four oscillators fill one vector of
// both tones; thirteen and twenty-six, where the processor has eight lanes, fill vectors of eight of
// only dark, only bright and both tones, with spare lanes or a last vector of four.
TEST(DivideDownOscillator, RenderManyMatchesRenderToTheBit) {
    constexpr std::size_t kMaxCount = 26;
    for (const std::size_t count : {4u, 13u, 26u}) {
        std::array<DivideDownOscillator, kMaxCount> together{}, alone{};
        for (std::size_t k = 0; k < count; ++k) {
            together[k].Init();
            alone[k].Init();
        }
        std::array<std::array<float, 24>, kMaxCount> rows{};
        std::size_t call = 0;
        for (std::size_t length : {24u, 24u, 7u, 1u, 24u, 13u}) {
            for (int repeat = 0; repeat < 60; ++repeat, ++call) {
                std::array<DivideDownOscillator::Job, kMaxCount> jobs{};
                std::array<std::array<float, 24>, kMaxCount> expected{};
                for (std::size_t k = 0; k < count; ++k) {
                    const float frequency =
                        0.003f * static_cast<float>(k + 1) * (1.0f + 0.05f * static_cast<float>(call % 7));
                    const float square = 0.1f * static_cast<float>((call + k) % 5);
                    const float saw = 0.3f - 0.02f * static_cast<float>(call % 11);
                    const Tone tone = k % 3 == 0 ? Tone::kDark : Tone::kBright;
                    jobs[k] = {&together[k], frequency, square, saw, tone, rows[k].data()};
                    alone[k].Render(frequency, square, saw, tone, expected[k].data(), length);
                }
                DivideDownOscillator::RenderMany(jobs.data(), count, length);
                for (std::size_t k = 0; k < count; ++k) {
                    for (std::size_t i = 0; i < length; ++i)
                        ASSERT_EQ(std::bit_cast<uint32_t>(rows[k][i]),
                                  std::bit_cast<uint32_t>(expected[k][i]))
                            << count << " oscillators: " << k << " call " << call << " sample " << i;
                    ASSERT_EQ(together[k].phase(), alone[k].phase());
                    ASSERT_EQ(together[k].increment(), alone[k].increment());
                }
            }
        }
    }
}

} // namespace
