/*
 * Turns ARPAbet text into IPA segments. The reader splits the text at whitespace, takes a trailing
 * stress digit off the token, maps the remaining code to a symbol and stores the stress on vowels.
 * A token that fails a check is dropped and reading goes on with the next.
 */
#include "phonetics/english/Arpabet.h"

#include "phonetics/english/EnglishVowels.h"

#include <array>

namespace vocalith::english {
namespace {

struct CodeSymbol {
    std::string_view code;
    std::string_view symbol;
};

// AH and ER hold their full forms here; the reduced ones are chosen before this table is
// consulted.
constexpr std::array<CodeSymbol, 39> kCodes = {{
    {"AA", "ɑ"}, {"AE", "æ"},  {"AH", "ʌ"},  {"AO", "ɔ"}, {"AW", "aʊ"}, {"AY", "aɪ"}, {"EH", "ɛ"},
    {"ER", "ɝ"}, {"EY", "eɪ"}, {"IH", "ɪ"},  {"IY", "i"}, {"OW", "oʊ"}, {"OY", "ɔɪ"}, {"UH", "ʊ"},
    {"UW", "u"}, {"B", "b"},   {"CH", "tʃ"}, {"D", "d"},  {"DH", "ð"},  {"F", "f"},   {"G", "g"},
    {"HH", "h"}, {"JH", "dʒ"}, {"K", "k"},   {"L", "l"},  {"M", "m"},   {"N", "n"},   {"NG", "ŋ"},
    {"P", "p"},  {"R", "ɹ"},   {"S", "s"},   {"SH", "ʃ"}, {"T", "t"},   {"TH", "θ"},  {"V", "v"},
    {"W", "w"},  {"Y", "j"},   {"Z", "z"},   {"ZH", "ʒ"},
}};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

} // namespace

std::optional<std::string_view> arpabet_symbol(std::string_view code, bool unstressed) noexcept {
    // These two tests must precede the table scan, which would otherwise return the full vowel.
    if (unstressed && code == "AH") return "ə";
    if (unstressed && code == "ER") return "ɚ";
    for (const CodeSymbol& c : kCodes) {
        if (c.code == code) return c.symbol;
    }
    return std::nullopt;
}

std::vector<Segment> read_arpabet(std::string_view pronunciation) {
    std::vector<Segment> out;
    std::size_t i = 0;
    while (i < pronunciation.size()) {
        while (i < pronunciation.size() && is_space(pronunciation[i])) ++i;
        std::size_t end = i;
        while (end < pronunciation.size() && !is_space(pronunciation[end])) ++end;
        std::string_view token = pronunciation.substr(i, end - i);
        // Advances before the checks below, so a skipped token cannot stall the loop. Trailing
        // whitespace yields one empty token and then the loop ends.
        i = end;
        if (token.empty()) continue;

        int digit = -1;
        const char last = token.back();
        if (last == '0' || last == '1' || last == '2') {
            digit = last - '0';
            token.remove_suffix(1);
            if (token.empty()) continue;
        }
        bool letters_only = true;
        for (char c : token) letters_only = letters_only && c >= 'A' && c <= 'Z';
        // A digit other than 0, 1 or 2 is still attached here, so "AH3" is dropped, as are
        // lowercase codes.
        if (!letters_only) continue;

        // A missing digit leaves -1 and counts as unstressed: "AH" and "AH0" give "ə", while "AH1"
        // and "AH2" give "ʌ".
        const bool unstressed = digit <= 0;
        const std::optional<std::string_view> symbol = arpabet_symbol(token, unstressed);
        if (!symbol) continue;
        const std::uint8_t stress = digit == 1 ? 1 : digit == 2 ? 2 : 0;
        out.push_back(plain_segment(std::string(*symbol), is_vowel(*symbol) ? stress : 0));
    }
    return out;
}

} // namespace vocalith::english
