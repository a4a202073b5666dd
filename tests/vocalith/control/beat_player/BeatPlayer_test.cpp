/*
 * Drives the beat player by calling schedule with a moving time and reads the gestures it puts
 * into a GestureScore. Each call takes the steps due up to 0.2 s ahead, moves next_step past them
 * and adds gestures for those that sound. The tests compare onsets and release times with step
 * times worked out by hand or with a recipe built directly, and find gestures by the slot they
 * target.
 */
#include "control/beat_player/BeatPlayer.h"

#include "AllocationCounter.h"
#include "control/articulators/ControlVector.h"
#include "phonetics/beatbox/BeatRecipes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace vocalith {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kTol = 1e-12;
// 440 * 2^((40 - 69) / 12), the pitch of MIDI note 40, expected wherever a hit carries no usable
// note.
constexpr double kNote40Hz = 82.40688922821748;

// An omitted note or velocity stays nullopt in the step, which leaves the choice of default to the
// player.
BeatPatternEntry hit(const char* symbol, std::optional<double> note = std::nullopt,
                     std::optional<double> velocity = std::nullopt) {
    return BeatStep{note, velocity, Label(symbol)};
}

constexpr BeatPatternEntry rest = std::nullopt;

// Step 0 stays due at time 0 unless a test moves the origin afterwards.
BeatPlayer playing(std::vector<BeatPatternEntry> pattern, double tempo, double swing = 0.0) {
    BeatPlayer player;
    player.set_pattern(pattern);
    player.set_tempo(tempo);
    player.set_swing(swing);
    player.set_enabled(true);
    return player;
}

// A NaN target means that the gesture leaves the slot alone, so it is the test for membership. The
// matches are copies in score order and do not depend on the score afterwards.
std::vector<Gesture> on_slot(std::span<const Gesture> gestures, std::size_t slot) {
    std::vector<Gesture> found;
    for (const Gesture& g : gestures) {
        if (!std::isnan(g.targets[slot])) found.push_back(g);
    }
    return found;
}

TEST(BeatPlayer, StartsDormantWithTheDefaults) {
    BeatPlayer player;
    EXPECT_FALSE(player.enabled());
    EXPECT_EQ(player.tempo(), 96.0);
    EXPECT_EQ(player.swing(), 0.0);
    EXPECT_TRUE(player.pattern().empty());
    EXPECT_EQ(player.next_step(), 0);
    // 60 / 96 / 4 = 0.15625 s: a step is a quarter of a beat.
    EXPECT_DOUBLE_EQ(player.step_length(), 0.15625);
}

TEST(BeatPlayer, StepsFollowTheTempoAndSwingDelaysTheOddOnes) {
    BeatPlayer player = playing({hit("B")}, 120.0, 0.5);
    EXPECT_DOUBLE_EQ(player.step_length(), 0.125);
    EXPECT_DOUBLE_EQ(player.due_time(0), 0.0);
    // At swing 0.5 an odd step comes a quarter of a step late, 0.03125 s of 0.125 s, while even
    // steps stay on the grid.
    EXPECT_DOUBLE_EQ(player.due_time(1), 0.125 + 0.03125);
    EXPECT_DOUBLE_EQ(player.due_time(2), 0.25);
    EXPECT_DOUBLE_EQ(player.due_time(3), 0.375 + 0.03125);
    EXPECT_DOUBLE_EQ(player.due_time(-1), -0.125); // negative steps never swing

    // Step 4 is pinned to 2.0 s and the others count from it: step 5 falls at 2.0 + 0.125 plus the
    // swing delay.
    player.set_origin(2.0, 4);
    EXPECT_DOUBLE_EQ(player.due_time(4), 2.0);
    EXPECT_DOUBLE_EQ(player.due_time(6), 2.25);
    EXPECT_DOUBLE_EQ(player.due_time(5), 2.125 + 0.03125);
}

