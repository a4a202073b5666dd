/*
 * Splits lyric text into the words to show, in singing order. The text is first decoded into code
 * points that remember their byte range, and words are then cut from the original bytes by those
 * ranges. Runs of English letters or of Hangul syllables form words, a free-standing hyphen or
 * tilde repeats the word before it, and other characters only separate.
 */
#include "OrvaneKit/VocalWords.h"

#include <cstdint>

namespace OrvaneKit {

namespace {

struct CodePoint {
    char32_t value;
    std::size_t begin; // byte offset in the text
    std::size_t end;
};

// Decodes UTF-8; an invalid byte becomes U+FFFD (a separator) and decoding resumes after it.
std::vector<CodePoint> decodeUtf8(std::string_view text) {
    std::vector<CodePoint> out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t cp = 0;
        if (b0 < 0x80) {
            length = 1;
            cp = b0;
        } else if (b0 >= 0xC2 && b0 < 0xE0) {
            length = 2;
            cp = b0 & 0x1F;
        } else if (b0 >= 0xE0 && b0 < 0xF0) {
            length = 3;
            cp = b0 & 0x0F;
        } else if (b0 >= 0xF0 && b0 < 0xF5) {
            length = 4;
            cp = b0 & 0x07;
        }
        // The length test comes first so the loop never reads past the end; length 0 marks a byte
        // that cannot start a sequence.
        bool valid = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto b = static_cast<unsigned char>(text[i + k]);
            valid = (b & 0xC0) == 0x80;
            cp = (cp << 6) | (b & 0x3F);
        }
        if (valid && ((length == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
                      (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)))) {
            valid = false;
        }
        if (!valid) {
            // Only one byte is consumed, so a good character after a broken lead survives: C3 41
            // gives U+FFFD and then "A".
            out.push_back({U'\uFFFD', i, i + 1});
            ++i;
            continue;
        }
        out.push_back({cp, i, i + length});
        i += length;
    }
    return out;
}

bool isAsciiLetter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
bool englishStarts(char32_t c) { return isAsciiLetter(c) || c == U'\'' || c == U'\u2019'; }
// A hyphen may continue a word but not start one, which leaves a lone hyphen free to act as a
// repeat mark.
bool englishContinues(char32_t c) { return englishStarts(c) || c == U'-'; }
bool isHangulSyllable(char32_t c) { return c >= 0xAC00 && c <= 0xD7A3; }

bool isSpace(char32_t c) {
    return c == U'\t' || c == U'\n' || c == U'\v' || c == U'\f' || c == U'\r' || c == U' ' || c == 0x00A0 ||
           c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

} // namespace

std::vector<std::string> vocalWordsOf(std::string_view text) {
    const std::vector<CodePoint> cps = decodeUtf8(text);
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < cps.size()) {
        const char32_t c = cps[i].value;
        if (englishStarts(c) || isHangulSyllable(c)) {
            // The first character fixes the script for the whole run, so Latin letters directly
            // followed by Hangul give two words.
            const bool english = englishStarts(c);
            std::size_t j = i + 1;
            while (j < cps.size() &&
                   (english ? englishContinues(cps[j].value) : isHangulSyllable(cps[j].value))) {
                ++j;
            }
            std::string word(text.substr(cps[i].begin, cps[j - 1].end - cps[i].begin));
            // The reader keeps a trailing hyphen in the word; it is no part of the word shown.
            while (english && !word.empty() && word.back() == '-') {
                word.pop_back();
            }
            words.push_back(std::move(word));
            i = j;
            continue;
        }
        // The mark needs white space or a text edge on both sides: "la - la" gives la, la, la,
        // while "la-la" stays one word.
        if ((c == U'-' || c == U'~') && (i == 0 || isSpace(cps[i - 1].value)) &&
            (i + 1 == cps.size() || isSpace(cps[i + 1].value))) {
            if (!words.empty()) { // a mark before any word is ignored by the voice too
                words.push_back(words.back());
            }
        }
        ++i;
    }
    return words;
}

} // namespace OrvaneKit
