/*
 * Converts between UTF-8 and UTF-16 and fills fixed 16-bit text fields. Both directions go through
 * single code points: utf8ToUtf16 takes them from decodeUtf8, and utf16ToUtf8 hands them to
 * appendUtf8. Bad input never fails a conversion but turns into U+FFFD. copyText16 converts first
 * and then truncates, so its limit is counted in UTF-16 units and not in input bytes.
 */
#include "vst3/Strings.h"

namespace vst3 {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at text[i], advancing i; invalid sequences yield U+FFFD and skip one byte.
char32_t decodeUtf8(std::string_view text, std::size_t& i) {
    // The cast matters where char is signed: byte 0xC3 would otherwise become negative and break
    // the mask tests.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    int extra = 0;
    char32_t cp = 0;
    // The smallest code point that needs this sequence length; anything below it is an overlong
    // form. For example C0 80 decodes to 0, under the minimum 0x80, and is rejected.
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        cp = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        cp = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        cp = lead & 0x07;
        minimum = 0x10000;
    } else {
        // Reached for a stray continuation byte (0x80 to 0xBF) or a lead of 0xF8 and above.
        ++i;
        return kReplacement;
    }
    // The lead and its extra bytes must all fit. With E2 82 at the end of the text, 2 bytes remain
    // and extra is 2, so the sequence is cut short and byte() is not called past the end.
    if (text.size() - i <= static_cast<std::size_t>(extra)) {
        ++i;
        return kReplacement;
    }
    for (int k = 1; k <= extra; ++k) {
        const unsigned char c = byte(i + static_cast<std::size_t>(k));
        if ((c & 0xC0) != 0x80) {
            // Skips only the lead, so the offending byte is decoded afresh: C3 41 gives U+FFFD and
            // then 'A'.
            ++i;
            return kReplacement;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    // Advances past the whole sequence before the value check, so a well-formed but forbidden one
    // such as ED A0 80 (a surrogate) gives a single U+FFFD.
    i += static_cast<std::size_t>(extra) + 1;
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return kReplacement;
    }
    return cp;
}

// Expects a valid code point, which its caller ensures. U+20AC takes the three-byte branch and
// becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

} // namespace

std::u16string utf8ToUtf16(std::string_view text) {
    std::u16string out;
    // Enough for any input: no sequence gives more units than it has bytes, four bytes becoming
    // two units at most.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char32_t cp = decodeUtf8(text, i);
        if (cp >= 0x10000) {
            // U+1F600 leaves v = 0xF600; its top ten bits give D83D and its low ten bits DE00.
            const char32_t v = cp - 0x10000;
            out.push_back(static_cast<char16>(0xD800 + (v >> 10)));
            out.push_back(static_cast<char16>(0xDC00 + (v & 0x3FF)));
        } else {
            out.push_back(static_cast<char16>(cp));
        }
    }
    return out;
}

std::string utf16ToUtf8(const char16* text, std::size_t capacity) {
    std::string out;
    if (text == nullptr) {
        return out;
    }
    for (std::size_t i = 0; i < capacity && text[i] != 0; ++i) {
        char32_t cp = text[i];
        // The test of i + 1 against capacity comes before text[i + 1] is read, so a high surrogate
        // in the last slot counts as unpaired.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < capacity && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = kReplacement;
        }
        appendUtf8(out, cp);
    }
    return out;
}

void copyText16(char16* dst, std::size_t capacity, std::string_view utf8) {
    if (dst == nullptr || capacity == 0) {
        return;
    }
    const std::u16string wide = utf8ToUtf16(utf8);
    // One unit is kept back for the terminator; capacity is at least 1 here, so the subtraction
    // cannot wrap. With capacity 4 and "ab" plus a surrogate pair, n starts at 3, ends on the high
    // half and drops to 2.
    std::size_t n = wide.size() < capacity - 1 ? wide.size() : capacity - 1;
    // Never cut a surrogate pair in half.
    if (n > 0 && n < wide.size() && wide[n - 1] >= 0xD800 && wide[n - 1] <= 0xDBFF) {
        --n;
    }
    for (std::size_t i = 0; i < n; ++i) {
        dst[i] = wide[i];
    }
    // Zeroes the whole rest of the field, which writes the terminator and leaves no old contents
    // behind it.
    for (std::size_t i = n; i < capacity; ++i) {
        dst[i] = 0;
    }
}

} // namespace vst3
