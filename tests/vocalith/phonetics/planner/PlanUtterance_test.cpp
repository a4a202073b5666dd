/*
 * Runs whole symbol sequences through the utterance planner and checks both results: the reported
 * segments with their times, class and stress, and the gestures made from them. Segments are laid
 * end to end on one time line, with options shifting its start, scaling its speed and setting the
 * base pitch. Gestures are found again by label, which is the symbol after splitting, or "pitch"
 * for the melody. Most tests use the sung options, whose start offset of -0.045 puts the first
 * segment at 0.015.
 */
#include "phonetics/planner/PlanUtterance.h"

#include <gtest/gtest.h>

#include "PlanTestSupport.h"

namespace {

using vocalith::Gesture;
using vocalith::Segment;
using vocalith::Slot;
using vocalith::planner::plan_utterance;
using vocalith::planner::PlannedSegment;
using vocalith::planner::PlanOptions;
using namespace plan_test;

// The first segment starts at 0.06 - 0.045 = 0.015, and "a" begins exactly where "b" ends.
TEST(PlanUtterance, StopBeforeVowelOnTheSungTimeLine) {
    const auto plan = plan_utterance(segments({"b", "a"}), sung_options());
    ASSERT_EQ(plan.segments.size(), 2u);
    EXPECT_EQ(plan.segments[0].symbol, "b");
    EXPECT_EQ(plan.segments[0].class_name, "stop");
    EXPECT_FALSE(plan.segments[0].stress);
    EXPECT_DOUBLE_EQ(plan.segments[0].start, 0.015);
    EXPECT_DOUBLE_EQ(plan.segments[0].end, 0.1);
    EXPECT_EQ(plan.segments[1].class_name, "vowel");
    EXPECT_EQ(plan.segments[1].stress, 1);
    EXPECT_DOUBLE_EQ(plan.segments[1].start, 0.1);
    EXPECT_DOUBLE_EQ(plan.end, plan.segments[1].end);

    const auto lips = on_slot(plan.gestures, "b", Slot::lipAp);
    ASSERT_EQ(lips.size(), 1u);
    // The lip closure leads the segment by 0.022 and lets go 0.019 before its end: 0.015 - 0.022 =
    // -0.007 and 0.1 - 0.019 = 0.081. Gesture times may therefore be negative, even when the
    // segments start after zero.
    EXPECT_NEAR(lips[0].onset, -0.007, 1e-12);
    EXPECT_NEAR(lips[0].releaseAt, 0.081, 1e-12);
    EXPECT_DOUBLE_EQ(*lips[0].rate, 1.55);
    EXPECT_DOUBLE_EQ(*lips[0].linger, 0.045);
}

// One input segment yields two planned ones, so indices in the plan need not match indices in the
// input. The 0.29 total is divided 55 to 45: "a" runs from 0.015 to 0.1745 and "ɪ" from there to
// 0.305.
TEST(PlanUtterance, DiphthongIsSplitAndBothHalvesAreReportedAsStressedVowels) {
    const auto plan = plan_utterance(segments({"aɪ"}), sung_options());
    ASSERT_EQ(plan.segments.size(), 2u);
    const std::vector<PlannedSegment> expected = {{"a", "vowel", 0.015, 0.015 + 0.55 * 0.29, 1},
                                                  {"ɪ", "vowel", 0.015 + 0.55 * 0.29, 0.015 + 0.29, 1}};
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(plan.segments[i].symbol, expected[i].symbol);
        EXPECT_EQ(plan.segments[i].class_name, "vowel");
        EXPECT_EQ(plan.segments[i].stress, 1);
        EXPECT_NEAR(plan.segments[i].start, expected[i].start, 1e-12);
        EXPECT_NEAR(plan.segments[i].end, expected[i].end, 1e-12);
    }
    // The halves meet with short ramps on both sides.
    const auto a = labelled(plan.gestures, "a");
    // Labels are compared whole, so the gestures must carry the half's symbol; anything labelled
    // "aɪ" would not be found here.
    const auto i = labelled(plan.gestures, "ɪ");
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(i.size(), 1u);
    // The outer edges keep their own ramps, 0.07 going in and 0.042 going out, while the join uses
    // 0.04 on both sides.
    EXPECT_DOUBLE_EQ(a[0].attack, 0.07);
    EXPECT_NEAR(a[0].release, 0.04, 1e-12);
    EXPECT_NEAR(i[0].attack, 0.04, 1e-12);
    EXPECT_NEAR(i[0].release, 0.042, 1e-12);
}

