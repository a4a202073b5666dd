#pragma once
// The exciter part of the resonator panel's local state: knob positions (through the kit's time
// curves) and slot kinds read from a patch. Before its first re-read the panel shows the default
// patch. Edits write seconds (or the level) into the patch and push the envelope to the engine, as
// the panel does for every control.
// (The smallest form the exciter editor cover needs, until the resonator panel itself lands.)
#include "kit/model/ExciterContour.h"

#include "OrvaneKit/ExciterSlotKind.h"
#include "OrvaneKit/OrvanePresetParams.h"

namespace OrvaneKit {
class OrvaneEngine;
class OrvanePatch;
} // namespace OrvaneKit

namespace MirelumeApp {

struct ResonatorPanelExciterState {
    OrvaneKit::ExciterSlotKind exciterSlotA = OrvaneKit::ExciterSlotKind::off;
    OrvaneKit::ExciterSlotKind exciterSlotB = OrvaneKit::ExciterSlotKind::off;
    float exciterDelayKnob = 0;
    float exciterAttackKnob = 0;
    float exciterDecayKnob = 0;
    float exciterSustainKnob = 0;
    float exciterReleaseKnob = 0;
    float exciterSpreadKnob = 0;
    float exciterMixKnob = 0;
    float exciterSlotBFriction = 0;
    float exciterSlotBHardness = 0;
    float voiceWidthKnob = 0;

    // The state a patch gives (an unknown slot kind reads as off).
    static ResonatorPanelExciterState from(const OrvaneKit::OrvanePresetParams& params);
    // The state before the first re-read: the default patch's.
    static ResonatorPanelExciterState initial() { return from(OrvaneKit::OrvanePresetParams{}); }

    float& knob(ExciterContourStage stage);
    float knob(ExciterContourStage stage) const;

    // A contour stage's new knob position: kept here, written into the patch in engine units, and
    // pushed to the engine (onset delay, or the whole envelope).
    void commit(ExciterContourStage stage, float normalized, OrvaneKit::OrvanePatch& patch,
                OrvaneKit::OrvaneEngine& engine);
};

} // namespace MirelumeApp