TEST(BeatPlayer, ShiftsAKickSoItsAttackInstantLandsOnTheStep) {
    BeatPlayer player = playing({hit("B", std::nullopt, 2.0)}, 120.0);
    player.set_origin(1.0, 0);
    GestureScore score;
    player.schedule(score, 0.9);
    EXPECT_EQ(player.next_step(), 1); // step 1 at 1.125 lies beyond the 0.2 s look-ahead

    std::vector<Gesture> recipe;
    // The same recipe built at time 0 is the reference. A one-entry pattern repeats at once, so
    // the hit lasts a single step, 0.125 s.
    beatbox::kick({kNote40Hz, 0.125, 2.0}, recipe, 0.0, 0.0);
    ASSERT_EQ(score.size(), recipe.size());
    for (std::size_t i = 0; i < recipe.size(); ++i) {
        const Gesture& g = score.gestures()[i];
        // The attack instant lies 0.01 s into the kick's recipe and the step is due at 1.0, so the
        // recipe moves by 0.99. Ramp lengths, weight and rate must come through unchanged.
        EXPECT_NEAR(g.onset, recipe[i].onset + 0.99, kTol);
        EXPECT_NEAR(g.releaseAt, recipe[i].releaseAt + 0.99, kTol);
        EXPECT_EQ(g.attack, recipe[i].attack);
        EXPECT_EQ(g.release, recipe[i].release);
        EXPECT_EQ(g.weight, recipe[i].weight);
        EXPECT_EQ(g.rate, recipe[i].rate);
    }
    // 1.6 is the top of the larynx range in the articulator limits.
    EXPECT_EQ(on_slot(score.gestures(), Slot::larynx).at(0).targets[Slot::larynx], 1.6);
}

// Plays the pattern for `seconds` in frames of 128 samples at 48 kHz.
void run_frames(BeatPlayer& player, GestureScore& score, double seconds) {
    // A frame is about 2.7 ms, far shorter than a step, so a step is taken on the first frame
    // whose look-ahead reaches it.
    for (double now = 0.0; now < seconds; now += 128.0 / 48000.0) player.schedule(score, now);
}

TEST(BeatPlayer, EachHitLastsUntilTheNextSoundOfThePattern) {
    BeatPlayer player =
        playing({hit("m"), rest, rest, rest, hit("m", 69.0), hit("m"), rest, hit("m")}, 120.0);
    GestureScore score;
    run_frames(player, score, 0.79); // one loop: steps 0 .. 7 (step 8 is due at 1.0)
    const std::vector<Gesture> pitch = on_slot(score.gestures(), Slot::pitchHz);
    ASSERT_EQ(pitch.size(), 4u);
    const double d = 0.125;
    // How far the attack instant of "m" lies into its recipe; gestures are placed that much before
    // the step time.
    const double offset = 0.0056;
    struct Expected {
        double due;
        double duration;
        double hz;
    };
    // The distance to the next hit sets the length. Three rests follow step 0, so that hit lasts 4
    // * 0.125 = 0.5 s and its pitch releases at 0.92 * 0.5 - 0.0056 = 0.4544. The hit at step 7
    // meets step 0 of the next loop one step later.
    const Expected expected[] = {
        {0.0, 4 * d, kNote40Hz}, {4 * d, d, 440.0}, {5 * d, 2 * d, kNote40Hz}, {7 * d, d, kNote40Hz}};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(pitch[i].onset, expected[i].due - offset - 0.02, kTol);
        EXPECT_NEAR(pitch[i].releaseAt, expected[i].due - offset + 0.92 * expected[i].duration, kTol);
        EXPECT_NEAR(pitch[i].targets[Slot::pitchHz], expected[i].hz, 1e-9);
    }
}

TEST(BeatPlayer, RestsAreCountedAcrossTheLoopEndUpToThePatternLength) {
    struct Case {
        std::vector<BeatPatternEntry> pattern;
        std::size_t hitIndex;
        double steps; // length of the hit in steps
    };
    const Case cases[] = {
        {{rest, rest, hit("m"), rest, rest, rest, rest, rest}, 2, 8.0}, // a lone hit: n - 1 rests
        {{rest, hit("m"), rest, rest}, 1, 4.0},
        {{hit("m"), hit("m"), rest, rest}, 1, 3.0}, // wraps onto the next loop's first hit
    };
    for (const Case& c : cases) {
        BeatPlayer player = playing(c.pattern, 120.0);
        // In the first case step 0 moves to -0.25, which puts the hit at index 2 on time 0.
        // Setting the next step as well makes schedule begin at the hit, not at the entries before
        // it.
        player.set_origin(-0.125 * static_cast<double>(c.hitIndex), 0); // the hit is due at 0
        player.set_next_step(static_cast<std::int64_t>(c.hitIndex));
        GestureScore score;
        player.schedule(score, 0.0);
        const std::vector<Gesture> pitch = on_slot(score.gestures(), Slot::pitchHz);
        ASSERT_FALSE(pitch.empty());
        // Adding the attack offset back leaves 0.92 of the length: 8 steps last 1 s, so the sum is
        // 0.92.
        EXPECT_NEAR(pitch[0].releaseAt + 0.0056, 0.92 * 0.125 * c.steps, kTol) << c.steps;
    }
}

