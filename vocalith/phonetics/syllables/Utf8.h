#pragma once
// UTF-8 to code points and back for the lyric reader and the front ends. Malformed bytes
// decode as U+FFFD, one per offending byte, so bad input never stops a reading.
#include <cstddef>
#include <string>
#include <string_view>

namespace vocalith::syllables {

std::u32string decode_utf8(std::string_view text);
void append_utf8(std::string& out, char32_t c);
std::string encode_utf8(std::u32string_view code_points);

// Byte length of the character starting at `pos` (< text.size()); a malformed or cut
// sequence counts as one byte.
std::size_t utf8_char_length(std::string_view text, std::size_t pos);

} // namespace vocalith::syllables
