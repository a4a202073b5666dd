// Gesture recipes seen through whole plans, with the options the sung-syllable planner uses
// (f0 220 Hz, male body).
#include <gtest/gtest.h>

#include <cmath>

#include "PlanTestSupport.h"
#include "phonetics/planner/PlanUtterance.h"

namespace {

using vocalith::Gesture;
using vocalith::Segment;
using vocalith::Slot;
using vocalith::planner::plan_utterance;
using vocalith::planner::PlanOptions;
using vocalith::planner::UtterancePlan;
using namespace plan_test;

// A held value of 1 leaves out the closing exhale, which keeps it out of most plans here; 0 and 2
// bring it in, as a later test shows.
UtterancePlan sung(std::vector<Segment> segs, std::uint8_t held = 1) {
    return plan_utterance(segs, sung_options(220.0, held));
}

// The single gesture of a selection (by value: selections are temporaries).
Gesture only(const std::vector<Gesture>& gs) {
    // The count check reports a failure without stopping the test, so an empty selection hands
    // back a default gesture that the following checks can still read.
    EXPECT_EQ(gs.size(), 1u);
    return gs.empty() ? Gesture{} : gs[0];
}

TEST(GestureRecipes, PaGivesLipClosureStrongAspirationVowelBreathAndPitch) {
    const auto plan = sung(segments({"p", "a"}));

    const Gesture lips = only(labelled(plan.gestures, "p"));
    EXPECT_EQ(addressed(lips), std::vector<std::size_t>{Slot::lipAp});
    EXPECT_DOUBLE_EQ(lips.targets[Slot::lipAp], -0.25);
    EXPECT_DOUBLE_EQ(*lips.rate, 1.55);
    EXPECT_DOUBLE_EQ(*lips.linger, 0.045);
    // The sound runs from 0.015 to 0.1 s. The lips start closing 22 ms before it and let go 19 ms
    // before its end, so the closure is formed by the time the sound begins.
    EXPECT_NEAR(lips.onset, -0.007, 1e-12);
    EXPECT_NEAR(lips.releaseAt, 0.081, 1e-12);
    EXPECT_DOUBLE_EQ(lips.attack, 0.03);
    EXPECT_DOUBLE_EQ(lips.release, 0.018);
    EXPECT_DOUBLE_EQ(lips.weight, 40);

    const Gesture asp = only(labelled(plan.gestures, "aspiration"));
    // The aspiration starts a quarter of the way into the stop, 0.015 + 0.25 * 0.085 = 0.03625,
    // and runs 20 ms into the vowel.
    EXPECT_NEAR(asp.onset, 0.03625, 1e-12);
    EXPECT_NEAR(asp.releaseAt, 0.12, 1e-12);
    EXPECT_DOUBLE_EQ(asp.attack, 0.035);
    EXPECT_DOUBLE_EQ(asp.release, 0.045);
    EXPECT_DOUBLE_EQ(asp.weight, 6);
    EXPECT_DOUBLE_EQ(asp.targets[Slot::aspiration], 0.36);

    const Gesture a = only(labelled(plan.gestures, "a"));
    EXPECT_NEAR(a.onset, 0.1, 1e-12);
    EXPECT_NEAR(a.releaseAt, 0.41, 1e-12);
    EXPECT_NEAR(a.attack, 0.07, 1e-12);
    EXPECT_NEAR(a.release, 0.042, 1e-12);
    EXPECT_DOUBLE_EQ(a.targets[Slot::jaw], 1.649);
    EXPECT_TRUE(std::isnan(a.targets[Slot::ttX])); // the tip follows the jaw for plain vowels

    const Gesture breath = only(labelled(plan.gestures, "breath"));
    // Breath leads the first sound by 20 ms, so there is pressure behind the closure from its
    // start.
    EXPECT_NEAR(breath.onset, -0.005, 1e-12);
    EXPECT_NEAR(breath.releaseAt, 0.41, 1e-12);
    EXPECT_DOUBLE_EQ(breath.release, 0.07);
    EXPECT_DOUBLE_EQ(breath.targets[Slot::lungDrive], 1);
    EXPECT_TRUE(labelled(plan.gestures, "exhale").empty());

    const Gesture pitch = only(labelled(plan.gestures, "pitch"));
    EXPECT_NEAR(pitch.onset, 0.1, 1e-12);
    EXPECT_NEAR(pitch.releaseAt, 0.41, 1e-12);
    // 1.252 is the raise for the main stress. The bracket lowers pitch slowly over the utterance:
    // 0.145 is the vowel onset plus 0.045, and 0.455 is the plan's end, 0.41, plus 0.045. The next
    // line repeats the check with the product worked out.
    EXPECT_NEAR(pitch.targets[Slot::pitchHz], 220 * 1.252 * (1 - 0.1 * 0.145 / 0.455), 1e-9);
    EXPECT_NEAR(pitch.targets[Slot::pitchHz], 266.66, 0.01);

    // Plan order: vowels, per-sound gestures, breath, pitch.
    EXPECT_EQ(label_of(plan.gestures.front()), "a");
    EXPECT_EQ(label_of(plan.gestures.back()), "pitch");
    EXPECT_EQ(label_of(plan.gestures[plan.gestures.size() - 2]), "breath");
}

TEST(GestureRecipes, TipStopGetsTongueBodySupport) {
    const auto plan = sung(segments({"t", "a"}));
    // Two gestures carry the label "t", so the slot is what tells the tip closure from the tongue
    // body support.
    const Gesture tip = only(on_slot(plan.gestures, "t", Slot::ttX));
    EXPECT_DOUBLE_EQ(tip.targets[Slot::ttX], 6.25);
    EXPECT_DOUBLE_EQ(tip.targets[Slot::ttY], 9.68);
    EXPECT_NEAR(tip.onset, -0.016, 1e-12);
    EXPECT_NEAR(tip.releaseAt, 0.07, 1e-12);
    const Gesture body = only(on_slot(plan.gestures, "t", Slot::tbX));
    EXPECT_DOUBLE_EQ(body.targets[Slot::tbY], 7.4);
    // The support is light, 1.2 against 40 for the lip closure of "p", and it begins with the
    // sound at 0.015 s, whereas the tip sets off 31 ms earlier.
    EXPECT_DOUBLE_EQ(body.weight, 1.2);
    EXPECT_NEAR(body.onset, 0.015, 1e-12);
    EXPECT_NEAR(body.releaseAt, 0.09, 1e-12);
}

TEST(GestureRecipes, FricativeVoicing) {
    const Gesture s = only(labelled(sung(segments({"s", "a"})).gestures, "voiceless"));
    EXPECT_NEAR(s.onset, 0.0, 1e-12);
    EXPECT_NEAR(s.releaseAt, 0.125, 1e-12);
    EXPECT_DOUBLE_EQ(s.targets[Slot::aspiration], 0.3);
    EXPECT_DOUBLE_EQ(s.weight, 6);

    const auto z = sung(segments({"z", "a"}));
    const Gesture frication = only(labelled(z.gestures, "voiced frication"));
    // Voiced and voiceless fricatives use the same slot under different labels. The voiced one
    // gets 0.035 where "s" gets 0.3, and it must not receive the voiceless gesture as well.
    EXPECT_DOUBLE_EQ(frication.targets[Slot::aspiration], 0.035);
    EXPECT_DOUBLE_EQ(frication.weight, 3);
    EXPECT_TRUE(labelled(z.gestures, "voiceless").empty());
}

TEST(GestureRecipes, AspirationStrengthFollowsMarksAndContext) {
    // After "s" an unmarked stop is weak.
    const Gesture weak = only(labelled(sung(segments({"s", "p", "a"})).gestures, "aspiration"));
    EXPECT_DOUBLE_EQ(weak.targets[Slot::aspiration], 0.22);
    EXPECT_DOUBLE_EQ(weak.release, 0.02);

    // Marked unaspirated before a vowel: weak with the short tail.
    auto segs = segments({"p", "a"});
    // An explicit "not aspirated" differs from no mark at all: unmarked "p" before a vowel gets
    // 0.36, and this one gets 0.22.
    segs[0].aspirated = Segment::kMarkedNot;
    const auto plan = sung(segs);
    const Gesture unaspirated = only(labelled(plan.gestures, "aspiration"));
    EXPECT_DOUBLE_EQ(unaspirated.targets[Slot::aspiration], 0.22);
    // The tail past the stop is 4.8 ms here, against 20 ms for the strong aspiration of unmarked
    // "p".
    EXPECT_NEAR(unaspirated.releaseAt, plan.segments[0].end + 0.0048, 1e-12);

    // Marked aspirated word-finally, with a VOT: strong, tail from the VOT.
    segs = segments({"a", "p"});
    segs[1].aspirated = Segment::kMarked;
    segs[1].vot = 0.09;
    const auto final_p = sung(segs);
    const Gesture strong = only(labelled(final_p.gestures, "aspiration"));
    EXPECT_DOUBLE_EQ(strong.targets[Slot::aspiration], 0.36);
    // A VOT of 0.09 s stretches the tail to 60 ms, and the mark overrides the weak aspiration that
    // an unmarked final stop gets below.
    EXPECT_NEAR(strong.releaseAt, final_p.segments[1].end + 0.06, 1e-12);

    // Unmarked word-finally: weak.
    EXPECT_DOUBLE_EQ(
        only(labelled(sung(segments({"a", "t"})).gestures, "aspiration")).targets[Slot::aspiration], 0.22);
}

TEST(GestureRecipes, NasalLowersTheVelumAhead) {
    const Gesture v = only(labelled(sung(segments({"m", "a"})).gestures, "velum"));
    // The nasal lasts 70 ms, from 0.015 to 0.085 s. The velum gesture is shifted 20 ms early at
    // both ends, so it opens ahead of the nasal and starts closing before the vowel.
    EXPECT_NEAR(v.onset, -0.005, 1e-12);
    EXPECT_NEAR(v.releaseAt, 0.065, 1e-12);
    EXPECT_DOUBLE_EQ(v.targets[Slot::velum], 0.45);
    EXPECT_DOUBLE_EQ(v.attack, 0.05);
    EXPECT_DOUBLE_EQ(v.release, 0.03);
    EXPECT_DOUBLE_EQ(v.weight, 4);
}

TEST(GestureRecipes, TrillIsASeriesOfTaps) {
    auto segs = segments({"r", "a"});
    segs[0].duration = 0.11;
    const auto taps = on_slot(sung(segs).gestures, "r", Slot::ttY);
    ASSERT_EQ(taps.size(), 3u);
    // Three taps share the 0.11 s evenly, one about every 36.7 ms from the segment's start.
    const double starts[3] = {0.015, 0.015 + 0.11 / 3, 0.015 + 0.22 / 3};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(taps[k].onset, starts[k] - 0.008, 1e-12);
        // Each tap starts 8 ms early and is let go about 13.5 ms after its nominal start, so the
        // first spans 0.007 to 0.0285 s and is over well before the second begins.
        EXPECT_NEAR(taps[k].releaseAt, starts[k] + 0.35 / 26, 1e-12);
        EXPECT_DOUBLE_EQ(*taps[k].rate, 3.2);
    }
    EXPECT_NEAR(starts[1], 0.05167, 1e-5);