TEST(BeatPlayer, SchedulesEveryStepOnceAheadOfTimeWithoutAllocating) {
    // Every beat sound, an unknown symbol and a rest.
    BeatPlayer player = playing({hit("t"), rest, hit("kch"), hit("B"), hit("Q"), hit("^K"), hit("Pf"),
                                 hit("m"), hit("!"), hit("P!"), hit("K"), hit("tss")},
                                96.0, 0.3);
    GestureScore score;
    struct Call {
        double now;
        std::int64_t firstStep;
        std::int64_t nextStep;
        std::size_t added;
    };
    std::vector<Call> calls;
    // Reserved ahead so that recording does not allocate inside the counted scope; 3 s of frames
    // make about 1125 calls.
    calls.reserve(2000);
    std::int64_t allocations = 0;
    {
        testing_support::AllocationScope scope;
        for (double now = 0.0; now < 3.0; now += 128.0 / 48000.0) {
            const std::int64_t first = player.next_step();
            const std::size_t before = score.size();
            player.schedule(score, now);
            calls.push_back({now, first, player.next_step(), score.size() - before});
        }
        // Copied out so that the assertion itself runs after counting has ended.
        allocations = scope.Count();
    }
    EXPECT_EQ(allocations, 0);

    std::int64_t expectedNext = 0;
    for (const Call& c : calls) {
        ASSERT_EQ(c.firstStep, expectedNext); // no step revisited or skipped between calls
        for (std::int64_t s = c.firstStep; s < c.nextStep; ++s) {
            EXPECT_GE(player.due_time(s), c.now) << "step " << s << " was due before it was scheduled";
            EXPECT_LE(player.due_time(s), c.now + 0.2);
        }
        // Everything due within the look-ahead has been taken.
        EXPECT_GT(player.due_time(c.nextStep), c.now + 0.2);
        // A call that takes no step must leave the score as it was.
        if (c.nextStep == c.firstStep) {
            EXPECT_EQ(c.added, 0u);
        }
        expectedNext = c.nextStep;
    }
    // 3 s plus the look-ahead at 0.15625 s per step: steps 0 .. 20 (step 20 is due at 3.125 s).
    EXPECT_EQ(expectedNext, 21);
    // The "Q" and the rest add nothing; the kick sounded at steps 3 and 15.
    std::size_t kicks = 0;
    for (const Gesture& g : score.gestures()) {
        ASSERT_TRUE(g.label.has_value());
        EXPECT_NE(g.label->view(), "Q");
        // A kick has one gesture on the larynx, so counting those counts kicks, whatever else
        // carries the same label.
        kicks += g.label->view() == "B" && !std::isnan(g.targets[Slot::larynx]) ? 1 : 0;
    }
    EXPECT_EQ(kicks, 2u);
}

TEST(BeatPlayer, UnknownSymbolsAndRestsOnlyAdvanceTheStep) {
    BeatPlayer player = playing({hit("Q"), rest}, 96.0);
    GestureScore score;
    player.schedule(score, 0.0);
    EXPECT_TRUE(score.empty());
    EXPECT_EQ(player.next_step(), 2); // steps at 0 and 0.15625 considered; 0.3125 is too far
}

TEST(BeatPlayer, StepsAlreadyPastAreSkippedNotPlayedLate) {
    BeatPlayer player = playing({hit("B")}, 120.0);
    GestureScore score;
    player.schedule(score, 1.0);
    // Steps 0 .. 7 were late; 8 (due now) and 9 (1.125) play; 10 (1.25) waits.
    EXPECT_EQ(player.next_step(), 10);
    const std::vector<Gesture> larynx = on_slot(score.gestures(), Slot::larynx);
    ASSERT_EQ(larynx.size(), 2u);
    // The kick's larynx gesture has its onset at -0.05 in the recipe. Shifted by the step time
    // less 0.01 s it lands at 0.94 and 1.065.
    EXPECT_NEAR(larynx[0].onset, -0.05 + 1.0 - 0.01, kTol);
    EXPECT_NEAR(larynx[1].onset, -0.05 + 1.125 - 0.01, kTol);
}

