#pragma once
// The vowel symbols the English converter produces.
#include <string_view>

namespace vocalith::english {

// Exactly i u ɑ æ ʌ ə ɔ ɛ ɝ ɚ ɪ ʊ aʊ aɪ eɪ oʊ ɔɪ; bare "a", "e" or "o" are not English vowels.
bool is_vowel(std::string_view symbol) noexcept;

} // namespace vocalith::english
