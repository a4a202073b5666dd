// The voice's render path: control ticks on their period, the lung and pitch control driven by
// the gate and by gestures on the source slots, and a real-time safe, finite output.
#include "AllocationCounter.h"

#include "anatomy/human/BodyPreset.h"
#include "control/score/Gesture.h"
#include "voice/human_voice/HumanVoice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace vocalith {
namespace {

constexpr double kFs = 48000.0;
// Seconds per control tick, 1/750 s. It counts output samples, so it does not depend on the
// internal rate.
constexpr double kDt = 64.0 / kFs;

// `n` is the number of internal samples per output sample: 48 kHz with n = 2 runs at 96 kHz inside
// and ticks every 128 internal samples.
std::unique_ptr<HumanVoice> male_voice(double fs = kFs, unsigned n = 2) {
    return std::make_unique<HumanVoice>(kBodyPresets[static_cast<std::size_t>(BodyKind::AdultMale)], n, fs);
}

// A gesture holding `slot` at `value` from before time 0 until `until`.
Gesture holding(std::size_t slot, double value, double weight = 1.0, double until = 10.0) {
    Gesture g;
    // Starting a second early puts the gesture at its full weight by the first tick, so the tests
    // can use `weight` directly in their expected values.
    g.onset = -1.0;
    g.releaseAt = until;
    g.release = 0.1;
    g.weight = weight;
    g.targets[slot] = value;
    return g;
}

// Continues from wherever the voice stands, so successive calls render one unbroken signal.
std::vector<float> render(HumanVoice& v, double seconds) {
    std::vector<float> out(static_cast<std::size_t>(seconds * v.output_rate()));
    v.render(out.data(), out.size());
    return out;
}

// Level of `x` from sample `from` to the end; `from` must be below the size, or the mean divides
// by zero.
double rms(const std::vector<float>& x, std::size_t from = 0) {
    double s = 0.0;
    for (std::size_t i = from; i < x.size(); ++i) s += double(x[i]) * x[i];
    return std::sqrt(s / double(x.size() - from));
}

TEST(HumanVoiceRender, ControlTicksEvery64OutputSamples) {
    const struct {
        double fs;
        unsigned n;
        std::int64_t period;
    } cases[] = {{48000.0, 2, 128}, {96000.0, 1, 64}, {44100.0, 2, 128}};
    for (const auto& c : cases) {
        auto v = male_voice(c.fs, c.n);
        EXPECT_EQ(v->control_period(), c.period);
        float out[65];
        v->render(out, 1); // the first internal sample runs a tick
        EXPECT_DOUBLE_EQ(v->now(), 64.0 / c.fs);
        // The tick reloads the countdown before the output sample's n internal samples are taken
        // off: 128 - 2 = 126, or 64 - 1 = 63 at n = 1.
        EXPECT_EQ(v->countdown(), c.period - static_cast<std::int64_t>(c.n));
        // The other 63 samples use up the period, but a countdown of 0 does not tick by itself.
        // The next tick waits for the next internal sample, so the clock stands still until then.
        v->render(out, 63);
        EXPECT_DOUBLE_EQ(v->now(), 64.0 / c.fs);
        EXPECT_EQ(v->countdown(), 0);
        v->render(out, 1);
        EXPECT_DOUBLE_EQ(v->now(), 2 * 64.0 / c.fs);
    }
}

TEST(HumanVoiceRender, GateDrivesTheSubglottalPressureAndTension) {
    auto v = male_voice();
    v->set_gate(1.0);
    float out[64];
    v->render(out, 64);
    // One tick with the 25 ms rise gives a drive of 0.052, and so a pressure of about 407 out of
    // 7845.32 (8 · 980.665).
    EXPECT_NEAR(v->lungs().drive, 1.0 - std::exp(-kDt / 0.025), 1e-12);
    EXPECT_NEAR(v->lungs().subglottal, v->lungs().drive * 7845.32, 1e-6); // ramped over the block
    // 0.4 s is 16 time constants, enough to bring the pressure within 1 of its final value.
    render(*v, 0.4);
    EXPECT_NEAR(v->lungs().subglottal, 7845.32, 1.0);
    EXPECT_NEAR(v->glottis().tension, 0.5, 1e-6);

    // Closing the gate lets the pressure decay with 70 ms, and the voice falls silent.
    v->set_gate(0.0);
    const double before = v->lungs().drive;
    v->render(out, 64);
    EXPECT_NEAR(v->lungs().drive, before * std::exp(-kDt / 0.07), 1e-9);
    const auto tail = render(*v, 1.0);
    EXPECT_LT(std::abs(v->lungs().subglottal), 1.0);
    // Only the last 0.1 s counts, since the start of the tail still holds the decaying voice.
    EXPECT_LT(rms(tail, tail.size() - 4800), 1e-4);
}

TEST(HumanVoiceRender, BreathingInGestureMakesThePressureNegativeDespiteTheGate) {
    auto v = male_voice();
    v->set_gate(1.0);
    const Gesture g = holding(Slot::lungDrive, -0.5);
    v->score().add_all({&g, 1});
    render(*v, 0.3);
    // Full drive at -0.5 would be about -3923; the bound of -3138 leaves room for the approach.
    EXPECT_LT(v->lungs().subglottal, -0.4 * 7845.32);
}

TEST(HumanVoiceRender, PitchGestureOverridesTheSungFundamental) {
    auto v = male_voice();
    const Gesture g = holding(Slot::pitchHz, 220.0);
    v->score().add_all({&g, 1});
    float out[1];
    v->render(out, 1);
    ASSERT_TRUE(v->pitch_override().has_value());
    // The sung 110 Hz stays in the weighted mean with weight 0.02: (0.02 · 110 + 1 · 220) / (0.02
    // + 1) = 217.8 Hz, slightly short of the gesture's own value.
    EXPECT_NEAR(*v->pitch_override(), (2.2 + 220.0) / 1.02, 1e-12);
    const double target = (2.2 + 220.0) / 1.02;
    // The override is the goal, not the pitch itself: the first tick glides from 110 to about
    // 113.3 Hz with a 30 ms time constant.
    EXPECT_NEAR(v->fundamental(), 110.0 * std::pow(target / 110.0, 1.0 - std::exp(-kDt / 0.03)), 1e-9);
    EXPECT_EQ(v->glottis().f0, v->fundamental());
    render(*v, 0.5);
    EXPECT_NEAR(v->fundamental(), target, 1e-3);
}

TEST(HumanVoiceRender, SourceSlotsSetTheGlottisEachTick) {
    auto v = male_voice();
    SourceUpdate u;
    u.vibratoDepth = 10.0;
    v->set_source(u);
    const Gesture gs[] = {holding(Slot::aspiration, 0.3, 1.0, 0.2),
                          holding(Slot::glottalClosure, 0.8, 4.0, 0.2),
                          holding(Slot::vibratoDepth, 50.0, 1.0, 0.2)};
    v->score().add_all(gs);
    float out[64];
    v->render(out, 1);
    // Aspiration adds half its value to the base area that the source settings gave, here 0.15.
    EXPECT_NEAR(v->glottis().rest_area, 0.3 * 0.5 + v->rest_area_base(), 1e-15);
    EXPECT_NEAR(v->glottis().closure, 0.8, 1e-15);
    // The source's 10 takes part with weight 0.05, which gives 48.1. With the gesture's weight at
    // 0 the same mean is 10 again, as checked below.
    EXPECT_NEAR(v->glottis().vibrato_depth, (0.05 * 10.0 + 50.0) / 1.05, 1e-12);
    EXPECT_FALSE(v->pitch_override().has_value());

    // Once the score has emptied, the rest area and closure return; the vibrato depth stays.
    render(*v, 0.6);
    ASSERT_TRUE(v->score().empty());
    // One more full block guarantees a tick that sees the empty score.
    v->render(out, 64);
    EXPECT_EQ(v->glottis().rest_area, v->rest_area_base());
    EXPECT_EQ(v->glottis().closure, 0.0);
    EXPECT_NEAR(v->glottis().vibrato_depth, 10.0, 1e-9);
}

TEST(HumanVoiceRender, TelemetryTapsFollowTheRender) {
    auto v = male_voice();
    v->set_gate(1.0);
    const auto out = render(*v, 0.5);
    const VoiceTelemetryTaps& t = v->taps();
    // Two clocks are in use: this count and the energy frames, one per four samples, follow the
    // internal rate, while `write` follows the output.
    EXPECT_EQ(t.internal_samples, 2 * out.size());
    EXPECT_EQ(t.energy_frames, 2 * out.size() / 4);
    EXPECT_EQ(t.write, out.size() % VoiceTelemetryTaps::kRingSize);
    // About 110 cycles per second once voiced; the newest start is recent.
    EXPECT_GT(t.cycle_count, 40u);
    // Half a second at 110 Hz holds 55 cycles, less those lost while the pressure builds up.
    EXPECT_LT(t.cycle_count, 60u);
    // Adding 7 is stepping back by one modulo 8: after 50 cycles the newest start is in slot 57 %
    // 8 = 1, the same as 49 % 8.
    const std::uint32_t newest = t.cycle_starts[(t.cycle_count + 7) % 8];
    const std::uint32_t before = t.cycle_starts[(t.cycle_count + 6) % 8];
    // Masking the unsigned difference keeps it right across the wrap at 4096: from 3760 to 100
    // gives 436, one period in output samples.
    EXPECT_NEAR(double((newest - before) & 4095u), 48000.0 / 110.0, 25.0);
    double energy = 0.0;
    for (double e : t.section_energy) energy += e;
    EXPECT_GT(energy, 0.0);
    EXPECT_GT(v->output_stage().sample_count(), 0u);
}

TEST(HumanVoiceRender, RenderAllocatesNothingAndStaysFinite) {
    auto v = male_voice();
    v->set_gate(1.0);
    std::vector<Gesture> gs = {holding(Slot::jaw, 2.5), holding(Slot::tbY, 9.2), holding(Slot::lipAp, -0.4)};
    // Two gestures release during the first render and the third outlasts both, so holding,
    // releasing and removal all run under the allocation count.
    gs[0].releaseAt = 0.2;
    gs[1].releaseAt = 0.3;
    v->score().add_all(gs);
    std::vector<float> out(48000);
    std::vector<float> more(24000);
    // Voice, score and both buffers are set up before this point, so that only rendering and the
    // setters are counted.
    testing_support::AllocationScope scope;
    v->render(out.data(), out.size());
    // Undefined settings must not reach the output either.
    SourceUpdate bad;
    bad.f0 = std::numeric_limits<double>::quiet_NaN();
    bad.pressure = std::numeric_limits<double>::infinity();
    bad.glide = std::numeric_limits<double>::quiet_NaN();
    v->set_source(bad);
    v->set_gate(std::numeric_limits<double>::quiet_NaN());
    v->render(more.data(), more.size());
    EXPECT_EQ(scope.Count(), 0);
    for (float x : out) ASSERT_TRUE(std::isfinite(x));
    for (float x : more) ASSERT_TRUE(std::isfinite(x));
    // Silence would pass the finite checks as well, so the first render must also be audible.
    EXPECT_GT(rms(out), 1e-3);
    EXPECT_TRUE(std::isfinite(v->fundamental()));
}

} // namespace
} // namespace vocalith
