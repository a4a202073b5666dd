/*
 * Sends settings through the flat interface and checks where each one lands: in the getter, in the
 * engine's own field and, normalised, in modBase. The excitation cutoff and resonance can also
 * follow instead of holding a value, which their getters report as -1. The cutoff's host word is
 * decoded by local helpers, so the engine's packing is checked from outside. Calls within a test
 * build on one another, so moving a setter changes what later lines expect. The motor test also
 * renders, since its effect on brightness is checked after blocks have run.
 */
#include "EngineTestSupport.h"
#include "ModTargets.h"
#include "OrvaneEngineImpl.h"
#include "orve_handle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using Orvane::FromHandle;
using Orvane::OrvaneEngineImpl;

namespace {
// The cast drops the upper half of the word, flag included, and memcpy reads the remaining 32 bits
// as a float without breaking aliasing rules.
float wordValue(uint64_t word) {
    const auto bits = static_cast<uint32_t>(word);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}
// The follow flag is bit 32, just above the float's bits.
bool wordFollow(uint64_t word) { return (word >> 32) & 1u; }
} // namespace

TEST(EngineControls, ExcitationCutoffStoresClampedHzAndTracksItsHostWord) {
    EnginePtr e = MakeEngine();
    auto* engine = FromHandle(e.get());
    EXPECT_EQ(orve_get_excitation_cutoff_hz(e.get()), -1.0f);
    EXPECT_EQ(wordValue(engine->cutoffHostWord.load()), 0.5f);
    EXPECT_TRUE(wordFollow(engine->cutoffHostWord.load()));

    // 5 Hz is raised to the lower limit of 20 Hz, which is 0 on the normalised scale. Sending a
    // frequency also ends following.
    orve_set_excitation_cutoff_hz(e.get(), 5.0f);
    EXPECT_EQ(orve_get_excitation_cutoff_hz(e.get()), 20.0f);
    EXPECT_EQ(engine->modBase[Orvane::kModExcitationCutoff], 0.0f);
    EXPECT_FALSE(wordFollow(engine->cutoffHostWord.load()));

    orve_set_excitation_cutoff_hz(e.get(), 30000.0f);
    EXPECT_EQ(orve_get_excitation_cutoff_hz(e.get()), 21000.0f);
    EXPECT_FLOAT_EQ(engine->modBase[Orvane::kModExcitationCutoff], 1.0f);
    // Kept to show that switching to follow changes the flag and not the value beside it.
    const float bitsBefore = wordValue(engine->cutoffHostWord.load());

    // -1 is not limited to 20 Hz like other low values: it is the request to follow, and the
    // getter returns the same number.
    orve_set_excitation_cutoff_hz(e.get(), -1.0f);
    EXPECT_EQ(orve_get_excitation_cutoff_hz(e.get()), -1.0f);
    EXPECT_TRUE(wordFollow(engine->cutoffHostWord.load()));
    EXPECT_EQ(wordValue(engine->cutoffHostWord.load()), bitsBefore) << "follow keeps the normalised bits";
    EXPECT_FLOAT_EQ(engine->modBase[Orvane::kModExcitationCutoff], 1.0f) << "follow leaves the base alone";

    // Leaving follow restores the cutoff held before it, here the 21000 Hz limit. The 1 Hz
    // tolerance leaves room for rounding between hertz and the normalised value.
    orve_set_excitation_cutoff_follow(e.get(), false);
    EXPECT_NEAR(orve_get_excitation_cutoff_hz(e.get()), 21000.0f, 1.0f);
    orve_set_excitation_cutoff_normalized(e.get(), 0.0f);
    EXPECT_FLOAT_EQ(orve_get_excitation_cutoff_hz(e.get()), 20.0f);
    orve_set_excitation_cutoff_follow(e.get(), true);
    EXPECT_EQ(orve_get_excitation_cutoff_hz(e.get()), -1.0f);
    // A normalised write does not end following, unlike a write in hertz: the getter stays at -1
    // while the word takes 0.7 for later use.
    orve_set_excitation_cutoff_normalized(e.get(), 0.7f);
    EXPECT_EQ(orve_get_excitation_cutoff_hz(e.get()), -1.0f) << "while following, only the word changes";
    EXPECT_EQ(wordValue(engine->cutoffHostWord.load()), 0.7f);
}

TEST(EngineControls, ExcitationResonanceFollowsTheSameRules) {
    EnginePtr e = MakeEngine();
    auto* engine = FromHandle(e.get());
    EXPECT_EQ(orve_get_excitation_resonance(e.get()), -1.0f);
    // Resonance is already on a 0 to 1 scale, so setting, base and getter share one number and 0.4
    // comes back exactly after a spell of following.
    orve_set_excitation_resonance(e.get(), 0.4f);
    EXPECT_EQ(orve_get_excitation_resonance(e.get()), 0.4f);
    EXPECT_FLOAT_EQ(engine->modBase[Orvane::kModExcitationResonance], 0.4f);
    orve_set_excitation_resonance_follow(e.get(), true);
    EXPECT_EQ(orve_get_excitation_resonance(e.get()), -1.0f);
    orve_set_excitation_resonance_follow(e.get(), false);
    EXPECT_EQ(orve_get_excitation_resonance(e.get()), 0.4f);
    orve_set_excitation_resonance_normalized(e.get(), 0.25f);
    EXPECT_EQ(orve_get_excitation_resonance(e.get()), 0.25f);
}

TEST(EngineControls, PackedHostWordsKeepValueBitsAndFollowFlag) {
    const uint64_t w = OrvaneEngineImpl::PackExcitationAUState(0.75f, true);
    float v;
    bool follow;
    OrvaneEngineImpl::UnpackExcitationAUState(w, v, follow);
    EXPECT_EQ(v, 0.75f);
    EXPECT_TRUE(follow);
    // Value and flag fill bits 0 to 32, so nothing may be set from bit 33 up.
    EXPECT_EQ(w >> 33, 0u);
}

