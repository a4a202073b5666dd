/*
 * Checks how lyric text becomes a list of syllables, and the character handling beneath it. Two
 * small front ends stand in for real languages: read_lyrics offers characters to the Latin one
 * first and then to the Hangul one, and passes each run of claimed characters to that front end's
 * word. Characters that neither claims separate words, while a free-standing tilde or hyphen
 * extends the syllable before it. The closing tests cover is_space and the UTF-8 conversion
 * directly.
 */
#include "phonetics/syllables/ReadLyrics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "phonetics/syllables/Utf8.h"

namespace vocalith::syllables {
namespace {

bool is_lower_ascii(char32_t c) { return c >= U'a' && c <= U'z'; }
// The range covers the precomposed Hangul syllable blocks, where one code point is a whole
// syllable; single jamo letters fall outside it.
bool is_hangul(char32_t c) { return c >= 0xAC00 && c <= 0xD7A3; }

// Latin words of lowercase letters that may contain apostrophes and hyphens. The whole token
// becomes one syllable whose nucleus symbol is the token text, with a one-consonant onset and
// coda so that extensions can be seen to drop them. "xx" yields nothing.
class TestLatin final : public FrontEnd {
public:
    bool starts(char32_t c) const override { return is_lower_ascii(c); }
    // Apostrophe and hyphen may continue a word but not start one. That is why "la-" is one word
    // while in "la -la" the hyphen only separates.
    bool continues(char32_t c) const override { return is_lower_ascii(c) || c == U'\'' || c == U'-'; }
    std::vector<Syllable> word(std::string_view text) const override {
        // Stands for a word the front end cannot pronounce; read_lyrics must then behave as if the
        // word were not there.
        if (text == "xx") return {};
        Syllable s;
        s.nucleus = plain_segment(std::string(text), 1);
        s.onset = {plain_segment("p")};
        s.coda = {plain_segment("k")};
        return {s};
    }
};

// One syllable per Hangul block, named "K" + the block. It also claims lowercase letters, which
// it must never receive because the Latin front end is asked first. `continues` is left to
// default to `starts`.
class TestHangul final : public FrontEnd {
public:
    bool starts(char32_t c) const override { return is_hangul(c) || is_lower_ascii(c); }
    std::vector<Syllable> word(std::string_view text) const override {
        std::vector<Syllable> out;
        // The blocks are built alike and word_end is not set here, so the difference the tests see
        // between the first and last block comes from read_lyrics.
        for (char32_t c : decode_utf8(text)) {
            Syllable s;
            s.nucleus.symbol = "K";
            append_utf8(s.nucleus.symbol, c);
            out.push_back(s);
        }
        return out;
    }
};

// word_end and extension are listed separately because an extension repeats the word_end of the
// syllable it copies.
struct Expected {
    std::string nucleus;
    bool word_end;
    bool extension;
};

struct Case {
    const char* name;
    std::string text;
    std::vector<Expected> syllables;
};

class ReadLyricsCases : public ::testing::TestWithParam<Case> {};

TEST_P(ReadLyricsCases, GivesSyllablesInOrder) {
    const Case& c = GetParam();
    const std::vector<Syllable> got = read_lyrics(c.text, TestLatin{}, TestHangul{});
    // Stops the test on a length mismatch, since the loop below indexes both lists with the same
    // counter.
    ASSERT_EQ(got.size(), c.syllables.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].nucleus.symbol, c.syllables[i].nucleus);
        EXPECT_EQ(got[i].word_end, c.syllables[i].word_end);
        EXPECT_EQ(got[i].extension, c.syllables[i].extension ? Syllable::kExtension : Syllable::kOrdinary);
    }
}

const Expected la{"la", true, false};
const Expected la_ext{"la", true, true};

