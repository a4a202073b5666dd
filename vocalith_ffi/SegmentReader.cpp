// Reads the built-in syllables' IPA onsets into consonant segments.
#include "LyricTable.h"

#include "phonetics/inventory/Inventory.h"
#include "phonetics/ipa/Spelling.h"
#include "phonetics/ipa/Symbols.h"
#include "phonetics/ipa/Tokenizer.h"
#include "phonetics/ipa/Utf8Codec.h"

namespace vocalith_ffi {
namespace {
using vocalith::Segment;
using vocalith::inventory::Manner;

constexpr double kPauseSeconds = 0.16;
constexpr double kLengthFactor = 1.7;

Segment pause_segment() {
    Segment s;
    // One character by count: GCC 12 with the address sanitizer misreads the literal's copy
    // into the string as an overlapping one (-Wrestrict) and stops a -Werror build.
    s.symbol.assign(1, '_');
    s.duration = kPauseSeconds;
    return s;
}
} // namespace

// Walks the text one character at a time. Marks change the last segment or the pending stress, and
// anything else is read as a token that may add a segment. The inventory check comes at the end
// and covers the whole list.
std::optional<std::vector<Segment>> segs(std::string_view ipa, double female, double child) {
    const std::string text = vocalith::ipa::normalise(ipa);
    std::vector<Segment> out;
    uint8_t pendingStress = 0;
    std::string_view previous; // the character read just before, for marks after a length sign

    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t len = vocalith::ipa::utf8_char_length(text, pos);
        const std::string_view ch(text.data() + pos, len);
        const bool afterLength = previous == "ː" || previous == ":";
        // Looked up afresh for each character, because push_back may move the segments. It is null
        // until the first segment, so a leading mark has nothing to change and is passed over.
        Segment* last = out.empty() ? nullptr : &out.back();
        bool consumed = true;

        if (ch == "|" || ch == ",") {
            if (last) last->boundary = 1;
            out.push_back(pause_segment());
        } else if (ch == " " || ch == ".") {
            if (last) last->boundary = 1;
        } else if (ch == "ˈ" || ch == "'") {
            // Kept until the next vowel: the mark stands before the onset, and consonants in
            // between neither take it nor clear it.
            pendingStress = 1;
        } else if (ch == "ˌ") {
            pendingStress = 2;
        } else if (ch == "ː" || ch == ":") {
            if (last) {
                // Without a duration a vowel starts from 0.15 s and becomes 0.255 s, other sounds
                // go from 0.09 s to 0.153 s. A second length sign multiplies the stored result
                // again.
                const double base = last->duration.value_or(
                    vocalith::ipa::starts_with_vowel_letter(last->symbol) ? 0.15 : 0.09);
                last->duration = base * kLengthFactor;
            }
        } else if (ch == "ʰ") {
            if (last) last->aspirated = 1;
        } else if (ch == "˭") {
            if (last) last->aspirated = 0;
        } else if (ch == "ʲ") {
            if (last) {
                const auto p = vocalith::inventory::phoneme(last->symbol, female, child);
                if (p && p->manner != Manner::glottal) last->palatalised = 1;
            }
        } else if (ch == "ʱ") {
            if (last) {
                const auto p = vocalith::inventory::phoneme(last->symbol, female, child);
                if (p && !p->voiceless && (p->manner == Manner::stop || p->manner == Manner::affricate))
                    last->breathy = 1;
            }
        } else if (afterLength && (ch == "\u0303" || ch == "\u0324")) {
            if (last && vocalith::ipa::is_vowel_token(last->symbol)) {
                if (ch == "\u0303")
                    last->nasalised = 1;
                else
                    last->breathy = 1;
            }
        } else {
            consumed = false;
        }

        if (consumed) {
            previous = ch;
            pos += len;
            continue;
        }

        const auto token = vocalith::ipa::read_token(text, pos);
        // An unknown token adds no segment and is skipped, so it does not by itself make the
        // result absent.
        if (vocalith::ipa::is_known(token.symbol)) {
            const bool vowel = vocalith::ipa::is_vowel_token(token.symbol);
            Segment s;
            s.symbol = std::string(token.symbol);
            s.stress = vowel ? pendingStress : 0;
            // The condition is vowel and nasal together, so consonants get 2 whatever marks they
            // carry; breathy works the same way.
            s.nasalised = vowel && token.nasal ? 1 : 2;
            s.breathy = vowel && token.breathy ? 1 : 2;
            out.push_back(std::move(s));
            if (vowel) pendingStress = 0;
        }
        previous = std::string_view(text.data() + token.end - 1, 1);
        // Steps over one character when the reader made no progress, without which the loop would
        // never end.
        pos = token.end > pos ? token.end : pos + len;
    }

    if (out.empty()) return std::nullopt;
    // One segment missing from this voice's inventory rejects the whole text, so callers never get
    // a partial onset.
    for (const Segment& s : out)
        if (!vocalith::inventory::phoneme(s.symbol, female, child)) return std::nullopt;
    return out;
}

} // namespace vocalith_ffi