    // A very short trill still gets two taps; one whose duration is not a number gets none.
    segs[0].duration = 0.01;
    EXPECT_EQ(on_slot(sung(segs).gestures, "r", Slot::ttY).size(), 2u);
    segs[0].duration = std::nan("");
    // Selecting by label alone makes this stricter than the slot checks above: a NaN duration must
    // leave no gesture for the trill on any slot.
    EXPECT_TRUE(labelled(sung(segs).gestures, "r").empty());
}

TEST(GestureRecipes, AffricateClosesThenReleasesThroughItsFricative) {
    const auto plan = sung(segments({"ts", "a"}));
    const auto constrictions = on_slot(plan.gestures, "ts", Slot::ttY);
    // Closure, closure support, release constriction, release support.
    std::vector<Gesture> fast;
    for (const Gesture& g : constrictions) {
        // Constrictions set a rate and their supports do not, which separates the two kinds on the
        // shared ttY slot.
        if (g.rate) fast.push_back(g);
    }
    ASSERT_EQ(fast.size(), 2u);
    EXPECT_DOUBLE_EQ(*fast[0].rate, 2.0);
    EXPECT_NEAR(fast[0].releaseAt, 0.072, 1e-12);
    EXPECT_DOUBLE_EQ(fast[0].targets[Slot::ttY], 9.68);
    EXPECT_DOUBLE_EQ(*fast[1].rate, 1.4);
    // The release constriction begins 3 ms before the closure lets go at 0.072 s, so the tongue
    // tip is never without a target between the two parts.
    EXPECT_NEAR(fast[1].onset, 0.069, 1e-12);
    EXPECT_DOUBLE_EQ(fast[1].targets[Slot::ttY], 9.111);

    const Gesture jaw = only(on_slot(plan.gestures, "ts", Slot::jaw));
    // 0.3 is the jaw target of "s". A single jaw gesture shows that the closure adds none of its
    // own, and it starts 31 ms after the release constriction.
    EXPECT_DOUBLE_EQ(jaw.targets[Slot::jaw], 0.3);
    EXPECT_NEAR(jaw.onset, 0.1, 1e-12);
    EXPECT_EQ(on_slot(plan.gestures, "ts", Slot::tbX).size(), 2u); // support for both parts
}