TEST(EngineControls, ExciterSettingsAreClampedAndStored) {
    EnginePtr e = MakeEngine();
    auto* engine = FromHandle(e.get());
    orve_set_exciter_mode(e.get(), 12);
    EXPECT_EQ(engine->exciterMode, 9);
    // Slot A does not limit its kind to a range: 2 leaves it at 0, while the larger 10 is
    // accepted.
    orve_set_exciter_slot_a_kind(e.get(), 2);
    EXPECT_EQ(engine->slotAKind, 0);
    orve_set_exciter_slot_a_kind(e.get(), 10);
    EXPECT_EQ(engine->slotAKind, 10);
    orve_set_friction(e.get(), 3.0f);
    EXPECT_EQ(engine->friction, 1.0f);
    EXPECT_EQ(engine->modBase[Orvane::kModExciterFriction], 1.0f);

    orve_set_exciter_envelope(e.get(), 0.004f, 8.0f, 0.5f, 0.0005f);
    EXPECT_EQ(orve_get_exciter_attack(e.get()), 0.004f);
    EXPECT_EQ(orve_get_exciter_decay(e.get()), 8.0f);
    // Times sit on a logarithmic scale starting at 1 ms: 0.004 s is four times that, and ln 4 / ln
    // 4000 is about 0.167. The 8 s decay is the top of its scale, and the 0.5 ms release falls
    // below the start and gives 0.
    EXPECT_NEAR(engine->modBase[Orvane::kModExciterAttack], std::log(4.0) / std::log(4000.0), 1e-6);
    EXPECT_NEAR(engine->modBase[Orvane::kModExciterDecay], 1.0f, 1e-6);
    EXPECT_EQ(engine->modBase[Orvane::kModExciterRelease], 0.0f);
    orve_set_exciter_sustain(e.get(), 0.25f);
    EXPECT_EQ(orve_get_exciter_sustain(e.get()), 0.25f);
    EXPECT_EQ(orve_get_exciter_attack(e.get()), 0.004f) << "one setter replaces one value";
    orve_set_exciter_spread(e.get(), NAN);
    EXPECT_EQ(engine->modBase[Orvane::kModExciterSpread], 0.0f);
}

TEST(EngineControls, MotorSpeedStepsAndRateLimits) {
    EnginePtr e = MakeEngine();
    auto* engine = FromHandle(e.get());
    struct Case {
        int step;
        float hz;
    } steps[] = {{-1, 0.0f}, {0, 0.0f}, {1, 2.5f}, {2, 5.5f}, {3, 9.0f}, {40, 9.0f}};
    for (const Case& c : steps) {
        orve_set_motor_speed(e.get(), c.step);
        EXPECT_EQ(engine->motorRateHz, c.hz) << c.step;
    }
    orve_set_motor_rate(e.get(), 20.0f);
    EXPECT_EQ(engine->motorRateHz, 9.0f);
    // NaN must not reach the rate, where it would spread into whatever is computed from it; it
    // stops the motor, as negative infinity does.
    orve_set_motor_rate(e.get(), NAN);
    EXPECT_EQ(engine->motorRateHz, 0.0f);
    orve_set_motor_rate(e.get(), -INFINITY);
    EXPECT_EQ(engine->motorRateHz, 0.0f);
}

TEST(EngineControls, MotorDipsTheResonatorBusAndBrightnessWhileRunning) {
    EnginePtr e = MakeEngine(256, 48000.0);
    auto* engine = FromHandle(e.get());
    orve_set_resonator_brightness(e.get(), 0.8f);
    orve_set_motor_speed(e.get(), 3);
    StereoBlock out(256);
    // 200 blocks are about 1.07 s, more than nine turns at 9 Hz, so the motor is well under way
    // when it is checked.
    for (int i = 0; i < 200; ++i) orve_render(e.get(), nullptr, out.left.data(), out.right.data(), 256);
    EXPECT_FALSE(engine->motor.idle);
    // Not a strict comparison, because the last block can end at any point of the dip, including
    // where brightness is at its full setting.
    EXPECT_LE(engine->effectiveBrightness, 0.8f);
    orve_set_motor_speed(e.get(), 0);
    // About 2.1 s with the speed at 0, giving the motor time to settle before idle and the
    // restored brightness are checked.
    for (int i = 0; i < 400; ++i) orve_render(e.get(), nullptr, out.left.data(), out.right.data(), 256);
    EXPECT_TRUE(engine->motor.idle);
    EXPECT_FLOAT_EQ(engine->effectiveBrightness, 0.8f) << "brightness restored when the motor stops";
}

TEST(EngineControls, DroneAndWidthSettings) {
    EnginePtr e = MakeEngine();
    auto* engine = FromHandle(e.get());
    orve_set_drone_detune(e.get(), 30.0f);
    EXPECT_EQ(engine->droneDetune, 12.0f);
    EXPECT_FLOAT_EQ(engine->modBase[Orvane::kModDroneDetune], 1.0f);
    orve_set_drone_detune(e.get(), 0.0f);
    // Detune runs to both sides of zero, so no detune is 0.5 in the base and the upper limit of 12
    // is 1.
    EXPECT_FLOAT_EQ(engine->modBase[Orvane::kModDroneDetune], 0.5f);
    orve_set_bloom(e.get(), NAN);
    EXPECT_EQ(orve_get_bloom(e.get()), 1.0f) << "clamps send NaN to the upper bound";
    orve_set_voice_width(e.get(), -2.0f);
    EXPECT_EQ(engine->voiceWidth, 0.0f);
}
