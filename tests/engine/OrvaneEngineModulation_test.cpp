/*
 * Tests modulation from the slot record to the engine parameter it moves. A record given to
 * orve_mod_set_slot is cleaned and published, and the next render call ticks the bank once,
 * evaluates the slot's phase and writes base plus depth times value to the routed target. Results
 * therefore show only after a render, and the telemetry holds the phase at the start of the last
 * block. The tests read them through the flat calls or through the engine's fields, while the
 * cleaning and Euclidean tests call ModBank without an engine.
 */
#include "EngineTestSupport.h"
#include "ModBank.h"
#include "ModTargets.h"
#include "OrvaneEngineImpl.h"
#include "orve_handle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

using Orvane::FromHandle;
using Orvane::ModBank;

namespace {
// A free-running bipolar slot with one route. A rate of 0 holds it at phase 0, which gives the
// tests a constant value: -1 for the default shape 2 and +1 for shape 3.
OrvaneModSlotC lfo(float rateHz, int target, float depth, int shape = 2) {
    OrvaneModSlotC r{};
    r.type = 1;
    r.shape = shape;
    r.sync = 0;
    r.rateHz = rateHz;
    r.divisionBeats = 1.0f;
    r.bipolar = 1;
    r.euHits = 4;
    r.euSteps = 8;
    r.routeCount = 1;
    r.targets[0] = target;
    r.depths[0] = depth;
    return r;
}
} // namespace

// Bad fields are replaced one by one and the record is kept. Hits are limited by the cleaned step
// count, so 0 steps become 1 and 5 hits then become 1. Of the three routes, the first has a target
// out of range and the second a depth that is not a number; both are dropped, and the third moves
// up to index 0 with its depth of 1.7 cut to 1.
TEST(Modulation, SlotRecordsAreCleanedBeforePublishing) {
    OrvaneModSlotC r = lfo(1.0f, 0, 0.5f);
    r.type = 7;
    r.euSteps = 0;
    r.euHits = 5;
    r.euMorph = -3.0f;
    r.rateHz = NAN;
    r.divisionBeats = INFINITY;
    r.routeCount = 3;
    r.targets[0] = 60;
    r.depths[0] = 0.5f;
    r.targets[1] = 3;
    r.depths[1] = NAN;
    r.targets[2] = 2;
    r.depths[2] = 1.7f;
    const ModBank::Slot s = ModBank::Clean(r);
    EXPECT_EQ(s.type, 0);
    EXPECT_EQ(s.euSteps, 1);
    EXPECT_EQ(s.euHits, 1);
    EXPECT_EQ(s.euMorph, 0.0f);
    EXPECT_EQ(s.rateHz, 0.0f);
    EXPECT_EQ(s.divisionBeats, 1.0f);
    ASSERT_EQ(s.routeCount, 1);
    EXPECT_EQ(s.targets[0], 2);
    EXPECT_EQ(s.depths[0], 1.0f);
    // Entries past routeCount are reset to target -1 and depth 0, so no leftover of the dropped
    // routes remains.
    EXPECT_EQ(s.targets[1], -1);
    EXPECT_EQ(s.depths[1], 0.0f);

    // The upper limit is 16 steps: 40 becomes 16, and 30 hits are then held to those 16.
    r.euSteps = 40;
    r.euHits = 30;
    const ModBank::Slot capped = ModBank::Clean(r);
    EXPECT_EQ(capped.euSteps, 16);
    EXPECT_EQ(capped.euHits, 16);
}

