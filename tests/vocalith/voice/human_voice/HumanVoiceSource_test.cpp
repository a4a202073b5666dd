// Source settings and the glottis parameters derived from them.
#include "anatomy/human/BodyPreset.h"
#include "voice/human_voice/HumanVoice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace vocalith {
namespace {

const BodyPreset& preset(BodyKind k) { return kBodyPresets[static_cast<std::size_t>(k)]; }

TEST(HumanVoiceSource, DefaultsDeriveTheGlottisParameters) {
    const HumanVoice voice(preset(BodyKind::AdultFemale), 2, 48000.0);
    // The female scale of 0.9 squared. Areas carry this factor; quotients, jitter and shimmer do
    // not.
    const double s2 = 0.81;
    const ParametricGlottis& g = voice.glottis();
    EXPECT_DOUBLE_EQ(g.amplitude, 0.17 * s2);
    // The default breathiness of 0.15 enters the rest area squared but the leak linearly.
    EXPECT_DOUBLE_EQ(g.rest_area, 0.1 * 0.15 * 0.15 * s2);
    EXPECT_DOUBLE_EQ(voice.rest_area_base(), g.rest_area);
    EXPECT_DOUBLE_EQ(g.leak, s2 * (0.03 * 0.15 + 0.008));
    EXPECT_DOUBLE_EQ(g.open_quotient, 0.78 - 0.36 * 0.5);
    EXPECT_DOUBLE_EQ(g.speed_quotient, 0.56 + 0.16 * 0.5);
    EXPECT_DOUBLE_EQ(g.closing_shape, 0.2);
    EXPECT_DOUBLE_EQ(g.jitter, 0.0245 * 0.1 + 0.0021);
    EXPECT_DOUBLE_EQ(g.shimmer, 0.22 * 0.1 + 0.02);
    EXPECT_EQ(g.diplophonia, 0.0);
    EXPECT_EQ(g.drift, 5.0);
    EXPECT_EQ(g.vibrato_rate, 6.0);
    EXPECT_EQ(g.tension, 0.0); // no lung drive yet
    EXPECT_EQ(g.f0, 110.0);
    EXPECT_EQ(voice.gate(), 0.0);
    EXPECT_EQ(voice.now(), 0.0);
}

TEST(HumanVoiceSource, EveryFieldReachesItsParameter) {
    // The male scale is 1, so no body factor shows up in the expected values below.
    HumanVoice voice(preset(BodyKind::AdultMale), 2, 48000.0);
    // Each value differs from its default, so a field that failed to reach its parameter would
    // show.
    SourceUpdate u;
    u.breathiness = 0.4;
    u.pressedness = 1.0;
    u.creak = 0.3;
    u.roughness = 0.8;
    u.vibratoDepth = 40.0;
    u.vibratoRate = 5.0;
    u.drift = 2.0;
    u.skew = 0.5;
    voice.set_source(u);
    const ParametricGlottis& g = voice.glottis();
    EXPECT_DOUBLE_EQ(g.rest_area, 0.1 * 0.16);
    EXPECT_DOUBLE_EQ(g.leak, 0.03 * 0.4 + 0.008);
    EXPECT_DOUBLE_EQ(g.open_quotient, 0.78 - 0.36);
    EXPECT_DOUBLE_EQ(g.speed_quotient, 0.56 + 0.16 + 0.2 * 0.25);
    // 0.2 + 0.4 + 1.375·0.4 is past 1: clamped.
    EXPECT_DOUBLE_EQ(g.closing_shape, 1.0);
    EXPECT_DOUBLE_EQ(g.diplophonia, 1.4 * 0.3);
    EXPECT_DOUBLE_EQ(g.jitter, 0.0245 * 0.8 + 0.0021);
    EXPECT_EQ(g.creak, 0.3);
    EXPECT_EQ(g.vibrato_depth, 40.0);
    EXPECT_EQ(g.vibrato_rate, 5.0);
    EXPECT_EQ(g.drift, 2.0);
    // Fields not in the update keep their values.
    EXPECT_EQ(voice.source().f0, 110.0);
    EXPECT_EQ(voice.source().pressure, 8.0);
}

TEST(HumanVoiceSource, UnvoicedSourceOpensTheGlottisWithoutPulses) {
    HumanVoice voice(preset(BodyKind::Child), 2, 48000.0);
    SourceUpdate u;
    u.voiced = false;
    u.breathiness = 0.5;
    voice.set_source(u);
    const double s2 = 0.74 * 0.74;
    EXPECT_EQ(voice.glottis().amplitude, 0.0);
    // Without voicing, breathiness counts linearly and 0.2 is added: 0.25 · 0.5476 = 0.137, where
    // a voiced source would get 0.1 · 0.25 · 0.5476 = 0.014.
    EXPECT_DOUBLE_EQ(voice.glottis().rest_area, (0.1 * 0.5 + 0.2) * s2);
    // The base has to match, because control ticks build the rest area up from it again.
    EXPECT_DOUBLE_EQ(voice.rest_area_base(), (0.1 * 0.5 + 0.2) * s2);
}

TEST(HumanVoiceSource, AnUpdateOfOnlyF0StillRederivesEverything) {
    HumanVoice voice(preset(BodyKind::AdultMale), 2, 48000.0);
    // Both values are overwritten through the mutable reference; set_source() must replace them
    // although the update names neither.
    voice.glottis().rest_area = 0.5; // as a control tick's aspiration would leave it
    voice.glottis().jitter = 9.0;
    SourceUpdate u;
    u.f0 = 220.0;
    voice.set_source(u);
    EXPECT_EQ(voice.source().f0, 220.0);
    EXPECT_DOUBLE_EQ(voice.glottis().rest_area, voice.rest_area_base());
    EXPECT_DOUBLE_EQ(voice.glottis().jitter, 0.0245 * 0.1 + 0.0021);
    // The glide, not set_source, moves the glottis pitch.
    EXPECT_EQ(voice.glottis().f0, 110.0);
}

// The factor is 0.55 up to a scale of 0.9 and 1 from a scale of 1 on, with a straight line
// between: 0.55 + 0.45 · 0.05 / 0.1 = 0.775 at 0.95. Clamping at both ends keeps the child from
// going below 0.55 and larger bodies from going above 1.
TEST(HumanVoiceSource, OutputGainShrinksForSmallBodies) {
    EXPECT_DOUBLE_EQ(output_gain_factor(1.0), 1.0);
    EXPECT_DOUBLE_EQ(output_gain_factor(1.2), 1.0);
    EXPECT_DOUBLE_EQ(output_gain_factor(0.9), 0.55);
    EXPECT_DOUBLE_EQ(output_gain_factor(0.74), 0.55);
    EXPECT_NEAR(output_gain_factor(0.95), 0.775, 1e-12);
    const HumanVoice child(preset(BodyKind::Child), 2, 48000.0);
    const HumanVoice female(preset(BodyKind::AdultFemale), 2, 48000.0);
    EXPECT_DOUBLE_EQ(child.output_stage().settings().gain, 5.5e-7 * 0.55);
    EXPECT_DOUBLE_EQ(female.output_stage().settings().gain, 5.5e-7 * 0.55);
    // An even blend of male and female lands at scale 0.95, so the gain must follow the blended
    // body and not either preset.
    const HumanVoice blend(body_preset(BodyMix{0.5, 0.0}), 2, 48000.0);
    EXPECT_NEAR(blend.output_stage().settings().gain, 5.5e-7 * 0.775, 1e-18);
}

TEST(HumanVoiceSource, OutputStageUsesTheOutputRate) {
    const HumanVoice voice(preset(BodyKind::AdultMale), 2, 48000.0);
    const OutputStage::Settings& s = voice.output_stage().settings();
    // The stage runs after the reduction to 48 kHz, so its constants are built from that rate. The
    // 25 ms hold is 1200 samples; the internal 96 kHz would make it 2400.
    EXPECT_DOUBLE_EQ(s.dc_pole, std::exp(-2.0 * std::numbers::pi * 25.0 / 48000.0));
    EXPECT_EQ(s.hold_samples, 1200);
    EXPECT_DOUBLE_EQ(s.decay, std::exp(-1.0 / (0.2 * 48000.0)));
    EXPECT_EQ(voice.internal_rate(), 96000.0);
}

} // namespace
} // namespace vocalith
