/*
 * Finds the vowels first, then decides for each pair of neighbouring vowels where the consonants
 * between them are cut, and finally copies the pieces into syllables. When there is at least one
 * nucleus, every segment lands in exactly one syllable, because each coda stops where the next
 * onset starts.
 */
#include "phonetics/english/Syllabify.h"

#include "phonetics/planner/IsVowel.h"

#include <algorithm>
#include <array>
#include <string>

namespace vocalith::english {
namespace {

// Entries are symbols run together without a separator, so a t followed by a ʃ reads the same as
// the affricate tʃ.
constexpr std::array<std::string_view, 67> kLegalOnsets = {
    "p",  "b",  "t",  "d",  "k",   "g",   "f",   "v",   "θ",   "ð",   "s",   "z",  "ʃ",  "ʒ",
    "h",  "m",  "n",  "l",  "ɹ",   "w",   "j",   "tʃ",  "dʒ",  "pl",  "bl",  "kl", "gl", "fl",
    "sl", "pɹ", "bɹ", "tɹ", "dɹ",  "kɹ",  "gɹ",  "fɹ",  "θɹ",  "ʃɹ",  "sp",  "st", "sk", "sm",
    "sn", "sw", "sf", "tw", "kw",  "dw",  "gw",  "θw",  "pj",  "bj",  "kj",  "gj", "mj", "nj",
    "fj", "vj", "hj", "lj", "spl", "spɹ", "stɹ", "skɹ", "skw", "skj", "spj",
};

std::vector<Segment> slice(const std::vector<Segment>& s, std::size_t from, std::size_t to) {
    return std::vector<Segment>(s.begin() + static_cast<std::ptrdiff_t>(from),
                                s.begin() + static_cast<std::ptrdiff_t>(to));
}

} // namespace

bool is_legal_onset(std::string_view symbols) {
    return std::find(kLegalOnsets.begin(), kLegalOnsets.end(), symbols) != kLegalOnsets.end();
}

std::vector<Syllable> syllabify(const std::vector<Segment>& segments) {
    std::vector<std::size_t> nuclei;
    for (std::size_t k = 0; k < segments.size(); ++k) {
        if (planner::is_vowel(segments[k].symbol, 0.0, 0.0)) nuclei.push_back(k);
    }
    std::vector<Syllable> out;
    if (nuclei.empty()) return out;

    // Where each syllable's onset starts (index into segments); the coda runs up to the
    // next syllable's onset start.
    std::vector<std::size_t> onset_start(nuclei.size(), 0);
    // The first onset keeps its start at 0. For ɛ k s t ɹ ə, l is 0, o is 5 and q is 4; the last
    // three consonants join to "stɹ", which is legal, so the next onset starts at 2 and k closes
    // the first syllable.
    for (std::size_t n = 1; n < nuclei.size(); ++n) {
        const std::size_t l = nuclei[n - 1];
        const std::size_t o = nuclei[n];
        const std::size_t q = o - l - 1;
        std::size_t start = o; // no consonant fits: the next syllable has no onset
        // Longest candidate first, so the first hit is the answer. With q at 0 the body never
        // runs, and the test stops r at 0 before the unsigned counter could wrap.
        for (std::size_t r = std::min<std::size_t>(q, 3); r >= 1; --r) {
            std::string joined;
            for (std::size_t k = o - r; k < o; ++k) joined += segments[k].symbol;
            if (is_legal_onset(joined)) {
                start = o - r;
                break;
            }
        }
        onset_start[n] = start;
    }

    out.reserve(nuclei.size());
    for (std::size_t n = 0; n < nuclei.size(); ++n) {
        const std::size_t coda_end = n + 1 < nuclei.size() ? onset_start[n + 1] : segments.size();
        SyllableParts parts{segments[nuclei[n]], slice(segments, onset_start[n], nuclei[n]),
                            slice(segments, nuclei[n] + 1, coda_end)};
        Syllable syl;
        syl.nucleus = std::move(parts.nucleus);
        syl.onset = std::move(parts.onset);
        syl.coda = std::move(parts.coda);
        syl.word_end = false;
        syl.extension = Syllable::kOrdinary;
        out.push_back(std::move(syl));
    }
    return out;
}

} // namespace vocalith::english
