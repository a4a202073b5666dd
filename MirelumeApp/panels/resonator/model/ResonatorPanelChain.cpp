// The resonator panel's faces without their widgets: which of picker and badge the simple face's
// exciter row shows, the chain editor's mix readout and envelope knob defaults, and RESET, which
// puts the whole exciter chain back to the default patch in the order the engine expects.
#include "panels/resonator/model/ResonatorPanelState.h"

#include "OrvaneKit/KnobCurves.h"
#include "OrvaneKit/OrvaneEngine.h"
#include "OrvaneKit/OrvanePatch.h"

#include <cstdio>

namespace MirelumeApp {

using namespace OrvaneKit;

bool simpleExciterRowShowsBadge(const ExciterChainSummary& summary) {
    return summary.slotBName.has_value() || summary.showsEnvelope || summary.showsFilter;
}

std::string chainEditorMixReadout(float mix) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f%%", static_cast<double>(mix * 100.0f));
    return text;
}

float exciterEnvelopeKnobDefault(ExciterEnvelopeStage stage) {
    const OrvanePresetParams& d = resonatorPanelPresetDefaults();
    switch (stage) {
        case ExciterEnvelopeStage::delay:
            return exciterDelayNormalized(d.exciterDelay);
        case ExciterEnvelopeStage::attack:
            return exciterAttackNormalized(d.exciterAttack);
        case ExciterEnvelopeStage::decay:
            return exciterDecayNormalized(d.exciterDecay);
        case ExciterEnvelopeStage::sustain:
            return d.exciterSustain;
        case ExciterEnvelopeStage::release:
            break;
    }
    return exciterReleaseNormalized(d.exciterRelease);
}

void ResonatorPanelCore::resetExciterChain() {
    const OrvanePresetParams& d = resonatorPanelPresetDefaults();
    // Slot B goes straight to the engine and the patch here, not through the slot B picker's
    // handler, which would send it a second time.
    state.exciterSlotB = rawValue(ExciterSlotKind::off);
    if (engine_) engine_->setExciterSlotBKind(ExciterSlotKind::off);
    if (patch_)
        patch_->edit([](OrvanePresetParams& p) { p.exciterSlotBKind = rawValue(ExciterSlotKind::off); });

    state.exciterMixKnob = d.exciterMix;
    const float mix = state.exciterMixKnob;
    if (engine_) engine_->setExciterMix(mix);
    if (patch_) patch_->edit([mix](OrvanePresetParams& p) { p.exciterMix = mix; });

    for (ExciterEnvelopeStage stage :
         {ExciterEnvelopeStage::delay, ExciterEnvelopeStage::attack, ExciterEnvelopeStage::decay,
          ExciterEnvelopeStage::sustain, ExciterEnvelopeStage::release}) {
        const float knob = exciterEnvelopeKnobDefault(stage);
        setExciterKnob(stage, knob);
        commitExciterContour(stage, knob);
    }

    state.exciterSpreadKnob = exciterSpreadNormalized(d.exciterSpread);
    const float spread = d.exciterSpread;
    if (patch_) patch_->edit([spread](OrvanePresetParams& p) { p.exciterSpread = spread; });
    if (engine_) engine_->setExciterSpread(spread);

    excitation.setExcitationCutoffHz(-1.0f);
    excitation.setExcitationResonance(-1.0f);
    excitation.setExcitationMode(0.0f);
    state.excitationCutoffKnob = 0.5f;
    state.excitationResonanceKnob = 0.0f;
    state.excitationModeKnob = 0.0f;
}

} // namespace MirelumeApp
