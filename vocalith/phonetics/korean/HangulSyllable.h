#pragma once
// One precomposed Hangul syllable taken apart into the letters the sound rules work on.
// Letters are Hangul Compatibility Jamo code points (U+3131 to U+314E).
#include <string_view>
#include <vector>

namespace vocalith::korean {

// The working record of one syllable block.
struct HangulSyllable {
    char32_t initial = 0;       // initial consonant letter; 0 when the initial is ㅇ
    std::string_view glide;     // "", "j", "w" or "ɰ"
    std::string_view vowel;     // IPA symbol of the vowel
    std::vector<char32_t> coda; // 0 to 2 consonant letters

    friend bool operator==(const HangulSyllable&, const HangulSyllable&) = default;
};

// Whether c is a precomposed Hangul syllable (U+AC00 to U+D7A3).
constexpr bool is_hangul_syllable(char32_t c) { return c >= 0xAC00 && c <= 0xD7A3; }

// The record of a precomposed syllable; c must satisfy is_hangul_syllable.
HangulSyllable decompose(char32_t c);

// Ends the process with an internal-error message: `what` followed by `letter` when given.
[[noreturn]] void internal_error(std::string_view what, char32_t letter = 0);

} // namespace vocalith::korean