TEST(Modulation, PreviewFunctions) {
    // Shape 2 is a ramp rising from -1 towards 1, that is 2 * phase - 1: phase 0.25 gives -0.5 and
    // phase 0.5 gives 0.
    EXPECT_FLOAT_EQ(orve_lfo_eval(2, 0.25, 1.0f), -0.5f);
    EXPECT_FLOAT_EQ(orve_lfo_eval(1, 0.75, 0.5f), 0.0f);
    EXPECT_FLOAT_EQ(orve_lfo_eval(3, 0.5, 1.0f), -1.0f);
    // The random shape draws one value per cycle, and the whole part of the phase picks the cycle:
    // 3.2 lies in cycle 3.
    EXPECT_FLOAT_EQ(orve_lfo_eval(5, 3.2, 1.0f), ModBank::RandomForCycle(3));
    EXPECT_FLOAT_EQ(orve_lfo_eval(4, 3.2, 1.0f), 0.01f * ModBank::RandomForCycle(3));
    EXPECT_EQ(orve_lfo_eval(5, -0.5, 1.0f), 0.0f) << "cycle -1 draws nothing";
    for (int s = 0; s < 8; ++s) EXPECT_EQ(orve_euclid_gate(4, 8, 0, s), s % 2 == 0 ? 1.0f : 0.0f) << s;
    // More hits than steps counts as a hit on each step, but a step index past the end, 8 of 8,
    // still gives 0.
    for (int s = 0; s < 8; ++s) EXPECT_EQ(orve_euclid_gate(9, 8, 0, s), 1.0f);
    EXPECT_EQ(orve_euclid_gate(9, 8, 0, 8), 0.0f);
    // Three hits over eight steps fall on 0, 3 and 6. A rotation of 1 moves them one step later,
    // to 1, 4 and 7, which leaves step 0 empty.
    EXPECT_EQ(orve_euclid_gate(3, 8, 0, 3), 1.0f);
    EXPECT_EQ(orve_euclid_gate(3, 8, 0, 6), 1.0f);
    EXPECT_EQ(orve_euclid_gate(3, 8, 1, 4), 1.0f);
    EXPECT_EQ(orve_euclid_gate(3, 8, 1, 7), 1.0f);
    EXPECT_EQ(orve_euclid_gate(3, 8, 1, 0), 0.0f);

    float series[5];
    // The five points include both ends of the range, so they lie at phases 0, 0.25, 0.5, 0.75 and
    // 1.
    orve_lfo_eval_series(2, series, 5, 1.0f, 0.0, 1.0);
    EXPECT_FLOAT_EQ(series[0], -1.0f);
    EXPECT_FLOAT_EQ(series[2], 0.0f);
    EXPECT_FLOAT_EQ(series[4], -1.0f) << "phase 1.0 starts the next cycle";
    orve_lfo_eval_series(2, nullptr, 5, 1.0f, 0.0, 1.0);

    EXPECT_EQ(std::string(orve_mod_target_stable_name(0)), "resonatorStructure");
    EXPECT_EQ(std::string(orve_mod_target_stable_name(51)), "head3Div");
    // Targets run from 0 to 51. An index outside that range gives an empty string, not a null
    // pointer, so it can be turned into a std::string directly.
    EXPECT_EQ(std::string(orve_mod_target_stable_name(52)), "");
    EXPECT_EQ(std::string(orve_mod_target_stable_name(-1)), "");
}

// A host block of 1000 frames is longer than the prepared maximum of 256, yet it must count as one
// tick. The three blocks read phases 0, 0.0208 and 0.0417; ticking once per smaller piece would
// leave the phase further on.
TEST(Modulation, AOneHertzSlotAdvancesOncePerHostBlock) {
    EnginePtr e = MakeEngine(512, 48000.0);
    orve_prepare(e.get(), 48000.0, 256);
    const OrvaneModSlotC r = lfo(1.0f, Orvane::kModTextureMix, 0.0f);
    orve_mod_set_slot(e.get(), 0, &r);
    StereoBlock out(1000);
    float phase = -1.0f;
    for (int block = 1; block <= 3; ++block) {
        orve_render(e.get(), nullptr, out.left.data(), out.right.data(), 1000);
        orve_mod_read_telemetry(e.get(), 0, &phase, nullptr);
        // Each tick evaluates the clock at the block's start.
        EXPECT_NEAR(phase, (block - 1) * 1000.0 / 48000.0, 1e-5) << block;
    }
}

// The value written is base + depth * output. With depth 0 that is the base, 0.4, though the
// target still counts as active; with the square at +1 and depth 0.5 it is 0.9.
TEST(Modulation, RoutesDriveTargetsAroundTheirBaseAndReleaseOnce) {
    EnginePtr e = MakeEngine(256, 48000.0);
    auto* engine = FromHandle(e.get());
    orve_set_texture_mix(e.get(), 0.4f);
    const OrvaneModSlotC r = lfo(0.0f, Orvane::kModTextureMix, 0.0f); // a depth-0 route still activates
    orve_mod_set_slot(e.get(), 1, &r);
    StereoBlock out(256);
    orve_render(e.get(), nullptr, out.left.data(), out.right.data(), 256);
    uint8_t active[52] = {};
    orve_mod_read_target_active(e.get(), active, 52);
    EXPECT_EQ(active[Orvane::kModTextureMix], 1);
    float values[52];
    orve_mod_read_target_values(e.get(), values, 52);
    EXPECT_FLOAT_EQ(values[Orvane::kModTextureMix], 0.4f);

    OrvaneModSlotC deep = lfo(0.0f, Orvane::kModTextureMix, 0.5f, 3); // square at phase 0: +1
    orve_mod_set_slot(e.get(), 1, &deep);
    orve_render(e.get(), nullptr, out.left.data(), out.right.data(), 256);
    EXPECT_FLOAT_EQ(engine->textureMix, 0.9f);

    // Clearing changes nothing by itself. The next render sees that no slot drives the target any
    // more, puts the base back and marks the target inactive.
    orve_mod_clear_slot(e.get(), 1);
    orve_render(e.get(), nullptr, out.left.data(), out.right.data(), 256);
    EXPECT_FLOAT_EQ(engine->textureMix, 0.4f) << "the base is restored once";
    EXPECT_FALSE(engine->modActive[Orvane::kModTextureMix]);
    engine->SetTextureMix(0.7f); // a direct setter is not overwritten afterwards
    orve_render(e.get(), nullptr, out.left.data(), out.right.data(), 256);
    EXPECT_FLOAT_EQ(engine->textureMix, 0.7f);
}

