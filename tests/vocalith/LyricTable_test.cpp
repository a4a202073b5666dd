/*
 * Tests the way from text to singable gestures: reading consonants from phonetic symbols, the
 * operations that reshape gesture lists, the built-in syllable rows, and the table built from a
 * lyric. The list tests start from hand-made gestures with known timing, so each changed or
 * untouched number can be traced to the operation under test. The last test feeds in random text
 * and checks only limits and finite values.
 */
#include "LyricTable.h"

#include "control/articulators/ControlVector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {
using vocalith::Gesture;
using vocalith::Slot;
using vocalith_ffi::GestureList;

// Attack, release and weight are the same for every gesture made here, so a test can tell an
// altered attack from the original 0.05. Slots not listed keep the default of Gesture.
Gesture gesture(double onset, double releaseAt,
                std::initializer_list<std::pair<std::size_t, double>> targets) {
    Gesture g;
    g.onset = onset;
    g.releaseAt = releaseAt;
    g.attack = 0.05;
    g.release = 0.07;
    g.weight = 1.0;
    for (auto [slot, value] : targets) g.targets[slot] = value;
    return g;
}

// NaN marks a slot that the gesture leaves alone; zero would be a real target.
bool targets(const Gesture& g, std::size_t slot) { return !std::isnan(g.targets[slot]); }
} // namespace

TEST(SegmentReader, ReadsOnlyInventoryConsonants) {
    // One symbol that cannot be read rejects the whole string: "p|t" is absent although p and t
    // are each readable. A space separates segments without counting as one, so "s t" gives two.
    struct Case {
        const char* ipa;
        std::size_t count; // 0 = absent
    } cases[] = {{"tɹ", 2}, {"l", 1}, {"aː", 0}, {"p|t", 0}, {"", 0}, {"xyz\xff", 0}, {"s t", 2}};
    for (const auto& c : cases) {
        const auto read = vocalith_ffi::segs(c.ipa, 0.0, 0.0);
        if (c.count == 0) {
            EXPECT_FALSE(read.has_value()) << c.ipa;
        } else {
            // Must stop the test here, because the next line dereferences the optional.
            ASSERT_TRUE(read.has_value()) << c.ipa;
            EXPECT_EQ(read->size(), c.count) << c.ipa;
        }
    }
}

TEST(SegmentReader, MarksAspirationBoundariesAndPalatalisation) {
    const auto aspirated = vocalith_ffi::segs("pʰ", 0.0, 0.0);
    ASSERT_TRUE(aspirated);
    EXPECT_EQ(aspirated->at(0).symbol, "p");
    EXPECT_EQ(aspirated->at(0).aspirated, 1);

    // The space is recorded on the consonant before it, and the mark after t sets aspirated to an
    // explicit 0.
    const auto spaced = vocalith_ffi::segs("s t˭", 0.0, 0.0);
    ASSERT_TRUE(spaced);
    EXPECT_EQ(spaced->at(0).boundary, 1);
    EXPECT_EQ(spaced->at(1).aspirated, 0);

    const auto palatal = vocalith_ffi::segs("tʲ", 0.0, 0.0);
    ASSERT_TRUE(palatal);
    EXPECT_EQ(palatal->at(0).palatalised, 1);

    const auto longer = vocalith_ffi::segs("sː", 0.0, 0.0);
    ASSERT_TRUE(longer);
    // The length mark multiplies the consonant's duration of 0.09 by 1.7, giving 0.153. A missing
    // duration reads as 0 and fails.
    EXPECT_NEAR(longer->at(0).duration.value_or(0.0), 0.09 * 1.7, 1e-12);
}

