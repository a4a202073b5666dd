#pragma once
// The sixteen syllables every voice can sing without lyrics, with the numbers that
// adjust their planned gestures and the lead time an onset needs before its beat.
#include <array>
#include <string_view>

namespace vocalith_ffi {

struct Retiming {
    double time_scale = 1.0;   // scales the note-on gesture times
    double breath_delay = 0.0; // s, delays the onset's lung-drive gestures
    double breath_ramp = 0.0;  // s, their attack
    double vot = 0.0;          // s, aspiration given to a p or t onset
    double source_scale = 1.0; // scales the source targets of short aspiration gestures
};

struct BuiltinSyllable {
    std::string_view onset; // IPA
    std::string_view nucleus;
    std::string_view held; // sung when the nucleus is neither a vowel nor a two-part diphthong
    Retiming retiming;
    float lead_ms = 0.0f;
};

inline constexpr std::size_t kBuiltinCount = 16;

// clang-format off
inline constexpr std::array<BuiltinSyllable, kBuiltinCount> BUILTIN_SYLLABLES{{
    {"l",  "ɑ",  "ɑ", {1.0, 0.04, 0.02, 0.0,   1.0}, 80.0f},
    {"d",  "ɑ",  "ɑ", {1.0, 0.04, 0.02, 0.0,   1.0}, 65.0f},
    {"d",  "oʊ", "o", {1.0, 0.04, 0.02, 0.0,   1.0}, 65.0f},
    {"s",  "oʊ", "o", {0.6, 0.0,  0.0,  0.0,   1.0}, 100.0f},
    {"f",  "ɑ",  "ɑ", {0.6, 0.0,  0.0,  0.0,   1.0}, 95.0f},
    {"m",  "i",  "i", {1.0, 0.04, 0.02, 0.0,   1.0}, 70.0f},
    {"ɹ",  "eɪ", "ɛ", {1.0, 0.04, 0.02, 0.0,   1.0}, 65.0f},
    {"t",  "i",  "i", {0.6, 0.03, 0.01, 0.015, 0.6}, 85.0f},
    {"n",  "ɑ",  "ɑ", {1.0, 0.04, 0.02, 0.0,   1.0}, 80.0f},
    {"h",  "ɑ",  "ɑ", {0.6, 0.0,  0.0,  0.0,   1.0}, 85.0f},
    {"d",  "u",  "u", {1.0, 0.04, 0.02, 0.0,   1.0}, 65.0f},
    {"b",  "ɑ",  "ɑ", {1.0, 0.04, 0.02, 0.0,   1.0}, 65.0f},
    {"tɹ", "ɑ",  "ɑ", {1.0, 0.02, 0.01, 0.03,  1.3}, 100.0f},
    {"p",  "ɑ",  "ɑ", {0.8, 0.04, 0.02, 0.015, 1.0}, 110.0f},
    {"j",  "ɑ",  "ɑ", {1.0, 0.04, 0.02, 0.0,   1.0}, 80.0f},
    {"h",  "eɪ", "ɛ", {0.6, 0.0,  0.0,  0.0,   1.0}, 85.0f},
}};
// clang-format on

// The vowels of vocalith_set_vowel, in index order.
inline constexpr std::array<std::string_view, 5> PRESET_VOWELS{"ɑ", "i", "u", "ɛ", "o"};

// Row of a built-in index: negative gives 0, 15 and above give 15.
inline std::size_t builtin_row(int index) noexcept {
    if (index < 0) return 0;
    if (index > 15) return 15;
    return static_cast<std::size_t>(index);
}

} // namespace vocalith_ffi