// In "la la ~ la" the mark stands alone and yields a fourth syllable, but in "la~la" it touches
// letters and only separates. After "la xx ~" the extension reaches back past the empty word to
// "la", and with "xx ~" there is nothing to extend, so the list is empty. Case names become part
// of the test names, so they must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReadLyricsCases,
    ::testing::Values(Case{"Empty", "", {}}, Case{"OnlySpacesAndPunctuation", "  ,.!? 12 \t\n", {}},
                      Case{"ExtensionBetweenWords", "la la ~ la", {la, la, la_ext, la}},
                      Case{"TildeTouchingLettersSeparates", "la~la", {la, la}},
                      Case{"HyphenExtension", "la - la", {la, la_ext, la}},
                      Case{"LeadingExtensionIgnored", "~ la", {la}}, Case{"LoneMarkIgnored", "-", {}},
                      Case{"RepeatedExtensionsCopyTheFirstWord", "la ~ ~", {la, la_ext, la_ext}},
                      Case{"ExtensionAtTextEdges", "la\n~", {la, la_ext}},
                      Case{"UnicodeSpacesAroundMark", "la\u3000~\u00A0la", {la, la_ext, la}},
                      Case{"MarkBeforeWordIsSeparator", "la -la", {la, la}},
                      Case{"MarkAfterPunctuationIsSeparator", "la, ~ la", {la, la_ext, la}},
                      Case{"HyphenInsideWord", "sing-song", {{"sing-song", true, false}}},
                      Case{"TrailingHyphenBelongsToWord", "la-", {{"la-", true, false}}},
                      Case{"CurlyApostropheBecomesStraight", "don\u2019t", {{"don't", true, false}}},
                      Case{"MixedScriptsSplit",
                           "la\uAC00\uB098",
                           {la, {"K\uAC00", false, false}, {"K\uB098", true, false}}},
                      Case{"EmptyWordIsNoWord", "la xx ~", {la, la_ext}}, Case{"EmptyWordAlone", "xx ~", {}},
                      Case{"UppercaseAndDigitsSeparate", "LA la9la", {la, la}},
                      Case{"MalformedBytesSeparate", "la\xFF\xC3la", {la, la}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The consonants are dropped because an extension carries on the sounding vowel; repeating "p" and
// "k" would articulate the word again.
TEST(ReadLyrics, ExtensionCopiesOnlyTheNucleus) {
    const std::vector<Syllable> got = read_lyrics("la ~", TestLatin{}, TestHangul{});
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].nucleus, got[0].nucleus);
    EXPECT_TRUE(got[1].onset.empty());
    EXPECT_TRUE(got[1].coda.empty());
    EXPECT_EQ(got[0].onset.size(), 1u);
}

TEST(ReadLyrics, ExtensionCarriesWordEndOfWhatItExtends) {
    // The extended syllable is not a word end, so neither is the extension.
    const std::vector<Syllable> got = read_lyrics("\uAC00\uB098 ~", TestLatin{}, TestHangul{});
    // Two blocks and one extension make three syllables. The extension copies the last block,
    // which ends the word, so its flag is true while that of the first block is false.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_TRUE(got[1].word_end);
    EXPECT_FALSE(got[0].word_end);
    EXPECT_TRUE(got[2].word_end);
    EXPECT_EQ(got[2].nucleus.symbol, "K\uB098");
}

TEST(IsSpace, HoldsForTheListedCharactersOnly) {
    for (char32_t c : {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0xA0, 0x1680, 0x2000, 0x2005, 0x200A, 0x2028,
                       0x2029, 0x202F, 0x205F, 0x3000, 0xFEFF}) {
        EXPECT_TRUE(is_space(c)) << std::hex << static_cast<unsigned>(c);
    }
    // Several of these are direct neighbours of listed characters, such as 0x08 and 0x0E around
    // the range 0x09 to 0x0D, so a range that is one too wide fails here.
    for (char32_t c : std::u32string_view(U"\x08\x0E\x1F!\x85\u200B\u2027\u202A\u2060-~a")) {
        EXPECT_FALSE(is_space(c)) << std::hex << static_cast<unsigned>(c);
    }
}

TEST(Utf8, RoundTripsAndReplacesMalformedBytes) {
    // One character of each UTF-8 length, from one byte to four, ten bytes in all.
    const std::string text = "a\u00E9\u3000\U0001D160";
    EXPECT_EQ(decode_utf8(text), (std::u32string{U'a', 0xE9, 0x3000, 0x1D160}));
    EXPECT_EQ(encode_utf8(decode_utf8(text)), text);
    // Overlong slash, lone continuation byte, surrogate, cut sequence.
    EXPECT_EQ(decode_utf8("\xC0\xAF"), (std::u32string{0xFFFD, 0xFFFD}));
    EXPECT_EQ(decode_utf8("\x80"), std::u32string{0xFFFD});
    EXPECT_EQ(decode_utf8("\xED\xA0\x80"), (std::u32string{0xFFFD, 0xFFFD, 0xFFFD}));
    // Each malformed byte gives its own U+FFFD instead of one for the whole sequence: the two
    // bytes left of the cut character give two.
    EXPECT_EQ(decode_utf8("a\xE3\x80"), (std::u32string{U'a', 0xFFFD, 0xFFFD}));
}

} // namespace
} // namespace vocalith::syllables
