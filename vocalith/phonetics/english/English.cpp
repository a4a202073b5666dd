/*
 * Decides which characters make up an English lyric word and turns such a word into syllables. The
 * word is cut at its hyphens, and the pieces go separately through the shared pronunciation
 * converter and the syllabifier.
 */
#include "phonetics/english/English.h"

#include "phonetics/english/Syllabify.h"
#include "phonetics/english/TextCase.h"

#include <utility>

namespace vocalith {
namespace {

// The dictionary is loaded before the pointer becomes const, since loading modifies the converter.
std::shared_ptr<const EnglishG2P> loaded_g2p() {
    auto g2p = std::make_shared<EnglishG2P>();
    g2p->load_dict();
    return g2p;
}

bool is_ascii_letter(char32_t c) { return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z'); }

} // namespace

English::English() : g2p_(loaded_g2p()) {}

English::English(std::shared_ptr<const EnglishG2P> g2p) : g2p_(std::move(g2p)) {
    if (!g2p_) g2p_ = std::make_shared<const EnglishG2P>(); // no converter: rules only
}

bool English::starts(char32_t c) const { return is_ascii_letter(c) || c == U'\''; }

bool English::continues(char32_t c) const { return starts(c) || c == U'-'; }

std::vector<Syllable> English::word(std::string_view text) const {
    std::vector<Syllable> out;
    std::size_t start = 0;
    // With `<=`, a trailing hyphen leads to one last empty part, which is skipped; `start` then
    // moves past the end and stops the loop.
    while (start <= text.size()) {
        std::size_t end = text.find('-', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view part = text.substr(start, end - start);
        start = end + 1;
        if (part.empty()) continue;
        // Syllabifying part by part keeps a consonant from crossing a hyphen.
        std::vector<Syllable> syllables =
            english::syllabify(g2p_->word(english::lowercase(part), /*weak_forms=*/false));
        out.insert(out.end(), std::make_move_iterator(syllables.begin()),
                   std::make_move_iterator(syllables.end()));
    }
    return out;
}

} // namespace vocalith
