// The host-side tuning wrapper: degree counts, auto-player note tables and degree ladders.
#include "OrvaneTuning.h"

#include "../../platform/mts/FakeMtsControl.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using qvbrain::GlissScale;
using qvbrain::OrvaneTuning;

// Both ends are included, so range(-12, 12) holds 25 values. Steps of 1.0f are exact for whole
// numbers this small, so the last value is not lost to rounding.
std::vector<float> range(float from, float to) {
    std::vector<float> values;
    for (float v = from; v <= to; v += 1.0f) values.push_back(v);
    return values;
}

// The size check comes first because the loop indexes expected by actual's length. A failed ASSERT
// leaves only this helper; the calling test goes on with its next statement.
void expectNear(const std::vector<float>& actual, const std::vector<float>& expected,
                float tolerance = 1e-4f) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "entry " << i;
}

TEST(OrvaneTuning, SclDegreeCountReadsTheDeclaredCount) {
    // Comment lines are skipped and the first line left is the description, so the count is read
    // from the second. A readable negative count comes back as written (-3), and -1 also stands
    // for text without a readable count. Trailing words are accepted after a blank ("12 notes")
    // but not glued to the number ("12abc").
    const struct {
        const char* text;
        int count;
    } cases[] = {
        {"Desc\n12 notes\n", 12},
        {"! c\nDesc\n! c\n  7\n100.0\n", 7},
        {"Desc\n-3\n", -3},
        {"Desc\n12abc\n", -1},
        {"Desc\n", -1},
        {"! a\n! b\n", -1},
        {"", -1},
        {"Desc\nten\n", -1},
        {"Desc\n99999999999999999999\n", -1},
        {"\n5\n", 5}, // empty description, as the parser reads it
    };
    for (const auto& c : cases) EXPECT_EQ(OrvaneTuning::sclDegreeCount(c.text), c.count) << c.text;
    EXPECT_EQ(OrvaneTuning::sclDegreeCount(nullptr), -1);
}

TEST(OrvaneTuning, DegreesPerPeriodFollowTheLoadedScale) {
    OrvaneTuning tuning;
    EXPECT_EQ(tuning.degreesPerPeriod(), 12);
    tuning.selectEqualTemperament(19);
    EXPECT_EQ(tuning.degreesPerPeriod(), 19);
    // The wrapper keeps its answer within 1 to 128 whatever was asked for: -4 reads as 1 and 300
    // as 128.
    tuning.selectEqualTemperament(-4);
    EXPECT_EQ(tuning.degreesPerPeriod(), 1);
    tuning.selectEqualTemperament(300);
    EXPECT_EQ(tuning.degreesPerPeriod(), 128);

    EXPECT_EQ(tuning.loadScala("Desc\n5\n100.0\n200.0\n300.0\n400.0\n2/1\n"), ORVT_SCALA_LOADED);
    EXPECT_EQ(tuning.degreesPerPeriod(), 5);
    EXPECT_EQ(tuning.loadScala("Desc\n5\n100.0\n"), ORVT_SCALA_MISSING_PITCHES);
    EXPECT_EQ(tuning.degreesPerPeriod(), 5);
    EXPECT_EQ(tuning.loadScala(nullptr), ORVT_SCALA_LOADED);
    EXPECT_EQ(tuning.degreesPerPeriod(), 1); // one degree per octave, as the table has
}

TEST(OrvaneTuning, TwelveDegreeNoteTableWalksTheNamedScaleFromTheKey) {
    OrvaneTuning tuning;
    // This is middle C in equal temperament at A = 440, which is why the expected entries come out
    // as whole MIDI numbers.
    tuning.setKey(60, 261.6255653);
    // The root argument does not move the table: degrees count from the key.
    expectNear(tuning.noteTable(0, GlissScale::Dorian, 2),
               {60, 62, 63, 65, 67, 69, 70, 72, 74, 75, 77, 79, 81, 82, 84});
    // Zero octaves count as one. Each table has notes per octave times octaves, plus the closing
    // key: 5 * 1 + 1 = 6 here, 7 * 2 + 1 = 15 for the Dorian case.
    expectNear(tuning.noteTable(48, GlissScale::PentaMajor, 0), {60, 62, 64, 67, 69, 72});
    EXPECT_EQ(tuning.noteTable(60, GlissScale::Chromatic, 6).size(), 73u);
}

