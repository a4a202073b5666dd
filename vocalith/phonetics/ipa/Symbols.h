#pragma once
// The symbols the IPA reader accepts as tokens, and the vowel-token test.
#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace vocalith::ipa {

// The 30 vowel letters; a token starting with one of them is a vowel unless it is a consonant.
inline constexpr std::string_view kVowelLetters = "iyɨʉɯuɪʏʊeøɘɵɤoəɛœɜɞʌɔæɐaɶɑɒɝɚ";

// Symbols of more than one character, in the order the tokeniser tries them.
inline constexpr std::array<std::string_view, 14> kMultiCharSymbols{"tʃ", "dʒ", "ts", "dz", "pf", "tɕ", "dʑ",
                                                                    "tʂ", "dʐ", "aɪ", "aʊ", "ɔɪ", "eɪ", "oʊ"};

// Hash that lets the set be probed with a string_view without building a string.
struct SymbolHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

using SymbolSet = std::unordered_set<std::string, SymbolHash, std::equal_to<>>;

// The known-symbol set: the inventory's consonants, the vowel letters and the multi-character
// symbols. Built once at first use (forcing the inventory), read-only after.
const SymbolSet& known();

bool is_known(std::string_view token);

// True when the first character of `symbol` is one of the vowel letters.
bool starts_with_vowel_letter(std::string_view symbol);

// True when the token is not empty, starts with a vowel letter and is not an inventory consonant.
bool is_vowel_token(std::string_view token);

} // namespace vocalith::ipa
