#include "phonetics/durations/DurationRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "phonetics/durations/DurationTable.h"

namespace {

using vocalith::plain_segment;
using vocalith::Segment;
using vocalith::durations::segment_durations;
using vocalith::durations::sound_facts;

// Segments in one syllable; vowels stressed unless the flag says otherwise.
std::vector<Segment> one_syllable(const std::vector<std::string>& symbols, bool stressed = true) {
    std::vector<Segment> out;
    for (const std::string& s : symbols) {
        const bool vowel = s == "a" || s == "eɪ" || s == "aɪ" || s == "i" || s == "y";
        out.push_back(plain_segment(s, vowel && stressed ? 1 : 0));
    }
    return out;
}

std::vector<double> rule_ms(const std::vector<Segment>& segs) {
    const auto facts = sound_facts(segs, 0.0, 0.0);
    std::vector<double> ms;
    for (double s : segment_durations(segs, facts)) ms.push_back(s * 1000.0);
    return ms;
}

struct WorkedCase {
    std::vector<std::string> symbols;
    std::vector<double> expected_ms;
};

class WorkedDurations : public ::testing::TestWithParam<WorkedCase> {};

TEST_P(WorkedDurations, MatchTheRuleSystem) {
    const WorkedCase& c = GetParam();
    const std::vector<double> ms = rule_ms(one_syllable(c.symbols));
    ASSERT_EQ(ms.size(), c.expected_ms.size());
    for (std::size_t i = 0; i < ms.size(); ++i) {
        EXPECT_NEAR(ms[i], c.expected_ms[i], 1e-9) << c.symbols[i] << " at " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Examples, WorkedDurations,
                         ::testing::Values(WorkedCase{{"a"}, {290}}, WorkedCase{{"a", "t"}, {227, 71.25}},
                                           WorkedCase{{"a", "d"}, {332, 71.25}},
                                           WorkedCase{{"a", "s"}, {290, 98.25}},
                                           WorkedCase{{"a", "z"}, {416, 69.75}},
                                           WorkedCase{{"a", "n"}, {258.5, 61.9}},
                                           WorkedCase{{"s", "t", "a"}, {91.5, 64.875, 310}},
                                           WorkedCase{{"eɪ"}, {238}}, WorkedCase{{"aɪ"}, {290}},
                                           // Two vowels in one syllable around a cluster.
                                           WorkedCase{{"a", "s", "t", "a"},
                                                      {150 * 0.6 * 0.85 * 0.8 + 80, 45 * 0.85 * 0.7 + 60,
                                                       25 * 0.85 * 0.7 + 50, 150 * 1.4 * 0.8 + 80 + 20}}));

TEST(DurationRules, UnstressedVowelHalvesItsMinimum) {
    EXPECT_NEAR(rule_ms(one_syllable({"a"}, false))[0], 226.2, 1e-9);
}

TEST(DurationRules, BoundaryMakesANonFinalVowelOfItsOwnSyllable) {
    std::vector<Segment> segs = one_syllable({"a", "t", "a"});
    segs[0].boundary = Segment::kMarked;
    const std::vector<double> ms = rule_ms(segs);
    EXPECT_NEAR(ms[0], 170, 1e-9);
    EXPECT_NEAR(ms[2], 310, 1e-9);
}

TEST(DurationRules, TwoVowelsInOneSyllableShortenEachOther) {
    // First "a": 0.6 · 0.85 (vowel follows) · 0.8 (two vowels) · 1.2 (next is a vowel);
    // second: 1.4 · 0.8 · 0.7 (after a vowel).
    const std::vector<double> ms = rule_ms(one_syllable({"a", "a"}));
    EXPECT_NEAR(ms[0], 150 * 0.6 * 0.85 * 0.8 * 1.2 + 80, 1e-9);
    EXPECT_NEAR(ms[1], 150 * 1.4 * 0.8 * 0.7 + 80, 1e-9);
}

TEST(DurationRules, SonorantsAfterTheLastVowelLengthen) {
    // "l" after the vowel: 1.4 · 0.85 (not first of its syllable); "n" last after a non-vowel.
    const std::vector<double> ms = rule_ms(one_syllable({"a", "l", "n"}));
    EXPECT_NEAR(ms[1], 40 * 1.4 * 0.85 * 0.7 + 40, 1e-9);
    EXPECT_NEAR(ms[2], 10 * 1.4 * 0.85 * 0.7 + 50, 1e-9);
}

TEST(DurationRules, OwnDurationIsKeptExactly) {
    std::vector<Segment> segs = one_syllable({"s", "a"});
    segs[1].duration = 0.5123;
    const auto facts = sound_facts(segs, 0.0, 0.0);
    EXPECT_EQ(segment_durations(segs, facts)[1], 0.5123);
}

TEST(DurationRules, UnknownSymbolsUseTheDefaultBaseAndCountAsVoicelessNonStops) {
    // "_" has no record: 80/48 ms; as segment 0 followed by a vowel it keeps factor 1. The vowel
    // after it gets no voiceless-stop bonus.
    const std::vector<double> ms = rule_ms(one_syllable({"_", "a"}));
    EXPECT_NEAR(ms[0], 80, 1e-9);
    EXPECT_NEAR(ms[1], 290, 1e-9);
    // Inventory symbols outside the table use their inventory duration: "ts" 0.14 s.
    EXPECT_NEAR(rule_ms(one_syllable({"ts", "a"}))[0], 140, 1e-9);
    // Table vowels without a row: "y" uses the default base (80, 48).
    EXPECT_NEAR(rule_ms(one_syllable({"y"}))[0], 32 * 1.4 + 48, 1e-9);
}

TEST(DurationTable, RowsAreMatchedAsWholeSymbols) {
    ASSERT_TRUE(vocalith::durations::tabled_duration("tʃ"));
    EXPECT_EQ(vocalith::durations::tabled_duration("tʃ")->inherent_ms, 70);
    EXPECT_FALSE(vocalith::durations::tabled_duration("ts"));
    EXPECT_FALSE(vocalith::durations::tabled_duration(""));
    EXPECT_EQ(vocalith::durations::inherent_duration("x", 0.12).minimum_ms, 72.0);
}

} // namespace
