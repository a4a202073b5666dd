/*
 * Keeps the resonator panel's view state in step with a patch and an engine, and turns stored
 * values into knob positions and readouts. setTargets comes first, then reseed copies the patch
 * into the state, installs the filter callbacks and reports a changed model or slot B. After that,
 * the plain knob setters change the state alone, while the commit methods write on to the targets
 * that are present. A model choice takes two steps: chooseModel updates the state and raises
 * onModelChange, and applyModel does the writing.
 */
#include "panels/resonator/model/ResonatorPanelState.h"

#include "model/ExciterChainSummary.h"

#include "OrvaneKit/KnobCurves.h"
#include "OrvaneKit/OrvaneEngine.h"
#include "OrvaneKit/OrvanePatch.h"
#include "OrvaneKit/ResonatorChord.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace MirelumeApp {

using namespace OrvaneKit;

// Built once on first use and kept for the rest of the program, so the returned reference stays
// valid and the defaults come from OrvanePresetParams itself rather than from a second list here.
const OrvanePresetParams& resonatorPanelPresetDefaults() {
    static const OrvanePresetParams defaults{};
    return defaults;
}

// Fills in the fields whose starting value comes from the preset defaults; the others keep the
// initial values of the struct. Times and the spread are stored in seconds and need converting to
// knob positions, while levels and mixes are copied unchanged.
ResonatorPanelViewState ResonatorPanelViewState::initial() {
    const OrvanePresetParams& d = resonatorPanelPresetDefaults();
    ResonatorPanelViewState s;
    s.exciterSlotA = d.exciterSlotAKind;
    s.voiceWidthKnob = d.voiceWidth;
    s.exciterDelayKnob = exciterDelayNormalized(d.exciterDelay);
    s.exciterAttackKnob = exciterAttackNormalized(d.exciterAttack);
    s.exciterDecayKnob = exciterDecayNormalized(d.exciterDecay);
    s.exciterSustainKnob = d.exciterSustain;
    s.exciterReleaseKnob = exciterReleaseNormalized(d.exciterRelease);
    s.exciterSpreadKnob = exciterSpreadNormalized(d.exciterSpread);
    s.exciterSlotB = d.exciterSlotBKind;
    s.exciterMixKnob = d.exciterMix;
    s.exciterSlotBFriction = d.exciterSlotBFriction;
    s.exciterSlotBHardness = d.exciterSlotBHardness;
    return s;
}

// The inverse of motorRateHzOf: since the rate is 0.5 * 18^position, the position is ln(2 * rate)
// / ln 18. A rate of 2.5 Hz gives 1.609 / 2.890, about 0.557. Without a stored rate, the speed
// picks one from the table, clamped to 0 to 3 first so that the index stays inside it.
float motorRateKnobFrom(std::optional<float> rateHz, std::int64_t speed) {
    static constexpr std::array<float, 4> kSteps{0.0f, 2.5f, 5.5f, 9.0f};
    static constexpr float kLn18 = 2.8903718f;
    const float rate =
        rateHz ? *rateHz : kSteps[static_cast<std::size_t>(std::clamp<std::int64_t>(speed, 0, 3))];
    // A rate of zero or below, NaN or infinity puts the knob at off.
    if (!std::isfinite(rate) || !(rate > 0.0f)) return 0.0f;
    // Raising the rate to at least 0.5 Hz keeps the logarithm from going negative. At 0.5 Hz it is
    // 0, which the knob would read as off, so the lower clamp of 0.0001 keeps a running motor
    // distinct from a stopped one; 9 Hz and above land on 1.
    return std::clamp(std::log(2.0f * std::max(rate, 0.5f)) / kLn18, 0.0001f, 1.0f);
}

// The knob covers glides from 0 to 0.5: 0.25 sits at the middle, and anything from 0.5 up is at
// the end stop.
float vocalGlideKnobFrom(float glide) { return std::max(std::min(glide * 2.0f, 1.0f), 0.0f); }

