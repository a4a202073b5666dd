// The resonator panel's exciter chain: the slots' facts, the two pickers, the slots' shaping, the
// envelope tests and the chain summary.
#include "panels/resonator/model/ResonatorPanelState.h"

#include "OrvaneKit/KnobCurves.h"
#include "OrvaneKit/OrvaneEngine.h"
#include "OrvaneKit/OrvanePatch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace MirelumeApp {

using namespace OrvaneKit;

namespace {

// Formats one float through a printf pattern with a single floating-point field; snprintf cuts the
// text at 63 characters instead of overrunning the buffer.
std::string formatted(const char* format, float v) {
    char text[64];
    std::snprintf(text, sizeof text, format, static_cast<double>(v));
    return text;
}

// A stored number that matches no enumerator reads as off here, while state and patch keep the raw
// number. The two helpers below do the same with modal and mallet.
ExciterSlotKind kindOrOff(std::int64_t raw) {
    return fromRaw<ExciterSlotKind>(raw).value_or(ExciterSlotKind::off);
}
ResonatorModel modelOrModal(std::int64_t raw) {
    return fromRaw<ResonatorModel>(raw).value_or(ResonatorModel::modal);
}
ExciterMode modeOrMallet(std::int64_t raw) { return fromRaw<ExciterMode>(raw).value_or(ExciterMode::mallet); }

} // namespace

std::string vowelReadout(float v) {
    static constexpr const char* kVowels[] = {"AH", "EE", "OO", "EH", "OH"};
    const float scaled = std::isnan(v) ? 0.0f : std::floor(v * 5.0f);
    return kVowels[static_cast<int>(std::clamp(scaled, 0.0f, 4.0f))];
}

std::string vibratoReadout(float v) { return formatted("%.0f ct", v * 50.0f); }

// The ends and the middle snap to a name before a percentage is tried, so the order of the tests
// matters. Each half of the knob then counts from 0 to 100: 0.25 reads M>F 50% and 0.75 reads F>C
// 50%.
std::string bodyReadout(float v) {
    if (v < 0.02f) return "MALE";
    if (std::abs(v - 0.5f) <= 0.02f) return "FEMALE";
    if (v > 0.98f) return "CHILD";
    if (v < 0.5f) return formatted("M>F %.0f%%", v * 200.0f);
    return formatted("F>C %.0f%%", (v - 0.5f) * 200.0f);
}

// Milliseconds for the same span that commitShaping writes in seconds: knob 0.5 reads 250 ms and
// is stored as 0.25. Change both factors together.
std::string glideReadout(float v) { return formatted("%.0f ms", v * 500.0f); }

// Rounds halves up and caps at 100: 0.125 gives 13, and 1.3 gives 100.
int exciterMixPercent(float mix) {
    // A mix that is not a number reads 0, like a mix at or below 0.
    if (!(mix > 0.0f)) return 0;
    return static_cast<int>(std::round(std::min(1.0f, mix) * 100.0f));
}

// ---- the slots ----

ExciterSlotKind ResonatorPanelCore::slotAKind() const {
    // Resolved from the stored mode, the stored slot and the model together, so callers should ask
    // here instead of reading state.exciterSlotA.
    return resolvedExciterSlotAKind(state.exciter, state.exciterSlotA, resonatorModel(), true);
}

// A stored slot B counts only while slot A resolves to a kind and the two differ. The stored
// number survives while unarmed, so slot B comes back by itself once slot A changes to another
// kind.
bool ResonatorPanelCore::slotBIsArmed() const {
    const ExciterSlotKind a = slotAKind();
    return a != ExciterSlotKind::off && state.exciterSlotB != 0 && state.exciterSlotB != rawValue(a);
}

bool ResonatorPanelCore::trueFrontEndMode() const {
    return exciterModeIsTrueFrontEnd(effectiveExciterMode());
}

// The stored flag alone is not enough: the mode must still be external and the engine must offer
// the voice. Labels, readouts and the slot A selection all ask here, so they switch together.
bool ResonatorPanelCore::vocalSynthActive() const {
    return state.vocalSynth && state.exciter == rawValue(ExciterMode::external) &&
           OrvaneKit::OrvaneEngine::vocalSynthAvailable();
}

