/*
 * Builds the accepted symbol set once from the inventory, the single vowel letters and the
 * multi-character symbols, and answers membership and vowel questions about a token. The vowel
 * test goes by the first letter and then rules out inventory consonants, so it does not need the
 * set.
 */
#include "phonetics/ipa/Symbols.h"

#include <algorithm>

#include "phonetics/ipa/InventorySymbols.h"
#include "phonetics/ipa/Utf8Codec.h"

namespace vocalith::ipa {

namespace {

SymbolSet build_known() {
    SymbolSet set;
    for (std::string_view s : inventory_symbols()) set.emplace(s);
    std::string letter;
    for (char32_t c : decode_utf8(kVowelLetters)) {
        letter.clear();
        append_utf8(letter, c);
        set.insert(letter);
    }
    // A symbol already added from the inventory is simply ignored here by the set.
    for (std::string_view s : kMultiCharSymbols) set.emplace(s);
    return set;
}

} // namespace

const SymbolSet& known() {
    static const SymbolSet set = build_known();
    return set;
}

bool is_known(std::string_view token) { return known().find(token) != known().end(); }

bool starts_with_vowel_letter(std::string_view symbol) {
    if (symbol.empty()) return false;
    // For "aɪ" this is "a", so a diphthong counts by its opening vowel.
    const std::string_view first = symbol.substr(0, utf8_char_length(symbol, 0));
    // Whole-character match: every letter is a complete UTF-8 sequence in kVowelLetters.
    for (std::size_t i = 0; i < kVowelLetters.size();) {
        const std::size_t n = utf8_char_length(kVowelLetters, i);
        if (kVowelLetters.substr(i, n) == first) return true;
        i += n;
    }
    return false;
}

bool is_vowel_token(std::string_view token) {
    if (!starts_with_vowel_letter(token)) return false;
    const auto consonants = inventory_symbols();
    return std::find(consonants.begin(), consonants.end(), token) == consonants.end();
}

} // namespace vocalith::ipa
