/*
 * Adds the air supply of an utterance: one breath gesture that drives the lungs up to the end
 * time, and an audible exhale after it. The exhale is left out when the note is held or there are
 * no sounds.
 */
#include "phonetics/planner/GestureRecipes.h"

namespace vocalith::planner {

namespace {

using inventory::Manner;

// How long after the last sound the exhale peaks: later after a sound that lets air flow.
double exhale_delay(const Seg& last) {
    if (last.is_vowel_sound()) return 0.045;
    if (!last.phoneme) return 0.015;
    switch (last.phoneme->manner) {
        case Manner::nasal:
        case Manner::approximant:
        case Manner::lateral:
        case Manner::tap:
        case Manner::trill:
            return 0.045;
        default:
            return 0.015;
    }
}

} // namespace

void append_breath_gestures(std::span<const Seg> sounds, const PlanOptions& options, double end,
                            std::vector<Gesture>& out) {
    // An odd held value marks a held end: the breath then releases over 0.07 instead of 0.05 and
    // no exhale follows.
    const bool held = (options.held % 2) == 1;

    Gesture breath;
    breath.onset = options.startOffset + (options.perSegmentPitch == 1 ? 0.06 : 0.04);
    breath.releaseAt = end;
    breath.attack = 0.04;
    breath.release = held ? 0.07 : 0.05;
    breath.weight = 1.0;
    breath.targets[Slot::lungDrive] = 1.0;
    breath.label = Label("breath");
    out.push_back(breath);

    if (held || sounds.empty()) return;
    Gesture exhale;
    // Only the onset depends on the last sound, not the release point. After a vowel the exhale
    // runs from end + 0.045 to end + 0.1, after a stop from end + 0.015.
    exhale.onset = end + exhale_delay(sounds.back());
    exhale.releaseAt = end + 0.1;
    exhale.attack = 0.03;
    exhale.release = 0.06;
    exhale.weight = 6.0;
    exhale.targets[Slot::aspiration] = 0.22;
    exhale.label = Label("exhale");
    out.push_back(exhale);
}

} // namespace vocalith::planner