std::string ResonatorPanelCore::slotKindName(ExciterSlotFocus slot) const {
    if (slot == ExciterSlotFocus::b)
        return exciterSlotBGhostName(kindOrOff(state.exciterSlotB), slotBIsArmed(), true);
    return flatSlotADisplayName(slotASelection(state.model));
}

// Focus on slot B falls back to A while slotAOn() is false. Only the answer changes, not the
// stored focus, so B regains it when slot A is on again.
ExciterSlotFocus ResonatorPanelCore::effectiveFocus() const {
    return state.exciterFocus == ExciterSlotFocus::b && !slotAOn() ? ExciterSlotFocus::a : state.exciterFocus;
}

// The sung voice is stored as external mode plus a flag, so the flat lookup can only answer ext;
// the flag then decides between the two entries. The model is a parameter, so a caller can ask
// about one other than state.model.
FlatSlotAEntry ResonatorPanelCore::slotASelection(std::int64_t model) const {
    const bool frontEnd = rawValue(modelOrModal(model)) < 6;
    const FlatSlotAEntry entry = flatSlotASelection(state.exciter, state.exciterSlotA, frontEnd, true);
    if (entry == FlatSlotAEntry::ext() && vocalSynthActive()) return FlatSlotAEntry::vocalSynth();
    return entry;
}

// Builds the picker's rows in display order. A legacy selection gets a row of its own at the top,
// since it would otherwise have none to show as selected; the sung voice comes last, and only when
// the engine offers it.
std::vector<SlotPickerRow<FlatSlotAEntry>> ResonatorPanelCore::slotARows(std::int64_t model) const {
    const bool frontEnd = rawValue(modelOrModal(model)) < 6;
    std::vector<SlotPickerRow<FlatSlotAEntry>> rows;
    const FlatSlotAEntry selection = slotASelection(model);
    if (selection.which == FlatSlotAEntry::Case::ghostLegacy)
        rows.push_back({flatSlotADisplayName(selection), selection, true});
    for (const FlatSlotAEntry& entry : flatSlotAEntries()) {
        const bool kind = entry.which == FlatSlotAEntry::Case::kind;
        // Only kind rows can be disabled: when the model's raw value is 6 or more, or when slot B
        // already stores that kind. The comparison uses the stored slot B, armed or not.
        const bool enabled = !kind || (frontEnd && entry.payload != state.exciterSlotB);
        rows.push_back({flatSlotADisplayName(entry), entry, enabled});
    }
    if (OrvaneKit::OrvaneEngine::vocalSynthAvailable())
        rows.push_back(
            {flatSlotADisplayName(FlatSlotAEntry::vocalSynth()), FlatSlotAEntry::vocalSynth(), true});
    return rows;
}

// Each effective choice rewrites all three fields, the voice flag, the mode and the slot kind, so
// nothing of the previous choice lingers. Going from the sung voice to a kind with payload 3
// writes false, 0 and 3; going back writes true, external and 0. Every field goes to the state,
// the engine and the patch, and either of the last two may be null.
void ResonatorPanelCore::chooseSlotA(const FlatSlotAEntry& entry) {
    bool voice = false;
    std::int64_t mode = 0;
    std::int64_t slotA = 0;
    switch (entry.which) {
        case FlatSlotAEntry::Case::kind:
            slotA = entry.payload;
            break;
        // Classic is the case where all three fields keep their starting values: no voice, mode 0
        // and slot A 0.
        case FlatSlotAEntry::Case::classic:
            break;
        case FlatSlotAEntry::Case::ext:
            mode = rawValue(ExciterMode::external);
            break;
        case FlatSlotAEntry::Case::vocalSynth:
            voice = true;
            mode = rawValue(ExciterMode::external);
            break;
        case FlatSlotAEntry::Case::ghostLegacy:
            // The legacy row names what is stored; choosing it changes nothing.
            return;
    }
    state.vocalSynth = voice;
    if (patch_) patch_->edit([voice](OrvanePresetParams& p) { p.vocalSynth = voice; });
    if (engine_) engine_->setVocalSynth(voice);
    state.exciter = mode;
    if (engine_) engine_->setExciterMode(modeOrMallet(mode));
    if (patch_) patch_->edit([mode](OrvanePresetParams& p) { p.exciterMode = mode; });
    state.exciterSlotA = slotA;
    if (engine_) engine_->setExciterSlotAKind(kindOrOff(slotA));
    if (patch_) patch_->edit([slotA](OrvanePresetParams& p) { p.exciterSlotAKind = slotA; });
}

