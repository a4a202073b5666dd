/*
 * Runs single words and one lyric line through the English front end and compares the syllables as
 * rendered text. A word is split at hyphens, each part is turned into segments, and those are
 * grouped into syllables. Most tests share one constant front end; the converter test builds its
 * own around a small dictionary.
 */
#include "phonetics/english/English.h"
#include "phonetics/syllables/ReadLyrics.h"

#include "SyllableText.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vocalith {
namespace {

const English& english_front_end() {
    static const English e;
    return e;
}

TEST(EnglishFrontEnd, WordsBecomeSyllables) {
    const struct {
        const char* word;
        const char* syllables;
    } cases[] = {
        {"people", "pi + pəl"},
        {"Water", "wɔ + tɚ"},
        {"sing-song", "sɪŋ + sɔŋ"}, // each part converted alone
        {"x-ray", "ɹeɪ"},           // "x" alone has no vowel and gives nothing
        {"la-", "lɑ"},              // trailing hyphen: an empty part
        {"--", ""},
        {"zinger", "zɪŋ + gɚ"},
        {"nation", "neɪ + ʃən"},
        {"Read'", "ɹid"},
        {"don't", "dɑnt"}, // rules: the apostrophe matches nothing
        {"hmm", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(render(english_front_end().word(c.word)), c.syllables) << c.word;
}

TEST(EnglishFrontEnd, WeakFormsAreOffAndStressIsKept) {
    const std::vector<Syllable> of = english_front_end().word("of");
    ASSERT_EQ(of.size(), 1u);
    // A weak reading would give "ə" without stress here, so this shows that word() asks for the
    // strong form.
    EXPECT_EQ(of[0].nucleus.symbol, "ʌ");
    EXPECT_EQ(of[0].nucleus.stress, 1);
    for (const Syllable& s : english_front_end().word("water")) {
        // word() leaves the end-of-word mark unset; it appears in the read_lyrics result at the
        // end of this file.
        EXPECT_FALSE(s.word_end);
        EXPECT_EQ(s.extension, Syllable::kOrdinary);
    }
}

TEST(EnglishFrontEnd, CharacterClasses) {
    const English& e = english_front_end();
    for (char32_t c : {U'a', U'z', U'A', U'Z', U'\''}) {
        EXPECT_TRUE(e.starts(c));
        EXPECT_TRUE(e.continues(c));
    }
    EXPECT_FALSE(e.starts(U'-'));
    // A hyphen may continue a word but not start one, so "sing-song" stays whole while a hyphen
    // standing alone is no word.
    EXPECT_TRUE(e.continues(U'-'));
    for (char32_t c : {U'0', U' ', U'~', U'é', U'\u2019', U'한', U'@', U'['}) {
        EXPECT_FALSE(e.starts(c));
        EXPECT_FALSE(e.continues(c));
    }
}

TEST(EnglishFrontEnd, SharesTheGivenConverter) {
    auto g2p = std::make_shared<EnglishG2P>();
    g2p->load_dict("blorp\tB L IY1 P\n");
    const English e(g2p);
    // Comparing addresses shows that the front end uses the very converter it was given, not a
    // copy.
    EXPECT_EQ(&e.g2p(), g2p.get());
    EXPECT_EQ(render(e.word("blorp")), "blip");
    EXPECT_EQ(render(English(nullptr).word("blorp")), "blɔɹp"); // no converter: rules only
}

TEST(EnglishFrontEnd, ReadsLyricsBesideKorean) {
    struct NoKorean final : FrontEnd {
        bool starts(char32_t) const override { return false; }
        std::vector<Syllable> word(std::string_view) const override { return {}; }
    };
    const std::vector<Syllable> s =
        syllables::read_lyrics("Don\u2019t stop - the music", english_front_end(), NoKorean());
    // The lone hyphen becomes a syllable of its own that repeats the vowel of "stɑp" and is marked
    // as an extension. "music" gives two syllables, and just the second carries word_end.
    EXPECT_EQ(render(s), "dɑnt + stɑp + ɑ + ðə + mju + zɪk");
    ASSERT_EQ(s.size(), 6u);
    EXPECT_EQ(s[2].extension, Syllable::kExtension);
    EXPECT_TRUE(s[3].word_end);
    EXPECT_FALSE(s[4].word_end);
    EXPECT_TRUE(s[5].word_end);
}

} // namespace
} // namespace vocalith