// The audio thread skips slots that are off without reading them: a slot turned on after idle
// blocks (any of the eight) drives its target from the next block, and turning one off while another
// stays on releases only its own target.
TEST(Modulation, SlotsTurnedOnAfterIdleBlocksDriveTheirTargetsFromTheNextBlock) {
    EnginePtr e = MakeEngine(256, 48000.0);
    auto* engine = FromHandle(e.get());
    orve_set_texture_mix(e.get(), 0.4f);
    orve_set_reverb_mix(e.get(), 0.2f);
    StereoBlock out(256);
    for (int i = 0; i < 4; ++i) orve_render(e.get(), nullptr, out.left.data(), out.right.data(), 256);
    EXPECT_FLOAT_EQ(engine->textureMix, 0.4f);

    const OrvaneModSlotC texture = lfo(0.0f, Orvane::kModTextureMix, 0.5f, 3); // square at phase 0: +1
    const OrvaneModSlotC reverb = lfo(0.0f, Orvane::kModReverbMix, 0.25f, 3);
    // The last of the eight slots is set first and a lower one after it, with idle slots between
    // them, so the result cannot depend on slots being filled in order.
    orve_mod_set_slot(e.get(), 7, &texture);
    orve_mod_set_slot(e.get(), 2, &reverb);
    orve_render(e.get(), nullptr, out.left.data(), out.right.data(), 256);
    EXPECT_FLOAT_EQ(engine->textureMix, 0.9f);
    EXPECT_TRUE(engine->modActive[Orvane::kModReverbMix]);

    orve_mod_clear_slot(e.get(), 7);
    orve_render(e.get(), nullptr, out.left.data(), out.right.data(), 256);
    EXPECT_FLOAT_EQ(engine->textureMix, 0.4f);
    EXPECT_FALSE(engine->modActive[Orvane::kModTextureMix]);
    EXPECT_TRUE(engine->modActive[Orvane::kModReverbMix]);

    // With the last active slot gone the bank is idle again, and slot 7 must still wake it from
    // there on the very next block.
    orve_mod_clear_slot(e.get(), 2);
    orve_render(e.get(), nullptr, out.left.data(), out.right.data(), 256);
    EXPECT_FALSE(engine->modActive[Orvane::kModReverbMix]);
    orve_mod_set_slot(e.get(), 7, &texture);
    orve_render(e.get(), nullptr, out.left.data(), out.right.data(), 256);
    EXPECT_FLOAT_EQ(engine->textureMix, 0.9f);
}

// Phase is built up tick by tick, not computed as rate * time. After the change the next 0.01 s
// adds 0.5 * 0.01 to the old 0.2, giving 0.205; rate * time would jump back to 0.5 * 0.11 = 0.055.
TEST(Modulation, FreeRunningPhaseStaysContinuousWhenTheRateChanges) {
    EnginePtr e = MakeEngine(480, 48000.0);
    OrvaneModSlotC r = lfo(2.0f, Orvane::kModResonatorPosition, 0.1f);
    orve_mod_set_slot(e.get(), 2, &r);
    StereoBlock out(480);
    // Eleven blocks of 0.01 s, because a tick reads the clock at the start of its block: the
    // eleventh starts at 0.1 s.
    for (int i = 0; i < 11; ++i) orve_render(e.get(), nullptr, out.left.data(), out.right.data(), 480);
    float before = 0.0f;
    orve_mod_read_telemetry(e.get(), 2, &before, nullptr); // at t = 0.1 s: 0.2 cycles
    EXPECT_NEAR(before, 0.2f, 1e-4);
    r.rateHz = 0.5f;
    orve_mod_set_slot(e.get(), 2, &r);
    orve_render(e.get(), nullptr, out.left.data(), out.right.data(), 480);
    float after = 0.0f;
    orve_mod_read_telemetry(e.get(), 2, &after, nullptr);
    EXPECT_NEAR(after, 0.2f + 0.5f * 0.01f, 1e-4) << "the new rate continues from the old phase";
}

