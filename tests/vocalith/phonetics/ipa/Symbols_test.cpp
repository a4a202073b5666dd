/*
 * Covers the set of known phonetic symbols, the vowel test, and the tokenizer that cuts text into
 * symbols with nasal and breathy flags. The tokens() helper drives read_token() from position to
 * position until the text is used up. The last test chains normalise() and the tokenizer, since
 * different spellings of a sound become one token only after normalising.
 */
#include "phonetics/ipa/Symbols.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "phonetics/ipa/Spelling.h"
#include "phonetics/ipa/Tokenizer.h"

namespace vocalith::ipa {
namespace {

struct Read {
    std::string symbol;
    bool nasal = false;
    bool breathy = false;
    friend bool operator==(const Read&, const Read&) = default;
    // Lets GoogleTest print a failed comparison readably: a nasal, breathy a appears as "a~_h".
    friend std::ostream& operator<<(std::ostream& os, const Read& r) {
        return os << r.symbol << (r.nasal ? "~" : "") << (r.breathy ? "_h" : "");
    }
};

std::vector<Read> tokens(std::string_view text) {
    std::vector<Read> out;
    for (std::size_t pos = 0; pos < text.size();) {
        const IpaToken t = read_token(text, pos);
        // Each token must end beyond its start, even for a malformed byte, because this progress
        // is what ends the loop.
        EXPECT_GT(t.end, pos);
        // The symbol is copied into an owned string, so the result does not depend on the text
        // passed in.
        out.push_back({std::string(t.symbol), t.nasal, t.breathy});
        pos = t.end;
    }
    return out;
}

TEST(KnownSymbols, HoldsInventoryVowelLettersAndMultiCharSymbols) {
    const SymbolSet& set = known();
    EXPECT_EQ(set.size(), 106u);
    for (std::string_view s : kMultiCharSymbols) EXPECT_TRUE(is_known(s)) << s;
    for (std::string_view s : {"p", "g", "ʙ", "ɫ", "ɥ", "i", "ɚ", "ɝ", "ɶ", "a"})
        EXPECT_TRUE(is_known(s)) << s;
    // U+0261 and the ligature "ʧ" are spellings that normalise() rewrites to "g" and "tʃ", so the
    // set itself need not hold them.
    for (std::string_view s : {"", "_", "\u0261", "ai", "ʧ", "ã", "A"}) EXPECT_FALSE(is_known(s)) << s;
}

TEST(KnownSymbols, ThirtyVowelLetters) {
    std::size_t letters = 0;
    for (std::size_t i = 0; i < kVowelLetters.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character. Skipping them counts letters, not
        // bytes, so a two-byte "ə" counts once.
        if ((static_cast<unsigned char>(kVowelLetters[i]) & 0xC0) != 0x80) ++letters;
    }
    EXPECT_EQ(letters, 30u);
}

TEST(IsVowelToken, VowelLetterFirstAndNotAConsonant) {
    for (std::string_view s : {"a", "ə", "aɪ", "ɚ", "oʊ", "y", "ɒ"}) EXPECT_TRUE(is_vowel_token(s)) << s;
    // "\xC9" is the first byte of a two-byte character with the rest cut off, and must not pass
    // for a vowel.
    for (std::string_view s : {"", "tʃ", "ŋ", "x", "j", "w", "_", "\xC9"})
        EXPECT_FALSE(is_vowel_token(s)) << s;
}

TEST(Tokenizer, LongSymbolsFirstThenMarks) {
    EXPECT_EQ(tokens("tʃa"), (std::vector<Read>{{"tʃ"}, {"a"}}));
    EXPECT_EQ(tokens("aɪts"), (std::vector<Read>{{"aɪ"}, {"ts"}}));
    EXPECT_EQ(tokens("ta\u0303\u0324"), (std::vector<Read>{{"t"}, {"a", true, true}}));
    EXPECT_EQ(tokens("o\u0303ʊ"), (std::vector<Read>{{"o", true}, {"ʊ"}})); // the mark splits the diphthong
    EXPECT_EQ(tokens("aɪ\u0303"), (std::vector<Read>{{"aɪ", true}}));
    EXPECT_EQ(tokens("ʃ\u0325\u036F"), (std::vector<Read>{{"ʃ"}})); // every mark in the block is consumed
    EXPECT_EQ(tokens("\u0303a"), (std::vector<Read>{{"\u0303"}, {"a"}})); // a leading mark is its own token
}

TEST(Tokenizer, MalformedByteIsOneToken) {
    EXPECT_EQ(tokens("\xCC"), (std::vector<Read>{{"\xCC"}}));
    // A three-byte character cut short falls apart into single-byte tokens, so the text before it
    // is still read normally.
    EXPECT_EQ(tokens("a\xE2\x80"), (std::vector<Read>{{"a"}, {"\xE2"}, {"\x80"}}));
}

TEST(Tokenizer, SpellingsOfOneSoundGiveOneToken) {
    for (std::string_view s : {"t\u0361\u0283", "\u02A7", "tʃ"}) {
        EXPECT_EQ(tokens(normalise(s)), (std::vector<Read>{{"tʃ"}})) << s;
    }
    EXPECT_EQ(tokens(normalise("t\u0361\u0283a")), (std::vector<Read>{{"tʃ"}, {"a"}}));
    EXPECT_EQ(tokens(normalise("a\u0303")), (std::vector<Read>{{"a", true}}));
    // U+1E73 is u with U+0324, the mark that sets the breathy flag, so normalising must split it
    // first.
    EXPECT_EQ(tokens(normalise("\u1E73")), (std::vector<Read>{{"u", false, true}}));
    EXPECT_EQ(tokens(normalise("\u0261")), (std::vector<Read>{{"g"}}));
}

} // namespace
} // namespace vocalith::ipa