// The second list makes the helper give "ɚ" stress 1, since it is not among the default stressed
// symbols. The symbol is replaced by "ɝ" in the plan, but the length still comes from the "ɚ"
// entry, so the duration has to be looked up by the original symbol.
TEST(PlanUtterance, RhoticSchwaIsPlannedAsItsStressedVowel) {
    const auto plan = plan_utterance(segments({"ɚ"}, {"ɚ"}), sung_options());
    ASSERT_EQ(plan.segments.size(), 1u);
    EXPECT_EQ(plan.segments[0].symbol, "ɝ");
    EXPECT_EQ(plan.segments[0].class_name, "vowel");
    // Rule duration of "ɚ" (180/80) alone, stressed.
    EXPECT_NEAR(plan.segments[0].end - plan.segments[0].start, 0.22, 1e-12);
}

// A duration set on the segment bypasses the rules: 0.5 stays 0.5 at the default rate and becomes
// 0.25 at rate 2. The loop also covers "s", whose length comes from the rules and is halved in the
// same way.
TEST(PlanUtterance, OwnDurationIsOnlyDividedByTheRate) {
    std::vector<Segment> segs = segments({"s", "a"});
    segs[1].duration = 0.5;
    PlanOptions options = sung_options();
    const auto normal = plan_utterance(segs, options);
    options.rate = 2.0;
    const auto fast = plan_utterance(segs, options);
    EXPECT_DOUBLE_EQ(normal.segments[1].end - normal.segments[1].start, 0.5);
    for (std::size_t i = 0; i < 2; ++i) {
        const double span = normal.segments[i].end - normal.segments[i].start;
        EXPECT_DOUBLE_EQ(fast.segments[i].end - fast.segments[i].start, span / 2);
    }
}

// Durations are divided by the rate, so zero would give endless segments, infinity would give
// empty ones, and NaN would spread into all later times. Such values must give the same end time
// as the untouched default.
TEST(PlanUtterance, ABadRateCountsAsOne) {
    const auto reference = plan_utterance(segments({"a"}), sung_options());
    for (double rate : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
        PlanOptions options = sung_options();
        options.rate = rate;
        EXPECT_DOUBLE_EQ(plan_utterance(segments({"a"}), options).end, reference.end) << rate;
    }
}

// A symbol without a record still occupies 0.08 and keeps its place in the list with class "?", so
// what follows is shifted and not moved up.
TEST(PlanUtterance, UnknownSymbolsTakeTimeButMakeNoGesturesOfTheirOwn) {
    const auto plan = plan_utterance(segments({"_", "a"}), sung_options());
    ASSERT_EQ(plan.segments.size(), 2u);
    EXPECT_EQ(plan.segments[0].class_name, "?");
    EXPECT_FALSE(plan.segments[0].stress);
    EXPECT_NEAR(plan.segments[0].end - plan.segments[0].start, 0.08, 1e-12);
    EXPECT_TRUE(labelled(plan.gestures, "_").empty());
}

TEST(PlanUtterance, DefaultOptionsStartAtTheOffsetAndEmptyInputGivesNothing) {
    PlanOptions options; // no offset, base pitch 110 Hz
    const auto plan = plan_utterance(segments({"a"}), options);
    // With no offset the first segment starts at 0.06, the lead-in that the sung options shorten
    // to 0.015.
    EXPECT_DOUBLE_EQ(plan.segments[0].start, 0.06);
    const auto pitch = labelled(plan.gestures, "pitch");
    ASSERT_EQ(pitch.size(), 1u);
    // Main stress at the start of the utterance: 110 · 1.252 with 0.06/0.35 of the declination.
    EXPECT_NEAR(pitch[0].targets[Slot::pitchHz], (1 - 0.1 * 0.06 / 0.35) * 110 * 1.252, 1e-9);

    // The sung options ask for pitch handling, yet with no segments not even a pitch gesture may
    // appear.
    const auto nothing = plan_utterance(std::vector<Segment>{}, sung_options());
    EXPECT_TRUE(nothing.gestures.empty());
    EXPECT_TRUE(nothing.segments.empty());
}

// "ts" stays one segment, unlike a diphthong, which the size check confirms. "h" is reported as
// "glottal" and not as a fricative, so code that switches on the class must handle it separately.
TEST(PlanUtterance, ClassesNameTheManner) {
    const auto plan =
        plan_utterance(segments({"m", "l", "ɾ", "r", "ts", "j", "h", "f", "a"}), sung_options());
    const std::vector<std::string> expected = {"nasal",       "lateral", "tap",       "trill", "affricate",
                                               "approximant", "glottal", "fricative", "vowel"};
    ASSERT_EQ(plan.segments.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(plan.segments[i].class_name, expected[i]);
}

} // namespace