// Ties each knob to its label, parameter address and modulation target. HARMONICS stands for the
// structure value and SUSTAIN for damping; coreKnobValue, setCoreKnobValue and commitCoreKnob
// repeat the same pairing and must change along with this table.
const std::array<ResonatorCoreKnobRow, 4>& resonatorCoreKnobs() {
    static const std::array<ResonatorCoreKnobRow, 4> rows{{
        {ResonatorCoreKnob::harmonics, "HARMONICS", OrvaneParamAddress::resonatorStructure,
         OrvaneModTarget::resonatorStructure},
        {ResonatorCoreKnob::bright, "BRIGHT", OrvaneParamAddress::resonatorBrightness,
         OrvaneModTarget::resonatorBrightness},
        {ResonatorCoreKnob::sustain, "SUSTAIN", OrvaneParamAddress::resonatorDamping,
         OrvaneModTarget::resonatorDamping},
        {ResonatorCoreKnob::position, "POSITION", OrvaneParamAddress::resonatorPosition,
         OrvaneModTarget::resonatorPosition},
    }};
    return rows;
}

std::string harmonicsKnobLabel(std::int64_t model) {
    return model == kSympQuantModel ? "CHORD" : "HARMONICS";
}

// On the kSympQuantModel model the structure value selects a chord, so its name is shown in place
// of a percentage; elsewhere 0.25 reads "25%".
std::string harmonicsReadout(std::int64_t model, float structure) {
    if (model == kSympQuantModel) return std::string(displayName(resonatorChordFrom(structure)));
    char text[48];
    std::snprintf(text, sizeof text, "%.0f%%", static_cast<double>(structure * 100.0f));
    return text;
}

// A polyphony of 0 or less still shows one dot, and a large one stops at kVoiceMeterMaxDots.
int voiceMeterDotCount(std::int64_t polyphony) {
    return static_cast<int>(std::clamp<std::int64_t>(polyphony, 1, kVoiceMeterMaxDots));
}

// A new width must be positive and differ from the stored one by more than half a unit: against
// 400, 400.4 is ignored and 401 is taken. NaN fails the first comparison and is refused.
bool widthProbeAccepts(double measured, double stored) {
    return measured > 0.0 && std::abs(measured - stored) > 0.5;
}

// Only the presence of an allotted width counts, so even an allotted 0 wins over the measured one.
double resonatorPanelWidth(std::optional<double> allotted, double measured) {
    return allotted ? *allotted : measured;
}

ResonatorPanelLayout resonatorPanelLayout(const ResonatorPanelInputs&) {
    // The wide layout would need `allowsWideLayout`, which no embedding sets; any other
    // combination of the four switches is drawn the same way.
    return ResonatorPanelLayout::collapsed;
}

bool exciterModeIsTrueFrontEnd(ExciterMode effectiveMode) {
    return effectiveMode == ExciterMode::morph || effectiveMode == ExciterMode::sampleHold ||
           effectiveMode == ExciterMode::externalVoice;
}

// Being unarmed is tested first and hides the stored kind whatever it is; `plain` then chooses
// between the flat menu name and the display name.
std::string exciterSlotBGhostName(ExciterSlotKind storedKind, bool isArmed, bool plain) {
    if (!isArmed) return std::string(flatMenuName(ExciterSlotKind::off));
    if (plain) return std::string(flatMenuName(storedKind));
    // A raw value outside the kinds has no name: it reads as off, as an unarmed slot does.
    const std::string_view name = displayName(storedKind);
    return name.empty() ? std::string("Off") : std::string(name);
}

// Builds the note from the mode names, so a mode added above raw value 6 joins it without a change
// here. With modes X and Y and the override available it reads "FRONT END IDLE: X, Y OR A
// PER-VOICE OVERRIDE ARMS IT".
std::string exciterFrontEndArmingNote(bool overrideAvailable) {
    std::vector<std::string> names;
    for (ExciterMode mode : allCases<ExciterMode>()) {
        if (rawValue(mode) <= 6) continue;
        std::string name(displayName(mode));
        // std::toupper is undefined for negative values other than EOF, and a plain char may be
        // negative, hence the cast to unsigned char.
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        names.push_back(std::move(name));
    }
    if (overrideAvailable) names.emplace_back("A PER-VOICE OVERRIDE");
    if (names.empty()) return "FRONT END IDLE";
    std::string list = names.back();
    if (names.size() > 1) {
        std::string head;
        // Joins all names but the last with commas; the last one follows " OR ", and a single name
        // skips this block altogether.
        for (std::size_t i = 0; i + 1 < names.size(); ++i) head += (i ? ", " : "") + names[i];
        list = head + " OR " + names.back();
    }
    return "FRONT END IDLE: " + list + " ARMS IT";
}

