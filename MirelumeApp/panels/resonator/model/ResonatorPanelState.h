#pragma once
// The resonator panel without its widgets: its inputs, the 44 values it shows (with their values
// before the first re-read), the excitation filter model it owns, the re-read of the patch, the
// values derived from them, and the core controls' edits. Every sound edit follows the panels'
// two-step rule (the kit engine's setter, then the same value into the patch); the excitation
// filter writes the patch first, and the DRY flag lives in the engine alone.
#include "panels/resonator/model/ResonatorPanelModel.h"

#include "model/ExciterChainSummary.h"

#include "OrvaneKit/ExciterMode.h"
#include "OrvaneKit/ExciterSlotKind.h"
#include "OrvaneKit/OrvaneModTarget.h"
#include "OrvaneKit/OrvaneParamSpec.h"
#include "OrvaneKit/OrvanePresetParams.h"
#include "OrvaneKit/ResonatorModel.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace OrvaneKit {
class OrvaneEngine;
class OrvanePatch;
} // namespace OrvaneKit

namespace MirelumeApp {

class VizVocalLink;

enum class ResonatorPanelFace { automatic, simple, chainEditor };
enum class ResonatorPanelLayout { collapsed, wide };
// Which exciter slot the chain editor shows.
enum class ExciterSlotFocus { a, b };
// The exciter envelope's stages, in the contour's order.
enum class ExciterEnvelopeStage { delay, attack, decay, sustain, release };

struct ResonatorPanelInputs {
    OrvaneKit::OrvaneEngine* engine = nullptr;
    OrvaneKit::OrvanePatch* patch = nullptr;
    std::int64_t loadToken = 0;
    bool showLevel = false;
    bool usesRefinedStudio = false;
    bool spreadsKnobs = false;
    bool allowsWideLayout = false;
    bool usesFlatExciterPicker = false;
    ResonatorPanelFace face = ResonatorPanelFace::automatic;
    std::function<void()> onEditExciter;
    bool isExciterEditing = false;
    std::function<void()> onChainDone;
    std::int64_t reseedToken = 0;
    bool showsDesktopExciterFrontEnd = false;
    bool splitsCompactArm = false;
    // Accepted for the voice views that share the panel's inputs; the panel itself reads nothing
    // from it.
    std::shared_ptr<VizVocalLink> vocalLink;
};

// The kit's default patch, made once per process on first use.
const OrvaneKit::OrvanePresetParams& resonatorPanelPresetDefaults();

// The panel's own values. Knob values are positions 0…1 unless named otherwise.
struct ResonatorPanelViewState {
    std::int64_t model = 0; // ResonatorModel raw value
    float structure = 0.5f;
    float brightness = 0.5f;
    float damping = 0.5f;
    float position = 0.5f;
    std::int64_t polyphony = 1;
    std::int64_t chord = 0;
    std::int64_t chordTable = 0;
    float level = 0.8f;
    std::int64_t exciter = 1; // ExciterMode raw value
    bool vocalSynth = false;
    float vocalToResonator = 0.0f;
    float vocalVocalize = 0.0f;
    float vocalDirect = 1.0f;
    float vocalTension = 0.5f;
    float vocalVibrato = 0.3f;
    float vocalBody = 0.0f;
    float vocalGlideKnob = 0.12f;
    float vocalDynamics = 0.5f;
    bool vocalWordsOn = false; // kept across re-reads
    float friction = 0.5f;
    float hardness = 0.5f;
    std::int64_t exciterSlotA = 0; // ExciterSlotKind raw value
    bool dryParity = false;        // kept across re-reads
    float motorRateKnob = 0.0f;
    std::int64_t motorSpeed = 0;
    float motorDepthKnob = 0.6f;
    float voiceWidthKnob = 1.0f;
    float excitationCutoffKnob = 0.5f;
    float excitationResonanceKnob = 0.0f;
    float excitationModeKnob = 0.0f;
    float excitationKeyTrackKnob = 1.0f;
    float exciterDelayKnob = 0.0f;
    float exciterAttackKnob = 0.0f;
    float exciterDecayKnob = 0.0f;
    float exciterSustainKnob = 1.0f;
    float exciterReleaseKnob = 0.0f;
    float exciterSpreadKnob = 0.0f;
    std::int64_t exciterSlotB = 0; // ExciterSlotKind raw value
    float exciterMixKnob = 0.0f;
    float exciterSlotBFriction = 0.5f;
    float exciterSlotBHardness = 0.5f;
    ExciterSlotFocus exciterFocus = ExciterSlotFocus::a; // kept across re-reads
    double measuredWidth = 0.0;                          // kept across re-reads; the width probe's

