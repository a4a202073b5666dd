#include "texture/Grain.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "TapeTestSupport.h"
#include "texture/SineTables.h"

namespace {

using texture::Grain;
using texture::GrainQuality;
using texture::Resolution;
using texture_test::TapePair;

constexpr int32_t kGrainRing = 4096;

// Writes a full ring of constant values into both views.
template <Resolution kResolution> void FillConstant(TapePair<kResolution>& tape, float left, float right) {
    tape.Write(std::vector<float>(kGrainRing, left), std::vector<float>(kGrainRing, right));
}

Grain MakeGrain(int32_t width, float windowShape) {
    Grain g;
    g.firstSample = 100;
    g.width = width;
    g.grainIncrement = 65536;
    g.envelopeIncrement = 2.0f / static_cast<float>(width);
    g.envelopePhase = 0.0f;
    if (windowShape >= 0.5f) {
        g.envelopeSmoothness = (windowShape - 0.5f) * 2.0f;
        g.envelopeSlope = 1.0f;
    } else {
        g.envelopeSmoothness = 0.0f;
        g.envelopeSlope = 0.5f / (windowShape + 0.01f);
    }
    g.gainLeft = 1.0f;
    g.gainRight = 1.0f;
    g.active = true;
    g.quality = GrainQuality::Hermite;
    return g;
}

TEST(Grain, EnvelopeShapesFollowTheWindowSetting) {
    TapePair<Resolution::Linear16> tape(kGrainRing);
    FillConstant(tape, 0.5f, 0.5f);
    const float level = 16384.0f / 32768.0f; // 0.5 stored exactly (general path scales by 32768)
    struct Case {
        float windowShape;
        float (*shape)(float x);
    };
    const Case cases[] = {
        {0.0f, [](float x) { return std::min(1.0f, x * 50.0f); }},
        {0.49f, [](float x) { return std::min(1.0f, x * 1.0f); }},
        {0.5f, [](float x) { return x; }},
        {0.75f, [](float x) { return x + (0.5f - 0.5f * std::cos(3.14159265f * x) - x) * 0.5f; }},
        {1.0f, [](float x) { return 0.5f - 0.5f * std::cos(3.14159265f * x); }},
    };
    for (const Case& c : cases) {
        Grain g = MakeGrain(16, c.windowShape);
        std::vector<float> out(64, 0.0f), envelope(32);
        g.OverlapAdd<1, GrainQuality::Hermite>(tape.views, out.data(), envelope.data(), 32);
        // Phase steps of 1/8: frames 0..14 sound (x = 0, 1/8, ..., 1, ..., 1/4); the step that
        // reaches phase 2 ends the grain.
        for (int i = 0; i < 15; ++i) {
            const float phase = static_cast<float>(i) * 0.125f;
            const float x = phase < 1.0f ? phase : 2.0f - phase;
            ASSERT_NEAR(out[2 * static_cast<size_t>(i)], c.shape(x) * level, 2e-4f)
                << c.windowShape << " frame " << i;
        }
        for (int i = 15; i < 32; ++i)
            ASSERT_EQ(out[2 * static_cast<size_t>(i)], 0.0f) << c.windowShape << " frame " << i;
        EXPECT_FALSE(g.active);
    }
}

TEST(Grain, StereoGainsCrossTheChannels) {
    TapePair<Resolution::Linear16> tape(kGrainRing);
    FillConstant(tape, 0.5f, -0.25f);
    Grain g = MakeGrain(1000, 0.0f); // envelope reaches 1 after 2 % of the grain
    g.envelopePhase = 0.5f;
    g.gainLeft = 0.6f;
    g.gainRight = 1.0f;
    std::vector<float> out(8, 0.0f), envelope(4);
    g.OverlapAdd<2, GrainQuality::Linear>(tape.views, out.data(), envelope.data(), 4);
    // left += l gL + r (1 - gR), right += r gR + l (1 - gL).
    EXPECT_FLOAT_EQ(out[0], 0.5f * 0.6f);
    EXPECT_FLOAT_EQ(out[1], -0.25f + 0.5f * 0.4f);

    // One channel: the same sample into both sides with the two gains.
    std::fill(out.begin(), out.end(), 0.0f);
    g.gainLeft = 0.25f;
    g.gainRight = 0.75f;
    g.OverlapAdd<1, GrainQuality::Linear>(tape.views, out.data(), envelope.data(), 4);
    EXPECT_FLOAT_EQ(out[0], 0.5f * 0.25f);
    EXPECT_FLOAT_EQ(out[1], 0.5f * 0.75f);
}

TEST(Grain, QualityPicksTheInterpolator) {
    // A ramp: linear reads at index i start at sample i, Hermite reads between i + 1 and i + 2.
    TapePair<Resolution::Linear16> tape(kGrainRing);
    std::vector<float> ramp(kGrainRing);
    for (int32_t i = 0; i < kGrainRing; ++i)
        ramp[static_cast<size_t>(i)] = static_cast<float>(i) / 8192.0f - 0.25f;
    tape.Write(ramp, ramp);
    for (GrainQuality quality : {GrainQuality::Linear, GrainQuality::Hermite}) {
        Grain g = MakeGrain(1000, 0.0f);
        g.envelopePhase = 0.5f;   // envelope 1
        g.grainIncrement = 32768; // half speed
        std::vector<float> out(8, 0.0f), envelope(4);
        if (quality == GrainQuality::Linear)
            g.OverlapAdd<1, GrainQuality::Linear>(tape.views, out.data(), envelope.data(), 4);
        else
            g.OverlapAdd<1, GrainQuality::Hermite>(tape.views, out.data(), envelope.data(), 4);
        const float offset = quality == GrainQuality::Linear ? 0.0f : 1.0f;
        for (int i = 0; i < 4; ++i) {
            const float index = 100.0f + offset + 0.5f * static_cast<float>(i);
            EXPECT_NEAR(out[2 * static_cast<size_t>(i)], index / 8192.0f - 0.25f, 1e-4f) << i;
        }
        EXPECT_EQ(g.grainPhase, 4 * 32768);
    }
}

TEST(Grain, PreDelaySkipsFramesAndCarriesOver) {
    TapePair<Resolution::Linear16> tape(kGrainRing);
    FillConstant(tape, 0.5f, 0.5f);
    Grain g = MakeGrain(1000, 0.0f);
    g.envelopePhase = 0.5f;
    g.preDelay = 40;
    std::vector<float> out(64, 0.0f), envelope(32);
    g.OverlapAdd<1, GrainQuality::Linear>(tape.views, out.data(), envelope.data(), 32);
    for (float v : out) ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(g.preDelay, 8);
    g.OverlapAdd<1, GrainQuality::Linear>(tape.views, out.data(), envelope.data(), 32);
    for (int i = 0; i < 8; ++i) ASSERT_EQ(out[2 * static_cast<size_t>(i)], 0.0f);
    EXPECT_FLOAT_EQ(out[16], 0.5f);
    EXPECT_EQ(g.grainPhase, 24 * 65536);
}

TEST(Grain, MuLawTapeReadsThroughTheExpansionTable) {
    TapePair<Resolution::MuLaw8> tape(kGrainRing);
    FillConstant(tape, 0.5f, 0.5f);
    Grain g = MakeGrain(1000, 0.0f);
    g.envelopePhase = 0.5f;
    std::vector<float> out(8, 0.0f), envelope(4);
    g.OverlapAdd<1, GrainQuality::Hermite>(tape.views, out.data(), envelope.data(), 4);
    const float expected = static_cast<float>(texture::lut_ulaw[tape.left[100]]) / 32768.0f;
    EXPECT_NEAR(expected, 0.5f, 0.02f); // mu-law steps are coarse at this level
    EXPECT_FLOAT_EQ(out[0], expected);
}

TEST(Grain, IdleGrainsAddNothing) {
    TapePair<Resolution::Linear16> tape(kGrainRing);
    FillConstant(tape, 0.5f, 0.5f);
    Grain g;
    std::vector<float> out(64, 0.0f), envelope(32);
    g.OverlapAdd<2, GrainQuality::Hermite>(tape.views, out.data(), envelope.data(), 32);
    for (float v : out) ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(g.envelopePhase, 2.0f);
}

// The overlap-add gathers its taps and interpolates several frames at once; every output must still
// be exactly the reader's value times the envelope, added once. The grain reads at a fractional
// speed, ends inside the block (after a last group of fewer than four frames) and lands on an output
// that already holds sound; it starts either well inside the ring or just before its end, so that
// it reads across the end and then on past it.
template <int kChannels, GrainQuality kQuality, Resolution kResolution>
void CheckAgainstTheReaders(int32_t firstSample) {
    TapePair<kResolution> tape(kGrainRing);
    std::vector<float> l(kGrainRing), r(kGrainRing);
    uint32_t seed = 9;
    for (int32_t i = 0; i < kGrainRing; ++i) {
        seed = seed * 1664525u + 1013904223u;
        l[static_cast<size_t>(i)] = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
        r[static_cast<size_t>(i)] = 0.3f * l[static_cast<size_t>(i)] + 0.1f;
    }
    tape.Write(l, r);
    Grain g = MakeGrain(150, 0.0f);
    g.envelopeSlope = 1.0e6f; // envelope 0 on the first frame and 1 after it: the reads show through
    g.firstSample = firstSample;
    g.grainIncrement = 89899; // 1.3717 samples per frame
    g.gainLeft = 0.7f;
    g.gainRight = 0.4f;
    g.quality = kQuality;
    const Grain before = g;

    const size_t frames = 200; // the grain's 150 frames end inside this block
    std::vector<float> out(2 * frames), expected(2 * frames), envelope(frames);
    for (size_t i = 0; i < out.size(); ++i) out[i] = expected[i] = 0.01f * static_cast<float>(i % 17);
    g.OverlapAdd<kChannels, kQuality>(tape.views, out.data(), envelope.data(), frames);

    // The envelope runs from 0 to 2 in steps of 2 / width; the frame that reaches 2 ends the grain.
    size_t sounding = 0;
    for (float envelopePhase = 0.0f; (envelopePhase += before.envelopeIncrement) < 2.0f;) ++sounding;
    ASSERT_LT(sounding, frames);
    int64_t phase = before.grainPhase;
    for (size_t i = 0; i < sounding; ++i, phase += before.grainIncrement) {
        const int32_t index = before.firstSample + static_cast<int32_t>(phase >> 16);
        const auto fraction = static_cast<uint16_t>(phase & 0xFFFF);
        auto read = [&](int c) {
            return kQuality == GrainQuality::Hermite ? tape.views[c].ReadHermite(index, fraction)
                                                     : tape.views[c].ReadLinear(index, fraction);
        };
        const float gain = i == 0 ? 0.0f : 1.0f;
        if (kChannels == 2) {
            const float a = read(0) * gain;
            const float b = read(1) * gain;
            expected[2 * i] += a * 0.7f + b * (1.0f - 0.4f);
            expected[2 * i + 1] += b * 0.4f + a * (1.0f - 0.7f);
        } else {
            const float a = read(0) * gain;
            expected[2 * i] += a * 0.7f;
            expected[2 * i + 1] += a * 0.4f;
        }
    }
    for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], expected[i]) << "sample " << i;
    EXPECT_FALSE(g.active);
    EXPECT_EQ(g.grainPhase, before.grainPhase + static_cast<int64_t>(sounding) * before.grainIncrement);
}

TEST(Grain, OverlapAddIsExactlyTheReadersTimesTheEnvelope) {
    for (const int32_t firstSample : {kGrainRing - 40, 100}) {
        SCOPED_TRACE(firstSample);
        CheckAgainstTheReaders<2, GrainQuality::Hermite, Resolution::Linear16>(firstSample);
        CheckAgainstTheReaders<2, GrainQuality::Linear, Resolution::Linear16>(firstSample);
        CheckAgainstTheReaders<1, GrainQuality::Hermite, Resolution::Linear16>(firstSample);
        CheckAgainstTheReaders<1, GrainQuality::Linear, Resolution::Linear16>(firstSample);
        CheckAgainstTheReaders<1, GrainQuality::Linear, Resolution::MuLaw8>(firstSample);
        CheckAgainstTheReaders<2, GrainQuality::Hermite, Resolution::MuLaw8>(firstSample);
    }
}

} // namespace
