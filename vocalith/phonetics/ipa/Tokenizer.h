#pragma once
// Cuts normalised, cleaned IPA text into phoneme tokens: the longest of the multi-character
// symbols, else one character, followed by any combining marks U+0300..U+036F.
#include <cstddef>
#include <string_view>

namespace vocalith::ipa {

struct IpaToken {
    std::string_view symbol; // view into the text, without the marks
    bool nasal = false;      // U+0303 among the marks
    bool breathy = false;    // U+0324 among the marks
    std::size_t end = 0;     // byte offset just past the token and its marks
};

// The token starting at byte offset `pos` (< text.size()). The caller decides which
// characters (boundaries, stress, length, modifiers) never start a token.
IpaToken read_token(std::string_view text, std::size_t pos);

} // namespace vocalith::ipa