TEST(GestureListOps, TailFilterDropsPitchOnlyGesturesAndClearsPitchTargets) {
    GestureList list = {gesture(0, 0.2, {{Slot::pitchHz, 220.0}}),
                        gesture(0, 0.2, {{Slot::jaw, 1.0}, {Slot::vibratoDepth, 30.0}}),
                        gesture(0, 0.2, {{Slot::lungDrive, 1.0}})};
    // Filters in place. The first gesture drives pitch alone and goes; the second stays for its
    // jaw target but loses its vibrato; the third is untouched and moves up to index 1.
    vocalith_ffi::tail_filter(list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_TRUE(targets(list[0], Slot::jaw));
    EXPECT_FALSE(targets(list[0], Slot::vibratoDepth));
    EXPECT_TRUE(targets(list[1], Slot::lungDrive));
}

TEST(GestureListOps, RetimeScalesShortTimesDelaysBreathAndScalesAspiration) {
    const GestureList list = {gesture(0.1, 0.3, {{Slot::tbX, 2.0}}), gesture(-0.05, 30.0, {{Slot::jaw, 1.0}}),
                              gesture(0.0, 30.0, {{Slot::lungDrive, 1.0}}),
                              gesture(0.02, 0.08, {{Slot::aspiration, 0.5}, {Slot::glottalClosure, 0.2}})};
    // The first number scales positive onsets and short releases (0.1 to 0.05, 0.3 to 0.15). The
    // second and third become the onset and attack of the breath gesture. The last multiplies the
    // aspiration gesture's targets, 0.5 * 1.3 = 0.65.
    const GestureList out = vocalith_ffi::retime(list, {0.5, 0.04, 0.02, 0.015, 1.3});
    ASSERT_EQ(out.size(), 4u);
    EXPECT_DOUBLE_EQ(out[0].onset, 0.05);
    EXPECT_DOUBLE_EQ(out[0].releaseAt, 0.15);
    EXPECT_DOUBLE_EQ(out[1].onset, -0.05) << "negative onsets are not scaled";
    EXPECT_DOUBLE_EQ(out[1].releaseAt, 30.0) << "held releases are not scaled";
    EXPECT_DOUBLE_EQ(out[2].onset, 0.04);
    EXPECT_DOUBLE_EQ(out[2].attack, 0.02);
    EXPECT_DOUBLE_EQ(out[3].targets[Slot::aspiration], 0.65);
    EXPECT_DOUBLE_EQ(out[3].targets[Slot::glottalClosure], 0.2 * 1.3);
}

TEST(GestureListOps, GlideStartsAfterTheHeldVowelAndTakesTheTailsTargets) {
    const GestureList on = {gesture(0.0, 30.0, {{Slot::lungDrive, 1.0}}),
                            gesture(0.12, 30.0, {{Slot::tbX, 1.5}})};
    // The first tail gesture only drives aspiration and gives the glide nothing to move toward, so
    // the target has to come from the second.
    const GestureList tail = {gesture(0.0, 0.1, {{Slot::aspiration, 0.3}}),
                              gesture(0.0, 0.1, {{Slot::tbX, 2.4}})};
    const GestureList out = vocalith_ffi::with_glide(on, tail);
    ASSERT_EQ(out.size(), 3u);
    const Gesture& glide = out.back();
    // Counted from the vowel gesture at 0.12, not from the breath gesture at 0, so the glide
    // begins at 0.46. It is appended last, which the built-in syllable test relies on.
    EXPECT_DOUBLE_EQ(glide.onset, 0.12 + 0.34);
    EXPECT_DOUBLE_EQ(glide.attack, 0.25);
    EXPECT_DOUBLE_EQ(glide.releaseAt, 30.0);
    EXPECT_EQ(glide.group.value_or(0.0), 100.0);
    EXPECT_DOUBLE_EQ(glide.targets[Slot::tbX], 2.4);

    EXPECT_EQ(vocalith_ffi::with_glide(on, {}).size(), 2u) << "no tail articulation, no glide";
}

TEST(GestureListOps, LegatoBreathStartsAtOnce) {
    const GestureList out = vocalith_ffi::lungdrive_transform(
        {gesture(0.08, 30.0, {{Slot::lungDrive, 1.0}}), gesture(0.08, 30.0, {{Slot::jaw, 1.0}})});
    // Only the gesture that drives the lungs is moved to zero and given the shorter attack; the
    // jaw gesture with the same timing keeps both values.
    EXPECT_DOUBLE_EQ(out[0].onset, 0.0);
    EXPECT_DOUBLE_EQ(out[0].attack, 0.03);
    EXPECT_DOUBLE_EQ(out[1].onset, 0.08);
    EXPECT_DOUBLE_EQ(out[1].attack, 0.05);
}

TEST(BuiltinSyllables, EveryRowHasAHeldVowelAndADiphthongGlides) {
    const auto rows = vocalith_ffi::plan_builtin_syllables(0.0, 0.0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_FALSE(rows[i].on.empty()) << i;
        EXPECT_LT(vocalith_ffi::vowel_start(rows[i].on), 1.0) << i;
        EXPECT_EQ(rows[i].resume.empty(), false) << i;
        // Note-off gestures carry group 102, while a glide carries 100. A row may have no note-off
        // gestures, but its on and resume lists must not be empty.
        for (const Gesture& g : rows[i].off) EXPECT_EQ(g.group.value_or(0.0), 102.0) << i;
        // Resumed gestures start at zero, without the onset delays of a fresh note.
        for (const Gesture& g : rows[i].resume) EXPECT_DOUBLE_EQ(g.onset, 0.0) << i;
    }
    // Row 2 sings "doʊ": the last note-on gesture glides toward the diphthong's second part.
    const GestureList& doe = rows[2].on;
    const Gesture& glide = doe.back();
    EXPECT_EQ(glide.group.value_or(0.0), 100.0);
    EXPECT_DOUBLE_EQ(glide.attack, 0.25);
    // Compared with a tolerance because the subtraction adds rounding of its own.
    EXPECT_NEAR(glide.onset - vocalith_ffi::vowel_start(doe), 0.34, 1e-9);
}

TEST(LyricTable, CountsWordsAcrossExtensionsAndRepeatsThePreviousSyllable) {
    const auto table = vocalith_ffi::build_lyric_table("la la ~ la", 0.0, 0.0);
    // The extension mark uses up word number 2 but makes no row, so four words give three rows and
    // the last row is word 3.
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0].word, 0u);
    EXPECT_EQ(table[1].word, 1u);
    EXPECT_EQ(table[2].word, 3u);
    for (const auto& lyric : table) {
        EXPECT_FLOAT_EQ(lyric.lead_ms, 75.0f);
        EXPECT_FALSE(lyric.on.empty());
        for (const Gesture& g : lyric.off) EXPECT_EQ(g.group.value_or(0.0), 102.0);
    }
}

