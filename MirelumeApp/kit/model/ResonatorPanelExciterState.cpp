/*
 * Converts between the exciter values held in a patch and the knob positions a panel shows. from
 * reads a whole patch into a new state, while commit carries one contour stage the other way: into
 * the local knob, then the patch, then the engine. The two directions use paired curve functions
 * for each time, so a change to one needs its counterpart changed too.
 */
#include "kit/model/ResonatorPanelExciterState.h"

#include "OrvaneKit/KnobCurves.h"
#include "OrvaneKit/OrvaneEngine.h"
#include "OrvaneKit/OrvanePatch.h"

namespace MirelumeApp {

ResonatorPanelExciterState ResonatorPanelExciterState::from(const OrvaneKit::OrvanePresetParams& p) {
    using namespace OrvaneKit;
    ResonatorPanelExciterState s;
    s.exciterSlotA = fromRaw<ExciterSlotKind>(p.exciterSlotAKind).value_or(ExciterSlotKind::off);
    s.exciterSlotB = fromRaw<ExciterSlotKind>(p.exciterSlotBKind).value_or(ExciterSlotKind::off);
    // Times and spread pass through a curve; sustain, mix, friction, hardness and voice width are
    // copied as they are.
    s.exciterDelayKnob = exciterDelayNormalized(p.exciterDelay);
    s.exciterAttackKnob = exciterAttackNormalized(p.exciterAttack);
    s.exciterDecayKnob = exciterDecayNormalized(p.exciterDecay);
    s.exciterSustainKnob = p.exciterSustain;
    s.exciterReleaseKnob = exciterReleaseNormalized(p.exciterRelease);
    s.exciterSpreadKnob = exciterSpreadNormalized(p.exciterSpread);
    s.exciterMixKnob = p.exciterMix;
    s.exciterSlotBFriction = p.exciterSlotBFriction;
    s.exciterSlotBHardness = p.exciterSlotBHardness;
    s.voiceWidthKnob = p.voiceWidth;
    return s;
}

float& ResonatorPanelExciterState::knob(ExciterContourStage stage) {
    // Release leaves the switch and shares the final return, which also gives the function a
    // result for a stage value outside the enumeration.
    switch (stage) {
        case ExciterContourStage::delay:
            return exciterDelayKnob;
        case ExciterContourStage::attack:
            return exciterAttackKnob;
        case ExciterContourStage::decay:
            return exciterDecayKnob;
        case ExciterContourStage::sustain:
            return exciterSustainKnob;
        case ExciterContourStage::release:
            break;
    }
    return exciterReleaseKnob;
}

float ResonatorPanelExciterState::knob(ExciterContourStage stage) const {
    // Casting away const lets both overloads share one switch; the knob is only read here and
    // returned as a copy.
    return const_cast<ResonatorPanelExciterState*>(this)->knob(stage);
}

void ResonatorPanelExciterState::commit(ExciterContourStage stage, float normalized,
                                        OrvaneKit::OrvanePatch& patch, OrvaneKit::OrvaneEngine& engine) {
    using namespace OrvaneKit;
    // The knob keeps the position exactly as given, without a round trip through seconds and back.
    knob(stage) = normalized;
    patch.edit([&](OrvanePresetParams& p) {
        switch (stage) {
            case ExciterContourStage::delay:
                p.exciterDelay = exciterDelaySeconds(normalized);
                break;
            case ExciterContourStage::attack:
                p.exciterAttack = exciterAttackSeconds(normalized);
                break;
            case ExciterContourStage::decay:
                p.exciterDecay = exciterDecaySeconds(normalized);
                break;
            case ExciterContourStage::sustain:
                p.exciterSustain = normalized;
                break;
            case ExciterContourStage::release:
                p.exciterRelease = exciterReleaseSeconds(normalized);
                break;
        }
    });
    // Read after the edit, so the engine receives what the patch now holds.
    const OrvanePresetParams& p = patch.params.get();
    // The envelope call takes four values together, so changing attack alone also resends decay,
    // sustain and release from the patch. The onset delay has its own call.
    if (stage == ExciterContourStage::delay)
        engine.setExciterOnsetDelay(p.exciterDelay);
    else
        engine.setExciterEnvelope(p.exciterAttack, p.exciterDecay, p.exciterSustain, p.exciterRelease);
}

} // namespace MirelumeApp