TEST(GestureRecipes, GlottalConsonants) {
    const Gesture stop = only(labelled(sung(segments({"ʔ", "a"})).gestures, "ʔ"));
    EXPECT_DOUBLE_EQ(stop.targets[Slot::glottalClosure], 1);
    EXPECT_DOUBLE_EQ(stop.attack, 0.012);
    EXPECT_DOUBLE_EQ(stop.release, 0.015);
    EXPECT_DOUBLE_EQ(stop.weight, 8);

    const auto h = sung(segments({"h", "a"}));
    const Gesture aspirate = only(labelled(h.gestures, "h"));
    EXPECT_DOUBLE_EQ(aspirate.targets[Slot::aspiration], 0.33);
    // "h" leads its segment by 10 ms. Its voiced partner below uses the same slot at 0.1 instead
    // of 0.33.
    EXPECT_NEAR(aspirate.onset, h.segments[0].start - 0.01, 1e-12);
    EXPECT_DOUBLE_EQ(only(labelled(sung(segments({"ɦ", "a"})).gestures, "ɦ")).targets[Slot::aspiration], 0.1);
}

TEST(GestureRecipes, EndingTheSoundAddsAnExhale) {
    for (std::uint8_t held : {0, 2}) {
        const auto plan = sung(segments({"a"}), held);
        const Gesture exhale = only(labelled(plan.gestures, "exhale"));
        // After a vowel the exhale waits 45 ms past the plan's end and is let go at 100 ms.
        EXPECT_NEAR(exhale.onset, plan.end + 0.045, 1e-12);
        EXPECT_NEAR(exhale.releaseAt, plan.end + 0.1, 1e-12);
        EXPECT_DOUBLE_EQ(exhale.targets[Slot::aspiration], 0.22);
        // Breath fades faster when the sound ends here: 0.05 s, against 0.07 s in the "p a" plan
        // with held at 1.
        EXPECT_DOUBLE_EQ(only(labelled(plan.gestures, "breath")).release, 0.05);
    }
    const auto after_stop = sung(segments({"a", "t"}), 2);
    // After a final stop the exhale follows 30 ms sooner than after a vowel; a final nasal keeps
    // the vowel's timing.
    EXPECT_NEAR(only(labelled(after_stop.gestures, "exhale")).onset, after_stop.end + 0.015, 1e-12);
    const auto after_nasal = sung(segments({"a", "n"}), 2);
    EXPECT_NEAR(only(labelled(after_nasal.gestures, "exhale")).onset, after_nasal.end + 0.045, 1e-12);
}

