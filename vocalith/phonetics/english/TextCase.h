#pragma once
// Text helpers of the English converter.
#include <string>
#include <string_view>

namespace vocalith::english {

// Lowercases UTF-8 text. ASCII letters are lowered, the Kelvin sign becomes "k" and U+0130
// becomes "i" + U+0307 (its full lowercase form). Every other character is kept as it is:
// its lowercase form is never ASCII, so it could not match a dictionary word or a
// letter-to-sound pattern either way, and lowering never changes its UTF-16 length.
std::string lowercase(std::string_view text);

// The UTF-16 code units of UTF-8 text (malformed bytes become U+FFFD).
std::u16string to_utf16(std::string_view text);

} // namespace vocalith::english
