/*
 * Turns the records of a word into segments with IPA symbols, voice onset times and aspiration
 * marks. sung_syllables walks the word once, derives a Context for each initial from the previous
 * coda and the syllable's own vowel, and lets initial_segment choose the sound. Codas go through
 * coda_symbol, which knows just the seven neutral letters, so the sound changes must already have
 * run. A letter outside either switch ends the process.
 */
#include "phonetics/korean/KoreanSounds.h"

#include <optional>
#include <string_view>

namespace vocalith::korean {
namespace {

constexpr double kLenisVot = 0.045;    // plain stops and ㅈ at a word start or after a stop
constexpr double kAspiratedVot = 0.09; // ㅊ ㅋ ㅌ ㅍ

Segment make_segment(std::string_view symbol) {
    Segment s;
    s.symbol = std::string(symbol);
    s.stress = std::nullopt; // the Korean front end gives no stress
    return s;
}

// An absent vot leaves the onset time unspecified. The aspirated mark has three states: tense
// stops pass kMarkedNot, which is a definite no, while kUnmarked leaves the question open.
Segment consonant(std::string_view symbol, std::optional<double> vot, std::uint8_t aspirated) {
    Segment s = make_segment(symbol);
    s.vot = vot;
    s.aspirated = aspirated;
    return s;
}

// Plain ㄱ ㄷ ㅂ ㅈ: voiced between sonorous sounds, otherwise lightly aspirated.
Segment lenis(bool voiced, std::string_view voiced_symbol, std::string_view voiceless_symbol) {
    // The ㄱ of 아기 follows a vowel and becomes a voiced g with no onset time; at a word start the
    // same letter becomes k with 0.045.
    if (voiced) return consonant(voiced_symbol, std::nullopt, Segment::kUnmarked);
    return consonant(voiceless_symbol, kLenisVot, Segment::kMarked);
}

// What an initial needs to know about its surroundings. At the start of a word voiced and
// after_rieul stay false, so a plain stop there is voiceless and ㄹ is a tap.
struct Context {
    bool voiced;      // after a vowel or a sonorant coda, not at the word start
    bool palatal;     // before i (not wi) or a j glide
    bool after_rieul; // the previous syllable ends in ㄹ
};

Segment initial_segment(char32_t letter, const Context& ctx) {
    switch (letter) {
        case U'ㄱ':
            return lenis(ctx.voiced, "g", "k");
        case U'ㄲ':
            return consonant("k", std::nullopt, Segment::kMarkedNot);
        case U'ㄴ':
            return consonant("n", std::nullopt, Segment::kUnmarked);
        case U'ㄷ':
            return lenis(ctx.voiced, "d", "t");
        case U'ㄸ':
            return consonant("t", std::nullopt, Segment::kMarkedNot);
        case U'ㄹ':
            return consonant(ctx.after_rieul ? "l" : "ɾ", std::nullopt, Segment::kUnmarked);
        case U'ㅁ':
            return consonant("m", std::nullopt, Segment::kUnmarked);
        case U'ㅂ':
            return lenis(ctx.voiced, "b", "p");
        case U'ㅃ':
            return consonant("p", std::nullopt, Segment::kMarkedNot);
        // Both letters give the same segment; just the following vowel or glide decides between s
        // and ɕ.
        case U'ㅅ':
        case U'ㅆ':
            return consonant(ctx.palatal ? "ɕ" : "s", std::nullopt, Segment::kUnmarked);
        case U'ㅈ':
            return lenis(ctx.voiced, "dʑ", "tɕ");
        case U'ㅉ':
            return consonant("tɕ", std::nullopt, Segment::kMarkedNot);
        case U'ㅊ':
            return consonant("tɕ", kAspiratedVot, Segment::kMarked);
        case U'ㅋ':
            return consonant("k", kAspiratedVot, Segment::kMarked);
        case U'ㅌ':
            return consonant("t", kAspiratedVot, Segment::kMarked);
        case U'ㅍ':
            return consonant("p", kAspiratedVot, Segment::kMarked);
        case U'ㅎ':
            return consonant(ctx.voiced ? "ɦ" : "h", std::nullopt, Segment::kUnmarked);
        // Zero would end here too, so the caller skips syllables that start with their vowel.
        default:
            internal_error("not an initial: ", letter);
    }
}

// Takes a coda after neutralisation. An unreduced letter such as ㅅ or ㅋ aborts instead of being
// sung wrongly.
std::string_view coda_symbol(char32_t letter) {
    switch (letter) {
        case U'ㄱ':
            return "k";
        case U'ㄴ':
            return "n";
        case U'ㄷ':
            return "t";
        case U'ㄹ':
            return "l";
        case U'ㅁ':
            return "m";
        case U'ㅂ':
            return "p";
        case U'ㅇ':
            return "ŋ";
        default:
            internal_error("not a neutral coda: ", letter);
    }
}

bool is_sonorant(char32_t c) { return c == U'ㄴ' || c == U'ㄹ' || c == U'ㅁ' || c == U'ㅇ'; }

} // namespace

// Neighbours are read from the input records, not from the segments already built. In 한국 the ㄱ
// follows ㄴ, a sonorant coda, so the word comes out as h a n, g u k.
std::vector<Syllable> sung_syllables(const std::vector<HangulSyllable>& word) {
    std::vector<Syllable> out;
    out.reserve(word.size());
    for (std::size_t i = 0; i < word.size(); ++i) {
        const HangulSyllable& s = word[i];
        Context ctx{false, false, false};
        if (i > 0) {
            const HangulSyllable& p = word[i - 1];
            // An open syllable voices the next initial just as a sonorant coda does; after ㄱ, ㄷ or
            // ㅂ it stays voiceless.
            ctx.voiced = p.coda.empty() || is_sonorant(p.coda.back());
            ctx.after_rieul = !p.coda.empty() && p.coda.back() == U'ㄹ';
        }
        // 시 gives ɕ, while 쉬 keeps s because its w glide stands between the consonant and i. The ɰ
        // glide counts as palatal, since it is dropped after a consonant and a plain i follows.
        ctx.palatal = (s.vowel == "i" && s.glide != "w") || s.glide == "j";

        Syllable syl;
        if (s.initial != 0) syl.onset.push_back(initial_segment(s.initial, ctx));
        // ㅢ after a consonant is sung as a plain i.
        if (!s.glide.empty() && !(s.glide == "ɰ" && s.initial != 0))
            syl.onset.push_back(make_segment(s.glide));
        syl.nucleus = make_segment(s.vowel);
        // More than one letter here means the record skipped the coda reduction.
        if (s.coda.size() > 1) internal_error("codas have at most two letters");
        if (!s.coda.empty()) syl.coda.push_back(make_segment(coda_symbol(s.coda[0])));
        syl.extension = Syllable::kOrdinary;
        syl.word_end = i + 1 == word.size();
        out.push_back(std::move(syl));
    }
    return out;
}

} // namespace vocalith::korean
