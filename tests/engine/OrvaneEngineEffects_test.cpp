// The delay, reverb and tamer as the engine drives them.
#include "EngineTestSupport.h"
#include "ModTargets.h"
#include "OrvaneEngineImpl.h"
#include "orve_handle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using Orvane::FromHandle;

// With time at 0 the delay still has its shortest length, 240 frames or 5 ms at 48 kHz. Particles
// and reverb are off and feedback is 0, so the impulse can come back only once.
TEST(EngineEffects, AnImpulseThroughTheDelayAtTimeZeroArrives240SamplesLater) {
    EnginePtr e = MakeEngine(512, 48000.0);
    orve_set_texture_mix(e.get(), 0.0f);
    orve_set_reverb_mix(e.get(), 0.0f);
    // Fully wet, so the impulse itself does not appear at frame 0 and the first sound found is the
    // echo.
    orve_set_delay_mix(e.get(), 1.0f);
    orve_set_delay_time(e.get(), 0.0f);
    orve_set_delay_feedback(e.get(), 0.0f);
    StereoBlock in(512), out(512);
    in.left[0] = in.right[0] = 0.5f;
    orve_render_fx(e.get(), nullptr, in.left.data(), in.right.data(), out.left.data(), out.right.data(), 512);
    int first = -1;
    for (int i = 0; i < 512; ++i)
        if (std::fabs(out.left[i]) > 1e-6f) {
            first = i;
            break;
        }
    EXPECT_EQ(first, 240);
    // The echo returns at the height of the input, so the path adds no gain or loss of its own at
    // these settings.
    EXPECT_NEAR(out.left[240], 0.5f, 1e-6f);
}

TEST(EngineEffects, DelaySettingsAreStoredAsGivenAndTheModeOnlyTakesZeroOrOne) {
    EnginePtr e = MakeEngine();
    auto* engine = FromHandle(e.get());
    orve_set_delay_mix(e.get(), 1.7f);
    // The getter returns 1.7 unchanged. Only the modulation base is limited to 0 to 1, so the two
    // may disagree.
    EXPECT_EQ(orve_get_delay_mix(e.get()), 1.7f);
    EXPECT_EQ(engine->modBase[Orvane::kModDelayMix], 1.0f);
    orve_set_delay_tone(e.get(), -1.0f);
    EXPECT_EQ(engine->modBase[Orvane::kModDelayTone], 0.0f);
    EXPECT_EQ(orve_get_delay_time_change_mode(e.get()), 1);
    orve_set_delay_time_change_mode(e.get(), 0);
    EXPECT_EQ(orve_get_delay_time_change_mode(e.get()), 0);
    orve_set_delay_time_change_mode(e.get(), 2);
    orve_set_delay_time_change_mode(e.get(), -1);
    EXPECT_EQ(orve_get_delay_time_change_mode(e.get()), 0);
    orve_prepare(e.get(), 48000.0, 256);
    EXPECT_EQ(orve_get_delay_time_change_mode(e.get()), 0) << "kept across a prepare";
    orve_set_delay_time(e.get(), NAN); // a free time that is not a number is ignored by the delay
    StereoBlock out(256);
    orve_render(e.get(), nullptr, out.left.data(), out.right.data(), 256);
    EXPECT_TRUE(std::isfinite(out.left[0]));
}

TEST(EngineEffects, ReverbAndTamerSettings) {
    EnginePtr e = MakeEngine();
    auto* engine = FromHandle(e.get());
    orve_set_reverb_mix(e.get(), 0.8f);
    orve_set_reverb_mix(e.get(), NAN);
    // NaN puts the reverb itself at 0.3 while the base still holds the 0.8 sent before, so the two
    // differ until the next valid mix.
    EXPECT_FLOAT_EQ(engine->reverb.Mix(), 0.3f);
    EXPECT_FLOAT_EQ(engine->modBase[Orvane::kModReverbMix], 0.8f) << "NaN leaves the base alone";
    orve_set_reverb_freeze(e.get(), true);
    EXPECT_TRUE(orve_get_reverb_freeze(e.get()));
    // The setting is a pair of bits, 2 for multiband and 4 for spectral. 7 loses its lowest bit
    // and becomes 6, and 1 becomes 0.
    orve_set_resonance_tamer(e.get(), 7);
    EXPECT_EQ(orve_get_resonance_tamer(e.get()), 6);
    orve_set_resonance_tamer(e.get(), 1);
    EXPECT_EQ(orve_get_resonance_tamer(e.get()), 0);
    orve_set_tame_spectral(e.get(), true);
    orve_set_tame_multiband(e.get(), true);
    // From 0, spectral gives 4, multiband makes it 6, and clearing multiband takes away 2 and
    // leaves 4.
    orve_set_tame_multiband(e.get(), false);
    EXPECT_EQ(orve_get_resonance_tamer(e.get()), 4) << "switching one stage off keeps the other";
    orve_set_particles_resonator_send(e.get(), 3.0f);
    EXPECT_EQ(orve_get_particles_resonator_send(e.get()), 1.0f);
}

TEST(EngineEffects, ANoteThroughTheWholeChainStaysFiniteAndBelowFullScale) {
    EnginePtr e = MakeEngine(256, 48000.0);
    // High feedback, the largest reverb size and a half-wet particles stage pile up energy, with
    // both tamer stages on.
    orve_set_delay_mix(e.get(), 0.6f);
    orve_set_delay_feedback(e.get(), 0.9f);
    orve_set_reverb_mix(e.get(), 0.7f);
    orve_set_reverb_size(e.get(), 1.0f);
    orve_set_resonance_tamer(e.get(), 6);
    orve_set_texture_mix(e.get(), 0.5f);
    StereoBlock out(256);
    double energy = 0.0;
    for (int b = 0; b < 400; ++b) {
        // Eight notes, one every 50 blocks or 0.27 s. As 50 % 7 is 1, the pitch climbs by one from
        // 45 to 51 and then returns to 45.
        if (b % 50 == 0) orve_note_on_host(e.get(), 45.0f + static_cast<float>(b % 7), 120);
        orve_render(e.get(), nullptr, out.left.data(), out.right.data(), 256);
        for (int i = 0; i < 256; ++i) {
            // Fatal checks stop at the first bad sample; otherwise one NaN caught in the feedback
            // could report a failure for every frame that follows.
            ASSERT_TRUE(std::isfinite(out.left[i]) && std::isfinite(out.right[i]));
            ASSERT_LE(std::fabs(out.left[i]), 1.0f);
            energy += out.left[i] * out.left[i];
        }
    }
    // Without this, a silent chain would pass both limits above.
    EXPECT_GT(energy, 1e-3);
}
