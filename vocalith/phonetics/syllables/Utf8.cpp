/*
 * Converts between UTF-8 and code points. Decoding either accepts a whole sequence or emits one
 * replacement character for a single byte and tries again from the next, so it moves forward on
 * any input. Encoding swaps values that are not valid characters for the same replacement, which
 * keeps its output well formed.
 */
#include "phonetics/syllables/Utf8.h"

#include <cstddef>

namespace vocalith::syllables {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

} // namespace

std::u32string decode_utf8(std::string_view text) {
    std::u32string out;
    // Each code point uses at least one byte, so the byte count is an upper bound.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t c = 0;
        // Smallest value that needs this many bytes. C0 AF would decode to 0x2F, below 0x80, and
        // is rejected as overlong.
        char32_t minimum = 0;
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2, c = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, c = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, c = lead & 0x07, minimum = 0x10000;
        }
        // The length is still 0 for a stray continuation byte or a lead from 0xF8 up. Checking the
        // end here keeps the loop from reading past the text.
        bool ok = length != 0 && i + length <= text.size();
        for (std::size_t k = 1; ok && k < length; ++k) {
            const auto byte = static_cast<unsigned char>(text[i + k]);
            ok = is_continuation(byte);
            // Each continuation byte adds six bits: E2 80 99 grows from 0x2 to 0x80 to 0x2019.
            c = (c << 6) | (byte & 0x3F);
        }
        // Overlong forms, surrogates and values above U+10FFFF are not characters.
        ok = ok && c >= minimum && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
        if (ok) {
            out.push_back(c);
            i += length;
        } else {
            out.push_back(kReplacement);
            // Skipping just one byte saves a good character after a broken lead: E2 41 gives
            // U+FFFD, then "A".
            ++i;
        }
    }
    return out;
}

void append_utf8(std::string& out, char32_t c) {
    // Replaced before the length is chosen, so the branches below see only encodable values.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        // The lead byte takes the top four bits and the other two take six each: 0x2019 becomes E2
        // 80 99.
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string encode_utf8(std::u32string_view code_points) {
    std::string out;
    out.reserve(code_points.size());
    for (char32_t c : code_points) append_utf8(out, c);
    return out;
}

std::size_t utf8_char_length(std::string_view text, std::size_t pos) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    const std::size_t n = lead < 0x80             ? 1
                          : (lead & 0xE0) == 0xC0 ? 2
                          : (lead & 0xF0) == 0xE0 ? 3
                          : (lead & 0xF8) == 0xF0 ? 4
                                                  : 1;
    // A sequence cut off by the end counts as one byte, so a caller stepping by the result does
    // not overshoot the text.
    if (pos + n > text.size()) return 1;
    for (std::size_t k = 1; k < n; ++k) {
        if (!is_continuation(static_cast<unsigned char>(text[pos + k]))) return 1;
    }
    return n;
}

} // namespace vocalith::syllables