// Below one second the label is in whole milliseconds, from there on in seconds with two decimals:
// 0.25 reads "250ms" and 1.5 reads "1.50s".
std::string exciterSecLabel(float seconds) {
    char text[64];
    if (seconds < 1.0f) {
        std::snprintf(text, sizeof text, "%.0fms", static_cast<double>(std::round(seconds * 1000.0f)));
    } else {
        // Rounded to the hundredth first, so a half goes away from zero as in the other readouts.
        std::snprintf(text, sizeof text, "%.2fs", static_cast<double>(std::round(seconds * 100.0f)) / 100.0);
    }
    return text;
}

// ---- the panel's model ----

void ResonatorPanelCore::setTargets(OrvaneKit::OrvaneEngine* engine, OrvaneKit::OrvanePatch* patch) {
    // Either pointer may be null, and neither is owned here. The filter callbacks hold the
    // pointers captured by the last reseed, so new targets reach the filter only once reseed has
    // run again.
    engine_ = engine;
    patch_ = patch;
}

void ResonatorPanelCore::reseed() {
    if (!patch_) return;
    // One read of the patch; the filter's callbacks below write it, so keep a copy.
    const OrvanePresetParams p = patch_->params.get();
    // Taken before the state is overwritten, so the end of the method can tell whether the model
    // or slot B really changed.
    const std::int64_t previousModel = state.model;
    const std::int64_t previousSlotB = state.exciterSlotB;
    ResonatorPanelViewState& s = state;
    s.model = p.resonatorModel;
    s.structure = p.resonatorStructure;
    s.brightness = p.resonatorBrightness;
    s.damping = p.resonatorDamping;
    s.position = p.resonatorPosition;
    s.polyphony = p.resonatorPolyphony;
    s.chord = p.resonatorChord;
    s.chordTable = p.chordTable;
    s.level = p.resonatorLevel;
    s.exciter = p.exciterMode;
    s.vocalSynth = p.vocalSynth;
    s.vocalToResonator = p.vocalToResonator;
    s.vocalVocalize = p.vocalVocalize;
    s.vocalDirect = p.vocalDirect;
    s.vocalTension = p.vocalTension;
    s.vocalVibrato = p.vocalVibrato;
    s.vocalBody = p.vocalBody;
    s.vocalGlideKnob = vocalGlideKnobFrom(p.vocalGlide);
    s.vocalDynamics = p.vocalDynamics;
    s.friction = p.friction;
    s.hardness = p.impactHardness;
    s.exciterSlotA = p.exciterSlotAKind;
    s.motorSpeed = p.motorSpeed;
    s.motorDepthKnob = p.motorDepth;
    s.voiceWidthKnob = p.voiceWidth;
    s.exciterDelayKnob = exciterDelayNormalized(p.exciterDelay);
    s.exciterAttackKnob = exciterAttackNormalized(p.exciterAttack);
    s.exciterDecayKnob = exciterDecayNormalized(p.exciterDecay);
    s.exciterSustainKnob = p.exciterSustain;
    s.exciterReleaseKnob = exciterReleaseNormalized(p.exciterRelease);
    s.exciterSpreadKnob = exciterSpreadNormalized(p.exciterSpread);
    s.exciterSlotB = p.exciterSlotBKind;
    s.exciterMixKnob = p.exciterMix;
    s.exciterSlotBFriction = p.exciterSlotBFriction;
    s.exciterSlotBHardness = p.exciterSlotBHardness;

    s.motorRateKnob = motorRateKnobFrom(p.motorRateHz, p.motorSpeed);

    // The callbacks go in before the values, so each value that changed reaches the patch and
    // then the engine, and an unchanged one costs nothing.
    OrvaneKit::OrvanePatch* patch = patch_;
    OrvaneKit::OrvaneEngine* engine = engine_;
    // The callbacks capture the pointers by value. The patch needs no null test, as reseed has
    // already returned without one, but the engine may be missing.
    excitation.onCutoffChange = [patch, engine](float v) {
        patch->edit([v](OrvanePresetParams& q) { q.excitationCutoffHz = v; });
        if (engine) engine->setExcitationCutoffHz(v);
    };
    excitation.onResonanceChange = [patch, engine](float v) {
        patch->edit([v](OrvanePresetParams& q) { q.excitationResonance = v; });
        if (engine) engine->setExcitationResonance(v);
    };
    excitation.onModeChange = [patch, engine](float v) {
        patch->edit([v](OrvanePresetParams& q) { q.excitationMode = v; });
        if (engine) engine->setExcitationMode(v);
    };
    excitation.onKeyTrackChange = [patch, engine](float v) {
        patch->edit([v](OrvanePresetParams& q) { q.excitationKeyTrack = v; });
        if (engine) engine->setExcitationKeyTrack(v);
    };
    excitation.setExcitationCutoffHz(p.excitationCutoffHz);
    excitation.setExcitationResonance(p.excitationResonance);
    // A mode at or below 0 is folded to 0, and a negative key tracking counts as full tracking, 1.
    // The folded value goes back into the patch only if it differs from what the filter model
    // held: with the model already at 1, a stored -1 stays in the patch.
    excitation.setExcitationMode(p.excitationMode <= 0.0f ? 0.0f : p.excitationMode);
    excitation.setExcitationKeyTrack(p.excitationKeyTrack < 0.0f ? 1.0f : p.excitationKeyTrack);

    // An unset cutoff has no position of its own, so the knob rests at the middle, and at 0 for an
    // unset resonance. The filter model keeps the negative value, so the knob's resting place is
    // not taken for a setting.
    s.excitationCutoffKnob = excitation.excitationCutoffHz() < 0.0f
                                 ? 0.5f
                                 : excitationCutoffNormalized(excitation.excitationCutoffHz());
    s.excitationResonanceKnob =
        excitation.excitationResonance() < 0.0f ? 0.0f : excitation.excitationResonance();
    s.excitationModeKnob = excitation.excitationMode();
    s.excitationKeyTrackKnob = excitation.excitationKeyTrack();

    // Raised last, when the whole state is filled in, so a handler sees the new patch throughout.
    // Reseeding with the same model and slot B raises neither.
    if (s.model != previousModel && onModelChange) onModelChange(s.model);
    if (s.exciterSlotB != previousSlotB && onSlotBChange) onSlotBChange(s.exciterSlotB);
}

