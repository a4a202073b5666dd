/*
 * Checks a placeholder build of the same C interface, which keeps voice counts, lead times and
 * default pitch but renders silence. It has counters of its own, again compared as differences.
 * Handles are raw here, so each test that makes a voice also destroys it.
 */
#include "VocalithStubCounters.h"
#include "vocalith.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(VocalithPlaceholder, CountsEveryVoiceMadeAndFreed) {
    const auto created = vocalith::stub::CreatedCount();
    const auto destroyed = vocalith::stub::DestroyedCount();
    VocalithVoice v = vocalith_create_with_words("la la", 48000.0, 0.0, 0.0);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(vocalith::stub::CreatedCount(), created + 1);
    vocalith_destroy(v);
    vocalith_destroy(nullptr);
    EXPECT_EQ(vocalith::stub::DestroyedCount(), destroyed + 1);
}

TEST(VocalithPlaceholder, RendersSilenceAndReportsBuiltinLeadTimes) {
    VocalithVoice v = vocalith_create_with_words(nullptr, 48000.0, 0.0, 0.0);
    // Starts at 1 so that the zeros below prove the buffer was written, even with a syllable
    // switched on.
    std::vector<float> out(64, 1.0f);
    vocalith_syllable_on(v, 3);
    vocalith_render(v, out.data(), static_cast<int>(out.size()));
    for (float s : out) EXPECT_EQ(s, 0.0f);
    EXPECT_FLOAT_EQ(vocalith_lead_ms(v, 3), 100.0f);
    EXPECT_FLOAT_EQ(vocalith_lead_ms(v, -4), 80.0f);  // clamps to row 0
    EXPECT_FLOAT_EQ(vocalith_lead_ms(v, 999), 85.0f); // clamps to row 15
    EXPECT_FLOAT_EQ(vocalith_lead_legato_ms(v, 13), 110.0f);
    EXPECT_FLOAT_EQ(vocalith_lead_ms(v, 1000), 0.0f); // no lyric syllables
    EXPECT_EQ(vocalith_words_syllables(v), 0u);
    EXPECT_EQ(vocalith_words_word_of(v, 0), -1);
    vocalith_destroy(v);
}

TEST(VocalithPlaceholder, DefaultPitchFollowsTheBodyMix) {
    struct Case {
        // Shares are clamped to 0..1 before mixing, so -3 and 7 act as 0 and 1 and give 260 Hz.
        // The halfway case is computed rather than typed in, which allows the tight 1e-9
        // tolerance.
        double a, b, hz;
    } cases[] = {
        {0, 0, 110.0}, {1, 0, 205.0}, {0, 1, 260.0}, {0.5, 0, std::sqrt(110.0 * 205.0)}, {-3, 7, 260.0}};
    for (const auto& c : cases) {
        VocalithVoice v = vocalith_create_with_words("", 44100.0, c.a, c.b);
        EXPECT_NEAR(vocalith_default_f0(v), c.hz, 1e-9) << c.a << "," << c.b;
        vocalith_destroy(v);
    }
}

TEST(VocalithPlaceholder, NullHandlesAreHarmless) {
    float buf[4] = {1, 1, 1, 1};
    vocalith_render(nullptr, buf, 4);
    vocalith_set_f0(nullptr, 200.0);
    VocalithTelemetry t{};
    vocalith_telemetry(nullptr, &t);
    EXPECT_EQ(vocalith_default_f0(nullptr), 0.0);
    EXPECT_EQ(vocalith_lead_ms(nullptr, 0), 0.0f);
    EXPECT_EQ(vocalith_words_word_of(nullptr, 0), -1);
    // The same size as the full voice's test demands, so callers can use either build with one
    // struct layout.
    EXPECT_EQ(sizeof(VocalithTelemetry), 327u * 4u);
}