// Off comes first and can be chosen whatever slot A holds, so slot B can always be cleared. The
// other kinds are blocked according to slot A's resolved kind and whether the effective mode is a
// true front end.
std::vector<SlotPickerRow<std::int64_t>> ResonatorPanelCore::slotBRows() const {
    std::vector<SlotPickerRow<std::int64_t>> rows;
    rows.push_back({std::string(flatMenuName(ExciterSlotKind::off)), 0, true});
    const ExciterSlotKind a = slotAKind();
    const bool frontEnd = trueFrontEndMode();
    for (ExciterSlotKind kind : flatSlotKindOrder)
        rows.push_back(
            {std::string(flatMenuName(kind)), rawValue(kind), !flatSlotBRowBlocked(kind, a, frontEnd, true)});
    return rows;
}

// Changes only the state and then notifies; the engine and patch writes are in applySlotB. The
// state is set before the callback runs, so a callback that reads it sees the new kind. Choosing
// the current kind again notifies nobody.
void ResonatorPanelCore::chooseSlotB(std::int64_t raw) {
    if (raw == state.exciterSlotB) return;
    state.exciterSlotB = raw;
    if (onSlotBChange) onSlotBChange(raw);
}

// Leaves the state alone. For a number that matches no kind, the engine gets off while the patch
// keeps the number as given.
void ResonatorPanelCore::applySlotB(std::int64_t raw) {
    if (engine_) engine_->setExciterSlotBKind(kindOrOff(raw));
    if (patch_) patch_->edit([raw](OrvanePresetParams& p) { p.exciterSlotBKind = raw; });
}

// ---- shaping ----

SlotAShapingRegime ResonatorPanelCore::slotARegime(std::int64_t model) const {
    SlotAShapingRegime r;
    r.effectiveMode = effective(modeOrMallet(state.exciter), modelOrModal(model));
    // Modes with a raw value of 7 or more take the knobs over even when slot A holds a kind; below
    // that, the mode decides only if slot A is off. The label methods follow this choice.
    r.modeDriven = rawValue(r.effectiveMode) >= 7 || slotAKind() == ExciterSlotKind::off;
    // A slot kind in charge keeps the knobs enabled, whatever the effective mode is.
    r.disabled = r.modeDriven &&
                 (r.effectiveMode == ExciterMode::classic || r.effectiveMode == ExciterMode::externalVoice);
    return r;
}

// The sung voice is tested first because its stored mode is external, and the regime below would
// label the knob by mode. shapingReadout uses the same test, so VOWEL and the vowel names appear
// together.
std::string ResonatorPanelCore::slotAFrictionLabel(std::int64_t model) const {
    if (vocalSynthActive()) return "VOWEL";
    const SlotAShapingRegime r = slotARegime(model);
    if (r.modeDriven) return std::string(frictionKnobLabel(r.effectiveMode));
    return std::string(frictionKnobLabel(slotAKind()));
}

std::string ResonatorPanelCore::slotAHardnessLabel(std::int64_t model) const {
    if (vocalSynthActive()) return "BREATH";
    const SlotAShapingRegime r = slotARegime(model);
    if (r.modeDriven) return std::string(hardnessKnobLabel(r.effectiveMode));
    return std::string(hardnessKnobLabel(slotAKind()));
}

// Reads the knob position, not the engine's unit; for glide the two differ. Stereo leaves the
// switch for the final return, so every path returns a value.
float ResonatorPanelCore::shapingValue(ExciterShapingKnob knob) const {
    const ResonatorPanelViewState& s = state;
    switch (knob) {
        case ExciterShapingKnob::friction:
            return s.friction;
        case ExciterShapingKnob::hardness:
            return s.hardness;
        case ExciterShapingKnob::level:
            return s.level;
        case ExciterShapingKnob::tension:
            return s.vocalTension;
        case ExciterShapingKnob::vibrato:
            return s.vocalVibrato;
        case ExciterShapingKnob::body:
            return s.vocalBody;
        case ExciterShapingKnob::glide:
            return s.vocalGlideKnob;
        case ExciterShapingKnob::dynamics:
            return s.vocalDynamics;
        case ExciterShapingKnob::slotBFriction:
            return s.exciterSlotBFriction;
        case ExciterShapingKnob::slotBHardness:
            return s.exciterSlotBHardness;
        case ExciterShapingKnob::stereo:
            break;
    }
    return s.voiceWidthKnob;
}

