// The resonator panel's playing rows (motor, voices, chord, voicing) and its sheet's controls
// (spread, filter setup, motor depth, the tamers): each writes the engine and the patch in the
// order the panel's two-step rule gives, and the filter's values go through the filter model.
#include "panels/resonator/model/ResonatorPanelState.h"

#include "OrvaneKit/KnobCurves.h"
#include "OrvaneKit/OrvaneEngine.h"
#include "OrvaneKit/OrvanePatch.h"
#include "OrvaneKit/ResonatorChord.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace MirelumeApp {

using namespace OrvaneKit;

namespace {

// A typed percentage as a 0…1 value; a value that is not a number counts as 0.
float percentToUnit(float percent) {
    // The `>=` test is false for NaN as well as for negatives, so both end at 0; a typed 150
    // becomes 1.5 and is capped at 1.
    const float v = percent / 100.0f;
    return v >= 0.0f ? std::min(v, 1.0f) : 0.0f;
}

} // namespace

// An exponential curve from 0.5 Hz just above position 0 to 9 Hz at 1, so equal turns multiply the
// rate equally: 0.5 gives about 2.12 Hz. Zero, negatives and NaN mean off and give exactly 0, the
// value motorSpeedForRate tests for.
float motorRateHzOf(float position) {
    if (!(position > 0.0f)) return 0.0f;
    return 0.5f * std::pow(18.0f, position);
}

std::string motorRateReadout(float position) {
    if (!(position > 0.0f)) return "OFF";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f Hz", static_cast<double>(motorRateHzOf(position)));
    return text;
}

// Sorts a rate into the nearest of the steps motorRateKnobFrom uses, 2.5, 5.5 and 9 Hz: the limits
// 4 and 7.25 are the midpoints between them. Exactly 0 is speed 0, so a slow 0.5 Hz still counts
// as speed 1.
std::int64_t motorSpeedForRate(float hz) {
    if (hz == 0.0f) return 0;
    if (hz < 4.0f) return 1;
    if (hz < 7.25f) return 2;
    return 3;
}

std::string voiceChipLabel(std::int64_t voices) {
    return voices == 1 ? std::string("1 voice") : std::to_string(voices) + " voices";
}

std::string voiceChipIdentifier(std::int64_t voices) { return "qv-voices-" + std::to_string(voices); }

std::string voiceChipHelp(std::int64_t voices) {
    return "Use " + std::to_string(voices) + " resonator voice" + (voices == 1 ? "" : "s");
}

std::vector<SlotPickerRow<std::int64_t>> chordPickerRows() {
    std::vector<SlotPickerRow<std::int64_t>> rows;
    for (ResonatorChord chord : EnumCases<ResonatorChord>::values)
        rows.push_back({std::string(displayName(chord)), static_cast<std::int64_t>(chord), true});
    return rows;
}

bool excitationFilterInertOn(std::int64_t model) { return model == 3 || model >= 6; }
bool sheetShowsVoicingGroup(std::int64_t model) { return model == kSympQuantModel || model > 5; }
bool sheetShowsScale(std::int64_t model) { return model >= 6; }
bool sheetShowsVoicingSelector(std::int64_t model) { return model == kSympQuantModel; }

// The comparisons are exact, so a blend such as 0.3 belongs to no segment and gives -1, as does
// NaN. filterModePosition turns 0, 1 and 2 back into 0, 0.5 and 1, but would read -1 as the last
// segment.
int filterModeSegment(float position) {
    if (position <= 0.0f) return 0;
    if (position == 0.5f) return 1;
    if (position >= 1.0f) return 2;
    return -1;
}

float filterModePosition(int segment) {
    if (segment == 0) return 0.0f;
    if (segment == 1) return 0.5f;
    return 1.0f;
}

std::string exciterSpreadReadout(float position) { return exciterSecLabel(exciterSpreadSeconds(position)); }

