/*
 * Computes how long the sounds of an utterance last. Facts about the segments are gathered first,
 * then the segments are grouped into syllables and the last vowel is located. A segment without a
 * duration of its own then gets a factor f, built by multiplying rule factors, and lasts (inherent
 * - minimum) * f + minimum milliseconds. The factor thus stretches just the part above the
 * minimum. Facts and segments are matched by index, so both spans must describe the same
 * utterance.
 */
#include "phonetics/durations/DurationRules.h"

#include <cstddef>

#include "phonetics/durations/DurationTable.h"
#include "phonetics/inventory/Inventory.h"
#include "phonetics/planner/IsVowel.h"

namespace vocalith::durations {

namespace {

using inventory::Manner;

// A segment with no stress value counts as unstressed, the same as stress 0.
bool stressed(const Segment& s) { return s.stress.has_value() && *s.stress != 0; }

bool is_voiceless_stop(const SoundFacts& f) { return !f.vowel && f.manner == Manner::stop && f.voiceless; }

// How much a following consonant in the same syllable lengthens a vowel.
double consonant_factor(const SoundFacts& f) {
    // A sound the inventory does not know has no manner and leaves the vowel unchanged.
    if (!f.manner) return 1.0;
    switch (*f.manner) {
        case Manner::stop:
        case Manner::affricate:
            return f.voiceless ? 0.7 : 1.2;
        case Manner::fricative:
            return f.voiceless ? 1.0 : 1.6;
        case Manner::nasal:
            return 0.85;
        default:
            return 1.0;
    }
}

// Comparing an empty optional with a value yields false, so a sound without a manner is not a
// sonorant.
bool is_sonorant_coda_manner(const std::optional<Manner>& m) {
    return m == Manner::nasal || m == Manner::approximant || m == Manner::lateral;
}

// A boundary of 1 on a segment closes its syllable, so the next segment opens a new one. For b, a
// (boundary 1), t, a this gives syllable_of 0 0 1 1, first_segment 0 2 and vowel_count 1 1.
struct SyllableMap {
    std::vector<std::size_t> syllable_of;   // per segment
    std::vector<std::size_t> first_segment; // per syllable
    std::vector<int> vowel_count;           // per syllable
};

SyllableMap map_syllables(std::span<const Segment> segments, std::span<const SoundFacts> facts) {
    SyllableMap m;
    m.syllable_of.resize(segments.size());
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (i == 0 || segments[i - 1].boundary == 1) {
            m.first_segment.push_back(i);
            m.vowel_count.push_back(0);
        }
        // The subtraction cannot wrap: segment 0 has already opened the first syllable.
        m.syllable_of[i] = m.first_segment.size() - 1;
        if (facts[i].vowel) ++m.vowel_count.back();
    }
    return m;
}

double vowel_duration_ms(std::size_t i, std::span<const Segment> segments, std::span<const SoundFacts> facts,
                         const SyllableMap& syl, std::optional<std::size_t> last_vowel) {
    const std::size_t n = segments.size();
    const std::size_t own = syl.syllable_of[i];
    const bool is_last = last_vowel == i;
    const InherentDuration row = inherent_duration(segments[i].symbol, facts[i].inventory_duration);
    const double inherent = row.inherent_ms;
    double minimum = row.minimum_ms;

    double f = is_last ? 1.4 : 0.6;
    // Looks past intervening consonants for a later vowel of the same syllable and applies the
    // factor once, however many there are.
    for (std::size_t j = i + 1; j < n && syl.syllable_of[j] == own; ++j) {
        if (facts[j].vowel) {
            f *= 0.85;
            break;
        }
    }
    if (syl.vowel_count[own] >= 2) f *= 0.8;
    if (!stressed(segments[i])) {
        f *= 0.7;
        // Lowers the floor as well as the factor, so an unstressed vowel can fall below its tabled
        // minimum. It has to happen before the final formula reads `minimum`.
        minimum *= 0.5;
    }
    if (i + 1 < n) {
        const SoundFacts& next = facts[i + 1];
        if (syl.syllable_of[i + 1] == own) {
            if (next.vowel) {
                f *= 1.2;
            } else {
                const double c = consonant_factor(next);
                // Outside the last vowel the consonant keeps 30 % of its effect: 1.6 becomes 1.18
                // and 0.7 becomes 0.91.
                f *= is_last ? c : 0.7 + 0.3 * c;
            }
        } else if (next.vowel) {
            f *= 1.2;
        }
    }
    if (i > 0 && facts[i - 1].vowel) f *= 0.7;

    double d = (inherent - minimum) * f + minimum;
    // Added after scaling, so it is a flat 20 ms whatever f is. The preceding stop may belong to
    // another syllable.
    if (i > 0 && stressed(segments[i]) && is_voiceless_stop(facts[i - 1])) d += 20.0;
    return d;
}

// Example: a nasal "n" (60/50 ms) after the last vowel, between that vowel and a consonant in one
// syllable, has f = 1.4 * 0.85 * 0.7 = 0.833 and lasts 58.33 ms.
double consonant_duration_ms(std::size_t i, std::span<const Segment> segments,
                             std::span<const SoundFacts> facts, const SyllableMap& syl,
                             std::optional<std::size_t> last_vowel) {
    const std::size_t n = segments.size();
    const InherentDuration row = inherent_duration(segments[i].symbol, facts[i].inventory_duration);

    double f = 1.0;
    // With no vowel in the utterance, sonorants count as following the last one.
    if ((!last_vowel || i > *last_vowel) && is_sonorant_coda_manner(facts[i].manner)) f = 1.4;
    if (syl.first_segment[syl.syllable_of[i]] != i) f *= 0.85;

    // Neighbours count across syllable boundaries. A missing neighbour at either end of the
    // utterance is not treated as a consonant, and a lone segment gets no cluster factor.
    const bool has_prev = i > 0;
    const bool has_next = i + 1 < n;
    if (!has_prev && has_next) {
        if (!facts[i + 1].vowel) f *= 0.7;
    } else if (has_prev && has_next) {
        const int non_vowels = (facts[i - 1].vowel ? 0 : 1) + (facts[i + 1].vowel ? 0 : 1);
        if (non_vowels == 2) {
            f *= 0.5;
        } else if (non_vowels == 1) {
            f *= 0.7;
        }
    } else if (has_prev && !has_next) {
        if (!facts[i - 1].vowel) f *= 0.7;
    }
    return (row.inherent_ms - row.minimum_ms) * f + row.minimum_ms;
}

} // namespace

