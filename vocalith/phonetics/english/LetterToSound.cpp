/*
 * Turns a lowercase spelling into segments by scanning it left to right and applying the first
 * rule in the table that fits at the current position. Each match appends the rule's symbols and
 * moves past its letters; the contexts are looked at but not consumed. The text table is converted
 * once into UTF-16 patterns with split outputs, so matching compares units directly. Stress is set
 * in a second pass over the finished segments. For example, "nation" gives n, then eɪ for an a
 * before a consonant and a vowel, then ʃ ə n from "tion", with the stress on eɪ.
 */
#include "phonetics/english/LetterToSound.h"

#include "phonetics/english/EnglishVowels.h"

#include <array>
#include <string>

namespace vocalith::english {
namespace {

// Contexts: "C" any unit that is not a, e, i, o, u, y; "V" one of those; "#" outside the
// word; anything else itself; "" no context. Output: IPA symbols separated by spaces.
struct RuleText {
    std::string_view left;
    std::string_view letters;
    std::string_view right;
    std::string_view output;
};

// Order matters: longer and context-bound spellings come before the single letters.
constexpr std::array<RuleText, 90> kRules = {{
    {"", "tion", "", "ʃ ə n"}, {"", "sion", "", "ʒ ə n"}, {"", "ture", "", "tʃ ɚ"}, {"", "ough", "#", "oʊ"},
    {"", "augh", "", "ɔ"},     {"", "igh", "", "aɪ"},     {"", "eigh", "", "eɪ"},   {"", "tch", "", "tʃ"},
    {"", "dge", "", "dʒ"},     {"", "sch", "", "s k"},    {"", "ch", "", "tʃ"},     {"", "sh", "", "ʃ"},
    {"", "th", "", "θ"},       {"", "ph", "", "f"},       {"", "wh", "", "w"},      {"", "ck", "", "k"},
    {"", "ng", "#", "ŋ"},      {"", "ng", "", "ŋ g"},     {"", "qu", "", "k w"},    {"#", "kn", "", "n"},
    {"#", "wr", "", "ɹ"},      {"", "gh", "", ""},        {"", "ee", "", "i"},      {"", "ea", "", "i"},
    {"", "oo", "", "u"},       {"", "ou", "", "aʊ"},      {"", "ow", "#", "oʊ"},    {"", "ow", "", "aʊ"},
    {"", "oi", "", "ɔɪ"},      {"", "oy", "", "ɔɪ"},      {"", "ai", "", "eɪ"},     {"", "ay", "", "eɪ"},
    {"", "au", "", "ɔ"},       {"", "aw", "", "ɔ"},       {"", "ie", "#", "aɪ"},    {"", "ie", "", "i"},
    {"", "ei", "", "eɪ"},      {"", "ey", "#", "i"},      {"", "oa", "", "oʊ"},     {"", "ue", "#", "u"},
    {"", "er", "#", "ɚ"},      {"", "er", "C", "ɝ"},      {"", "ir", "", "ɝ"},      {"", "ur", "", "ɝ"},
    {"", "or", "", "ɔ ɹ"},     {"", "ar", "", "ɑ ɹ"},     {"", "le", "#", "ə ɫ"},   {"", "ed", "#", "d"},
    {"", "es", "#", "z"},      {"C", "s", "#", "s"},      {"V", "s", "#", "z"},     {"", "y", "#", "i"},
    {"#", "y", "", "j"},       {"C", "y", "", "aɪ"},      {"", "e", "#", ""},       {"", "a", "CV", "eɪ"},
    {"", "a", "", "æ"},        {"", "e", "", "ɛ"},        {"", "i", "CV", "aɪ"},    {"", "i", "", "ɪ"},
    {"", "o", "CV", "oʊ"},     {"", "o", "", "ɑ"},        {"", "u", "CV", "u"},     {"", "u", "", "ʌ"},
    {"", "y", "", "ɪ"},        {"", "c", "e", "s"},       {"", "c", "i", "s"},      {"", "c", "y", "s"},
    {"", "c", "", "k"},        {"", "g", "e", "dʒ"},      {"", "g", "i", "dʒ"},     {"", "g", "", "g"},
    {"", "x", "", "k s"},      {"", "j", "", "dʒ"},       {"", "q", "", "k"},       {"", "b", "", "b"},
    {"", "d", "", "d"},        {"", "f", "", "f"},        {"", "h", "", "h"},       {"", "k", "", "k"},
    {"", "l", "", "l"},        {"", "m", "", "m"},        {"", "n", "", "n"},       {"", "p", "", "p"},
    {"", "r", "", "ɹ"},        {"", "s", "", "s"},        {"", "t", "", "t"},       {"", "v", "", "v"},
    {"", "w", "", "w"},        {"", "z", "", "z"},
}};

// The parsed form of a RuleText row. Its patterns use the same unit type as the word, so nothing
// is converted while matching.
struct Rule {
    std::u16string left;
    std::u16string letters;
    std::u16string right;
    std::vector<std::string> output;
};

// Widens each byte to one unit, which is correct only for ASCII. The spellings and contexts in the
// table are ASCII; the IPA outputs are not, and stay UTF-8.
std::u16string ascii_units(std::string_view s) { return std::u16string(s.begin(), s.end()); }

// An empty output yields no symbols, which is how "gh" or a final "e" uses up letters without
// making a sound.
std::vector<std::string> split_symbols(std::string_view output) {
    std::vector<std::string> symbols;
    std::size_t start = 0;
    while (start <= output.size()) {
        std::size_t space = output.find(' ', start);
        if (space == std::string_view::npos) space = output.size();
        if (space > start) symbols.emplace_back(output.substr(start, space - start));
        // Steps past the space. After the last symbol this is size + 1, which ends the loop.
        start = space + 1;
    }
    return symbols;
}

// Parsed once at first use; read-only afterwards.
const std::vector<Rule>& rules() {
    static const std::vector<Rule> parsed = [] {
        std::vector<Rule> out;
        out.reserve(kRules.size());
        for (const RuleText& r : kRules) {
            out.push_back(
                {ascii_units(r.left), ascii_units(r.letters), ascii_units(r.right), split_symbols(r.output)});
        }
        return out;
    }();
    return parsed;
}

bool is_vowel_letter(char16_t u) {
    return u == u'a' || u == u'e' || u == u'i' || u == u'o' || u == u'u' || u == u'y';
}

// One context character against the unit at `index` (which may lie outside the word).
bool context_matches(char16_t want, std::u16string_view word, std::ptrdiff_t index) {
    // The index is signed because looking left from position 0 gives -1, which counts as outside
    // the word.
    const bool inside = index >= 0 && index < static_cast<std::ptrdiff_t>(word.size());
    if (want == u'#') return !inside;
    if (!inside) return false;
    const char16_t unit = word[static_cast<std::size_t>(index)];
    if (want == u'C') return !is_vowel_letter(unit);
    if (want == u'V') return is_vowel_letter(unit);
    return unit == want;
}

// Compares the spelling first, then walks each context outwards from it. `pos` must lie inside the
// word; near the end, substr returns a shorter piece that simply compares unequal.
bool rule_matches(const Rule& rule, std::u16string_view word, std::size_t pos) {
    if (word.substr(pos, rule.letters.size()) != rule.letters) return false;
    // The left context is read leftwards: its last character faces the unit before `pos`.
    const std::ptrdiff_t before = static_cast<std::ptrdiff_t>(pos) - 1;
    for (std::size_t k = 0; k < rule.left.size(); ++k) {
        const char16_t want = rule.left[rule.left.size() - 1 - k];
        if (!context_matches(want, word, before - static_cast<std::ptrdiff_t>(k))) return false;
    }
    const std::ptrdiff_t after = static_cast<std::ptrdiff_t>(pos + rule.letters.size());
    // A right context of "CV" tests two units. In "make" the a is followed by k and e, so it
    // becomes eɪ; in "cat" only t follows, the V falls outside the word, and the later plain rule
    // gives æ.
    for (std::size_t k = 0; k < rule.right.size(); ++k) {
        if (!context_matches(rule.right[k], word, after + static_cast<std::ptrdiff_t>(k))) return false;
    }
    return true;
}

} // namespace

std::vector<Segment> letter_to_sound(std::u16string_view word) {
    const std::vector<Rule>& table = rules();
    std::vector<Segment> out;
    std::size_t pos = 0;
    while (pos < word.size()) {
        const Rule* hit = nullptr;
        for (const Rule& rule : table) {
            if (rule_matches(rule, word, pos)) {
                hit = &rule;
                break;
            }
        }
        if (!hit) {
            // An apostrophe or a digit has no rule. It makes no sound, but its neighbours still
            // see it as a "C" context.
            ++pos;
            continue;
        }
        for (const std::string& symbol : hit->output) out.push_back(plain_segment(symbol, 0));
        // No rule has empty letters, so a match always moves the scan forward.
        pos += hit->letters.size();
    }
    // A word whose symbols include no vowel leaves this loop with stress 0 throughout.
    for (Segment& s : out) {
        if (is_vowel(s.symbol)) {
            s.stress = 1;
            break;
        }
    }
    return out;
}

} // namespace vocalith::english
