/*
 * Pins the contents and dimensions of the chord tables, in which a row holds one semitone offset
 * per string. A table number and a polyphony select a chord set, and a chord index selects a row
 * in it. The tests check the counts and widths first, then rows that follow a formula, then single
 * rows spelled out as literals.
 */
#include "reson/ChordTables.h"

#include <cmath>

#include <gtest/gtest.h>

#include "reson/Part.h"

namespace {

TEST(ChordTables, ChordCountsPerTableAndPolyphony) {
    struct Case {
        int32_t table;
        int32_t polyphony;
        int32_t expected;
    };
    // Polyphony is held to 1 to 4, so -7 counts as 1 (15 chords in table 2) and 9 as 4 (23). Table
    // numbers -1, 3 and 5 give the same count as table 0.
    const Case cases[] = {
        {2, 3, 16}, {2, 9, 23},  {5, 1, 11}, {2, 1, 15}, {2, 2, 21},  {2, 4, 23},
        {2, 0, 15}, {2, -7, 15}, {1, 1, 17}, {1, 2, 17}, {1, 3, 17},  {1, 4, 17},
        {1, 0, 17}, {1, 99, 17}, {0, 1, 11}, {0, 4, 11}, {-1, 2, 11}, {3, 3, 11},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(reson::Part::num_chords_for(c.table, c.polyphony), c.expected)
            << "table " << c.table << " polyphony " << c.polyphony;
    }
}

TEST(ChordTables, EachPolyphonyGivesOneOffsetPerString) {
    for (int32_t table = 0; table < 3; ++table) {
        // More voices leave fewer strings for one chord; polyphony 3 and 4 both get two.
        const int32_t widths[] = {8, 4, 2, 2};
        for (int32_t p = 1; p <= 4; ++p) EXPECT_EQ(reson::ChordSetFor(table, p).width, widths[p - 1]);
    }
    EXPECT_EQ(reson::kChordsVoicedCounts[0], 15);
    EXPECT_EQ(reson::kChordsVoicedCounts[1], 21);
    EXPECT_EQ(reson::kChordsVoicedCounts[2], 16);
    EXPECT_EQ(reson::kChordsVoicedCounts[3], 23);
}

TEST(ChordTables, VoicedThreeVoiceRowsAreTheHarmonicSeriesToTwoDecimals) {
    const reson::ChordSet& set = reson::kChordsVoiced[2];
    EXPECT_EQ(set.Row(0)[0], -12.0f);
    // Row 0 would be a unison; its second string sits 0.01 semitone off.
    EXPECT_EQ(set.Row(0)[1], -11.99f);
    for (int32_t k = 1; k < set.count; ++k) {
        EXPECT_EQ(set.Row(k)[0], -12.0f);
        // Row 2 is the third harmonic: 12 * log2(3) - 12 = 7.02. The tolerance is half a unit in
        // the second decimal.
        EXPECT_NEAR(set.Row(k)[1], 12.0 * std::log2(k + 1.0) - 12.0, 0.005) << k;
    }
}

TEST(ChordTables, ExtendedTwoStringRowsCountSemitonesUp) {
    for (int32_t p : {3, 4}) {
        const reson::ChordSet& set = reson::kChordsExtended[p - 1];
        EXPECT_EQ(set.Row(0)[0], 0.0f);
        EXPECT_EQ(set.Row(0)[1], 0.01f);
        for (int32_t k = 1; k < set.count; ++k) {
            EXPECT_EQ(set.Row(k)[0], 0.0f);
            EXPECT_EQ(set.Row(k)[1], static_cast<float>(k));
        }
    }
}

TEST(ChordTables, SpotRowsOfEveryTable) {
    struct Case {
        int32_t table;
        int32_t polyphony;
        int32_t chord;
        // Sets narrower than eight strings leave the tail at zero, and the loop below stops at the
        // set's width, so the tail is not compared.
        float expected[8];
    };
    const Case cases[] = {
        {0, 1, 5, {-12, -5, 0, 3, 14, 3.01f, 10, 19}},
        {0, 1, 10, {-12, -5, 0, 4, 7, 11.99f, 12, 19}},
        {0, 2, 3, {-12, 3, 11.99f, 12}},
        {0, 3, 10, {-12, 12}},
        {0, 4, 0, {0, -12}},
        {1, 1, 15, {-12, 0, 3, 6, 10, 12, 15, 18}},
        {1, 2, 12, {-12, 7, 16, 23}},
        {2, 1, 7, {-12, -5, 0, 6.99f, 7, 12, 19, 24}},
        {2, 1, 14, {-12, -5, 0, 5, 11, 16, 20, 25}},
        {2, 2, 20, {4, 8, 12, 14}},
        {2, 4, 13, {0, 7.02f}},
        {2, 4, 22, {0, 12}},
    };
    for (const Case& c : cases) {
        const reson::ChordSet& set = reson::ChordSetFor(c.table, c.polyphony);
        for (int32_t k = 0; k < set.width; ++k)
            EXPECT_EQ(set.Row(c.chord)[k], c.expected[k])
                << "table " << c.table << " polyphony " << c.polyphony << " chord " << c.chord << " string "
                << k;
    }
}

} // namespace
