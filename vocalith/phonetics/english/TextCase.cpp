/*
 * Works on decoded code points rather than bytes, so a multi-byte character is lowered or
 * converted as a whole and then encoded again.
 */
#include "phonetics/english/TextCase.h"

#include "phonetics/syllables/Utf8.h"

namespace vocalith::english {

std::string lowercase(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : syllables::decode_utf8(text)) {
        if (c >= U'A' && c <= U'Z') {
            out.push_back(static_cast<char>(c - U'A' + U'a'));
        } else if (c == 0x212A) { // KELVIN SIGN
            out.push_back('k');
        } else if (c == 0x0130) { // LATIN CAPITAL LETTER I WITH DOT ABOVE
            out.push_back('i');
            syllables::append_utf8(out, 0x0307);
        } else {
            syllables::append_utf8(out, c);
        }
    }
    return out;
}

std::u16string to_utf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char32_t c : syllables::decode_utf8(text)) {
        if (c >= 0x10000) {
            // Splits the 20 bits left after the subtraction into a surrogate pair. U+1F600 gives v
            // = 0xF600, so the two units are 0xD83D and 0xDE00.
            const char32_t v = c - 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

} // namespace vocalith::english