    // The values of a new panel: the ones above, the exciter's taken from the default patch
    // through the kit's seconds-to-knob curves.
    static ResonatorPanelViewState initial();
};

// The motor rate knob a patch gives: the stored rate, else the speed's step [0, 2.5, 5.5, 9] Hz;
// 0 unless that rate is finite and positive, else ln(2 × max(rate, 0.5)) / ln 18 within
// 0.0001…1.
float motorRateKnobFrom(std::optional<float> rateHz, std::int64_t speed);
// Glide seconds to its knob: twice the glide, within 0…1.
float vocalGlideKnobFrom(float glide);

// The core knob row, left to right.
enum class ResonatorCoreKnob { harmonics, bright, sustain, position };
struct ResonatorCoreKnobRow {
    ResonatorCoreKnob knob;
    const char* label;
    OrvaneKit::OrvaneParamAddress address;
    OrvaneKit::OrvaneModTarget movement;
};
const std::array<ResonatorCoreKnobRow, 4>& resonatorCoreKnobs();
inline constexpr float kResonatorCoreKnobSize = 54.0f;
inline constexpr float kResonatorCoreKnobDefault = 0.5f;
inline constexpr std::int64_t kSympQuantModel = 4;
// The harmonics knob's caption and readout for the panel's model: "CHORD" and the chord's name
// while the model picks chords, else "HARMONICS" and the percentage.
std::string harmonicsKnobLabel(std::int64_t model);
std::string harmonicsReadout(std::int64_t model, float structure);

// The voice meter's dots for a stored polyphony: at least one, at most the engine's four voices.
int voiceMeterDotCount(std::int64_t polyphony);
inline constexpr int kVoiceMeterMaxDots = 4;

// The width probe: whether a measured width replaces the stored one (above 0 and more than half
// a point away from it).
bool widthProbeAccepts(double measured, double stored);
// The width the panel lays out for: the one the enclosing layout allots when it says, else its own
// measurement.
double resonatorPanelWidth(std::optional<double> allotted, double measured);
// Every embedding passes the same four switches, so the panel is always collapsed.
ResonatorPanelLayout resonatorPanelLayout(const ResonatorPanelInputs& inputs);

// True exactly for morph, sample-and-hold and the external voice, the front end's own modes.
bool exciterModeIsTrueFrontEnd(OrvaneKit::ExciterMode effectiveMode);
// The name slot B shows.
std::string exciterSlotBGhostName(OrvaneKit::ExciterSlotKind storedKind, bool isArmed, bool plain);
// The note shown while the front end is idle, naming what arms it.
std::string exciterFrontEndArmingNote(bool overrideAvailable);
// An exciter time: "250ms" below a second, else "2.50s" (single precision, halves away from zero).
std::string exciterSecLabel(float seconds);
// A tamer chip's press: its setter with the opposite of what it shows.
inline void tamerChipPress(bool on, const std::function<void(bool)>& set) {
    if (set) set(!on);
}

// ---- the exciter slots ----

// One row of a slot picker: its text, its tag and whether it may be chosen.
template <class Tag> struct SlotPickerRow {
    std::string text;
    Tag tag;
    bool enabled = true;
};

// The vowel the sung voice's first knob names: "AH", "EE", "OO", "EH", "OH" by fifths.
std::string vowelReadout(float v);
std::string vibratoReadout(float v); // "15 ct"
std::string bodyReadout(float v);    // "MALE" … "M>F 50%" … "FEMALE" … "F>C 50%" … "CHILD"
std::string glideReadout(float v);   // "60 ms"
// The blend as whole percent for the chain summary: 0 at or below 0 (and for NaN), at most 100.
int exciterMixPercent(float mix);

// Slot A's shaping regime: the mode that plays on the model, and whether the pair does anything.
struct SlotAShapingRegime {
    OrvaneKit::ExciterMode effectiveMode = OrvaneKit::ExciterMode::classic;
    bool modeDriven = false;
    bool disabled = false;
};

// The knobs of the slots' shaping and the voice, with their fixed facts.
enum class ExciterShapingKnob {
    friction,
    hardness,
    level,
    tension,
    vibrato,
    body,
    glide,
    dynamics,
    slotBFriction,
    slotBHardness,
    stereo,
};

// ---- the playing rows and the sheet ----

// The motor rate dial: no motor at or below 0, else 0.5 × 18^n Hz (0.5 Hz just above 0, 9 Hz at 1).
float motorRateHzOf(float position);
// "OFF" at or below 0, else the rate as "2.12 Hz".
std::string motorRateReadout(float position);
// The stored motor step nearest a rate: 0 for exactly 0, 1 below 4 Hz, 2 below 7.25 Hz, else 3.
std::int64_t motorSpeedForRate(float hz);

// The voice chips, in order, and their accessible texts.
inline constexpr std::array<std::int64_t, 3> kPolyphonyChoices{1, 2, 4};
std::string voiceChipLabel(std::int64_t voices);      // "1 voice", "4 voices"
std::string voiceChipIdentifier(std::int64_t voices); // "qv-voices-4"
std::string voiceChipHelp(std::int64_t voices);       // "Use 4 resonator voices"

// The chord picker's rows: every chord by its display name, tagged with its raw value.
std::vector<SlotPickerRow<std::int64_t>> chordPickerRows();
// The voicing (chord table) choices: "CLASSIC", "TORVEN", "SHRUTI" for 0, 1, 2.
inline constexpr std::array<const char*, 3> kChordTableNames{"CLASSIC", "TORVEN", "SHRUTI"};

// The excitation filter's cutoff and resonance do nothing on the FM voice (3) and the string-synth
// models (6 and up): their controls, the filter type and key tracking, are inert there.
bool excitationFilterInertOn(std::int64_t model);
// The sheet's VOICING group: shown for the quantised sympathetic model (4), with its voicing
// selector, and for the string-synth models (6 and up), with the scale chooser.
bool sheetShowsVoicingGroup(std::int64_t model);
bool sheetShowsScale(std::int64_t model);
bool sheetShowsVoicingSelector(std::int64_t model);
// The MODE selector's segment for a type position: 0 at or below 0, 1 at exactly one half, 2 at or
// above 1, else -1 (between two segments).
int filterModeSegment(float position);
// The type position a segment stands for: 0, 0.5, else 1.
float filterModePosition(int segment);
// The spread knob's readout: the spread in seconds through the exciter time label.
std::string exciterSpreadReadout(float position);
// The help the envelope stages carry while they do nothing.
inline constexpr const char* kMootStageHelp = "No effect: armed exciters are one-shot";

// ---- the faces ----

// The simple face's exciter row shows the chain badge once the chain is more than a bare slot A
// (slot B armed, the envelope or the filter in use), else slot A's picker.
bool simpleExciterRowShowsBadge(const ExciterChainSummary& summary);
// The chain editor's mix readout: the blend in whole percent, rounded ("35%").
std::string chainEditorMixReadout(float mix);
// Where an envelope knob rests by default: the default patch's stage time through the stage's
// curve, its sustain as it is.
float exciterEnvelopeKnobDefault(ExciterEnvelopeStage stage);

class ResonatorPanelCore {
public:
    ResonatorPanelCore(OrvaneKit::OrvaneEngine* engine, OrvaneKit::OrvanePatch* patch)
        : engine_(engine), patch_(patch) {}
    ResonatorPanelCore(const ResonatorPanelCore&) = delete;
    ResonatorPanelCore& operator=(const ResonatorPanelCore&) = delete;