// Touches only the state; commitShaping calls this first and then writes the engine and the patch.
void ResonatorPanelCore::setShapingValue(ExciterShapingKnob knob, float v) {
    ResonatorPanelViewState& s = state;
    switch (knob) {
        case ExciterShapingKnob::friction:
            s.friction = v;
            return;
        case ExciterShapingKnob::hardness:
            s.hardness = v;
            return;
        case ExciterShapingKnob::level:
            s.level = v;
            return;
        case ExciterShapingKnob::tension:
            s.vocalTension = v;
            return;
        case ExciterShapingKnob::vibrato:
            s.vocalVibrato = v;
            return;
        case ExciterShapingKnob::body:
            s.vocalBody = v;
            return;
        case ExciterShapingKnob::glide:
            s.vocalGlideKnob = v;
            return;
        case ExciterShapingKnob::dynamics:
            s.vocalDynamics = v;
            return;
        case ExciterShapingKnob::slotBFriction:
            s.exciterSlotBFriction = v;
            return;
        case ExciterShapingKnob::slotBHardness:
            s.exciterSlotBHardness = v;
            return;
        case ExciterShapingKnob::stereo:
            s.voiceWidthKnob = v;
            return;
    }
}

// Stores the position, then sends it to the engine and the patch, either of which may be null.
// Apart from glide, the knob position is itself the value written. A new knob needs a case here,
// in shapingValue and in setShapingValue.
void ResonatorPanelCore::commitShaping(ExciterShapingKnob knob, float v) {
    setShapingValue(knob, v);
    OrvaneKit::OrvaneEngine* e = engine_;
    // A generic lambda, since each case passes a closure of a different type.
    auto write = [this](auto change) {
        if (patch_) patch_->edit(change);
    };
    switch (knob) {
        case ExciterShapingKnob::friction:
            if (e) e->setFriction(v);
            write([v](OrvanePresetParams& p) { p.friction = v; });
            return;
        case ExciterShapingKnob::hardness:
            if (e) e->setImpactHardness(v);
            write([v](OrvanePresetParams& p) { p.impactHardness = v; });
            return;
        case ExciterShapingKnob::level:
            if (e) e->setResonatorLevel(v);
            write([v](OrvanePresetParams& p) { p.resonatorLevel = v; });
            return;
        case ExciterShapingKnob::tension:
            write([v](OrvanePresetParams& p) { p.vocalTension = v; });
            // The engine takes tension and vibrato in one call, so each of these two cases sends
            // the other knob's current position from the state along with its own new value.
            if (e) e->setVocalTone(v, state.vocalVibrato);
            return;
        case ExciterShapingKnob::vibrato:
            write([v](OrvanePresetParams& p) { p.vocalVibrato = v; });
            if (e) e->setVocalTone(state.vocalTension, v);
            return;
        case ExciterShapingKnob::body:
            write([v](OrvanePresetParams& p) { p.vocalBody = v; });
            if (e) e->setVocalBody(v);
            return;
        case ExciterShapingKnob::glide: {
            // The knob spans half a second of glide.
            const float g = v * 0.5f;
            write([g](OrvanePresetParams& p) { p.vocalGlide = g; });
            if (e) e->setVocalGlide(g);
            return;
        }
        case ExciterShapingKnob::dynamics:
            write([v](OrvanePresetParams& p) { p.vocalDynamics = v; });
            if (e) e->setVocalDynamics(v);
            return;
        case ExciterShapingKnob::slotBFriction:
            if (e) e->setExciterSlotBFriction(v);
            write([v](OrvanePresetParams& p) { p.exciterSlotBFriction = v; });
            return;
        case ExciterShapingKnob::slotBHardness:
            if (e) e->setExciterSlotBHardness(v);
            write([v](OrvanePresetParams& p) { p.exciterSlotBHardness = v; });
            return;
        case ExciterShapingKnob::stereo:
            if (e) e->setVoiceWidth(v);
            write([v](OrvanePresetParams& p) { p.voiceWidth = v; });
            return;
    }
}

