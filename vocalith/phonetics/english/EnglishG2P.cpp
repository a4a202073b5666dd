/*
 * Converts an English word to phoneme segments, trying the most specific source first. The word is
 * lowercased and stripped of outer apostrophes, then sought among the fixed homographs and in the
 * loaded dictionary. If neither has it, a hyphenated word is split and its parts converted
 * recursively, and what remains goes to the letter-to-sound rules. Weak forms apply to
 * pronunciations found in the first two sources.
 */
#include "phonetics/english/EnglishG2P.h"

#include "phonetics/english/Arpabet.h"
#include "phonetics/english/EmbeddedPronunciations.h"
#include "phonetics/english/EnglishVowels.h"
#include "phonetics/english/LetterToSound.h"
#include "phonetics/english/TextCase.h"

#include <algorithm>
#include <array>

namespace vocalith {
namespace {

// Words whose spelling has two readings; the sung reading is fixed.
struct Homograph {
    std::string_view word;
    std::string_view pronunciation;
};

// Consulted before the dictionary, so these readings win over an entry for the same word.
constexpr std::array<Homograph, 6> kHomographs = {{
    {"close", "K L OW1 Z"},
    {"wound", "W UW1 N D"},
    {"wind", "W IH1 N D"},
    {"read", "R IY1 D"},
    {"live", "L IH1 V"},
    {"lead", "L IY1 D"},
}};

// The words that have weak forms in running speech.
constexpr std::string_view kFunctionWords =
    "a an the of to in on at by for from with as and or but nor so if is am are was were be been "
    "do does did has have had will would can could should shall may might must it its i you he "
    "she we they me him her us them my your his our their this that than then there not no";

// Compares whole space-separated entries, so "hi" does not match inside "his". The list is joined
// from several literals, and the space ending each line but the last keeps neighbouring words
// apart.
bool is_function_word(std::string_view word) {
    std::size_t start = 0;
    while (start < kFunctionWords.size()) {
        std::size_t end = kFunctionWords.find(' ', start);
        if (end == std::string_view::npos) end = kFunctionWords.size();
        if (kFunctionWords.substr(start, end - start) == word) return true;
        start = end + 1;
    }
    return false;
}

// Single-vowel function words that keep their full vowel when weak.
bool keeps_full_vowel(std::string_view word) {
    return word == "do" || word == "to" || word == "no" || word == "you" || word == "not";
}

// Other vowels keep their quality in a weak form: "it" loses its stress but stays "ɪ".
bool reduces_to_schwa(std::string_view symbol) {
    return symbol == "ʌ" || symbol == "æ" || symbol == "ɑ" || symbol == "ɛ" || symbol == "ɔ" ||
           symbol == "ʊ" || symbol == "u";
}

// With the pronunciation "AE1 N D", "and" becomes "ə n d" without stress. "you" loses its stress
// but keeps its vowel, and a word with two or more vowels keeps all of its symbols.
void apply_weak_form(std::string_view word, std::vector<Segment>& segments) {
    const auto vowels = std::count_if(segments.begin(), segments.end(),
                                      [](const Segment& s) { return english::is_vowel(s.symbol); });
    for (Segment& s : segments) {
        s.stress = 0;
        if (vowels == 1 && !keeps_full_vowel(word) && reduces_to_schwa(s.symbol)) s.symbol = "ə";
    }
}

// Returns a view into the argument, whose storage must outlive it. Inner apostrophes, as in
// "don't", stay.
std::string_view strip_apostrophes(std::string_view s) {
    while (!s.empty() && s.front() == '\'') s.remove_prefix(1);
    while (!s.empty() && s.back() == '\'') s.remove_suffix(1);
    return s;
}

} // namespace

void EnglishG2P::load_dict() { load_dict(english::embedded_pronunciations()); }

// Expects lines of word, tab, pronunciation. Keys should be lowercase and free of outer
// apostrophes, because word() looks them up in that form.
void EnglishG2P::load_dict(std::string_view text) {
    std::unordered_map<std::string, std::string> parsed;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        const std::size_t tab = line.find('\t');
        // Skips lines without a tab and lines with nothing before it.
        if (tab == std::string_view::npos || tab == 0) continue;
        // For a repeated word the last line wins.
        parsed.insert_or_assign(std::string(line.substr(0, tab)), std::string(line.substr(tab + 1)));
    }
    // Replaces the previous dictionary as a whole; nothing is merged.
    dict_ = std::move(parsed);
}

std::vector<Segment> EnglishG2P::word(std::string_view text, bool weak_forms) const {
    // Keeps the lowercased text alive for `w`, which is a view into it.
    const std::string lowered = english::lowercase(text);
    const std::string_view w = strip_apostrophes(lowered);

    std::string_view pronunciation;
    for (const Homograph& h : kHomographs) {
        if (h.word == w) pronunciation = h.pronunciation;
    }
    // Emptiness means "not found yet", so a dictionary entry with an empty pronunciation also
    // falls through to the steps below.
    if (pronunciation.empty()) {
        const auto found = dict_.find(std::string(w));
        if (found != dict_.end()) pronunciation = found->second;
    }

    if (!pronunciation.empty()) {
        std::vector<Segment> segments = english::read_arpabet(pronunciation);
        if (weak_forms && is_function_word(w)) apply_weak_form(w, segments);
        return segments;
    }

    // Reached after the whole hyphenated spelling was not found, so a dictionary entry for the
    // compound takes precedence. The parts contain no hyphen, which limits the recursion to one
    // level.
    if (w.find('-') != std::string_view::npos) {
        std::vector<Segment> segments;
        std::size_t start = 0;
        while (start <= w.size()) {
            std::size_t end = w.find('-', start);
            if (end == std::string_view::npos) end = w.size();
            std::vector<Segment> part = word(w.substr(start, end - start), weak_forms);
            segments.insert(segments.end(), std::make_move_iterator(part.begin()),
                            std::make_move_iterator(part.end()));
            start = end + 1;
        }
        return segments;
    }

    // Rule output is returned as it is; `weak_forms` has no effect on it.
    return english::letter_to_sound(english::to_utf16(w));
}

} // namespace vocalith