TEST(GestureRecipes, FinalContours) {
    PlanOptions options = sung_options(220.0);
    options.finalContour = 1;
    // A rising end replaces the usual target outright: 1.35 * 220 = 297 Hz, with neither the
    // stress raise nor the slow decline applied.
    EXPECT_DOUBLE_EQ(
        only(labelled(plan_utterance(segments({"a"}), options).gestures, "pitch")).targets[Slot::pitchHz],
        1.35 * 220);

    auto segs = segments({"a"});
    segs[0].duration = 0.5;
    options.finalContour = 0;
    const auto plan = plan_utterance(segs, options);
    const auto pitch = labelled(plan.gestures, "pitch");
    ASSERT_EQ(pitch.size(), 2u);
    const double st = 0.015;
    // The vowel runs from 0.015 to 0.515 s, and the decline is measured over that end plus 0.045,
    // or 0.56 s.
    const double span = 0.515 + 0.045;
    EXPECT_NEAR(pitch[0].onset, st, 1e-12);
    EXPECT_NEAR(pitch[0].releaseAt, st + 0.175, 1e-12);
    EXPECT_DOUBLE_EQ(pitch[0].attack, 0.05);
    // This comes to about 272.5 Hz. The first gesture lets go 0.175 s into the vowel and the
    // second starts at 0.275 s, leaving a gap in which pitch glides down towards 180.4 Hz.
    EXPECT_NEAR(pitch[0].targets[Slot::pitchHz], (1 - 0.1 * 0.06 / span) * 220 * 1.252, 1e-9);
    EXPECT_NEAR(pitch[1].onset, st + 0.275, 1e-12);
    EXPECT_NEAR(pitch[1].releaseAt, st + 0.5, 1e-12);
    EXPECT_DOUBLE_EQ(pitch[1].release, 0.06);
    EXPECT_DOUBLE_EQ(pitch[1].targets[Slot::pitchHz], 0.82 * 220);

    // Falling on an unstressed final vowel: one gesture at 0.82 F.
    segs[0].stress = 0;
    options.finalContour = 255;
    EXPECT_DOUBLE_EQ(only(labelled(plan_utterance(segs, options).gestures, "pitch")).targets[Slot::pitchHz],
                     0.82 * 220);
}

