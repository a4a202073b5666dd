/*
 * Turns a timed list of sounds into pitch gestures, appended to the caller's list. Vowels come
 * first: one with its own f0 keeps it, and the others get a target computed from the base pitch, a
 * slow fall over the utterance, stress and the contour asked for on the last vowel. Consonants
 * that carry their own pitch follow in a second pass, and only when perSegmentPitch is 1. Each
 * sound must already have its start, end and vowel target, because vowels are recognised by their
 * target and every time here is derived from the sound's span.
 */
#include <algorithm>
#include <optional>

#include "phonetics/planner/GestureRecipes.h"

namespace vocalith::planner {

namespace {

constexpr double kDefaultF0 = 110.0;
constexpr double kDefaultStressBoost = 0.14;

// The same ramp serves as attack and release, and pitchHz is the only slot given a target.
Gesture pitch(double onset, double release_at, double ramp, double weight, double hz) {
    Gesture g;
    g.onset = onset;
    g.releaseAt = release_at;
    g.attack = ramp;
    g.release = ramp;
    g.weight = weight;
    g.targets[Slot::pitchHz] = hz;
    g.label = Label("pitch");
    return g;
}

// An f0 of exactly 0 counts as not given, so such a vowel falls back to the computed contour.
bool has_own_pitch(const Seg& s) { return s.f0.has_value() && *s.f0 != 0.0; }

// A sound's own pitch, held strongly over exactly its span.
Gesture own_pitch(const Seg& s, const PlanOptions& options) {
    const double d = s.end - s.start;
    // With per-segment pitch on, the ramp is half the sound, kept between 8 and 60 ms: a 50 ms
    // sound ramps for 25 ms, and one of 120 ms or longer for 60 ms. Otherwise the ramp is a fixed
    // 60 ms.
    const double ramp = options.perSegmentPitch == 1 ? std::clamp(d / 2.0, 0.008, 0.06) : 0.06;
    // The weight of 6 compares with 1 for the computed contour gestures below.
    return pitch(s.start, s.end, ramp, 6.0, *s.f0);
}

// The main stress is tested first because that vowel also has stress 1. With a boost of 0.14 the
// factors are 1.252 for the main stress, 1.14 for stress 1 and 1.07 for stress 2; an absent stress
// matches neither number and gives 1.
double stress_factor(const Seg& s, bool main_stress, double boost) {
    if (main_stress) return 1.0 + 1.8 * boost;
    if (s.stress == 1) return 1.0 + boost;
    if (s.stress == 2) return 1.0 + 0.5 * boost;
    return 1.0;
}

} // namespace

void append_pitch_gestures(std::span<const Seg> sounds, const PlanOptions& options, double end,
                           std::vector<Gesture>& out) {
    const double f0 = options.f0.value_or(kDefaultF0);
    const double boost = options.stressBoost.value_or(kDefaultStressBoost);
    // The floor of 0.2 s keeps the declination's divisor positive when the utterance is very
    // short.
    const double span = std::max(0.2, end - options.startOffset);

    std::optional<std::size_t> main_stress;
    std::optional<std::size_t> last_vowel;
    for (std::size_t i = 0; i < sounds.size(); ++i) {
        if (!sounds[i].is_vowel_sound()) continue;
        last_vowel = i;
        // Later matches overwrite earlier ones, so the last vowel with stress 1 becomes the main
        // stress. Continuations are skipped because a diphthong's later parts inherit its stress
        // and would otherwise take the role from its first part.
        if (sounds[i].stress == 1 && !sounds[i].continuation) main_stress = i;
    }

    for (std::size_t i = 0; i < sounds.size(); ++i) {
        const Seg& s = sounds[i];
        if (!s.is_vowel_sound()) continue;
        if (has_own_pitch(s)) {
            out.push_back(own_pitch(s, options));
            continue;
        }

        const bool is_main = main_stress == i;
        const double d = s.end - s.start;
        // 10 % declination over the utterance.
        double value =
            (1.0 - 0.1 * (s.start - options.startOffset) / span) * f0 * stress_factor(s, is_main, boost);
        // This end holds for the last vowel; earlier vowels may extend it below.
        double until = s.end;

        if (last_vowel != i) {
            // Bridge the consonants up to the next vowel.
            for (std::size_t j = i + 1; j < sounds.size(); ++j) {
                if (sounds[j].is_vowel_sound()) {
                    // The target is held until 30 ms before the next vowel, but never ends before
                    // this vowel does. A vowel ending at 0.30 s with the next starting at 0.45 s
                    // holds until 0.42 s; if the next part of a diphthong follows directly, it
                    // stops at its own end.
                    until = std::max(s.end, sounds[j].start - 0.03);
                    break;
                }
            }
        } else if (options.finalContour == 1) {
            // The rise replaces declination and stress altogether: a base of 110 Hz gives 148.5
            // Hz.
            value = 1.35 * f0;
        } else if (options.finalContour == 0 || options.finalContour == 255) {
            // A main-stressed last vowel longer than 80 ms falls within itself, using two
            // gestures. One lasting from 1.0 to 1.2 s holds its stressed pitch until 1.07 s, then
            // aims at 0.82 of the base from 1.11 s to its end.
            if (is_main && d > 0.08) {
                out.push_back(pitch(s.start, s.start + 0.35 * d, 0.05, 1.0, value));
                out.push_back(pitch(s.start + 0.55 * d, s.end, 0.06, 1.0, 0.82 * f0));
                continue;
            }
            // A short or less stressed last vowel has no inner fall and sits at the low pitch
            // throughout, 90.2 Hz for a base of 110.
            value = 0.82 * f0;
        }
        out.push_back(pitch(s.start, until, 0.06, 1.0, value));
    }

    // Vowels with their own pitch were already handled in the loop above, in every mode, so this
    // pass must leave them out.
    if (options.perSegmentPitch != 1) return;
    for (const Seg& s : sounds) {
        if (!s.is_vowel_sound() && has_own_pitch(s)) out.push_back(own_pitch(s, options));
    }
}

} // namespace vocalith::planner
