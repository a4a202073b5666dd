// The flat tuning interface: null handles, Scala results and revisions.
#include "include/orvt_tuning.h"

#include <memory>

#include <gtest/gtest.h>

namespace {

// Lets unique_ptr free the handle through the interface's own destroy call, also when an ASSERT
// returns early from a test.
struct TuningDeleter {
    void operator()(OrvtTuning* t) const { orvt_tuning_destroy(t); }
};
using TuningPtr = std::unique_ptr<OrvtTuning, TuningDeleter>;

TEST(OrvtTuning, NullHandleIsIgnoredWithNeutralResults) {
    orvt_tuning_destroy(nullptr);
    orvt_tuning_set_equal_temperament(nullptr, 19);
    EXPECT_EQ(orvt_tuning_load_scala(nullptr, "Desc\n1\n2/1\n"), ORVT_SCALA_NO_TUNING);
    // The handle is checked before the text: null text on a live tuning loads, but here the
    // missing tuning decides the result.
    EXPECT_EQ(orvt_tuning_load_scala(nullptr, nullptr), ORVT_SCALA_NO_TUNING);
    orvt_tuning_set_key(nullptr, 60, 261.0);
    orvt_tuning_connect_mts(nullptr);
    orvt_tuning_disconnect_mts(nullptr);
    // A new tuning starts at revision 1 and reports 12 degrees, so both zeros differ from what a
    // fresh handle answers.
    EXPECT_EQ(orvt_tuning_revision(nullptr), 0);
    EXPECT_EQ(orvt_tuning_degree_count(nullptr), 0);
    // The answer is 60 whatever the degree, whereas a fresh tuning counts from 69.
    EXPECT_EQ(orvt_tuning_fractional_midi_for_degree(nullptr, 7), 60.0f);
}

TEST(OrvtTuning, CallsReachTheTuning) {
    TuningPtr tuning(orvt_tuning_create());
    ASSERT_NE(tuning, nullptr);
    EXPECT_EQ(orvt_tuning_revision(tuning.get()), 1);
    EXPECT_EQ(orvt_tuning_degree_count(tuning.get()), 12);
    // Degrees count from the default key 69, so degree 3 is 69 + 3 = 72.
    EXPECT_EQ(orvt_tuning_fractional_midi_for_degree(tuning.get(), 3), 72.0f);

    orvt_tuning_set_equal_temperament(tuning.get(), 24);
    EXPECT_EQ(orvt_tuning_revision(tuning.get()), 2);
    EXPECT_EQ(orvt_tuning_degree_count(tuning.get()), 24);
    // Each of 24 degrees is 12 / 24 = 0.5 semitone, so degree 1 lies at 69.5.
    EXPECT_NEAR(orvt_tuning_fractional_midi_for_degree(tuning.get(), 1), 69.5f, 1e-4f);

    orvt_tuning_set_key(tuning.get(), 60, 261.6256);
    // Setting the key publishes twice, which takes the revision from 2 to 4. Whoever watches the
    // revision should look for a change, not for steps of one.
    EXPECT_EQ(orvt_tuning_revision(tuning.get()), 4);
    EXPECT_NEAR(orvt_tuning_fractional_midi_for_degree(tuning.get(), 0), 60.0f, 1e-4f);
}

TEST(OrvtTuning, ScalaResultsNameTheFault) {
    TuningPtr tuning(orvt_tuning_create());
    ASSERT_NE(tuning, nullptr);
    EXPECT_EQ(orvt_tuning_load_scala(tuning.get(), "Desc\nmany\n"), ORVT_SCALA_BAD_COUNT);
    EXPECT_EQ(orvt_tuning_load_scala(tuning.get(), "Desc\n1\n1/0\n"), ORVT_SCALA_BAD_PITCH);
    // Seven pitches are declared and one follows.
    EXPECT_EQ(orvt_tuning_load_scala(tuning.get(), "Desc\n7\n2/1\n"), ORVT_SCALA_MISSING_PITCHES);
    // None of the three refusals published anything: the revision and the twelve starting degrees
    // are as they were on creation.
    EXPECT_EQ(orvt_tuning_revision(tuning.get()), 1);
    EXPECT_EQ(orvt_tuning_degree_count(tuning.get()), 12);

    EXPECT_EQ(orvt_tuning_load_scala(tuning.get(), "Desc\n2\n300.0\n2/1\n"), ORVT_SCALA_LOADED);
    EXPECT_EQ(orvt_tuning_revision(tuning.get()), 2);
    EXPECT_EQ(orvt_tuning_degree_count(tuning.get()), 2);
    // The pitch 300.0 is in cents, so degree 1 is 3 semitones above 69. The second pitch, 2/1, is
    // the period and not a degree of its own.
    EXPECT_NEAR(orvt_tuning_fractional_midi_for_degree(tuning.get(), 1), 72.0f, 1e-4f);

    // Null text loads as "": one degree, octave period.
    EXPECT_EQ(orvt_tuning_load_scala(tuning.get(), nullptr), ORVT_SCALA_LOADED);
    EXPECT_EQ(orvt_tuning_degree_count(tuning.get()), 1);
    // With a single degree per octave, one step is a full 12 semitones: 69 + 12 = 81.
    EXPECT_NEAR(orvt_tuning_fractional_midi_for_degree(tuning.get(), 1), 81.0f, 1e-4f);
}

} // namespace