    void setTargets(OrvaneKit::OrvaneEngine* engine, OrvaneKit::OrvanePatch* patch);
    OrvaneKit::OrvaneEngine* engine() const { return engine_; }
    OrvaneKit::OrvanePatch* patch() const { return patch_; }

    ResonatorPanelViewState state = ResonatorPanelViewState::initial();
    ResonatorPanelModel excitation;
    // Told the new raw model after every change of `state.model`, a pick's or a re-read's. The
    // widget answers with `applyModel` while a model picker is on screen.
    std::function<void(std::int64_t)> onModelChange;

    // Re-reads the patch into the view state and the filter model. The filter's changed values
    // go to the patch and then the engine; nothing else reaches the engine.
    void reseed();

    // ---- derived values ----
    // The exciter mode that plays: a raw value naming no mode reads as mallet; front-end modes
    // fall back to classic on the string-synth models.
    OrvaneKit::ExciterMode effectiveExciterMode() const;
    // The model in force: a raw value naming none reads as modal.
    OrvaneKit::ResonatorModel resonatorModel() const;
    // Slot A plays a per-voice exciter (per-voice external input allowed).
    bool slotAArmed() const;

    // ---- the core controls ----
    // A pick in the model picker: the state, then `onModelChange` when it changed.
    void chooseModel(std::int64_t raw);
    // The model picker's change handler: the engine gets that model (modal for a raw value naming
    // none), the patch the raw value unchanged.
    void applyModel(std::int64_t raw);
    float coreKnobValue(ResonatorCoreKnob knob) const;
    void setCoreKnobValue(ResonatorCoreKnob knob, float v);
    // A core knob's change: the engine's setter, then the patch field.
    void commitCoreKnob(ResonatorCoreKnob knob, float v);
    // Inverts the DRY flag and tells the engine; never the patch. Returns the new flag.
    bool toggleDry();