// A raw value outside the modes counts as mallet, and the result is then resolved against the
// model, so it may differ from state.exciter.
ExciterMode ResonatorPanelCore::effectiveExciterMode() const {
    const ExciterMode mode = fromRaw<ExciterMode>(state.exciter).value_or(ExciterMode::mallet);
    return effective(mode, resonatorModel());
}

ResonatorModel ResonatorPanelCore::resonatorModel() const {
    return fromRaw<ResonatorModel>(state.model).value_or(ResonatorModel::modal);
}

// The stored slot A kind does not decide this alone: the exciter mode and the model take part in
// the resolution too.
bool ResonatorPanelCore::slotAArmed() const {
    return resolvedExciterSlotAKind(state.exciter, state.exciterSlotA, resonatorModel(), true) !=
           ExciterSlotKind::off;
}

// Writes neither the engine nor the patch; that is left to applyModel. The early return keeps a
// repeated choice from raising the callback again.
void ResonatorPanelCore::chooseModel(std::int64_t raw) {
    if (raw == state.model) return;
    state.model = raw;
    if (onModelChange) onModelChange(raw);
}

// The engine gets modal for an unknown raw value, while the patch stores the number as given, so
// it is not replaced by the fallback.
void ResonatorPanelCore::applyModel(std::int64_t raw) {
    if (engine_) engine_->setResonatorModel(fromRaw<ResonatorModel>(raw).value_or(ResonatorModel::modal));
    if (patch_) patch_->edit([raw](OrvanePresetParams& p) { p.resonatorModel = raw; });
}

float ResonatorPanelCore::coreKnobValue(ResonatorCoreKnob knob) const {
    switch (knob) {
        case ResonatorCoreKnob::harmonics:
            return state.structure;
        case ResonatorCoreKnob::bright:
            return state.brightness;
        case ResonatorCoreKnob::sustain:
            return state.damping;
        case ResonatorCoreKnob::position:
            break;
    }
    // Position is returned after the switch so that the function has a result for any value of the
    // enum's type.
    return state.position;
}

void ResonatorPanelCore::setCoreKnobValue(ResonatorCoreKnob knob, float v) {
    switch (knob) {
        case ResonatorCoreKnob::harmonics:
            state.structure = v;
            return;
        case ResonatorCoreKnob::bright:
            state.brightness = v;
            return;
        case ResonatorCoreKnob::sustain:
            state.damping = v;
            return;
        case ResonatorCoreKnob::position:
            state.position = v;
            return;
    }
}