// Only a friction knob under the sung voice reads as a vowel; otherwise it joins the remaining
// knobs as a percentage, 0.25 reading 25%.
std::string ResonatorPanelCore::shapingReadout(ExciterShapingKnob knob, float v) const {
    switch (knob) {
        case ExciterShapingKnob::friction:
            if (vocalSynthActive()) return vowelReadout(v);
            break;
        case ExciterShapingKnob::vibrato:
            return vibratoReadout(v);
        case ExciterShapingKnob::body:
            return bodyReadout(v);
        case ExciterShapingKnob::glide:
            return glideReadout(v);
        default:
            break;
    }
    return formatted("%.0f%%", v * 100.0f);
}

// The mix has no curve: a knob at 0.25 is stored and sent as 0.25.
void ResonatorPanelCore::commitMix(float v) {
    state.exciterMixKnob = v;
    if (patch_) patch_->edit([v](OrvanePresetParams& p) { p.exciterMix = v; });
    if (engine_) engine_->setExciterMix(v);
}

// True when no slot in use would follow the envelope stages. Slot A decides first: if it is not
// one-shot the answer is false. An unarmed slot B is ignored, and an armed one must be one-shot
// too.
bool ResonatorPanelCore::exciterEnvelopeStagesMoot() const {
    if (!isOneShot(slotAKind())) return false;
    if (!slotBIsArmed()) return true;
    const ExciterSlotKind b = kindOrOff(state.exciterSlotB);
    // An armed slot B is never 0, so off can come up here only for a stored number that matches no
    // kind.
    return b == ExciterSlotKind::off || isOneShot(b);
}

// Compares exactly, in knob units: each default passes through the same curve that
// resetExciterChain uses, and sustain has none. Even a tiny knob movement makes this false.
bool ResonatorPanelCore::exciterEnvelopeIsAtPresetDefaults() const {
    const OrvanePresetParams& d = resonatorPanelPresetDefaults();
    const ResonatorPanelViewState& s = state;
    return s.exciterDelayKnob == exciterDelayNormalized(d.exciterDelay) &&
           s.exciterAttackKnob == exciterAttackNormalized(d.exciterAttack) &&
           s.exciterDecayKnob == exciterDecayNormalized(d.exciterDecay) &&
           s.exciterSustainKnob == d.exciterSustain &&
           s.exciterReleaseKnob == exciterReleaseNormalized(d.exciterRelease) &&
           s.exciterSpreadKnob == exciterSpreadNormalized(d.exciterSpread);
}

// Collects what the simple face needs to choose between picker and badge: a slot B name,
// showsEnvelope or showsFilter is each enough for the badge. The name is therefore set only while
// slot B is armed.
ExciterChainSummary ResonatorPanelCore::chainSummary() const {
    ExciterChainSummary summary;
    summary.slotAName = slotKindName(ExciterSlotFocus::a);
    if (slotBIsArmed()) summary.slotBName = slotKindName(ExciterSlotFocus::b);
    summary.mixPercent = exciterMixPercent(state.exciterMixKnob);
    // With slot A off, the envelope counts only from mode 7 upwards; with a kind in slot A it
    // counts in any mode.
    const bool envelopeApplies =
        !(slotAKind() == ExciterSlotKind::off && rawValue(effectiveExciterMode()) < 7);
    summary.showsEnvelope = !exciterEnvelopeIsAtPresetDefaults() && envelopeApplies;
    // A negative cutoff or resonance means unset, which is why RESET writes -1 to both; a cutoff
    // of exactly 0 counts as set. The mode has no such marker, and 0 is its resting value.
    const bool filterSet = excitation.excitationCutoffHz() >= 0.0f ||
                           excitation.excitationResonance() >= 0.0f || excitation.excitationMode() > 0.0f;
    // A filter that is set stays out of the summary for fmVoice and for models numbered 6 or more,
    // so it cannot bring up the badge there.
    summary.showsFilter = filterSet && state.model != rawValue(ResonatorModel::fmVoice) && state.model < 6;
    if (summary.showsFilter)
        summary.filterLabel = ResonatorPanelModel::modeLabel(excitation.excitationMode());
    return summary;
}

} // namespace MirelumeApp
