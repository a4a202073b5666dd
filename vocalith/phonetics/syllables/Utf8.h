#pragma once
// UTF-8 to code points and back for the lyric reader and the front ends. Malformed bytes
// decode as U+FFFD, one per offending byte, so bad input never stops a reading.
#include <string>
#include <string_view>

namespace vocalith::syllables {

std::u32string decode_utf8(std::string_view text);
void append_utf8(std::string& out, char32_t c);
std::string encode_utf8(std::u32string_view code_points);

} // namespace vocalith::syllables