TEST(LyricTable, LeadTimesFollowTheFirstOnsetConsonant) {
    const auto table = vocalith_ffi::build_lyric_table("a sa ta la", 0.0, 0.0);
    ASSERT_EQ(table.size(), 4u);
    // A bare vowel leads by 50 ms, s and t by 95, and l by 75.
    EXPECT_FLOAT_EQ(table[0].lead_ms, 50.0f);
    EXPECT_FLOAT_EQ(table[1].lead_ms, 95.0f);
    EXPECT_FLOAT_EQ(table[2].lead_ms, 95.0f);
    EXPECT_FLOAT_EQ(table[3].lead_ms, 75.0f);
}

TEST(LyricTable, ACodaBeforeMakesTheLegatoOnsetEarlierByAtMostAQuarterSecond) {
    const auto table = vocalith_ffi::build_lyric_table("cats", 0.0, 0.0);
    // The consonants that close the word make no row of their own.
    ASSERT_EQ(table.size(), 1u);
    // Only bounds are checked: the legato lead is never shorter than the plain one and exceeds it
    // by 250 ms at most.
    EXPECT_GE(table[0].lead_legato_ms, table[0].lead_ms);
    EXPECT_LE(table[0].lead_legato_ms, table[0].lead_ms + 250.0f);
}

TEST(LyricTable, KeepsAtMost256SyllablesAndNothingFromEmptyWords) {
    std::string many;
    for (int i = 0; i < 300; ++i) many += "la ";
    // Syllables beyond the limit are dropped and the rest of the table is still returned.
    EXPECT_EQ(vocalith_ffi::build_lyric_table(many, 0.0, 0.0).size(), 256u);
    // Text made only of marks and commas yields an empty table, not an error.
    EXPECT_TRUE(vocalith_ffi::build_lyric_table("~ - ,,", 0.0, 0.0).empty());
}

TEST(LyricTable, AnyTextIsReadWithoutHarm) {
    // Pieces a lyric can be made of, glued at random with stray bytes in between.
    const char* pieces[] = {"la",
                            "hello",
                            "don't",
                            "x-ray",
                            "~",
                            "-",
                            " ",
                            "\n",
                            "한국어",
                            "같이",
                            "좋다",
                            "ㄱ",
                            "ㅏ",
                            "e\xcc\x81",
                            "\xff",
                            "\xe2\x82",
                            "ʃ",
                            "''",
                            "--",
                            "a1b2",
                            "Read'",
                            "ÉCOLE",
                            "\xf0\x9f\x8e\xb5",
                            "nation",
                            "zzzzzzzzzzzzzzzzzzzz"};
    // A fixed start value gives the same 60 texts on every run, so a failure can be repeated. The
    // unsigned arithmetic wraps around by definition.
    uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat quickly (the lowest simply alternates), so they
        // are shifted out before the modulo picks below.
        return state >> 8;
    };
    for (int round = 0; round < 60; ++round) {
        std::string text;
        const int count = 1 + static_cast<int>(next() % 24);
        for (int i = 0; i < count; ++i) {
            text += pieces[next() % (sizeof pieces / sizeof pieces[0])];
            // About two pieces in three are followed directly by the next one, so words fuse and a
            // cut-off byte sequence can run into the bytes of its neighbour.
            if (next() % 3 == 0) text += ' ';
        }
        const auto table = vocalith_ffi::build_lyric_table(text, 0.3, 0.2);
        // Only an upper limit, since a text drawn entirely from marks and spaces may give no rows.
        EXPECT_LE(table.size(), vocalith_ffi::kMaxLyrics) << text;
        for (const auto& lyric : table) {
            EXPECT_TRUE(std::isfinite(lyric.lead_ms) && std::isfinite(lyric.lead_legato_ms)) << text;
            for (const Gesture& g : lyric.on)
                EXPECT_TRUE(std::isfinite(g.onset) && std::isfinite(g.weight)) << text;
        }
    }
}
