// The resonator panel's excitation filter controls: every assignment goes through the filter
// model, whose callbacks write the patch and then the engine only on a real change.
#include "panels/resonator/model/ResonatorPanelState.h"

#include "OrvaneKit/KnobCurves.h"

namespace MirelumeApp {

void ResonatorPanelCore::commitCutoffKnob(float position) {
    excitation.setExcitationCutoffHz(OrvaneKit::excitationCutoffHz(position));
}

void ResonatorPanelCore::toggleCutoffFollow() {
    if (cutoffFollowing())
        commitCutoffKnob(state.excitationCutoffKnob);
    else
        resetCutoff();
}

void ResonatorPanelCore::toggleResonanceFollow() {
    if (resonanceFollowing())
        commitResonanceKnob(state.excitationResonanceKnob);
    else
        resetResonance();
}

void ResonatorPanelCore::toggleFilterFollowChip() {
    if (filterFollowChipIsFollowing()) {
        commitCutoffKnob(state.excitationCutoffKnob);
        commitResonanceKnob(state.excitationResonanceKnob);
        return;
    }
    resetCutoff();
    resetResonance();
}

} // namespace MirelumeApp
