/*
 * Reads lyrics in steps: decode to code points, cut into tokens, turn each token into syllables.
 * The front end that accepts a word's first character also decides how far the word runs and later
 * receives it as UTF-8. Extension marks travel in the same token list with a null front end, which
 * keeps their place among the words. Tokens only view the decoded string, so it must outlive them
 * and stay unchanged.
 */
#include "phonetics/syllables/ReadLyrics.h"

#include <cstddef>

#include "phonetics/syllables/Utf8.h"

namespace vocalith::syllables {

namespace {

constexpr char32_t kRightSingleQuote = 0x2019;

struct Token {
    const FrontEnd* front_end = nullptr; // null: an extension mark
    std::u32string_view text;
};

bool is_extension_mark(char32_t c) { return c == U'-' || c == U'~'; }

// A word runs from `start` while the front end accepts each next character.
std::size_t word_end(std::u32string_view text, std::size_t start, const FrontEnd& front_end) {
    // The first character was already accepted by `starts`, so a word has at least one character
    // and the scan in tokenise moves forward.
    std::size_t end = start + 1;
    while (end < text.size() && front_end.continues(text[end])) ++end;
    return end;
}

std::vector<Token> tokenise(std::u32string_view text, const FrontEnd& english, const FrontEnd& korean) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        const char32_t c = text[i];
        // A character both front ends accept goes to English. Words need no space between them:
        // where one owner stops, the other may begin.
        const FrontEnd* owner = english.starts(c) ? &english : korean.starts(c) ? &korean : nullptr;
        if (owner) {
            const std::size_t end = word_end(text, i, *owner);
            tokens.push_back({owner, text.substr(i, end - i)});
            i = end;
            continue;
        }
        // A mark counts only when it stands alone between spaces (or the text's edges).
        const bool space_before = i == 0 || is_space(text[i - 1]);
        const bool space_after = i + 1 == text.size() || is_space(text[i + 1]);
        // In "la - la" the hyphen becomes a token; in "la -la" it does not, as a letter follows
        // it.
        if (is_extension_mark(c) && space_before && space_after)
            tokens.push_back({nullptr, text.substr(i, 1)});
        ++i;
    }
    return tokens;
}

} // namespace

bool is_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000 || c == 0xFEFF;
}

std::vector<Syllable> read_lyrics(std::string_view text, const FrontEnd& english, const FrontEnd& korean) {
    std::u32string chars = decode_utf8(text);
    for (char32_t& c : chars) {
        // Done before tokenising, so a word typed with a curly apostrophe reads the same as one
        // typed with a straight one.
        if (c == kRightSingleQuote) c = U'\'';
    }
    std::vector<Syllable> result;
    for (const Token& token : tokenise(chars, english, korean)) {
        if (token.front_end) {
            std::vector<Syllable> word = token.front_end->word(encode_utf8(token.text));
            // A word without syllables leaves no trace, so a mark after it extends the syllable
            // before it.
            if (word.empty()) continue;
            word.back().word_end = true;
            for (Syllable& s : word) result.push_back(std::move(s));
        } else if (!result.empty()) {
            // Copy first: push_back may move the syllable being copied from.
            Syllable extension;
            extension.nucleus = result.back().nucleus;
            // Onset and coda stay empty, so no consonants are repeated. In a run of marks each
            // copies the one before, carrying the same nucleus along.
            extension.word_end = result.back().word_end;
            extension.extension = Syllable::kExtension;
            result.push_back(std::move(extension));
        }
    }
    return result;
}

} // namespace vocalith::syllables