// The state changes first, then the engine, then the patch, so the panel shows the new value even
// with no targets set.
void ResonatorPanelCore::commitCoreKnob(ResonatorCoreKnob knob, float v) {
    setCoreKnobValue(knob, v);
    switch (knob) {
        case ResonatorCoreKnob::harmonics:
            if (engine_) engine_->setResonatorStructure(v);
            if (patch_) patch_->edit([v](OrvanePresetParams& p) { p.resonatorStructure = v; });
            return;
        case ResonatorCoreKnob::bright:
            if (engine_) engine_->setResonatorBrightness(v);
            if (patch_) patch_->edit([v](OrvanePresetParams& p) { p.resonatorBrightness = v; });
            return;
        case ResonatorCoreKnob::sustain:
            // SUSTAIN is the damping value itself, not inverted.
            if (engine_) engine_->setResonatorDamping(v);
            if (patch_) patch_->edit([v](OrvanePresetParams& p) { p.resonatorDamping = v; });
            return;
        case ResonatorCoreKnob::position:
            if (engine_) engine_->setResonatorPosition(v);
            if (patch_) patch_->edit([v](OrvanePresetParams& p) { p.resonatorPosition = v; });
            return;
    }
}

// The dry switch is not written to the patch, and reseed leaves it alone, so it carries over when
// another patch is loaded.
bool ResonatorPanelCore::toggleDry() {
    state.dryParity = !state.dryParity;
    if (engine_) engine_->setResonatorParity(state.dryParity);
    return state.dryParity;
}

float ResonatorPanelCore::exciterKnob(ExciterEnvelopeStage stage) const {
    switch (stage) {
        case ExciterEnvelopeStage::delay:
            return state.exciterDelayKnob;
        case ExciterEnvelopeStage::attack:
            return state.exciterAttackKnob;
        case ExciterEnvelopeStage::decay:
            return state.exciterDecayKnob;
        case ExciterEnvelopeStage::sustain:
            return state.exciterSustainKnob;
        case ExciterEnvelopeStage::release:
            break;
    }
    return state.exciterReleaseKnob;
}

void ResonatorPanelCore::setExciterKnob(ExciterEnvelopeStage stage, float normalized) {
    switch (stage) {
        case ExciterEnvelopeStage::delay:
            state.exciterDelayKnob = normalized;
            return;
        case ExciterEnvelopeStage::attack:
            state.exciterAttackKnob = normalized;
            return;
        case ExciterEnvelopeStage::decay:
            state.exciterDecayKnob = normalized;
            return;
        case ExciterEnvelopeStage::sustain:
            state.exciterSustainKnob = normalized;
            return;
        case ExciterEnvelopeStage::release:
            state.exciterReleaseKnob = normalized;
            return;
    }
}

// Leaves the state alone; setExciterKnob is what moves the knob. The patch comes first because the
// engine is fed from it, so without a patch the engine gets nothing either. Times are converted
// from knob positions to seconds, while sustain is a level and is stored as it is.
void ResonatorPanelCore::commitExciterContour(ExciterEnvelopeStage stage, float normalized) {
    if (!patch_) return;
    patch_->edit([&](OrvanePresetParams& p) {
        switch (stage) {
            case ExciterEnvelopeStage::delay:
                p.exciterDelay = exciterDelaySeconds(normalized);
                break;
            case ExciterEnvelopeStage::attack:
                p.exciterAttack = exciterAttackSeconds(normalized);
                break;
            case ExciterEnvelopeStage::decay:
                p.exciterDecay = exciterDecaySeconds(normalized);
                break;
            case ExciterEnvelopeStage::sustain:
                p.exciterSustain = normalized;
                break;
            case ExciterEnvelopeStage::release:
                p.exciterRelease = exciterReleaseSeconds(normalized);
                break;
        }
    });
    if (!engine_) return;
    // Read after the edit, so the values include the stage just changed. The delay has an engine
    // call of its own; the other four stages are sent together, with the three untouched ones
    // taken from the patch.
    const OrvanePresetParams& p = patch_->params.get();
    if (stage == ExciterEnvelopeStage::delay)
        engine_->setExciterOnsetDelay(p.exciterDelay);
    else
        engine_->setExciterEnvelope(p.exciterAttack, p.exciterDecay, p.exciterSustain, p.exciterRelease);
}

} // namespace MirelumeApp