TEST(OrvaneTuning, OtherTuningsListTheirFirstDegrees) {
    OrvaneTuning tuning;
    tuning.selectEqualTemperament(24);
    // With 24 degrees the named scale plays no part: one period lists 24 + 1 degrees, half a
    // semitone apart, starting from the default key 69.
    const std::vector<float> quarters = tuning.noteTable(60, GlissScale::Major, 1);
    ASSERT_EQ(quarters.size(), 25u);
    for (size_t i = 0; i < quarters.size(); ++i) EXPECT_NEAR(quarters[i], 69.0f + 0.5f * i, 1e-4f);

    // Three periods would need 3 * 24 + 1 = 73 entries.
    EXPECT_EQ(tuning.noteTable(60, GlissScale::Major, 3).size(), 64u); // capped
    tuning.selectEqualTemperament(0);
    EXPECT_EQ(tuning.noteTable(60, GlissScale::Major, 1).size(), 2u); // at least two
}

TEST(OrvaneTuning, DegreeLadderKeepsTheDegreesNearestTheKey) {
    OrvaneTuning tuning;
    expectNear(tuning.degreeLadder(1), range(-12, 12));
    // Entries are semitones relative to the key, and zero octaves behave as one.
    expectNear(tuning.degreeLadder(0), range(-12, 12));
    // Three octaves each way would be 73 degrees. The 64 that remain sit around the key, and as 64
    // is even, one more lies below (-32) than above (31).
    expectNear(tuning.degreeLadder(3), range(-32, 31));

    tuning.selectEqualTemperament(5);
    const std::vector<float> pentatonic = tuning.degreeLadder(2);
    ASSERT_EQ(pentatonic.size(), 21u);
    // Two octaves each way give 2 * 2 * 5 + 1 = 21 degrees of 12 / 5 = 2.4 semitones, with the key
    // itself at index 10.
    for (size_t i = 0; i < pentatonic.size(); ++i) EXPECT_NEAR(pentatonic[i], -24.0f + 2.4f * i, 1e-4f);
}

TEST(OrvaneTuning, HugeOctaveCountsStayBounded) {
    OrvaneTuning tuning;
    // Multiplying this octave count by the notes per octave would overflow int, so the count has
    // to be bounded before any size is worked out from it.
    const int most = std::numeric_limits<int>::max();
    EXPECT_EQ(tuning.degreeLadder(most), tuning.degreeLadder(3));
    // In twelve degrees the octave count stops at 256, while other tunings stop at 64 entries.
    EXPECT_EQ(tuning.noteTable(60, GlissScale::Major, most).size(), 256u * 7u + 1u);
    tuning.selectEqualTemperament(128);
    EXPECT_EQ(tuning.noteTable(60, GlissScale::Major, most).size(), 64u);
    EXPECT_EQ(tuning.degreeLadder(most).size(), 64u);
}

TEST(OrvaneTuning, MtsMasterShapesTablesAndTheWrapperDeregistersOnDestruction) {
    FakeMtsControl fake;
    {
        // The inner scope ends the wrapper's life while the fake still exists to count its
        // clients.
        OrvaneTuning tuning;
        tuning.connectMTS();
        EXPECT_EQ(fake.liveClients(), 1);
        fake.setMaster(true, 880.0);
        // The fake master answers 880 Hz for the note, so degree 5 reads as 81 and not as the
        // table's 69 + 5 = 74.
        EXPECT_NEAR(tuning.fractionalMidiForDegree(5), 81.0f, 1e-4f);
        tuning.disconnectMTS();
        EXPECT_EQ(fake.liveClients(), 0);
        EXPECT_EQ(tuning.fractionalMidiForDegree(5), 74.0f);
        // Connecting again gives the destructor a live client to release; without it the last
        // check would hold already.
        tuning.connectMTS();
    }
    EXPECT_EQ(fake.liveClients(), 0);
}

} // namespace
