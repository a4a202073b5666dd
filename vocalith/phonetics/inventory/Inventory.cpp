/*
 * Holds the consonant table and answers lookups by symbol for a given mix of bodies. The table is
 * built at compile time and never changes; a lookup copies one row and replaces only the copy's
 * patch. That patch comes from the calibration of one body when the mix is pure, and otherwise
 * from a weighted blend of all three calibrated patches. Calibration is thus applied per body
 * before blending, not to the blended result. The views returned for the whole table show the rows
 * as written, without calibration.
 */
#include "phonetics/inventory/Inventory.h"

#include <array>
#include <initializer_list>

#include "phonetics/inventory/Calibration.h"

namespace vocalith::inventory {

namespace {

// Builds one table row at compile time from positional arguments. Neighbouring arguments share
// types, so swapping `voiceless` with `nasal`, or two of the three texts, would still compile. In
// the table, `glottal` is set just for ʔ, h and ɦ, which have no critical slots and an empty
// patch. `release` is set for the affricates and names the fricative that is also a row of its
// own, such as "s" for "ts". The texts are views of string literals, so they stay valid for the
// whole run.
constexpr Phoneme row(std::string_view symbol, std::string_view description, std::string_view place,
                      Manner manner, bool voiceless, bool nasal, std::optional<GlottalAction> glottal,
                      double duration, std::initializer_list<std::size_t> critical, ArticPatch patch,
                      std::optional<std::string_view> release) {
    // Starts from no critical slots, so an empty list, as for ʔ, gives an empty set.
    unsigned long long mask = 0;
    // Uses the slot number as a bit position, so the order of the list does not matter and a
    // repeated slot changes nothing. For "t", ttX is slot 3 and ttY slot 4, giving 8 + 16 = 24;
    // "s" adds jaw, slot 0, for 25. The critical slots can be fewer than the patch's fields: "k"
    // sets jaw, tbX and tbY but marks only tbY. Every slot marked in the table does have a value
    // in the same row's patch.
    for (const std::size_t field : critical) mask |= 1ULL << field;
    // Designated initialisers must follow the order in which the members are declared, which is
    // why this order differs from that of the parameters. The same rule binds the patches in the
    // rows below: .jaw has to come before .tbX, and .tbX before .ttX, or the table does not
    // compile. The slot lists have no such restriction.
    return Phoneme{.patch = patch,
                   .symbol = symbol,
                   .description = description,
                   .place = place,
                   .critical = CriticalSet(mask),
                   .duration = duration,
                   .release = release,
                   .voiceless = voiceless,
                   .nasal = nasal,
                   .glottal = glottal,
                   .manner = manner};
}

// clang-format off
constexpr std::array<Phoneme, kPhonemeCount> kBase = {
    row("p", "voiceless bilabial stop", "bilabial", Manner::stop, true, false, std::nullopt, 0.085, {Slot::lipAp}, {.lipAp = -0.25}, std::nullopt),
    row("b", "voiced bilabial stop", "bilabial", Manner::stop, false, false, std::nullopt, 0.07, {Slot::lipAp}, {.lipAp = -0.25}, std::nullopt),
    row("t", "voiceless alveolar stop", "alveolar", Manner::stop, true, false, std::nullopt, 0.075, {Slot::ttX, Slot::ttY}, {.ttX = 6.25, .ttY = 9.68}, std::nullopt),
    row("d", "voiced alveolar stop", "alveolar", Manner::stop, false, false, std::nullopt, 0.06, {Slot::ttX, Slot::ttY}, {.ttX = 6.25, .ttY = 9.68}, std::nullopt),
    row("ʈ", "voiceless retroflex stop", "retroflex", Manner::stop, true, false, std::nullopt, 0.075, {Slot::ttX, Slot::ttY, Slot::ttCurl}, {.ttX = 5.45, .ttY = 10.05, .ttCurl = 0.95}, std::nullopt),
    row("ɖ", "voiced retroflex stop", "retroflex", Manner::stop, false, false, std::nullopt, 0.065, {Slot::ttX, Slot::ttY, Slot::ttCurl}, {.ttX = 5.45, .ttY = 10.05, .ttCurl = 0.95}, std::nullopt),
    row("c", "voiceless palatal stop", "palatal", Manner::stop, true, false, std::nullopt, 0.08, {Slot::tbX, Slot::tbY}, {.tbX = 3.75, .tbY = 8.45}, std::nullopt),
    row("ɟ", "voiced palatal stop", "palatal", Manner::stop, false, false, std::nullopt, 0.07, {Slot::tbX, Slot::tbY}, {.tbX = 3.75, .tbY = 8.45}, std::nullopt),
    row("k", "voiceless velar stop", "velar", Manner::stop, true, false, std::nullopt, 0.08, {Slot::tbY}, {.jaw = 0.7, .tbX = 2.3, .tbY = 8.35}, std::nullopt),
    row("g", "voiced velar stop", "velar", Manner::stop, false, false, std::nullopt, 0.07, {Slot::tbY}, {.jaw = 0.7, .tbX = 2.3, .tbY = 8.35}, std::nullopt),
    row("q", "voiceless uvular stop", "uvular", Manner::stop, true, false, std::nullopt, 0.085, {Slot::tbX, Slot::tbY}, {.tbX = 1.55, .tbY = 7.6}, std::nullopt),
    row("ɢ", "voiced uvular stop", "uvular", Manner::stop, false, false, std::nullopt, 0.075, {Slot::tbX, Slot::tbY}, {.tbX = 1.55, .tbY = 7.6}, std::nullopt),
    row("ʔ", "glottal stop", "glottal", Manner::glottal, true, false, GlottalAction::stop, 0.06, {}, {}, std::nullopt),
    row("m", "bilabial nasal", "bilabial", Manner::nasal, false, true, std::nullopt, 0.075, {Slot::lipAp}, {.lipAp = -0.25}, std::nullopt),
    row("ɱ", "labiodental nasal", "labiodental", Manner::nasal, false, true, std::nullopt, 0.075, {Slot::labiodental, Slot::lipAp}, {.lipAp = -0.1, .labiodental = 1.0}, std::nullopt),
    row("n", "alveolar nasal", "alveolar", Manner::nasal, false, true, std::nullopt, 0.07, {Slot::ttX, Slot::ttY}, {.ttX = 6.25, .ttY = 9.68}, std::nullopt),
    row("ɳ", "retroflex nasal", "retroflex", Manner::nasal, false, true, std::nullopt, 0.07, {Slot::ttX, Slot::ttY, Slot::ttCurl}, {.ttX = 5.45, .ttY = 10.05, .ttCurl = 0.95}, std::nullopt),
    row("ɲ", "palatal nasal", "palatal", Manner::nasal, false, true, std::nullopt, 0.075, {Slot::tbX, Slot::tbY}, {.tbX = 3.75, .tbY = 8.45}, std::nullopt),
    row("ŋ", "velar nasal", "velar", Manner::nasal, false, true, std::nullopt, 0.08, {Slot::tbY}, {.jaw = 0.7, .tbX = 2.3, .tbY = 8.35}, std::nullopt),
    row("ɴ", "uvular nasal", "uvular", Manner::nasal, false, true, std::nullopt, 0.08, {Slot::tbX, Slot::tbY}, {.tbX = 1.55, .tbY = 7.6}, std::nullopt),
    row("ɸ", "voiceless bilabial fricative", "bilabial", Manner::fricative, true, false, std::nullopt, 0.11, {Slot::lipAp}, {.lipAp = 0.08}, std::nullopt),
    row("β", "voiced bilabial fricative", "bilabial", Manner::fricative, false, false, std::nullopt, 0.09, {Slot::lipAp}, {.lipAp = 0.1}, std::nullopt),
    row("f", "voiceless labiodental fricative", "labiodental", Manner::fricative, true, false, std::nullopt, 0.11, {Slot::labiodental, Slot::lipAp}, {.lipAp = 0.05, .labiodental = 1.0}, std::nullopt),
    row("v", "voiced labiodental fricative", "labiodental", Manner::fricative, false, false, std::nullopt, 0.08, {Slot::labiodental, Slot::lipAp}, {.lipAp = 0.06, .labiodental = 1.0}, std::nullopt),
    row("θ", "voiceless dental fricative", "dental", Manner::fricative, true, false, std::nullopt, 0.11, {Slot::ttX, Slot::ttY}, {.ttX = 6.85, .ttY = 8.5}, std::nullopt),
    row("ð", "voiced dental fricative", "dental", Manner::fricative, false, false, std::nullopt, 0.07, {Slot::ttX, Slot::ttY}, {.ttX = 6.85, .ttY = 8.5}, std::nullopt),
    row("s", "voiceless alveolar fricative", "alveolar", Manner::fricative, true, false, std::nullopt, 0.12, {Slot::ttX, Slot::ttY, Slot::jaw}, {.jaw = 0.3, .ttX = 6.3, .ttY = 9.15}, std::nullopt),
    row("z", "voiced alveolar fricative", "alveolar", Manner::fricative, false, false, std::nullopt, 0.09, {Slot::ttX, Slot::ttY, Slot::jaw}, {.jaw = 0.3, .ttX = 6.3, .ttY = 9.15}, std::nullopt),
    row("ʃ", "voiceless postalveolar fricative", "postalveolar", Manner::fricative, true, false, std::nullopt, 0.12, {Slot::ttX, Slot::ttY, Slot::jaw, Slot::lipProt, Slot::lipWidth}, {.jaw = 0.35, .ttX = 5.7, .ttY = 9.5, .lipProt = 0.75, .lipWidth = 0.2}, std::nullopt),
    row("ʒ", "voiced postalveolar fricative", "postalveolar", Manner::fricative, false, false, std::nullopt, 0.09, {Slot::ttX, Slot::ttY, Slot::jaw, Slot::lipProt, Slot::lipWidth}, {.jaw = 0.35, .ttX = 5.7, .ttY = 9.5, .lipProt = 0.75, .lipWidth = 0.2}, std::nullopt),
    row("ʂ", "voiceless retroflex fricative", "retroflex", Manner::fricative, true, false, std::nullopt, 0.12, {Slot::ttX, Slot::ttY, Slot::ttCurl}, {.ttX = 5.45, .ttY = 9.7, .ttCurl = 0.9}, std::nullopt),
    row("ʐ", "voiced retroflex fricative", "retroflex", Manner::fricative, false, false, std::nullopt, 0.09, {Slot::ttX, Slot::ttY, Slot::ttCurl}, {.ttX = 5.45, .ttY = 9.7, .ttCurl = 0.9}, std::nullopt),
    row("ç", "voiceless palatal fricative", "palatal", Manner::fricative, true, false, std::nullopt, 0.12, {Slot::tbX, Slot::tbY}, {.tbX = 3.75, .tbY = 8.25}, std::nullopt),
    row("ʝ", "voiced palatal fricative", "palatal", Manner::fricative, false, false, std::nullopt, 0.09, {Slot::tbX, Slot::tbY}, {.tbX = 3.75, .tbY = 8.25}, std::nullopt),
    row("x", "voiceless velar fricative", "velar", Manner::fricative, true, false, std::nullopt, 0.12, {Slot::tbY}, {.tbX = 2.3, .tbY = 7.7}, std::nullopt),
    row("ɣ", "voiced velar fricative", "velar", Manner::fricative, false, false, std::nullopt, 0.09, {Slot::tbY}, {.tbX = 2.3, .tbY = 7.7}, std::nullopt),
    row("χ", "voiceless uvular fricative", "uvular", Manner::fricative, true, false, std::nullopt, 0.12, {Slot::tbX, Slot::tbY}, {.tbX = 1.55, .tbY = 7.6}, std::nullopt),
    row("ʁ", "voiced uvular fricative", "uvular", Manner::fricative, false, false, std::nullopt, 0.09, {Slot::tbX, Slot::tbY}, {.tbX = 1.55, .tbY = 7.6}, std::nullopt),
    row("ħ", "voiceless pharyngeal fricative", "pharyngeal", Manner::fricative, true, false, std::nullopt, 0.12, {Slot::root, Slot::tbX, Slot::tbY}, {.tbX = 1.3, .tbY = 6.2, .root = -0.95}, std::nullopt),
    row("ʕ", "voiced pharyngeal fricative", "pharyngeal", Manner::fricative, false, false, std::nullopt, 0.09, {Slot::root, Slot::tbX, Slot::tbY}, {.tbX = 1.3, .tbY = 6.2, .root = -0.95}, std::nullopt),
    row("h", "voiceless glottal fricative", "glottal", Manner::glottal, true, false, GlottalAction::aspirate, 0.09, {}, {}, std::nullopt),
    row("ɦ", "voiced glottal fricative", "glottal", Manner::glottal, false, false, GlottalAction::breathy, 0.08, {}, {}, std::nullopt),
    row("ɬ", "voiceless lateral fricative", "alveolar", Manner::fricative, true, false, std::nullopt, 0.12, {Slot::ttX, Slot::ttY, Slot::lateral}, {.ttX = 6.25, .ttY = 9.68, .lateral = 0.35}, std::nullopt),
    row("ɮ", "voiced lateral fricative", "alveolar", Manner::fricative, false, false, std::nullopt, 0.09, {Slot::ttX, Slot::ttY, Slot::lateral}, {.ttX = 6.25, .ttY = 9.68, .lateral = 0.45}, std::nullopt),
    row("ts", "voiceless alveolar affricate", "alveolar", Manner::affricate, true, false, std::nullopt, 0.14, {Slot::ttX, Slot::ttY}, {.ttX = 6.25, .ttY = 9.68}, "s"),
    row("dz", "voiced alveolar affricate", "alveolar", Manner::affricate, false, false, std::nullopt, 0.12, {Slot::ttX, Slot::ttY}, {.ttX = 6.25, .ttY = 9.68}, "z"),
    row("tʃ", "voiceless postalveolar affricate", "postalveolar", Manner::affricate, true, false, std::nullopt, 0.15, {Slot::ttX, Slot::ttY, Slot::lipProt, Slot::lipWidth}, {.ttX = 5.75, .ttY = 10.0, .lipProt = 0.75, .lipWidth = 0.2}, "ʃ"),
    row("dʒ", "voiced postalveolar affricate", "postalveolar", Manner::affricate, false, false, std::nullopt, 0.13, {Slot::ttX, Slot::ttY, Slot::lipProt, Slot::lipWidth}, {.ttX = 5.75, .ttY = 10.0, .lipProt = 0.75, .lipWidth = 0.2}, "ʒ"),
    row("ɕ", "voiceless alveolo-palatal fricative", "alveolo-palatal", Manner::fricative, true, false, std::nullopt, 0.12, {Slot::ttX, Slot::ttY, Slot::tbX, Slot::tbY, Slot::jaw, Slot::lipProt, Slot::lipWidth}, {.jaw = 0.3, .tbX = 3.6, .tbY = 7.75, .ttX = 5.85, .ttY = 9.5, .lipProt = 0.0, .lipWidth = 0.7}, std::nullopt),
    row("ʑ", "voiced alveolo-palatal fricative", "alveolo-palatal", Manner::fricative, false, false, std::nullopt, 0.09, {Slot::ttX, Slot::ttY, Slot::tbX, Slot::tbY, Slot::jaw, Slot::lipProt, Slot::lipWidth}, {.jaw = 0.3, .tbX = 3.6, .tbY = 7.75, .ttX = 5.85, .ttY = 9.5, .lipProt = 0.0, .lipWidth = 0.7}, std::nullopt),
    row("tɕ", "voiceless alveolo-palatal affricate", "alveolo-palatal", Manner::affricate, true, false, std::nullopt, 0.14, {Slot::ttX, Slot::ttY, Slot::tbX, Slot::tbY, Slot::lipProt, Slot::lipWidth}, {.tbX = 3.6, .tbY = 8.1, .ttX = 5.85, .ttY = 10.0, .lipProt = 0.0, .lipWidth = 0.7}, "ɕ"),
    row("dʑ", "voiced alveolo-palatal affricate", "alveolo-palatal", Manner::affricate, false, false, std::nullopt, 0.12, {Slot::ttX, Slot::ttY, Slot::tbX, Slot::tbY, Slot::lipProt, Slot::lipWidth}, {.tbX = 3.6, .tbY = 8.1, .ttX = 5.85, .ttY = 10.0, .lipProt = 0.0, .lipWidth = 0.7}, "ʑ"),
    row("tʂ", "voiceless retroflex affricate", "retroflex", Manner::affricate, true, false, std::nullopt, 0.14, {Slot::ttX, Slot::ttY, Slot::ttCurl}, {.ttX = 5.45, .ttY = 10.05, .ttCurl = 0.95}, "ʂ"),
    row("dʐ", "voiced retroflex affricate", "retroflex", Manner::affricate, false, false, std::nullopt, 0.12, {Slot::ttX, Slot::ttY, Slot::ttCurl}, {.ttX = 5.45, .ttY = 10.05, .ttCurl = 0.95}, "ʐ"),
    row("pf", "voiceless labiodental affricate", "labiodental", Manner::affricate, true, false, std::nullopt, 0.14, {Slot::lipAp}, {.lipAp = -0.25}, "f"),
    row("w", "labial-velar approximant", "labial-velar", Manner::approximant, false, false, std::nullopt, 0.06, {Slot::lipAp, Slot::lipProt, Slot::lipWidth, Slot::tbX, Slot::tbY}, {.tbX = 2.45, .tbY = 7.45, .lipAp = 0.28, .lipProt = 1.0, .lipWidth = 0.05}, std::nullopt),
    row("ʋ", "labiodental approximant", "labiodental", Manner::approximant, false, false, std::nullopt, 0.06, {Slot::labiodental, Slot::lipAp}, {.lipAp = 0.25, .labiodental = 0.9}, std::nullopt),
    row("ɹ", "alveolar approximant", "postalveolar", Manner::approximant, false, false, std::nullopt, 0.065, {Slot::ttX, Slot::ttY, Slot::ttCurl, Slot::lipProt, Slot::lipWidth, Slot::root}, {.tbX = 2.3, .tbY = 7.1, .ttX = 5.35, .ttY = 9.35, .ttCurl = 0.85, .root = -0.6, .lipProt = 0.5, .lipWidth = 0.3}, std::nullopt),
    row("ɻ", "retroflex approximant", "retroflex", Manner::approximant, false, false, std::nullopt, 0.065, {Slot::ttX, Slot::ttY, Slot::ttCurl}, {.ttX = 5.4, .ttY = 9.55, .ttCurl = 1.0}, std::nullopt),
    row("j", "palatal approximant", "palatal", Manner::approximant, false, false, std::nullopt, 0.055, {Slot::tbX, Slot::tbY}, {.jaw = 0.25, .tbX = 3.8, .tbY = 7.95}, std::nullopt),
    row("ɥ", "labial-palatal approximant", "labial-palatal", Manner::approximant, false, false, std::nullopt, 0.055, {Slot::tbX, Slot::tbY, Slot::jaw, Slot::lipAp, Slot::lipProt, Slot::lipWidth}, {.jaw = 0.25, .tbX = 3.8, .tbY = 7.95, .lipAp = 0.28, .lipProt = 1.0, .lipWidth = 0.05}, std::nullopt),
    row("ɰ", "velar approximant", "velar", Manner::approximant, false, false, std::nullopt, 0.06, {Slot::tbX, Slot::tbY}, {.tbX = 2.35, .tbY = 7.45}, std::nullopt),
    row("l", "alveolar lateral approximant", "alveolar", Manner::lateral, false, false, std::nullopt, 0.065, {Slot::ttX, Slot::ttY, Slot::lateral}, {.ttX = 6.25, .ttY = 9.68, .lateral = 1.0}, std::nullopt),
    row("ɫ", "velarised lateral", "alveolar", Manner::lateral, false, false, std::nullopt, 0.075, {Slot::ttX, Slot::ttY, Slot::lateral, Slot::tbX, Slot::tbY}, {.tbX = 1.9, .tbY = 6.8, .ttX = 6.25, .ttY = 9.68, .lateral = 1.0}, std::nullopt),
    row("ɭ", "retroflex lateral", "retroflex", Manner::lateral, false, false, std::nullopt, 0.065, {Slot::ttX, Slot::ttY, Slot::ttCurl, Slot::lateral}, {.ttX = 5.45, .ttY = 10.05, .ttCurl = 0.95, .lateral = 1.0}, std::nullopt),
    row("ʎ", "palatal lateral", "palatal", Manner::lateral, false, false, std::nullopt, 0.07, {Slot::tbX, Slot::tbY, Slot::lateral}, {.tbX = 3.75, .tbY = 8.45, .lateral = 1.0}, std::nullopt),
    row("ɾ", "alveolar tap", "alveolar", Manner::tap, false, false, std::nullopt, 0.025, {Slot::ttX, Slot::ttY}, {.ttX = 6.25, .ttY = 9.68}, std::nullopt),
    row("ɽ", "retroflex flap", "retroflex", Manner::tap, false, false, std::nullopt, 0.03, {Slot::ttX, Slot::ttY, Slot::ttCurl}, {.ttX = 5.45, .ttY = 10.05, .ttCurl = 0.95}, std::nullopt),
    row("r", "alveolar trill", "alveolar", Manner::trill, false, false, std::nullopt, 0.11, {Slot::ttX, Slot::ttY}, {.ttX = 6.25, .ttY = 9.45}, std::nullopt),
    row("ʀ", "uvular trill", "uvular", Manner::trill, false, false, std::nullopt, 0.11, {Slot::tbX, Slot::tbY}, {.tbX = 1.55, .tbY = 7.85}, std::nullopt),
    row("ʙ", "bilabial trill", "bilabial", Manner::trill, false, false, std::nullopt, 0.12, {Slot::lipAp}, {.lipAp = 0.02}, std::nullopt),
};
// clang-format on

constexpr std::array<std::string_view, kPhonemeCount>
symbols_of(const std::array<Phoneme, kPhonemeCount>& base) {
    // Runs at compile time; the array starts as empty views and every element is then overwritten.
    std::array<std::string_view, kPhonemeCount> out{};
    // Copies the views, not the characters, so both tables refer to the same literals. Position i
    // here is the symbol of row i there: index 0 is "p" and index 2 is "t" in both.
    for (std::size_t i = 0; i < kPhonemeCount; ++i) out[i] = base[i].symbol;
    return out;
}

// Derived from the rows rather than written out a second time, so adding, removing or reordering a
// phoneme cannot leave the two lists out of step. It has to stay below the table, whose value it
// needs during compilation.
constexpr std::array<std::string_view, kPhonemeCount> kSymbols = symbols_of(kBase);

} // namespace

// A view of static storage: nothing is copied and the span stays valid for the whole run. Its
// values are the uncalibrated ones, so "s" shows ttY 9.15 here, while a lookup for a purely male
// body gives 9.111. Code that needs targets for a particular body has to go through phoneme().
std::span<const Phoneme, kPhonemeCount> BASE() noexcept { return kBase; }

// Has the same order and length as BASE(), so an index found in one can be used in the other.
std::span<const std::string_view, kPhonemeCount> SYMBOLS() noexcept { return kSymbols; }

// Finds the row, turns the two mix values into three body weights, and returns a copy whose patch
// suits that mix. Everything else in the result, such as duration, critical slots and release, is
// the row's own and does not depend on the body. The first call that finds a symbol also loads the
// shared calibration table, so it does more work than later calls and can stop the program if the
// built-in document is bad.
std::optional<Phoneme> phoneme(std::string_view symbol, double female, double child) {
    // Points into the static table, so it stays valid after the loop and no row is copied during
    // the search.
    const Phoneme* record = nullptr;
    // A linear search in table order. The whole symbol has to match: "ts" finds the affricate and
    // never the row for "t". The symbols in the table are distinct, so stopping at the first hit
    // loses nothing.
    for (const Phoneme& p : kBase) {
        if (p.symbol == symbol) {
            record = &p;
            break;
        }
    }
    // A symbol outside the table, including a vowel such as "i", ends here. This comes before the
    // weights and the calibration, so an unknown symbol never causes the calibration table to be
    // loaded.
    if (record == nullptr) return std::nullopt;

    // The weights carry the male share explicitly, although the caller passes only the female and
    // child values.
    const BodyWeights w = BodyMix{female, child}.blend_weights();
    // The table is constant, so the patch is replaced in a copy. The calls below still read the
    // original row, which keeps each body's calibration starting from the same uncalibrated
    // values.
    Phoneme out = *record;
    if (w.male == 1.0) {
        // With a weight of exactly 1 one body decides alone, so a single table lookup is enough
        // and its calibrated values are passed on without arithmetic. A weight only close to 1
        // does not qualify and takes the blend instead, which then gives nearly the same numbers.
        // The index is the body number used by body_name: 0 male, 1 female, 2 child.
        out.patch = calibrated_patch(0, *record);
    } else if (w.female == 1.0) {
        out.patch = calibrated_patch(1, *record);
    } else if (w.child == 1.0) {
        out.patch = calibrated_patch(2, *record);
    } else {
        // The order must be male, female, child, because blend_patches pairs the entries with the
        // weights by position. The patches are kept in a local array since the blend takes
        // pointers, which must stay valid until it returns.
        const std::array<ArticPatch, 3> bodies = {calibrated_patch(0, *record), calibrated_patch(1, *record),
                                                  calibrated_patch(2, *record)};
        // Averages field by field. For "s" with weights 0.5, 0.25 and 0.25, ttY is 0.5 × 9.111 +
        // 0.25 × 9.117 + 0.25 × 9.126 = 9.11625, while jaw and ttX are equal in all three bodies
        // and keep 0.3 and 6.3 up to rounding. A symbol without calibration, such as "p", blends
        // three identical patches and so keeps its row's targets. Fields absent from the row stay
        // absent, because the calibration document only names fields that the matching rows
        // already have.
        out.patch = blend_patches({&bodies[0], &bodies[1], &bodies[2]}, w);
    }
    return out;
}

} // namespace vocalith::inventory