std::vector<SoundFacts> sound_facts(std::span<const Segment> segments, double female, double child) {
    std::vector<SoundFacts> facts(segments.size());
    for (std::size_t i = 0; i < segments.size(); ++i) {
        SoundFacts& f = facts[i];
        f.vowel = planner::is_vowel(segments[i].symbol, female, child);
        // Vowels keep the defaults, including `voiceless` = true, so that flag means something
        // only once `vowel` has been ruled out. They also carry no inventory duration, so a vowel
        // without a table row falls back to the general default.
        if (f.vowel) continue;
        if (const auto record = inventory::phoneme(segments[i].symbol, female, child)) {
            f.inventory_duration = record->duration;
            f.voiceless = record->voiceless;
            f.manner = record->manner;
        }
    }
    return facts;
}

std::vector<double> segment_durations(std::span<const Segment> segments, std::span<const SoundFacts> facts) {
    const SyllableMap syl = map_syllables(segments, facts);
    std::optional<std::size_t> last_vowel;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (facts[i].vowel) last_vowel = i;
    }

    std::vector<double> seconds(segments.size());
    for (std::size_t i = 0; i < segments.size(); ++i) {
        // A given duration is passed through unscaled, but the segment still counts as a
        // neighbour, in its syllable and as a possible last vowel.
        if (segments[i].duration) {
            seconds[i] = *segments[i].duration;
            continue;
        }
        const double ms = facts[i].vowel ? vowel_duration_ms(i, segments, facts, syl, last_vowel)
                                         : consonant_duration_ms(i, segments, facts, syl, last_vowel);
        seconds[i] = ms / 1000.0;
    }
    return seconds;
}

} // namespace vocalith::durations
