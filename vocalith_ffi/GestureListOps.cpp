// Adjustments of planned gesture lists before they are stored for the audio thread.
#include "LyricTable.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vocalith_ffi {
namespace {
using vocalith::Gesture;
using vocalith::Slot;

constexpr double kHeldAfter = 1.0;     // s; a sung vowel is held far longer than any consonant
constexpr double kGlideDelay = 0.09;   // s after the held vowel reaches full strength
constexpr double kGlideRise = 0.25;    // s
constexpr double kLegatoAttack = 0.03; // s

// NaN marks a slot the gesture leaves alone, so a target of 0 still counts as a target.
bool targets(const Gesture& g, std::size_t slot) { return !std::isnan(g.targets[slot]); }

bool held(const Gesture& g) { return g.releaseAt > kHeldAfter; }

// Moves the tract or the voice quality, not the breath.
bool articulatory(const Gesture& g) {
    if (targets(g, Slot::aspiration) || targets(g, Slot::lungDrive)) return false;
    for (std::size_t s = 0; s < vocalith::kSlotCount; ++s)
        if (targets(g, s)) return true;
    return false;
}
} // namespace

void tail_filter(GestureList& list) {
    std::erase_if(list, [](const Gesture& g) {
        // Slots up to lungDrive decide whether a gesture stays; one whose targets all lie beyond
        // it is removed whole.
        for (std::size_t s = 0; s <= Slot::lungDrive; ++s)
            if (targets(g, s)) return false;
        return true;
    });
    for (Gesture& g : list) {
        g.targets[Slot::pitchHz] = std::numeric_limits<double>::quiet_NaN();
        g.targets[Slot::vibratoDepth] = std::numeric_limits<double>::quiet_NaN();
    }
}

GestureList retime(GestureList list, const Retiming& p) {
    tail_filter(list);
    for (Gesture& g : list) {
        // Onsets at or before zero keep their time; with a scale of 0.6, an onset of 0.05 s moves
        // to 0.03 s.
        if (g.onset > 0.0) g.onset *= p.time_scale;
        // Releases of 1 s or more belong to held sounds and are not shortened.
        if (g.releaseAt > 0.0 && g.releaseAt < 1.0) g.releaseAt *= p.time_scale;
        if (p.breath_delay > 0.0 && targets(g, Slot::lungDrive)) {
            // Added after the scaling, so the delay itself is not scaled: onset 0.05 s, scale 0.8
            // and delay 0.04 s give 0.08 s.
            g.onset += p.breath_delay;
            g.attack = p.breath_ramp;
        }
        if (p.source_scale != 1.0 && g.releaseAt < 1.0 && targets(g, Slot::aspiration)) {
            // Pitch and vibrato targets are already NaN from tail_filter, so this scaling cannot
            // change them.
            for (std::size_t s = Slot::aspiration; s < vocalith::kSlotCount; ++s)
                if (targets(g, s)) g.targets[s] *= p.source_scale;
        }
    }
    return list;
}

GestureList with_glide(GestureList on, const GestureList& tail) {
    const auto vowel =
        std::find_if(on.begin(), on.end(), [](const Gesture& g) { return articulatory(g) && held(g); });
    if (vowel == on.end()) return on;
    const auto target = std::find_if(tail.begin(), tail.end(), articulatory);
    if (target == tail.end()) return on;

    Gesture glide;
    glide.rate = target->rate;
    glide.linger = target->linger;
    glide.group = kNoteGroup;
    // A vowel onset of 0 gives 0.09 + 0.25 = 0.34 s, with the same 0.25 s as the attack.
    glide.onset = vowel->onset + kGlideDelay + kGlideRise;
    // Release time and weight come from the vowel, so the glide lasts as long as the vowel it
    // bends and competes with it equally.
    glide.releaseAt = vowel->releaseAt;
    glide.attack = kGlideRise;
    glide.release = target->release;
    glide.weight = vowel->weight;
    glide.targets = target->targets;
    glide.label = target->label;
    on.push_back(std::move(glide));
    return on;
}

GestureList lungdrive_transform(GestureList on) {
    for (Gesture& g : on) {
        if (!targets(g, Slot::lungDrive)) continue;
        // Delayed breath is pulled back to the note's start, which undoes a retiming delay; an
        // onset already before zero is kept.
        g.onset = std::min(g.onset, 0.0);
        g.attack = kLegatoAttack;
    }
    return on;
}

double vowel_start(const GestureList& list) noexcept {
    // Two lists without a held vowel give the same value, so the difference taken in
    // build_lyric_table is then zero.
    double start = std::numeric_limits<double>::max();
    for (const Gesture& g : list)
        if (held(g) && !targets(g, Slot::aspiration) && !targets(g, Slot::lungDrive))
            start = std::min(start, g.onset);
    return start;
}

} // namespace vocalith_ffi
