/*
 * Cuts one token out of UTF-8 text at a byte position: a base symbol, then the run of combining
 * marks behind it. The marks are left out of symbol and only nasal and breathy are recorded, while
 * end is the byte position after the last mark.
 */
#include "phonetics/ipa/Tokenizer.h"

#include "phonetics/ipa/Symbols.h"
#include "phonetics/ipa/Utf8Codec.h"

namespace vocalith::ipa {

namespace {

// U+0300..U+036F is encoded as CC 80..CD AF.
bool combining_mark_at(std::string_view text, std::size_t pos, char32_t& mark) {
    if (pos + 1 >= text.size()) return false;
    const auto b0 = static_cast<unsigned char>(text[pos]);
    const auto b1 = static_cast<unsigned char>(text[pos + 1]);
    if ((b0 != 0xCC && b0 != 0xCD) || (b1 & 0xC0) != 0x80) return false;
    mark = (static_cast<char32_t>(b0 & 0x1F) << 6) | (b1 & 0x3F);
    // CC 83 gives 0x300 + 3 = U+0303 and passes; CD B0 gives U+0370, which the byte test lets
    // through and the upper bound rejects.
    return mark >= 0x300 && mark <= 0x36F;
}

} // namespace

IpaToken read_token(std::string_view text, std::size_t pos) {
    IpaToken token;
    if (pos >= text.size()) {
        token.end = text.size();
        return token;
    }
    const std::string_view rest = text.substr(pos);
    std::size_t length = utf8_char_length(text, pos);
    // Tried before settling for one character, so that "tʃ" is read whole and not as "t".
    for (std::string_view symbol : kMultiCharSymbols) {
        if (rest.starts_with(symbol)) {
            length = symbol.size();
            break;
        }
    }
    token.symbol = rest.substr(0, length);
    std::size_t at = pos + length;
    char32_t mark = 0;
    while (combining_mark_at(text, at, mark)) {
        token.nasal = token.nasal || mark == 0x0303;
        token.breathy = token.breathy || mark == 0x0324;
        at += 2;
    }
    token.end = at;
    return token;
}

} // namespace vocalith::ipa
