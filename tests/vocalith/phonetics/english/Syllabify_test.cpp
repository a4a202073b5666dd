/*
 * Checks how a flat run of segments is cut into syllables. Every vowel becomes a nucleus, and the
 * consonants between two nuclei are shared out by a table of legal onsets: the longest legal
 * ending of the run opens the next syllable and the rest closes the one before. The last test
 * checks that table directly.
 */
#include "phonetics/english/Syllabify.h"

#include "SyllableText.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace vocalith {
namespace {

// Takes symbols separated by spaces, so one of several letters such as "eɪ" stays a single
// segment. Stress is 0 throughout.
std::vector<Segment> segments(const std::string& spaced) {
    std::vector<Segment> out;
    std::istringstream in(spaced);
    std::string symbol;
    while (in >> symbol) out.push_back(plain_segment(symbol, 0));
    return out;
}

TEST(EnglishSyllabify, LongestLegalOnsetStartsTheNextSyllable) {
    // In "ɛ k s t ɹ ə" the run between the vowels is "k s t ɹ": "stɹ" is a legal onset but the
    // whole run is not, so "k" closes the first syllable.
    const struct {
        const char* segments;
        const char* syllables;
    } cases[] = {
        {"s ɪ ŋ ɚ", "sɪŋ + ɚ"},       // ŋ is no legal onset
        {"ɛ k s t ɹ ə", "ɛk + stɹə"}, // three-consonant onset
        {"æ p ə l", "æ + pəl"},
        {"ɹ ɪ ð ə m", "ɹɪ + ðəm"},
        {"s t ɹ ɛ ŋ k θ s", "stɹɛŋkθs"}, // one syllable keeps both clusters
        {"ɛ k s p l eɪ n", "ɛk + spleɪn"},
        {"æ n t l ɚ", "ænt + lɚ"}, // nt, t l are no onsets: l alone
        {"ɪ ŋ ŋ ə", "ɪŋŋ + ə"},    // nothing fits: all close the syllable
        {"k eɪ ɑ s", "keɪ + ɑs"},  // adjacent nuclei
        {"m aɪ ə ɫ", "maɪ + əɫ"},  // diphthongs are nuclei; ɫ is no vowel
        {"ð ə", "ðə"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(render(english::syllabify(segments(c.segments))), c.syllables) << c.segments;
    }
}

// Consonants have no syllable to join without a nucleus, so they are dropped.
TEST(EnglishSyllabify, NoNucleusGivesNoSyllables) {
    EXPECT_TRUE(english::syllabify({}).empty());
    EXPECT_TRUE(english::syllabify(segments("k s t")).empty());
    EXPECT_TRUE(english::syllabify(segments("ɫ ɹ j w")).empty());
}

TEST(EnglishSyllabify, SyllablesKeepTheSegmentsAndAreOrdinary) {
    std::vector<Segment> in = segments("b ɛ t ɚ");
    in[1].stress = 1;
    const std::vector<Syllable> out = english::syllabify(in);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].nucleus, in[1]);
    EXPECT_EQ(out[0].onset, std::vector<Segment>{in[0]});
    // The single "t" is a legal onset, so it moves to the second syllable and leaves this coda
    // empty.
    EXPECT_TRUE(out[0].coda.empty());
    EXPECT_EQ(out[1].onset, std::vector<Segment>{in[2]});
    for (const Syllable& s : out) {
        EXPECT_FALSE(s.word_end);
        EXPECT_EQ(s.extension, Syllable::kOrdinary);
    }
}

TEST(EnglishLegalOnsets, TableMembership) {
    for (const char* yes : {"p", "tʃ", "dʒ", "stɹ", "skj", "spj", "θw", "ʃɹ", "sf", "hj"}) {
        EXPECT_TRUE(english::is_legal_onset(yes)) << yes;
    }
    // "str" is spelled with a plain r, not the ɹ of "stɹ". The empty string is no member either,
    // yet a syllable may start with its vowel, as "ɑs" does above.
    for (const char* no : {"", "ŋ", "tl", "ʒɹ", "sɹ", "ps", "str"})
        EXPECT_FALSE(english::is_legal_onset(no)) << no;
}

} // namespace
} // namespace vocalith
