/*
 * Rewrites the codas and initials of a word in place so that each syllable holds what is sung
 * rather than what is spelled. apply_sound_changes visits neighbouring pairs from left to right;
 * link_into_vowel handles a second syllable that starts with its vowel, and meet_consonant the
 * others. Each visit settles the coda of the first syllable and may replace the initial of the
 * second. The last coda has no right neighbour, so it is reduced on its own at the end.
 */
#include "phonetics/korean/SoundChanges.h"

namespace vocalith::korean {
namespace {

bool is_obstruent_coda(char32_t c) { return c == U'ㄱ' || c == U'ㄷ' || c == U'ㅂ'; }

// Maps a single coda letter to the stop that is heard: 부엌 ends in ㄱ, 옷 in ㄷ and 앞 in ㅂ.
char32_t neutralised(char32_t c) {
    switch (c) {
        case U'ㄱ':
        case U'ㄲ':
        case U'ㅋ':
            return U'ㄱ';
        case U'ㄷ':
        case U'ㅅ':
        case U'ㅆ':
        case U'ㅈ':
        case U'ㅊ':
        case U'ㅌ':
        case U'ㅎ':
            return U'ㄷ';
        case U'ㅂ':
        case U'ㅍ':
            return U'ㅂ';
        default:
            return c; // ㄴ ㄹ ㅁ ㅇ stay; anything else is caught when the coda is sounded
    }
}

// ㄱ → ㅋ, ㄷ → ㅌ, ㅂ → ㅍ.
char32_t aspirated_partner(char32_t c) {
    switch (c) {
        case U'ㄱ':
            return U'ㅋ';
        case U'ㄷ':
            return U'ㅌ';
        case U'ㅂ':
            return U'ㅍ';
        default:
            return c;
    }
}

// ㄱ → ㅇ, ㄷ → ㄴ, ㅂ → ㅁ.
char32_t nasalised(char32_t c) {
    switch (c) {
        case U'ㄱ':
            return U'ㅇ';
        case U'ㄷ':
            return U'ㄴ';
        case U'ㅂ':
            return U'ㅁ';
        default:
            return c;
    }
}

// Letters without a tense partner, such as ㅁ or ㅋ, come back unchanged.
char32_t tensed(char32_t c) {
    switch (c) {
        case U'ㄱ':
            return U'ㄲ';
        case U'ㄷ':
            return U'ㄸ';
        case U'ㅂ':
            return U'ㅃ';
        case U'ㅅ':
            return U'ㅆ';
        case U'ㅈ':
            return U'ㅉ';
        default:
            return c;
    }
}

// T starts with its vowel: the coda links into it.
void link_into_vowel(HangulSyllable& s, HangulSyllable& t) {
    if (s.coda.empty()) return;
    // ㅎ is dropped before a vowel: 좋아 becomes 조아. In 많아 the ㄴ beneath it is exposed and links
    // instead, giving 마나.
    if (s.coda.back() == U'ㅎ') {
        s.coda.pop_back();
        if (s.coda.empty()) return;
    }
    // ㅇ cannot start a syllable as a sound, so it stays in the coda, as in 강아지.
    if (s.coda.back() == U'ㅇ') return;
    // Only the last letter moves: 닭이 becomes 달기. What a pair leaves behind is ㄱ, ㄴ, ㄹ or ㅂ, which
    // is already neutral.
    char32_t moved = s.coda.back();
    s.coda.pop_back();
    // Before a plain i the moved stop turns palatal: 굳이 becomes 구지 and 같이 becomes 가치.
    if (t.vowel == "i" && t.glide.empty()) {
        if (moved == U'ㄷ') moved = U'ㅈ';
        if (moved == U'ㅌ') moved = U'ㅊ';
    }
    t.initial = moved;
}

// T starts with consonant L.
void meet_consonant(HangulSyllable& s, HangulSyllable& t) {
    if (s.coda.empty()) return;
    char32_t l = t.initial;

    // ㅎ must be dealt with before the coda is simplified, which would discard it or turn it into
    // ㄷ. It merges into the next initial: 좋다 gives 조타 and 많고 gives 만코.
    if (s.coda.back() == U'ㅎ') {
        s.coda.pop_back();
        switch (l) {
            case U'ㄱ':
                l = U'ㅋ';
                break;
            case U'ㄷ':
                l = U'ㅌ';
                break;
            case U'ㅂ':
                l = U'ㅍ';
                break;
            case U'ㅈ':
                l = U'ㅊ';
                break;
            case U'ㅅ':
                l = U'ㅆ';
                break;
            case U'ㄴ':
                // 잃는 becomes 일른; otherwise the coda ends up as ㄴ, so 놓는 becomes 논는.
                if (s.coda.size() == 1 && s.coda[0] == U'ㄹ') {
                    l = U'ㄹ';
                } else {
                    s.coda.assign(1, U'ㄴ');
                }
                break;
            default:
                break;
        }
        t.initial = l;
        if (s.coda.empty()) return;
    }

    const char32_t f = simplified_coda(s.coda);
    s.coda.assign(1, f);

    // A stop and ㅎ fuse into one aspirated initial, which empties the coda: 축하 becomes 추카. After a
    // sonorant the ㅎ stays.
    if (l == U'ㅎ') {
        if (is_obstruent_coda(f)) {
            s.coda.clear();
            t.initial = aspirated_partner(f);
        }
        return;
    }
    // ㄴ and ㄹ meet as a double ㄹ in either order: 신라 becomes 실라 here, and 설날 becomes 설랄 in the
    // next branch.
    if (f == U'ㄴ') {
        if (l == U'ㄹ') s.coda[0] = U'ㄹ';
        return;
    }
    if (f == U'ㄹ') {
        if (l == U'ㄴ') t.initial = U'ㄹ';
        return;
    }
    // After the remaining codas ㄹ turns into ㄴ and a stop before it turns nasal: 독립 becomes 동닙. In
    // 종로 the ㅇ is nasal already, giving 종노.
    if (l == U'ㄹ') {
        t.initial = U'ㄴ';
        s.coda[0] = nasalised(f);
        return;
    }
    if (is_obstruent_coda(f)) {
        // 국물 becomes 궁물, while in 학교 the stop stays and tenses the next initial, giving 학꾜.
        if (l == U'ㄴ' || l == U'ㅁ') {
            s.coda[0] = nasalised(f);
        } else {
            t.initial = tensed(l);
        }
    }
}

} // namespace

// For example, 닭 reduces to ㄱ, 삶 to ㅁ, 여덟 to ㄹ and 값 to ㅂ.
char32_t simplified_coda(const std::vector<char32_t>& coda) {
    if (coda.empty()) return 0;
    if (coda.size() > 2) internal_error("codas have at most two letters");
    if (coda.size() == 2 && coda[0] == U'ㄹ') {
        const char32_t second = coda[1];
        if (second == U'ㄱ' || second == U'ㅁ' || second == U'ㅍ') return neutralised(second);
        return U'ㄹ';
    }
    return neutralised(coda[0]);
}

void apply_sound_changes(std::vector<HangulSyllable>& word) {
    for (std::size_t i = 0; i + 1 < word.size(); ++i) {
        HangulSyllable& s = word[i];
        HangulSyllable& t = word[i + 1];
        if (t.initial == 0) {
            link_into_vowel(s, t);
        } else {
            meet_consonant(s, t);
        }
    }
    if (!word.empty()) {
        HangulSyllable& last = word.back();
        const char32_t f = simplified_coda(last.coda);
        // Assigning the 0 as a letter would make coda_symbol abort, so an open syllable keeps an
        // empty coda.
        if (f == 0) {
            last.coda.clear();
        } else {
            last.coda.assign(1, f);
        }
    }
}

} // namespace vocalith::korean