TEST(GestureRecipes, PitchBridgesConsonantsAndHonoursOwnPitch) {
    auto segs = segments({"a", "t", "a"});
    segs[2].f0 = 300;
    const auto plan = sung(segs);
    const auto pitch = labelled(plan.gestures, "pitch");
    ASSERT_EQ(pitch.size(), 2u);
    // The main stress is the last stressed vowel even when it brings its own pitch, so the
    // first vowel gets the plain stress raise; its pitch holds until shortly before the next.
    const double span = plan.end + 0.045;
    // The raise is 1.14, not 1.252, which shows that the first vowel was not chosen as the main
    // stress.
    EXPECT_NEAR(pitch[0].targets[Slot::pitchHz], (1 - 0.1 * 0.06 / span) * 220 * 1.14, 1e-9);
    EXPECT_NEAR(pitch[0].releaseAt, plan.segments[2].start - 0.03, 1e-12);
    EXPECT_DOUBLE_EQ(pitch[0].weight, 1);
    // A pitch given on the segment is used as it stands, with no stress raise or decline, and its
    // weight of 6 outranks the 1 of a computed pitch.
    EXPECT_DOUBLE_EQ(pitch[1].targets[Slot::pitchHz], 300);
    EXPECT_DOUBLE_EQ(pitch[1].weight, 6);
    EXPECT_DOUBLE_EQ(pitch[1].attack, 0.06);
}

TEST(GestureRecipes, PerSegmentPitchStartsBreathLaterAndPitchesConsonants) {
    auto segs = segments({"m", "a"});
    segs[0].f0 = 200;
    segs[1].f0 = 250;
    PlanOptions options = sung_options(220.0);
    options.perSegmentPitch = 1;
    const auto plan = plan_utterance(segs, options);
    // With pitch set per segment the breath starts together with the first sound, not 20 ms before
    // it.
    EXPECT_NEAR(only(labelled(plan.gestures, "breath")).onset, 0.015, 1e-12);
    const auto pitch = labelled(plan.gestures, "pitch");
    ASSERT_EQ(pitch.size(), 2u);
    EXPECT_DOUBLE_EQ(pitch[0].targets[Slot::pitchHz], 250); // vowels first
    EXPECT_DOUBLE_EQ(pitch[0].attack, 0.06);                // clamp(0.155, ...) -> 0.06
    EXPECT_DOUBLE_EQ(pitch[1].targets[Slot::pitchHz], 200);
    EXPECT_NEAR(pitch[1].attack, 0.035, 1e-12); // half of the 70 ms nasal

    options.perSegmentPitch = 2; // consonant pitch ignored
    EXPECT_EQ(labelled(plan_utterance(segs, options).gestures, "pitch").size(), 1u);
}

TEST(GestureRecipes, VowelMarksSpanTheWholeDiphthong) {
    auto segs = segments({"aɪ"});
    segs[0].nasalised = Segment::kMarked;
    segs[0].breathy = Segment::kMarked;
    const auto plan = sung(segs);
    const Gesture velum = only(labelled(plan.gestures, "velum"));
    EXPECT_DOUBLE_EQ(velum.targets[Slot::velum], 0.3);
    // The diphthong is one input segment but two in the plan, so the gesture has to run from the
    // start of the first part to the end of the second. The mark opens the velum to 0.3, less than
    // the 0.45 of a nasal consonant.
    EXPECT_NEAR(velum.onset, plan.segments[0].start, 1e-12);
    EXPECT_NEAR(velum.releaseAt, plan.segments[1].end, 1e-12);
    const Gesture breathy = only(labelled(plan.gestures, "breathy"));
    EXPECT_DOUBLE_EQ(breathy.targets[Slot::aspiration], 0.1);
    EXPECT_NEAR(breathy.releaseAt, plan.segments[1].end, 1e-12);
}