TEST(Modulation, SyncedSlotsFollowTheBeatClockAndHostJumps) {
    EnginePtr e = MakeEngine(480, 48000.0);
    OrvaneModSlotC r = lfo(1.0f, Orvane::kModResonatorPosition, 0.1f);
    // Once synced, the slot no longer uses rateHz: 1 Hz would give a phase of 0.1 after 0.1 s,
    // while the beat clock gives 0.2.
    r.sync = 1;
    r.divisionBeats = 0.0f; // one cycle per beat
    orve_mod_set_slot(e.get(), 3, &r);
    StereoBlock out(480);
    for (int i = 0; i < 11; ++i) orve_render(e.get(), nullptr, out.left.data(), out.right.data(), 480);
    float phase = 0.0f;
    orve_mod_read_telemetry(e.get(), 3, &phase, nullptr);
    EXPECT_NEAR(phase, 0.2f, 1e-4) << "0.1 s at 120 BPM is 0.2 beats";

    orve_auto_set_host_beat_position(e.get(), 7.5);
    orve_render(e.get(), nullptr, out.left.data(), out.right.data(), 480);
    orve_render(e.get(), nullptr, out.left.data(), out.right.data(), 480);
    // The phase is the fraction of the beat position, so 12.25 reads 0.25. The following block
    // gets no new position and moves on by 0.01 s at 120 BPM, which is 0.02 beats, to 0.27.
    orve_auto_set_host_beat_position(e.get(), 12.25);
    orve_render(e.get(), nullptr, out.left.data(), out.right.data(), 480);
    orve_mod_read_telemetry(e.get(), 3, &phase, nullptr);
    EXPECT_NEAR(phase, 0.25f, 1e-4) << "a jump re-anchors the clock";
    orve_render(e.get(), nullptr, out.left.data(), out.right.data(), 480);
    orve_mod_read_telemetry(e.get(), 3, &phase, nullptr);
    EXPECT_NEAR(phase, 0.27f, 1e-4) << "a repeated position runs on from the tempo";
}

// One cycle of one beat holds eight steps, so k / 8 is the start of step k. With full morph a hit
// falls from 1 across its step and has reached 0.5 halfway through step 0, while step 1 has no hit
// and stays at 0. Bipolar output stretches 0..1 to -1..1, so the empty step reads -1 and the start
// of the hit on step 3 still reads 1.
TEST(Modulation, EuclideanMorphAndBipolarOutput) {
    ModBank bank;
    ModBank::Slot s;
    s.type = 2;
    s.sync = true;
    s.divisionBeats = 1.0f;
    s.euHits = 3;
    s.euSteps = 8;
    s.euMorph = 1.0f;
    s.bipolar = false;
    EXPECT_FLOAT_EQ(bank.slotValueFrom(0, s, 0.0, 0.0), 1.0f);
    EXPECT_FLOAT_EQ(bank.slotValueFrom(0, s, 0.5 / 8.0, 0.0), 0.5f);
    EXPECT_FLOAT_EQ(bank.slotValueFrom(0, s, 1.5 / 8.0, 0.0), 0.0f);
    s.bipolar = true;
    EXPECT_FLOAT_EQ(bank.slotValueFrom(0, s, 1.5 / 8.0, 0.0), -1.0f);
    EXPECT_FLOAT_EQ(bank.slotValueFrom(0, s, 3.0 / 8.0, 0.0), 1.0f);
}

TEST(Modulation, BreatheTouchesItsFiveTargets) {
    EnginePtr e = MakeEngine(256, 48000.0);
    // An amount that is not a number is stored as 0, so it cannot spread into the targets.
    orve_mod_set_breathe(e.get(), 1, NAN);
    EXPECT_EQ(FromHandle(e.get())->breatheAmount, 0.0f);
    orve_mod_set_breathe(e.get(), 1, 0.5f);
    StereoBlock out(256);
    orve_render(e.get(), nullptr, out.left.data(), out.right.data(), 256);
    uint8_t active[52] = {};
    orve_mod_read_target_active(e.get(), active, 52);
    for (int t : {1, 4, 5, 13, 14}) EXPECT_EQ(active[t], 1) << t;
    EXPECT_EQ(active[0], 0);
    // The amount stays at 0.5 and only the switch goes to 0; that alone releases the target at the
    // next render.
    orve_mod_set_breathe(e.get(), 0, 0.5f);
    orve_render(e.get(), nullptr, out.left.data(), out.right.data(), 256);
    orve_mod_read_target_active(e.get(), active, 52);
    EXPECT_EQ(active[1], 0);
}