void ResonatorPanelCore::commitMotorRate(float position) {
    const float hz = motorRateHzOf(position);
    if (engine_) engine_->setMotorRate(hz);
    if (!patch_) return;
    // One edit stores the exact rate and its coarse speed together, so the two agree; reseed
    // rebuilds the knob from the rate and needs the speed when the patch has no rate.
    patch_->edit([&](OrvanePresetParams& p) {
        p.motorRateHz = hz;
        p.motorSpeed = motorSpeedForRate(hz);
    });
}

void ResonatorPanelCore::choosePolyphony(std::int64_t voices) {
    state.polyphony = voices;
    if (engine_) engine_->setResonatorPolyphony(voices);
    if (patch_) patch_->edit([&](OrvanePresetParams& p) { p.resonatorPolyphony = voices; });
}

// Picking the chord already held returns before the engine call and the patch edit;
// choosePolyphony and chooseChordTable make no such test.
void ResonatorPanelCore::chooseChord(std::int64_t raw) {
    if (raw == state.chord) return;
    state.chord = raw;
    if (engine_) engine_->setResonatorChord(raw);
    if (patch_) patch_->edit([&](OrvanePresetParams& p) { p.resonatorChord = raw; });
}

void ResonatorPanelCore::chooseChordTable(std::int64_t table) {
    state.chordTable = table;
    if (engine_) engine_->setResonatorChordTable(table);
    if (patch_) patch_->edit([&](OrvanePresetParams& p) { p.chordTable = table; });
}

// Tests the mode as resolved for the current model, not the stored one. The limit of 7 matches
// exciterFrontEndArmingNote, which names the modes above 6.
bool ResonatorPanelCore::hasNoExciterFrontEnd() const {
    return rawValue(effectiveExciterMode()) < 7 && slotAKind() == ExciterSlotKind::off;
}

void ResonatorPanelCore::commitSpread(float position) {
    state.exciterSpreadKnob = position;
    const float seconds = exciterSpreadSeconds(position);
    if (patch_) patch_->edit([&](OrvanePresetParams& p) { p.exciterSpread = seconds; });
    if (engine_) engine_->setExciterSpread(seconds);
}

// The callbacks that reseed installs carry the value on to the patch and the engine; before the
// first reseed there are none, and the value stays in the filter model.
void ResonatorPanelCore::followFilterMode(float position) {
    state.excitationModeKnob = position;
    excitation.setExcitationMode(position);
}

void ResonatorPanelCore::typeKeyTrack(float percent) { followKeyTrack(percentToUnit(percent)); }

void ResonatorPanelCore::followKeyTrack(float position) {
    state.excitationKeyTrackKnob = position;
    excitation.setExcitationKeyTrack(position);
}

void ResonatorPanelCore::typeMotorDepth(float percent) {
    const float depth = percentToUnit(percent);
    state.motorDepthKnob = depth;
    if (engine_) engine_->setMotorDepth(depth);
    if (patch_) patch_->edit([&](OrvanePresetParams& p) { p.motorDepth = depth; });
}

// The tamers have no copy in the view state: the patch is the source, so without one both read as
// off and a press starts from off.
bool ResonatorPanelCore::tameMultibandOn() const { return patch_ && patch_->params.get().tameMultiband; }
bool ResonatorPanelCore::tameSpectralOn() const { return patch_ && patch_->params.get().tameSpectral; }

void ResonatorPanelCore::pressTameMultiband() {
    tamerChipPress(tameMultibandOn(), [this](bool on) { setTameMultiband(on); });
}

void ResonatorPanelCore::pressTameSpectral() {
    tamerChipPress(tameSpectralOn(), [this](bool on) { setTameSpectral(on); });
}

void ResonatorPanelCore::setTameMultiband(bool on) {
    if (engine_) engine_->setTameMultiband(on);
    if (patch_) patch_->edit([&](OrvanePresetParams& p) { p.tameMultiband = on; });
}

void ResonatorPanelCore::setTameSpectral(bool on) {
    if (engine_) engine_->setTameSpectral(on);
    if (patch_) patch_->edit([&](OrvanePresetParams& p) { p.tameSpectral = on; });
}

} // namespace MirelumeApp