    // ---- the exciter slots ----
    // Slot A's kind in force (per-voice external allowed).
    OrvaneKit::ExciterSlotKind slotAKind() const;
    bool slotAOn() const { return slotAKind() != OrvaneKit::ExciterSlotKind::off; }
    // Slot B counts while slot A is on and B holds another kind.
    bool slotBIsArmed() const;
    // The stored mode, made effective on the model, is one of the front end's own modes.
    bool trueFrontEndMode() const;
    // The sung voice is slot A's exciter: its switch on, the external mode stored, and the voice
    // available in this build.
    bool vocalSynthActive() const;
    // The name a slot shows: slot A as its picker names its selection, slot B by its menu name
    // while armed, else "Off".
    std::string slotKindName(ExciterSlotFocus slot) const;
    // The focus the deck shows: b reads as a while slot A is off (the stored focus stays).
    ExciterSlotFocus effectiveFocus() const;

    // The slot A picker, for a resonator model (raw; a value naming none reads as modal).
    FlatSlotAEntry slotASelection(std::int64_t model) const;
    std::vector<SlotPickerRow<FlatSlotAEntry>> slotARows(std::int64_t model) const;
    // A slot A row chosen: the sung-voice switch, the mode, then slot A's kind, each into the
    // state, the engine and the patch in the order the engine expects. The legacy row does
    // nothing.
    void chooseSlotA(const FlatSlotAEntry& entry);
    // The slot B picker.
    std::vector<SlotPickerRow<std::int64_t>> slotBRows() const;
    bool slotBPickerEnabled() const { return slotAOn(); }
    // A pick: the state, then `onSlotBChange` when it changed.
    void chooseSlotB(std::int64_t raw);
    // The slot B picker's change handler: the engine, then the patch.
    void applySlotB(std::int64_t raw);
    // Told the new raw slot B after every change of `state.exciterSlotB`, a pick's or a re-read's.
    std::function<void(std::int64_t)> onSlotBChange;
    // The deck's chips.
    void setFocus(ExciterSlotFocus focus) { state.exciterFocus = focus; }

    // ---- slot shaping ----
    SlotAShapingRegime slotARegime(std::int64_t model) const;
    std::string slotAFrictionLabel(std::int64_t model) const;
    std::string slotAHardnessLabel(std::int64_t model) const;
    float shapingValue(ExciterShapingKnob knob) const;
    void setShapingValue(ExciterShapingKnob knob, float v);
    // A shaping knob's change, in its own order of engine and patch.
    void commitShaping(ExciterShapingKnob knob, float v);
    // The shaping knob's readout ("%.0f%%" unless it has one of its own).
    std::string shapingReadout(ExciterShapingKnob knob, float v) const;
    // The blend: the patch, then the engine.
    void commitMix(float v);
    // A host write of the voice width: the knob, the engine and the patch.
    void followVoiceWidth(float v) { commitShaping(ExciterShapingKnob::stereo, v); }

    // Attack, decay, sustain and release have no audible effect: every playing slot is one-shot.
    bool exciterEnvelopeStagesMoot() const;
    // All six envelope knobs sit exactly where the default patch puts them.
    bool exciterEnvelopeIsAtPresetDefaults() const;
    ExciterChainSummary chainSummary() const;

