/*
 * Runs each beat recipe with the hit at time zero and checks the gestures it yields, by position
 * where the order matters and by target slot elsewhere. A recipe appends blocks to one list:
 * consonants whose times are shifted by a lead and a trim, then sharpening or attack caps for a
 * block, then ejective or breath gestures. Pitch, duration and velocity come in as parameters, and
 * the female and child weights select calibrated targets. Positions depend on the order of the
 * blocks, so a change of that order breaks the indexed checks even if the sound is the same.
 */
#include "phonetics/beatbox/BeatRecipes.h"

#include "control/articulators/ControlVector.h"
#include "vocalith/VocalithTestValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <vector>

namespace vocalith::beatbox {
namespace {

using vocalith_test::kNaN;
// For times and targets that come from arithmetic. Values taken straight from a table or parameter
// are compared exactly.
constexpr double kTol = 1e-12;

// The parameters are pitch in Hz, step duration in seconds and velocity, in that order. The list
// starts empty, so index 0 is the first gesture of the recipe.
std::vector<Gesture> make(BeatGenerator generator, BeatParams params = {82.41, 0.125, 1.0}, double female = 0,
                          double child = 0) {
    std::vector<Gesture> out;
    generator(params, out, female, child);
    return out;
}

// The gestures that target `slot`.
std::vector<Gesture> on_slot(const std::vector<Gesture>& gestures, std::size_t slot) {
    std::vector<Gesture> found;
    for (const Gesture& g : gestures) {
        // NaN marks a slot the gesture leaves alone. It compares unequal even to itself, so the
        // test has to be isnan. The list order is kept, which lets callers tell a closure from the
        // hiss that follows it.
        if (!std::isnan(g.targets[slot])) found.push_back(g);
    }
    return found;
}

std::size_t targeted_slots(const Gesture& g) {
    std::size_t n = 0;
    for (double t : g.targets) n += std::isnan(t) ? 0 : 1;
    return n;
}

// The weight is compared exactly since recipes set it as a constant. A NaN time fails these
// checks, as it is within no tolerance.
void expect_timing(const Gesture& g, double onset, double releaseAt, double attack, double release,
                   double weight) {
    EXPECT_NEAR(g.onset, onset, kTol);
    EXPECT_NEAR(g.releaseAt, releaseAt, kTol);
    EXPECT_NEAR(g.attack, attack, kTol);
    EXPECT_NEAR(g.release, release, kTol);
    EXPECT_EQ(g.weight, weight);
}

TEST(Kick, IsASharpenedLipBurstOverAnEjective) {
    // The qualified name is needed: from here on the plain name means the variable being declared.
    const std::vector<Gesture> kick = make(beatbox::kick);
    ASSERT_EQ(kick.size(), 4u);

    // Lip closure: labial stop lead 0.022 and trim 0.019, sharpened to rate 3.5 / release 0.01.
    EXPECT_EQ(kick[0].targets[Slot::lipAp], -0.25);
    EXPECT_EQ(targeted_slots(kick[0]), 1u);
    // The closure asked for runs from -0.075 to 0. The lead moves its start to -0.097 and the trim
    // lets it go at -0.019, so the lips are already opening when the hit falls.
    expect_timing(kick[0], -0.097, -0.019, 0.03, 0.01, 40);
    EXPECT_EQ(kick[0].rate, 3.5);
    EXPECT_EQ(kick[0].linger, 0.045);

    // The jaw change of the recipe becomes a context gesture, left unsharpened.
    EXPECT_EQ(kick[1].targets[Slot::jaw], 0.3);
    expect_timing(kick[1], -0.075, 0.0, 0.05, 0.05, 2.2);
    EXPECT_FALSE(kick[1].rate.has_value());

    // Ejective: the glottis shuts from t - 0.012, the larynx rises on its own fixed times.
    EXPECT_EQ(kick[2].targets[Slot::glottalClosure], 1.0);
    // The onset is the consonant's start less 0.012: -0.075 - 0.012 = -0.087. The closure outlasts
    // the hit by 0.03 s, so the lungs stay shut off during the burst.
    expect_timing(kick[2], -0.087, 0.03, 0.012, 0.03, 8);
    EXPECT_FALSE(kick[2].rate.has_value());
    EXPECT_NEAR(kick[3].targets[Slot::larynx], 1.55, kTol);
    expect_timing(kick[3], -0.05, 0.004, 0.03, 0.08, 40);
    EXPECT_EQ(kick[3].rate, 3.0);
}

TEST(Kick, LarynxTargetGrowsWithVelocityAndCapsAtTheTopOfItsRange) {
    struct Case {
        double velocity;
        double larynx;
    };
    // The values fit 1.25 + 0.3 * velocity with a top of 1.6: velocity 1 gives 1.55, and velocity
    // 2 would give 1.85 and is capped.
    for (const Case c : {Case{0.0, 1.25}, Case{1.0, 1.55}, Case{2.0, 1.6}, Case{10.0, 1.6}}) {
        const std::vector<Gesture> larynx = on_slot(make(kick, {82.41, 0.125, c.velocity}), Slot::larynx);
        ASSERT_EQ(larynx.size(), 1u);
        EXPECT_NEAR(larynx[0].targets[Slot::larynx], c.larynx, kTol) << "velocity " << c.velocity;
    }
    // No velocity, no larynx target: the gesture is kept but leaves the larynx alone.
    const std::vector<Gesture> unknown = make(kick, {82.41, 0.125, kNaN});
    // A NaN velocity makes the target itself NaN, which is the same as no target, so the count
    // stays at four.
    ASSERT_EQ(unknown.size(), 4u);
    EXPECT_TRUE(on_slot(unknown, Slot::larynx).empty());
}

TEST(Rimshot, UsesTheStrongerDorsalSharpeningAndTheSameEjective) {
    const std::vector<Gesture> rim = make(rimshot, {82.41, 0.125, 2.0});
    const std::vector<Gesture> closure = on_slot(rim, Slot::tbY);
    ASSERT_EQ(closure.size(), 1u);
    EXPECT_EQ(closure[0].targets[Slot::tbY], 8.35);
    EXPECT_EQ(closure[0].rate, 4.0);
    EXPECT_EQ(closure[0].release, 0.008);
    // Dorsal stop: lead 0.024 before the closure starts at -0.08.
    EXPECT_NEAR(closure[0].onset, -0.104, kTol);
    // The jaw change replaces the velar's own jaw 0.7.
    const std::vector<Gesture> jaw = on_slot(rim, Slot::jaw);
    ASSERT_EQ(jaw.size(), 1u);
    EXPECT_EQ(jaw[0].targets[Slot::jaw], 0.35);
    // The same 0.012 s lead as in the kick, counted from this closure's start: -0.08 - 0.012.
    EXPECT_NEAR(on_slot(rim, Slot::glottalClosure).at(0).onset, -0.092, kTol);
    EXPECT_EQ(on_slot(rim, Slot::larynx).at(0).targets[Slot::larynx], 1.6);
}

// The length is 1.6 times the duration, held within 0.09 to 0.26 s. A duration of 0.125 gives 0.2,
// while 0.01 gives 0.016 and is raised to 0.09.
TEST(OpenHat, RingsForALengthThatFollowsTheDurationWithinLimits) {
    struct Case {
        double duration;
        double length;
    };
    for (const Case c : {Case{0.1, 0.16}, Case{1.0, 0.26}, Case{0.01, 0.09}, Case{0.125, 0.2}}) {
        SCOPED_TRACE(c.duration);
        const std::vector<Gesture> hat = make(open_hat, {82.41, c.duration, 1.0});
        // The hiss of "s" holds to the length (fricatives have no trim) and the breath push ends there.
        const std::vector<Gesture> hiss = on_slot(hat, Slot::ttY);
        // The first tongue tip gesture is the closure of the stop, the second the hiss.
        ASSERT_EQ(hiss.size(), 2u);
        EXPECT_NEAR(hiss[1].releaseAt, c.length, kTol);
        const std::vector<Gesture> push = on_slot(hat, Slot::lungDrive);
        ASSERT_EQ(push.size(), 1u);
        EXPECT_NEAR(push[0].releaseAt, c.length, kTol);
        EXPECT_NEAR(push[0].targets[Slot::lungDrive], 1.2, kTol);
        EXPECT_EQ(push[0].release, 0.09);
        const std::vector<Gesture> aspiration = on_slot(hat, Slot::aspiration);
        ASSERT_EQ(aspiration.size(), 1u);
        EXPECT_NEAR(aspiration[0].releaseAt, c.length + 0.09 + 0.02, kTol);
        EXPECT_EQ(aspiration[0].targets[Slot::aspiration], 0.4);
    }
}

// The length limits let NaN through, so an unknown duration stays visible in the release time
// instead of turning into a limit.
TEST(OpenHat, ANaNDurationGivesANaNLength) {
    const std::vector<Gesture> push = on_slot(make(open_hat, {82.41, kNaN, 1.0}), Slot::lungDrive);
    ASSERT_EQ(push.size(), 1u);
    EXPECT_TRUE(std::isnan(push[0].releaseAt));
}

// The stop and the hiss sit in one list but are treated differently: the stop is sharpened and
// keeps its slow attack, the hiss is capped at 0.008 and keeps its own rate. Both treatments work
// from an index to the end of the list, so each has to be applied at the right moment.
TEST(Hat, OnlyTheHissBlockGetsTheShortAttack) {
    const std::vector<Gesture> hat = make(beatbox::hat, {82.41, 0.125, 2.0});
    // t closure (sharpened), its tongue-body support and jaw, s closure and its support, the blow.
    ASSERT_EQ(hat.size(), 7u);
    EXPECT_EQ(hat[0].targets[Slot::ttY], 9.68);
    EXPECT_EQ(hat[0].attack, 0.03);
    EXPECT_EQ(hat[0].rate, 3.5);
    EXPECT_EQ(hat[1].attack, 0.05);
    EXPECT_EQ(hat[2].targets[Slot::jaw], 0.3);
    EXPECT_EQ(hat[2].attack, 0.05);
    EXPECT_EQ(hat[3].targets[Slot::ttY], 9.111); // calibrated for the male body
    EXPECT_EQ(hat[3].attack, 0.008);
    EXPECT_EQ(hat[3].rate, 1.6);
    EXPECT_EQ(hat[3].release, 0.018); // not sharpened
    EXPECT_EQ(hat[4].attack, 0.008);
    // The support of the hiss is capped along with it, but the breath gestures keep their 0.02, so
    // the cap comes before the blow is added.
    EXPECT_EQ(hat[5].attack, 0.02);
    EXPECT_NEAR(hat[6].targets[Slot::lungDrive], 2.5, kTol);
    EXPECT_NEAR(hat[6].onset, -0.04, kTol);
}

TEST(Snare, ReachesTheInventoryWithTheVoicesBody) {
    struct Case {
        double female;
        double child;
        double lipAp;
    };
    // The closure is the same for every body, but the gap left for the hiss is calibrated: 0.016
    // for the male, 0.013 for the female and 0.006 for the child body. A recipe that failed to
    // pass the weights on would give the male value each time.
    for (const Case c : {Case{0, 0, 0.016}, Case{1, 0, 0.013}, Case{0, 1, 0.006}}) {
        const std::vector<Gesture> lips =
            on_slot(make(snare, {82.41, 0.125, 1.0}, c.female, c.child), Slot::lipAp);
        ASSERT_EQ(lips.size(), 2u);
        EXPECT_EQ(lips[0].targets[Slot::lipAp], -0.25);
        EXPECT_EQ(lips[1].targets[Slot::lipAp], c.lipAp) << c.female << " " << c.child;
        EXPECT_EQ(lips[1].attack, 0.008);
    }
}

TEST(InwardSnare, DrawsBreathIn) {
    const std::vector<Gesture> snare = make(inward_snare);
    const std::vector<Gesture> drive = on_slot(snare, Slot::lungDrive);
    ASSERT_EQ(drive.size(), 1u);
    // A negative drive pulls air inwards. The pull begins before the hit and lasts beyond it, so
    // the hiss is made on the inward flow.
    EXPECT_NEAR(drive[0].targets[Slot::lungDrive], -1.7, kTol);
    expect_timing(drive[0], -0.035, 0.085, 0.015, 0.05, 2);
    const std::vector<Gesture> frication = on_slot(snare, Slot::tbY);
    ASSERT_EQ(frication.size(), 2u);
    EXPECT_EQ(frication[1].targets[Slot::tbY], 7.35); // the recipe's target beats the calibration
    EXPECT_EQ(frication[1].attack, 0.008);
}

TEST(TongueClick, KeepsNoTongueBodyMoveFromTheTipBlock) {
    const std::vector<Gesture> click = make(tongue_click);
    ASSERT_EQ(click.size(), 5u);
    // Tip closure first; its alveolar support towards tbX 3.2 was dropped.
    EXPECT_EQ(click[0].targets[Slot::ttX], 6.25);
    EXPECT_TRUE(std::isnan(click[0].targets[Slot::tbX]));
    EXPECT_EQ(click[0].rate, 3.5);
    // The tip block's own tongue body move must go, or it would compete with the back seal for
    // tbX. Moves added after the removal stay, so any that are left must have the seal's 2.3.
    for (const Gesture& g : on_slot(click, Slot::tbX)) EXPECT_EQ(g.targets[Slot::tbX], 2.3);
    // The back seal comes from k with its recipe changes.
    EXPECT_EQ(click[1].targets[Slot::tbY], 7.85);
    // The seal is asked to hold until 0.035 and a trim of 0.034 is taken off, which leaves its
    // release just after the hit.
    EXPECT_NEAR(click[1].releaseAt, 0.035 - 0.034, kTol);
    EXPECT_EQ(on_slot(click, Slot::jaw).at(0).targets[Slot::jaw], 0.4);
    EXPECT_EQ(click[4].targets[Slot::dorsum], 1.0);
    EXPECT_EQ(click[4].rate, 2.0);
}

TEST(LipPop, DropsTheJawAndHollowsTheTongue) {
    const std::vector<Gesture> pop = make(lip_pop);
    const std::vector<Gesture> lips = on_slot(pop, Slot::lipAp);
    ASSERT_EQ(lips.size(), 1u);
    EXPECT_EQ(lips[0].targets[Slot::lipAp], -0.08);
    EXPECT_EQ(lips[0].rate, 5.0);
    EXPECT_EQ(lips[0].release, 0.006);
    const Gesture& drop = pop.back();
    EXPECT_EQ(drop.targets[Slot::jaw], 1.6);
    EXPECT_EQ(drop.targets[Slot::dorsum], 1.0);
    // One gesture moves the jaw and the dorsum, so both start and let go together.
    EXPECT_EQ(targeted_slots(drop), 2u);
    expect_timing(drop, -0.07, 0.004, 0.04, 0.05, 40);
}

TEST(Crash, LongHissFollowsTheDurationWithinLimitsAndStartsAtOnce) {
    struct Case {
        double duration;
        double length;
    };
    // A duration of 0.1 is doubled to 0.2. The other two cases land on the limits, 0.14 and 0.34.
    for (const Case c : {Case{0.05, 0.14}, Case{0.1, 0.2}, Case{1.0, 0.34}}) {
        SCOPED_TRACE(c.duration);
        const std::vector<Gesture> crash = make(beatbox::crash, {82.41, c.duration, 1.0});
        const std::vector<Gesture> rounded = on_slot(crash, Slot::lipProt);
        ASSERT_EQ(rounded.size(), 1u);
        EXPECT_NEAR(rounded[0].releaseAt, c.length, kTol);
        EXPECT_EQ(rounded[0].attack, 0.008);
        EXPECT_NEAR(on_slot(crash, Slot::lungDrive).at(0).releaseAt, c.length, kTol);
    }
    // The release burst keeps its attack; both hiss blocks are capped.
    const std::vector<Gesture> closures = on_slot(make(beatbox::crash), Slot::tbY);
    ASSERT_EQ(closures.size(), 2u);
    EXPECT_EQ(closures[0].attack, 0.03);
    EXPECT_EQ(closures[1].attack, 0.008);
}

TEST(Hum, SingsTheGivenPitchAfterAPuffThatEndsBeforeTheHit) {
    const std::vector<Gesture> hum = make(beatbox::hum, {82.40688922821748, 0.5, 1.0});
    const std::vector<Gesture> pitch = on_slot(hum, Slot::pitchHz);
    ASSERT_EQ(pitch.size(), 1u);
    EXPECT_EQ(pitch[0].targets[Slot::pitchHz], 82.40688922821748);
    // The pitch is let go 0.04 s before the step ends, 0.5 - 0.04 = 0.46, which leaves room for
    // the fade before the next step.
    expect_timing(pitch[0], -0.02, 0.46, 0.015, 0.02, 8);
    const std::vector<Gesture> puff = on_slot(hum, Slot::aspiration);
    ASSERT_EQ(puff.size(), 1u);
    // The end includes the fade, so the puff is completely over before time zero and does not
    // breathe into the hum.
    EXPECT_LT(puff[0].end(), 0.0);
    EXPECT_EQ(on_slot(hum, Slot::velum).at(0).targets[Slot::velum], 0.9);
    EXPECT_NEAR(on_slot(hum, Slot::lungDrive).at(0).targets[Slot::lungDrive], 0.95, kTol);
    // A short step still hums for 0.06 s.
    EXPECT_NEAR(on_slot(make(beatbox::hum, {110, 0.01, 1.0}), Slot::pitchHz).at(0).releaseAt, 0.06, kTol);
}

} // namespace
} // namespace vocalith::beatbox
