/*
 * Pins down how an English word becomes segments with stress. Homograph readings come before the
 * dictionary, and words found in neither are spelled out by letter rules. Most tests go through
 * one helper that flattens the segments into a symbol string and a stress string and compares
 * both. They share one converter loaded with the embedded dictionary, while tests that need an
 * empty or custom dictionary build their own. The last tests check the embedded text itself and
 * the vowel set.
 */
#include "phonetics/english/Arpabet.h"
#include "phonetics/english/EmbeddedPronunciations.h"
#include "phonetics/english/EnglishG2P.h"
#include "phonetics/english/EnglishVowels.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace vocalith {
namespace {

// Joins the symbols with single spaces, as in "k æ t s"; no segments give an empty string.
std::string symbols(const std::vector<Segment>& segments) {
    std::string out;
    for (const Segment& s : segments) out += (out.empty() ? "" : " ") + s.symbol;
    return out;
}

// Writes one entry per segment, in the same order as symbols(), so the two strings line up. A
// segment without a stress value shows as "-", which keeps "not set" apart from stress 0.
std::string stresses(const std::vector<Segment>& segments) {
    std::string out;
    for (const Segment& s : segments) {
        out += (out.empty() ? "" : " ") + (s.stress ? std::to_string(*s.stress) : std::string("-"));
    }
    return out;
}

// The dictionary is loaded once, on the first call, and the converter is then shared by reference.
// It is const because a later load_dict would replace the dictionary for the other tests too.
const EnglishG2P& loaded() {
    static const EnglishG2P g2p = [] {
        EnglishG2P g;
        g.load_dict();
        return g;
    }();
    return g2p;
}

struct WordCase {
    const char* word;
    const char* symbols;
    const char* stresses;
};

// The weak flag applies to the whole list of cases, so strong and weak readings need separate
// calls. The word is attached to both checks because one test runs many words.
void expect_words(const EnglishG2P& g2p, std::initializer_list<WordCase> cases, bool weak = false) {
    for (const WordCase& c : cases) {
        const std::vector<Segment> got = g2p.word(c.word, weak);
        EXPECT_EQ(symbols(got), c.symbols) << c.word;
        EXPECT_EQ(stresses(got), c.stresses) << c.word;
    }
}

TEST(EnglishG2PDictionary, ReadsArpabetWithStress) {
    expect_words(loaded(), {
                               {"the", "ð ə", "0 0"},           // AH0 is the reduced vowel
                               {"of", "ʌ v", "1 0"},            // AH1 keeps its full vowel
                               {"water", "w ɔ t ɚ", "0 1 0 0"}, // ER0 is the reduced ɝ
                               {"people", "p i p ə l", "0 1 0 0 0"},
                               {"about", "ə b aʊ t", "0 0 1 0"},
                               {"a", "ə", "0"},
                           });
}

// The rows also show what happens to the spelling first: case is ignored and apostrophes around
// the word are dropped, so "'LIVE'" reads as "live".
TEST(EnglishG2PDictionary, HomographsOverrideTheDictionary) {
    // The dictionary itself holds "R EH1 D" for read.
    expect_words(loaded(), {
                               {"Read", "ɹ i d", "0 1 0"},
                               {"read'", "ɹ i d", "0 1 0"},
                               {"'LIVE'", "l ɪ v", "0 1 0"},
                               {"wind", "w ɪ n d", "0 1 0 0"},
                               {"close", "k l oʊ z", "0 0 1 0"},
                               {"wound", "w u n d", "0 1 0 0"},
                               {"lead", "l i d", "0 1 0"},
                           });
}

TEST(EnglishG2PRules, WordsOutsideTheDictionaryAreSpelledOut) {
    // The rows fix what the rules give, which need not be how the word is spoken: "tough" yields
    // "t oʊ". Where there is a vowel, the first one takes stress 1 and the rest take 0, so
    // "nation" gives "0 1 0 0 0".
    expect_words(loaded(), {
                               {"blorp", "b l ɔ ɹ p", "0 0 1 0 0"}, // "or" before the single o
                               {"nation", "n eɪ ʃ ə n", "0 1 0 0 0"},
                               {"zing", "z ɪ ŋ", "0 1 0"}, // ng at the word end
                               {"zinger", "z ɪ ŋ g ɚ", "0 1 0 0 0"},
                               {"bake", "b eɪ k", "0 1 0"}, // final e silent
                               {"hopes", "h oʊ p z", "0 1 0 0"},
                               {"cats", "k æ t s", "0 1 0 0"},
                               {"bees", "b i z", "0 1 0"},
                               {"knight", "n aɪ t", "0 1 0"}, // kn at the start, igh
                               {"wrath", "ɹ æ θ", "0 1 0"},
                               {"yoyo", "j ɔɪ ɑ", "0 1 0"},         // # y, then oy
                               {"gym", "g aɪ m", "0 1 0"},          // C y; g is soft only before e, i
                               {"bity", "b aɪ t i", "0 1 0 0"},     // i before CV, final y
                               {"zable", "z æ b ə ɫ", "0 1 0 0 0"}, // bl is no CV
                               {"tough", "t oʊ", "0 1"},
                               {"perky", "p ɝ k i", "0 1 0 0"},  // er before a consonant
                               {"cinch", "s ɪ n tʃ", "0 1 0 0"}, // c before i
                               {"xqz", "k s k z", "0 0 0 0"},    // no vowel, no stress
                           });
}

TEST(EnglishG2PRules, UnmatchedCharactersAreSkipped) {
    // The é is two bytes in UTF-8 and adds no segment for either. That leaves "b t" without a
    // vowel, hence no stress. In "zo1p" the digit drops out and the letters around it are still
    // read.
    expect_words(loaded(), {
                               {"b\xC3\xA9t", "b t", "0 0"}, // é matches no pattern
                               {"zo1p", "z ɑ p", "0 1 0"},
                           });
}

TEST(EnglishG2PRules, NonAsciiLettersCountAsConsonantsInContexts) {
    // "a" + é + "e": é is a consonant for the contexts, so a takes its long reading.
    expect_words(loaded(), {{"za\xC3\xA9"
                             "e",
                             "z eɪ", "0 1"}});
}

TEST(EnglishG2PRules, KelvinSignLowercasesToK) {
    // The three bytes are U+212A, whose Unicode lowercase is the plain letter k. Lowercasing
    // limited to ASCII would leave them as they are, and the first segment would be missing.
    expect_words(loaded(), {{"\xE2\x84\xAA"
                             "ip",
                             "k ɪ p", "0 1 0"}});
}

TEST(EnglishG2PHyphens, UnknownHyphenatedWordsAreSplit) {
    // Each part is converted alone and the segments are joined: "x" gives "k s" without stress,
    // "ray" gives "ɹ eɪ" with stress 1. Empty parts from leading, doubled or trailing hyphens add
    // nothing.
    expect_words(loaded(), {
                               {"x-ray", "k s ɹ eɪ", "0 0 0 1"},
                               {"-x--ray-", "k s ɹ eɪ", "0 0 0 1"},
                           });
}

TEST(EnglishG2PEdges, NothingToPronounceGivesNothing) {
    EXPECT_TRUE(loaded().word("", false).empty());
    EXPECT_TRUE(loaded().word("'''", false).empty());
    EXPECT_TRUE(loaded().word("-", false).empty());
}

TEST(EnglishG2PEdges, EmptyDictionaryFallsBackToRules) {
    // A default-constructed converter holds no dictionary. The result for "of" shows it: the rules
    // give "ɑ f", where the loaded dictionary gives "ʌ v".
    const EnglishG2P empty;
    expect_words(empty, {
                            {"read", "ɹ i d", "0 1 0"}, // homographs need no dictionary
                            {"of", "ɑ f", "1 0"},
                        });
}

TEST(EnglishG2PWeakForms, FunctionWordsLoseStressAndReduce) {
    // Compare "of" with its strong reading "ʌ v", "1 0": the weak form changes the vowel and
    // clears the stress. "to" and "not" lose the stress but keep their vowel, and "over" is left
    // alone.
    expect_words(loaded(),
                 {
                     {"of", "ə v", "0 0"}, // one vowel: reduced
                     {"to", "t u", "0 0"}, // keeps its vowel
                     {"not", "n ɑ t", "0 0 0"},
                     {"the", "ð ə", "0 0"},
                     {"over", "oʊ v ɚ", "1 0 0"}, // no function word
                     {"there", "ð ə ɹ", "0 0 0"},
                 },
                 /*weak=*/true);
    // Weak forms apply to dictionary readings only.
    const EnglishG2P empty;
    expect_words(empty, {{"of", "ɑ f", "1 0"}}, /*weak=*/true);
}

TEST(EnglishG2PLoad, ParsesLinesAndLaterDuplicatesWin) {
    EnglishG2P g2p;
    // Of the five lines, the one without a tab and the one with an empty word are dropped, and the
    // second "zork" replaces the first, which leaves two entries. The last line counts although no
    // newline ends it.
    g2p.load_dict("zork\tZ AO1 R K\nno tab here\n\tAH0\nzork\tZ ER1 K\nqux\tK W AH1 K S 1 B4 XX");
    EXPECT_EQ(g2p.dictionary_size(), 2u);
    expect_words(g2p, {
                          {"zork", "z ɝ k", "0 1 0"},
                          {"qux", "k w ʌ k s", "0 0 1 0 0"}, // lone digit, bad token, unknown code
                      });
    // The entry for "qux" is counted although its reading is empty. "zork" is gone after this
    // load, so the check below gets its segments from the letter rules.
    g2p.load_dict("qux\t\n");
    EXPECT_EQ(g2p.dictionary_size(), 1u);
    expect_words(g2p, {{"qux", "k w k s", "0 0 0 0"}});  // an empty reading counts as not found
    expect_words(g2p, {{"zork", "z ɔ ɹ k", "0 1 0 0"}}); // replaced, not merged
}

TEST(EmbeddedPronunciations, WellFormedAndHoldsTheWordsLyricsNeed) {
    const std::string_view text = english::embedded_pronunciations();
    ASSERT_FALSE(text.empty());
    // The loop below depends on this newline: it cuts a line at the next '\n' and continues one
    // past it, which ends exactly at text.size().
    EXPECT_EQ(text.back(), '\n');
    std::set<std::string> words;
    std::string previous;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        const std::size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string_view::npos) << line;
        const std::string word(line.substr(0, tab));
        ASSERT_FALSE(word.empty());
        // Plain a to z means that a word such as "don't" has no entry here and goes through the
        // letter rules.
        for (char c : word) EXPECT_TRUE(c >= 'a' && c <= 'z') << word;
        // One strict comparison covers both order and duplicates. The first word is compared with
        // the empty string and passes, since it was just checked to be non-empty.
        EXPECT_LT(previous, word) << "sorted and unique";
        previous = word;
        words.insert(word);
        // Every token is a known code with a digit exactly on the vowels.
        const std::string_view pron = line.substr(tab + 1);
        std::size_t p = 0;
        while (p < pron.size()) {
            std::size_t q = pron.find(' ', p);
            if (q == std::string_view::npos) q = pron.size();
            std::string_view token = pron.substr(p, q - p);
            p = q + 1;
            // The stress digit is cut off before the code is looked up: "AH0" is looked up as
            // "AH", while "K" stays as it is.
            const bool has_digit = token.back() >= '0' && token.back() <= '2';
            if (has_digit) token.remove_suffix(1);
            const auto symbol = english::arpabet_symbol(token, true);
            ASSERT_TRUE(symbol) << word << ": " << token;
            // The equality works both ways: a vowel without a digit fails, and so does a consonant
            // with one.
            EXPECT_EQ(has_digit, english::is_vowel(*symbol)) << word << ": " << token;
        }
    }
    // This is a lower bound, so words can be added without touching the test.
    EXPECT_GT(words.size(), 1200u);
    for (const char* w :
         {"a",    "an",   "the",  "of",    "to",  "in",    "on",     "at",    "by",    "for",
          "from", "with", "as",   "and",   "or",  "but",   "nor",    "so",    "if",    "is",
          "am",   "are",  "was",  "were",  "be",  "been",  "do",     "does",  "did",   "has",
          "have", "had",  "will", "would", "can", "could", "should", "shall", "may",   "might",
          "must", "it",   "its",  "i",     "you", "he",    "she",    "we",    "they",  "me",
          "him",  "her",  "us",   "them",  "my",  "your",  "his",    "our",   "their", "this",
          "that", "than", "then", "there", "not", "no",    "read",   "love"}) {
        EXPECT_TRUE(words.count(w)) << w;
    }
    // Other tests use these words as examples of the letter rules. An entry here would send them
    // through the dictionary, and those tests would no longer exercise the rules.
    for (const char* w : {"x", "nation", "blorp", "zing", "zinger", "bake", "hopes", "cats", "bees"}) {
        EXPECT_FALSE(words.count(w)) << w << " must go through the rules";
    }
}

TEST(EnglishVowels, ExactlyTheSeventeenSymbols) {
    for (const char* v :
         {"i", "u", "ɑ", "æ", "ʌ", "ə", "ɔ", "ɛ", "ɝ", "ɚ", "ɪ", "ʊ", "aʊ", "aɪ", "eɪ", "oʊ", "ɔɪ"}) {
        EXPECT_TRUE(english::is_vowel(v)) << v;
    }
    // Membership is by whole symbol: "a", "e" and "o" begin listed diphthongs but are no vowels
    // alone, and "aɪə" is longer than any listed symbol.
    for (const char* v : {"a", "e", "o", "ɫ", "j", "", "aɪə"}) EXPECT_FALSE(english::is_vowel(v)) << v;
}

} // namespace
} // namespace vocalith
