#include "phonetics/korean/Korean.h"
#include "phonetics/korean/KoreanSounds.h"
#include "phonetics/korean/SoundChanges.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vocalith {
namespace {

// "[h a n][g u][g ʌ]": onset, nucleus and coda symbols of each syllable.
std::string render(const std::vector<Syllable>& syllables) {
    std::string out;
    for (const Syllable& s : syllables) {
        std::string inner;
        auto add = [&](const Segment& seg) {
            if (!inner.empty()) inner += ' ';
            inner += seg.symbol;
        };
        for (const Segment& seg : s.onset) add(seg);
        add(s.nucleus);
        for (const Segment& seg : s.coda) add(seg);
        out += "[" + inner + "]";
    }
    return out;
}

struct WordCase {
    const char* word;
    const char* sung;
};

TEST(KoreanWord, SoundChangesGiveTheSungSyllables) {
    const WordCase cases[] = {
        {"한국어", "[h a n][g u][g ʌ]"}, // linking, voicing between sonorous sounds
        {"같이", "[k a][tɕ i]"},         // ㅌ before ㅣ palatalised
        {"굳이", "[k u][dʑ i]"},         // ㄷ before ㅣ palatalised, then voiced
        {"국물", "[k u ŋ][m u l]"},      // ㄱ nasalised before ㅁ
        {"입니다", "[i m][n i][d a]"},   // ㅂ nasalised before ㄴ
        {"신라", "[ɕ i l][l a]"},        // ㄴ + ㄹ → ㄹ + ㄹ
        {"설날", "[s ʌ l][l a l]"},      // ㄹ + ㄴ → ㄹ + ㄹ
        {"종로", "[tɕ o ŋ][n o]"},       // ㄹ after ㅇ becomes ㄴ
        {"백로", "[p ɛ ŋ][n o]"},        // ㄹ after ㄱ: ㄴ, and the coda nasalised
        {"좋다", "[tɕ o][t a]"},         // ㅎ + ㄷ → ㅌ
        {"축하", "[tɕ u][k a]"},         // ㄱ + ㅎ → ㅋ
        {"많고", "[m a n][k o]"},        // ㄴㅎ + ㄱ: ㅋ, the coda keeps ㄴ
        {"않는", "[a n][n ɯ n]"},        // ㄴㅎ + ㄴ
        {"잃는", "[i l][l ɯ n]"},        // ㄹㅎ + ㄴ → ㄹ + ㄹ
        {"놓는", "[n o n][n ɯ n]"},      // a lone ㅎ before ㄴ becomes ㄴ
        {"좋소", "[tɕ o][s o]"},         // ㅎ + ㅅ → ㅆ
        {"전화", "[tɕ ʌ n][ɦ w a]"},     // ㅎ stays after ㄴ, voiced
        {"감히", "[k a m][ɦ i]"},        // ㅎ stays after ㅁ
        {"싫어", "[ɕ i][ɾ ʌ]"},          // ㅎ dropped, then ㄹ links
        {"놓아", "[n o][a]"},            // a lone ㅎ before a vowel is dropped
        {"없어", "[ʌ p][s ʌ]"},          // ㅂㅅ: ㅅ links, ㅂ stays
        {"앉다", "[a n][d a]"},          // ㄴㅈ keeps ㄴ, no tensing after ㄴ
        {"학교", "[h a k][k j o]"},      // tensing after an obstruent
        {"읊다", "[ɯ p][t a]"},          // ㄹㅍ keeps ㅍ, neutralised to ㅂ, then tensing
        {"밟다", "[p a l][d a]"},        // ㄹㅂ keeps ㄹ
        {"방에", "[p a ŋ][e]"},          // ㅇ never links
        {"닭", "[t a k]"},               // word-final ㄹㄱ keeps ㄱ
        {"값", "[k a p]"},               // word-final ㅂㅅ keeps ㅂ
        {"꽃", "[k o t]"},               // word-final ㅊ neutralised
        {"아", "[a]"},
        {"의", "[ɰ i]"},
        {"희", "[h i]"}, // ɰ dropped after a consonant
        {"위", "[w i]"},
        {"쉬", "[s w i]"}, // wi is no palatal context
        {"샤", "[ɕ j a]"},
        {"사랑", "[s a][ɾ a ŋ]"},
    };
    const Korean korean;
    for (const WordCase& c : cases) {
        EXPECT_EQ(render(korean.word(c.word)), c.sung) << c.word;
    }
}

TEST(KoreanWord, OnsetsCarryVotAndAspirationMarks) {
    struct MarkCase {
        const char* word;
        std::size_t syllable;
        const char* symbol;
        std::optional<double> vot;
        std::uint8_t aspirated;
    };
    const MarkCase cases[] = {
        {"같이", 0, "k", 0.045, 1},          // plain stop at the word start
        {"같이", 1, "tɕ", 0.09, 1},          // ㅊ
        {"좋다", 1, "t", 0.09, 1},           // ㅎ + ㄷ → ㅌ
        {"한국어", 1, "g", std::nullopt, 2}, // voiced plain stop
        {"학교", 1, "k", std::nullopt, 0},   // tense: marked unaspirated
        {"읊다", 1, "t", std::nullopt, 0},   {"국물", 1, "m", std::nullopt, 2},
    };
    const Korean korean;
    for (const MarkCase& c : cases) {
        const std::vector<Syllable> s = korean.word(c.word);
        ASSERT_GT(s.size(), c.syllable) << c.word;
        ASSERT_FALSE(s[c.syllable].onset.empty()) << c.word;
        const Segment& onset = s[c.syllable].onset.front();
        EXPECT_EQ(onset.symbol, c.symbol) << c.word;
        EXPECT_EQ(onset.vot, c.vot) << c.word;
        EXPECT_EQ(onset.aspirated, c.aspirated) << c.word;
    }
}

TEST(KoreanWord, SegmentsArePlainAndOnlyTheLastSyllableEndsTheWord) {
    const std::vector<Syllable> s = Korean().word("학교에");
    ASSERT_EQ(s.size(), 3u);
    for (std::size_t i = 0; i < s.size(); ++i) {
        EXPECT_EQ(s[i].word_end, i == 2);
        EXPECT_EQ(s[i].extension, Syllable::kOrdinary);
        std::vector<Segment> all = s[i].onset;
        all.push_back(s[i].nucleus);
        all.insert(all.end(), s[i].coda.begin(), s[i].coda.end());
        for (const Segment& seg : all) {
            EXPECT_FALSE(seg.duration || seg.f0 || seg.stress) << seg.symbol;
            EXPECT_EQ(seg.boundary, 2);
            EXPECT_EQ(seg.nasalised, 2);
            EXPECT_EQ(seg.palatalised, 2);
            EXPECT_EQ(seg.breathy, 2);
        }
        EXPECT_EQ(s[i].nucleus.aspirated, 2);
        EXPECT_FALSE(s[i].nucleus.vot);
        for (const Segment& seg : s[i].coda) {
            EXPECT_EQ(seg.aspirated, 2);
            EXPECT_FALSE(seg.vot);
        }
    }
}

TEST(KoreanWord, OtherCharactersAreSkipped) {
    const Korean korean;
    EXPECT_TRUE(korean.word("").empty());
    EXPECT_TRUE(korean.word("abc ㄱㅏ").empty()); // compatibility jamo are no syllable blocks
    EXPECT_EQ(render(korean.word("한a국")), "[h a n][g u k]");
}

TEST(KoreanFrontEnd, ClaimsExactlyThePrecomposedSyllables) {
    const Korean korean;
    for (char32_t c : {U'\uAC00', U'\uD7A3', U'한'}) {
        EXPECT_TRUE(korean.starts(c));
        EXPECT_TRUE(korean.continues(c));
    }
    for (char32_t c : {U'\uABFF', U'\uD7A4', U'ㄱ', U'a', U'\''}) {
        EXPECT_FALSE(korean.starts(c));
        EXPECT_FALSE(korean.continues(c));
    }
}

TEST(KoreanDeathTest, ImpossibleLettersAreInternalErrors) {
    korean::HangulSyllable bad_coda{U'ㄱ', "", "a", {U'ㅅ'}};
    EXPECT_DEATH(korean::sung_syllables({bad_coda}), "not a neutral coda: ㅅ");
    korean::HangulSyllable bad_initial{U'ㄳ', "", "a", {}};
    EXPECT_DEATH(korean::sung_syllables({bad_initial}), "not an initial: ㄳ");
    EXPECT_DEATH(korean::simplified_coda({U'ㄹ', U'ㄱ', U'ㅅ'}), "codas have at most two letters");
}

} // namespace
} // namespace vocalith
