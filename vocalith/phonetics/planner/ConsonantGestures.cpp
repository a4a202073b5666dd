/*
 * Turns one consonant into timed gestures for the mouth, velum and larynx.
 * append_consonant_gestures first adds the oral gestures, whose number and timing depend on the
 * manner, then the velum opening of a nasal, then the laryngeal gesture and finally the breathy
 * and palatalised marks. The laryngeal step also returns an end time, which the palatalisation
 * uses as its release point. The helpers look at neighbouring sounds for stop clusters, aspiration
 * and breathiness, so the whole span is passed along with an index.
 */
#include <algorithm>
#include <cmath>

#include "phonetics/inventory/Inventory.h"
#include "phonetics/planner/GestureRecipes.h"
#include "phonetics/planner/OralGestures.h"
#include "phonetics/planner/PlaceRank.h"

namespace vocalith::planner {

namespace {

using inventory::GlottalAction;
using inventory::Manner;
using inventory::Phoneme;

struct Span {
    double st;
    double en;
    double d() const { return en - st; }
};

Gesture timed(std::string_view label, double onset, double release_at, double attack, double release,
              double weight) {
    Gesture g;
    g.onset = onset;
    g.releaseAt = release_at;
    g.attack = attack;
    g.release = release;
    g.weight = weight;
    g.label = Label(label);
    return g;
}

Gesture single_target(std::string_view label, double onset, double release_at, double attack, double release,
                      double weight, std::size_t slot, double target) {
    Gesture g = timed(label, onset, release_at, attack, release, weight);
    g.targets[slot] = target;
    return g;
}

// Whether `sound` already holds every articulator of `critical` where the stop needs it, so
// the stop can close late (a front-to-back stop cluster after such a sound).
bool already_targets(const Seg& sound, const inventory::CriticalSet& critical) {
    const ArticPatch* patch = nullptr;
    if (sound.vowel) {
        // A vowel must also curl the tongue tip by more than 0.05; one that sets no ttCurl does
        // not qualify.
        if (!sound.vowel->ttCurl || *sound.vowel->ttCurl <= 0.05) return false;
        patch = &*sound.vowel;
    } else if (sound.phoneme) {
        patch = &sound.phoneme->patch;
    } else {
        return false;
    }
    for (std::size_t f = 0; f < ArticPatch::kFieldCount; ++f) {
        if (critical.test(f) && !(*patch)[f]) return false;
    }
    return true;
}

// Delays the closure of a stop that follows another stop of lower place rank, provided the sound
// before the pair passes already_targets. In all other cases the closure starts with the sound.
double stop_closure_start(std::span<const Seg> sounds, std::size_t index, Span t) {
    if (index < 2) return t.st;
    const Phoneme& r = *sounds[index].phoneme;
    const Seg& previous = sounds[index - 1];
    if (!previous.is_consonant_sound() || previous.phoneme->manner != Manner::stop) return t.st;
    const auto own_rank = place_rank(r.place);
    const auto previous_rank = place_rank(previous.phoneme->place);
    if (!own_rank || !previous_rank || !(*previous_rank < *own_rank)) return t.st;
    if (!already_targets(sounds[index - 2], r.critical)) return t.st;
    // The delay is at most 0.025 and leaves at least 0.03 of a slot that is longer than that: a
    // length of 0.05 is delayed by 0.02, 0.08 by 0.025, and 0.02 not at all.
    return t.st + std::min(std::max(t.d() - 0.03, 0.0), 0.025);
}

void oral_gestures(std::span<const Seg> sounds, std::size_t index, Span t, const PlanOptions& options,
                   std::vector<Gesture>& out) {
    const Seg& s = sounds[index];
    const Phoneme& r = *s.phoneme;
    switch (r.manner) {
        case Manner::stop:
            oral_gestures_into(r, r.patch, s.symbol, out, stop_closure_start(sounds, index, t), t.en, 1.55);
            break;
        case Manner::nasal:
            oral_gestures_into(r, r.patch, s.symbol, out, t.st, t.en, 1.55);
            break;
        case Manner::affricate: {
            // The closure takes the first 55 percent: in a slot of 0.1 it ends at 0.055 and the
            // frication starts at 0.063. Without a usable release phoneme only the closure is
            // planned.
            const double closure_end = t.st + 0.55 * t.d();
            oral_gestures_into(r, r.patch, s.symbol, out, t.st, closure_end, 2.0);
            if (r.release) {
                if (const auto fricative = inventory::phoneme(*r.release, options.female, options.child)) {
                    // The fricative supplies the target values, but the affricate's own record
                    // still decides which fields are critical and how early the gesture starts.
                    oral_gestures_into(r, fricative->patch, s.symbol, out, closure_end + 0.008, t.en, 1.4);
                }
            }
            break;
        }
        case Manner::tap:
            oral_gestures_into(r, r.patch, s.symbol, out, t.st, t.en, 2.8);
            break;
        case Manner::trill: {
            const double d = t.d();
            // An infinite or NaN length would spoil the tap times and make the cast to int below
            // undefined.
            if (!std::isfinite(d)) break;
            // The cap only keeps the count representable; no sung trill comes near it.
            const double taps = std::min(std::max(std::floor(26.0 * d + 0.5), 2.0), 1e6);
            // About 26 taps fit into one unit of time, rounded to the nearest whole and never
            // fewer than two. A length of 0.1 gives 2.6, so three taps, spaced a third of the
            // length apart.
            const int n = static_cast<int>(taps);
            for (int k = 0; k < n; ++k) {
                const double from = t.st + (static_cast<double>(k) / taps) * d;
                oral_gestures_into(r, r.patch, s.symbol, out, from, from + 0.35 / 26.0, 3.2);
            }
            break;
        }
        case Manner::fricative:
        case Manner::approximant:
        case Manner::lateral:
            oral_gestures_into(r, r.patch, s.symbol, out, t.st, t.en, 1.3);
            break;
        default:
            break; // glottal consonants have no oral gesture
    }
}

// An explicit mark wins over the context: kMarkedNot always refuses, and any other value except
// kUnmarked always accepts.
bool strong_aspiration(std::span<const Seg> sounds, std::size_t index) {
    const Seg& s = sounds[index];
    if (s.aspirated == Segment::kMarkedNot) return false;
    if (s.aspirated != Segment::kUnmarked) return true;
    // Unmarked: aspirated before a vowel, except after "s" (as in "spa").
    const bool vowel_follows = index + 1 < sounds.size() && sounds[index + 1].is_vowel_sound();
    const bool after_s = index > 0 && sounds[index - 1].symbol == "s";
    return vowel_follows && !after_s;
}

// Appends the laryngeal gesture and returns where it ends for the palatalisation that follows.
double laryngeal_gesture(std::span<const Seg> sounds, std::size_t index, Span t, const PlanOptions& options,
                         std::vector<Gesture>& out) {
    const Seg& s = sounds[index];
    const Phoneme& r = *s.phoneme;
    // A phoneme with its own glottal action gets just that gesture; the voicing rules below are
    // for the rest.
    if (r.glottal) {
        switch (*r.glottal) {
            case GlottalAction::stop:
                out.push_back(single_target("ʔ", t.st, t.en, 0.012, 0.015, 8.0, Slot::glottalClosure, 1.0));
                break;
            case GlottalAction::breathy:
                out.push_back(single_target("ɦ", t.st, t.en, 0.03, 0.03, 5.0, Slot::aspiration, 0.1));
                break;
            case GlottalAction::aspirate:
                out.push_back(
                    single_target("h", t.st - 0.01, t.en, 0.03, 0.035, 5.0, Slot::aspiration, 0.33));
                break;
        }
        return t.en;
    }
    if (r.voiceless && (r.manner == Manner::stop || r.manner == Manner::affricate)) {
        // Values for a weakly aspirated stop or affricate, which still gets a short puff just past
        // its end.
        double level = 0.22;
        double release = 0.02;
        double extra = 0.0048;
        if (strong_aspiration(sounds, index)) {
            const double rate = plan_rate(options);
            level = 0.36;
            release = 0.045;
            // The first 0.03 of the onset time adds nothing. At rate 1 a vot of 0.09 extends the
            // gesture by 0.06, one of 0.045 by 0.015, and a missing one by 0.02. Dividing by the
            // rate shortens the puff in faster speech.
            extra = s.vot ? std::max(*s.vot - 0.03, 0.0) / rate : 0.02 / rate;
        }
        const Gesture g = single_target("aspiration", t.st + 0.25 * t.d(), t.en + extra, 0.035, release, 6.0,
                                        Slot::aspiration, level);
        out.push_back(g);
        // The release is included so that a palatalised tongue position lasts until the aspiration
        // has faded.
        return g.releaseAt + g.release;
    }
    if (r.voiceless) {
        out.push_back(
            single_target("voiceless", t.st - 0.015, t.en + 0.005, 0.03, 0.03, 6.0, Slot::aspiration, 0.3));
    } else if (r.manner == Manner::fricative) {
        out.push_back(
            single_target("voiced frication", t.st, t.en, 0.03, 0.03, 3.0, Slot::aspiration, 0.035));
    }
    return t.en;
}

// Borrows the tongue-body position of j for a consonant that leaves the tongue body at least
// partly free. Palatals and glottals are skipped, and so is a consonant for which both tbX and tbY
// are critical.
void palatalisation(const Seg& s, Span t, double laryngeal_end, const PlanOptions& options,
                    std::vector<Gesture>& out) {
    const Phoneme& r = *s.phoneme;
    if (r.place == "palatal" || r.manner == Manner::glottal) return;
    if (r.is_critical(Slot::tbX) && r.is_critical(Slot::tbY)) return;
    const auto j = inventory::phoneme("j", options.female, options.child);
    if (!j) return;
    Gesture g = timed("palatalized", t.st, laryngeal_end, 0.04, 0.04, 3.0);
    // Only a coordinate the consonant does not need itself is moved, so its own constriction is
    // kept.
    if (!r.is_critical(Slot::tbX) && j->patch.tbX) g.targets[Slot::tbX] = *j->patch.tbX;
    if (!r.is_critical(Slot::tbY) && j->patch.tbY) g.targets[Slot::tbY] = *j->patch.tbY;
    out.push_back(g);
}

} // namespace

// The sound at index must have a phoneme, since it is dereferenced without a check.
void append_consonant_gestures(std::span<const Seg> sounds, std::size_t index, const PlanOptions& options,
                               std::vector<Gesture>& out) {
    const Seg& s = sounds[index];
    const Phoneme& r = *s.phoneme;
    const Span t{s.start, s.end};

    oral_gestures(sounds, index, t, options, out);

    if (r.nasal) {
        // The velum gesture runs 0.02 ahead of the sound at both ends, so it opens before the oral
        // closure and starts closing before the next sound.
        out.push_back(single_target("velum", t.st - 0.02, t.en - 0.02, 0.05, 0.03, 4.0, Slot::velum, 0.45));
    }

    const double laryngeal_end = laryngeal_gesture(sounds, index, t, options, out);

    const bool voiced_plosive = !r.voiceless && (r.manner == Manner::stop || r.manner == Manner::affricate);
    if (s.breathy == Segment::kMarked && voiced_plosive) {
        double until = t.en + 0.08;
        // The breathy phase may reach 0.08 into what follows but not past the end of the next
        // sound: with an end at 1.00 and a next sound ending at 1.05, it stops at 1.05.
        if (index + 1 < sounds.size()) until = std::min(until, sounds[index + 1].end);
        out.push_back(single_target("breathy", t.en - 0.02, until, 0.03, 0.03, 5.0, Slot::aspiration, 0.1));
    }

    if (s.palatalised == Segment::kMarked) palatalisation(s, t, laryngeal_end, options, out);
}

} // namespace vocalith::planner
