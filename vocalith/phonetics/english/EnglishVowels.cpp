/*
 * Decides whether a symbol is an English vowel by comparing it as a whole, byte for byte, against
 * a fixed list.
 */
#include "phonetics/english/EnglishVowels.h"

#include <array>

namespace vocalith::english {

bool is_vowel(std::string_view symbol) noexcept {
    static constexpr std::array<std::string_view, 17> kVowels = {
        "i", "u", "ɑ", "æ", "ʌ", "ə", "ɔ", "ɛ", "ɝ", "ɚ", "ɪ", "ʊ", "aʊ", "aɪ", "eɪ", "oʊ", "ɔɪ"};
    for (std::string_view v : kVowels) {
        if (v == symbol) return true;
    }
    return false;
}

} // namespace vocalith::english