    // ---- the excitation filter ----
    // A negative cutoff or resonance follows: the engine chooses it.
    bool cutoffFollowing() const { return excitation.excitationCutoffHz() < 0.0f; }
    bool resonanceFollowing() const { return excitation.excitationResonance() < 0.0f; }
    // The knobs' change actions (their bindings keep the positions in the view state) and the
    // reset actions of the first two (back to following).
    void commitCutoffKnob(float position);
    void resetCutoff() { excitation.setExcitationCutoffHz(-1.0f); }
    void commitResonanceKnob(float position) { excitation.setExcitationResonance(position); }
    void resetResonance() { excitation.setExcitationResonance(-1.0f); }
    void commitTypeKnob(float position) { excitation.setExcitationMode(position); }
    // A cell's own FOLLOW/SET: a following value is set from the knob's kept position (through
    // the cutoff curve for the cutoff); a set one follows again.
    void toggleCutoffFollow();
    void toggleResonanceFollow();
    // The section's chip: following only while both follow; a press sets both from their knobs
    // when both followed, else makes both follow (cutoff first).
    bool filterFollowChipIsFollowing() const { return cutoffFollowing() && resonanceFollowing(); }
    void toggleFilterFollowChip();

    // ---- the exciter envelope ----
    float exciterKnob(ExciterEnvelopeStage stage) const;
    void setExciterKnob(ExciterEnvelopeStage stage, float normalized);
    // A stage's new knob position (already kept by the caller's binding): written into the patch
    // in seconds (sustain as its level), then the engine gets the onset delay, or for the other
    // stages the whole envelope as the patch holds it.
    void commitExciterContour(ExciterEnvelopeStage stage, float normalized);

    // ---- the playing rows ----
    // The motor dial's change: the engine gets the rate (0 at or below 0), the patch the rate
    // (present, also when 0) and then the step nearest it. The view state's step waits for the
    // next re-read.
    void commitMotorRate(float position);
    // A voice chip: the state, the engine, then the patch.
    void choosePolyphony(std::int64_t voices);
    // The chord picker: a real change goes to the engine and then the patch; the same chord
    // again does nothing.
    void chooseChord(std::int64_t raw);
    // The voicing selector: the state, the engine, then the patch.
    void chooseChordTable(std::int64_t table);

    // ---- the sheet ----
    // No front end for the contour and spread to act on: a classic exciter mode and slot A off.
    bool hasNoExciterFrontEnd() const;
    // The spread knob's change: the patch in seconds, then the engine.
    void commitSpread(float position);
    // The MODE selector's choice and a host write of the type: the knob, then the filter model.
    void chooseFilterMode(int segment) { followFilterMode(filterModePosition(segment)); }
    void followFilterMode(float position);
    // KEY TRACK typed in percent (clamped to 0…100) and a host write of its position.
    void typeKeyTrack(float percent);
    void followKeyTrack(float position);
    // DEPTH typed in percent: the knob, the engine, then the patch.
    void typeMotorDepth(float percent);

    // ---- the chain editor ----
    // The exciter envelope does nothing: no front end is armed (slot A off and a classic mode).
    bool exciterEnvelopeInert() const { return hasNoExciterFrontEnd(); }
    // The chain editor shows slot A alone: the sung voice is the exciter.
    bool chainEditorShowsSlotAAlone() const { return vocalSynthActive(); }
    // RESET: slot B off, no blend, the envelope and spread at the default patch's values (each
    // time through its knob curve and back), the filter following in low-pass. Slot A, slot B's
    // shaping, key tracking and the resonator stay as they are. The filter's engine calls come
    // only for values that change.
    void resetExciterChain();
    // The tamer chips read the patch; a press sends the opposite to the engine, then the patch.
    bool tameMultibandOn() const;
    bool tameSpectralOn() const;
    void pressTameMultiband();
    void pressTameSpectral();
    // A tamer's new state: the engine, then the patch.
    void setTameMultiband(bool on);
    void setTameSpectral(bool on);

private:
    OrvaneKit::OrvaneEngine* engine_;
    OrvaneKit::OrvanePatch* patch_;
};

} // namespace MirelumeApp