TEST(BeatPlayer, ConsidersAtMost64StepsPerCall) {
    BeatPlayer player = playing({hit("B")}, 120.0);
    GestureScore score;
    // At 100 s the player is 800 steps behind. One call skips 64 of them and leaves the rest to
    // later calls, which bounds the work done per call.
    player.schedule(score, 100.0);
    EXPECT_EQ(player.next_step(), 64);
    EXPECT_TRUE(score.empty());
    player.set_next_step(-3); // negative steps wrap into the pattern too
    player.schedule(score, 0.0);
    EXPECT_EQ(player.next_step(), 2); // -3 .. -1 late, 0 and 1 played
    EXPECT_EQ(on_slot(score.gestures(), Slot::larynx).size(), 2u);
}

TEST(BeatPlayer, IdlesWhenDisabledOrWithoutAPattern) {
    GestureScore score;
    BeatPlayer disabled = playing({hit("B")}, 120.0);
    disabled.set_enabled(false);
    disabled.schedule(score, 0.0);
    BeatPlayer empty = playing({}, 120.0);
    empty.schedule(score, 0.0);
    EXPECT_TRUE(score.empty());
    EXPECT_EQ(disabled.next_step(), 0);
    EXPECT_EQ(empty.next_step(), 0);
    // Being enabled is not enough: playing() switched this player on, but it has no pattern.
    EXPECT_FALSE(empty.active());
}

TEST(BeatPlayer, IgnoresSettingsThatWouldBreakTheClock) {
    BeatPlayer player;
    // A tempo that is zero, negative or not finite is ignored, and the previous one stays in
    // force.
    for (double bad : {0.0, -10.0, kNaN, kInf}) player.set_tempo(bad);
    EXPECT_EQ(player.tempo(), 96.0);
    // Out-of-range swing is clamped to 0 .. 1, whereas NaN is ignored and keeps the value set
    // before it.
    player.set_swing(2.0);
    EXPECT_EQ(player.swing(), 1.0);
    player.set_swing(kNaN);
    EXPECT_EQ(player.swing(), 1.0);
    player.set_swing(-1.0);
    EXPECT_EQ(player.swing(), 0.0);
    // A NaN time rejects the whole call, step number included. Had step 3 become the origin, step
    // 1 would no longer fall at 0.15625.
    player.set_origin(kNaN, 3);
    EXPECT_DOUBLE_EQ(player.due_time(1), 0.15625);
}

TEST(BeatPlayer, NonFiniteNoteAndVelocityFallBackToTheDefaults) {
    BeatPlayer player = playing({hit("m", kInf, kNaN)}, 120.0);
    GestureScore score;
    player.schedule(score, 0.0);
    EXPECT_NEAR(on_slot(score.gestures(), Slot::pitchHz).at(0).targets[Slot::pitchHz], kNote40Hz, 1e-9);
    // An "m" at the default velocity drives the lungs at 0.95; the NaN velocity must not reach
    // this target.
    EXPECT_NEAR(on_slot(score.gestures(), Slot::lungDrive).at(0).targets[Slot::lungDrive], 0.95, kTol);
    ASSERT_TRUE(player.pattern()[0].has_value());
    // The infinite note is already gone from the stored pattern, not merely replaced when the hit
    // is played.
    EXPECT_FALSE(player.pattern()[0]->note.has_value());
}

TEST(BeatPlayer, ShapesTheSoundsForItsBody) {
    BeatPlayer player = playing({hit("Pf")}, 120.0);
    // Set before schedule, because gestures enter the score already shaped for the body.
    player.set_body({0.0, 1.0});
    GestureScore score;
    player.schedule(score, 0.0);
    const std::vector<Gesture> lips = on_slot(score.gestures(), Slot::labiodental);
    ASSERT_FALSE(lips.empty());
    EXPECT_EQ(lips[0].targets[Slot::lipAp], 0.006); // the child's calibrated "f"
}

} // namespace
} // namespace vocalith
