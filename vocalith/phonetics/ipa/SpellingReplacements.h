#pragma once
// The fixed spelling replacements, applied one after the other over the whole text.
#include <array>
#include <string_view>

namespace vocalith::ipa {

struct SpellingReplacement {
    std::string_view from;
    std::string_view to;
};

inline constexpr std::array<SpellingReplacement, 16> kSpellingReplacements{{
    {"t\u0361\u0283", "t\u0283"}, // tied affricates lose the tie bar
    {"d\u0361\u0292", "d\u0292"},
    {"t\u0361s", "ts"},
    {"d\u0361z", "dz"},
    {"\u0261", "g"},       // script g is the velar stop
    {"\u02A7", "t\u0283"}, // ligature letters
    {"\u02A4", "d\u0292"},
    {"r\u0325", "r"},           // voiceless mark on r is not modelled
    {"\u0250\u032F", "\u0250"}, // non-syllabic mark dropped
    // Nasal and breathy vowels back to base vowel + mark, so the tokeniser notes the mark.
    {"\u00E3", "a\u0303"},
    {"\u00F5", "o\u0303"},
    {"\u1EBD", "e\u0303"},
    {"\u0129", "i\u0303"},
    {"\u0169", "u\u0303"},
    {"\u1EF9", "y\u0303"},
    {"\u1E73", "u\u0324"},
}};

// Tie bars above and below that survive the replacements.
inline constexpr std::array<std::string_view, 2> kTieBars{{"\u0361", "\u035C"}};

} // namespace vocalith::ipa