TEST(GestureRecipes, BreathyVoicedStopRunsIntoTheNextSound) {
    auto segs = segments({"b", "a"});
    segs[0].breathy = Segment::kMarked;
    const auto plan = sung(segs);
    const Gesture g = only(labelled(plan.gestures, "breathy"));
    EXPECT_NEAR(g.onset, 0.08, 1e-12);
    EXPECT_NEAR(g.releaseAt, 0.18, 1e-12);

    // On a voiceless stop the mark does nothing.
    segs = segments({"p", "a"});
    segs[0].breathy = Segment::kMarked;
    EXPECT_TRUE(labelled(sung(segs).gestures, "breathy").empty());
}

TEST(GestureRecipes, Palatalisation) {
    auto segs = segments({"p", "a"});
    segs[0].palatalised = Segment::kMarked;
    const Gesture p = only(labelled(sung(segs).gestures, "palatalized"));
    EXPECT_DOUBLE_EQ(p.targets[Slot::tbX], 3.8);
    EXPECT_DOUBLE_EQ(p.targets[Slot::tbY], 7.95);
    // The mark steers the tongue body alone and leaves the jaw to the neighbouring sounds.
    EXPECT_TRUE(std::isnan(p.targets[Slot::jaw]));
    EXPECT_NEAR(p.onset, 0.015, 1e-12);
    // 0.12 is where the aspiration of "p" lets go and 0.045 its release time, so the tongue stays
    // raised until the breath noise has faded.
    EXPECT_NEAR(p.releaseAt, 0.12 + 0.045, 1e-12); // to the end of the aspiration
    EXPECT_DOUBLE_EQ(p.weight, 3);

    segs = segments({"k", "a"});
    segs[0].palatalised = Segment::kMarked;
    const Gesture k = only(labelled(sung(segs).gestures, "palatalized"));
    EXPECT_EQ(addressed(k), std::vector<std::size_t>{Slot::tbX}); // tbY is k's own constriction

    // "c" and "ɲ" are already palatal and "h" has no oral constriction, so the mark adds nothing
    // to them.
    for (const char* none : {"c", "h", "ɲ"}) {
        segs = segments({none, "a"});
        segs[0].palatalised = Segment::kMarked;
        EXPECT_TRUE(labelled(sung(segs).gestures, "palatalized").empty()) << none;
    }
}

TEST(GestureRecipes, BackwardStopClusterClosesLateWhenTheTongueIsAlreadyThere) {
    // "ɝ p t": the rhotic vowel already places the tip, so "t" after "p" closes late.
    const auto late = sung(segments({"ɝ", "p", "t"}));
    const double st = late.segments[2].start;
    const double d = late.segments[2].end - st;
    // The delay is the stop's length less 30 ms, held between 0 and 25 ms. A 50 ms stop closes 20
    // ms late, and one of 55 ms or more closes 25 ms late.
    const double from = st + std::min(std::max(d - 0.03, 0.0), 0.025);
    // The usual 31 ms lead still applies, but counts from the delayed start. With the full delay
    // the tip sets off 6 ms before the segment.
    EXPECT_NEAR(only(on_slot(late.gestures, "t", Slot::ttX)).onset, from - 0.031, 1e-12);
    // Guards the test itself: with a stop of 30 ms or less the delay would be zero and the check
    // above could not tell late from normal.
    EXPECT_GT(from, st);

    // A plain vowel leaves the tip to the jaw: normal closure.
    const auto normal = sung(segments({"ɑ", "p", "t"}));
    EXPECT_NEAR(only(on_slot(normal.gestures, "t", Slot::ttX)).onset, normal.segments[2].start - 0.031,
                1e-12);
    // Front-to-back only: "p" after "t" is not delayed.
    const auto forward = sung(segments({"k", "t", "p"}));
    // "p" keeps its ordinary 22 ms lead, the same as at the start of "p a".
    EXPECT_NEAR(only(on_slot(forward.gestures, "p", Slot::lipAp)).onset, forward.segments[2].start - 0.022,
                1e-12);
}

} // namespace
