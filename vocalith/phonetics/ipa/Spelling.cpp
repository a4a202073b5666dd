/*
 * Rewrites text to the tokeniser's spelling by running nfc, then each replacement over the result
 * of the one before, and last deleting leftover tie bars, which must outlast the rules that match
 * on them.
 */
#include "phonetics/ipa/Spelling.h"

#include <cstddef>

#include "phonetics/ipa/Nfc.h"
#include "phonetics/ipa/SpellingReplacements.h"

namespace vocalith::ipa {

namespace {

// The from text must not be empty, or find would match at pos without advancing and the loop would
// never end. Inserted text is not searched again in the same pass.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (true) {
        const std::size_t hit = text.find(from, pos);
        if (hit == std::string_view::npos) break;
        out.append(text.substr(pos, hit - pos));
        out.append(to);
        pos = hit + from.size();
    }
    out.append(text.substr(pos));
    return out;
}

} // namespace

std::string clean_spelling(std::string_view normalised) {
    std::string text(normalised);
    for (const SpellingReplacement& r : kSpellingReplacements) text = replace_all(text, r.from, r.to);
    for (std::string_view tie : kTieBars) text = replace_all(text, tie, "");
    return text;
}

std::string normalise(std::string_view text) { return clean_spelling(nfc(text)); }

} // namespace vocalith::ipa
