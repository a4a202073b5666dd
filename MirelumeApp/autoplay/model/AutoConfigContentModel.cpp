/*
 * Turns the driver's current configuration into captions and fader positions, and turns control
 * moves back into configuration edits. Reads go straight to the driver, while the configuration
 * setters hand assign a small lambda that changes one field of a copy, which then goes to the
 * driver whole. Conversions between fader positions, divisions and seconds are left to
 * AutoConfigTexts, so captions and faders share one mapping. Tempo takes a separate path at the
 * end, through the patch and the engine.
 */
#include "autoplay/model/AutoConfigContentModel.h"

#include "autoplay/model/AutoPlayTexts.h"

#include <OrvaneKit/ParticlesClockSweep.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace MirelumeApp {

using OrvaneKit::ArpPattern;
using OrvaneKit::AutoConfig;
using OrvaneKit::AutoMode;

bool AutoConfigContentModel::showsChips() const { return driver_.config().mode.kind == AutoMode::Kind::arp; }

bool AutoConfigContentModel::showsLoop() const {
    return driver_.config().mode.kind == AutoMode::Kind::turing;
}

bool AutoConfigContentModel::synced() const { return driver_.config().sync; }

// Built once on first use, so the returned reference stays valid for later calls.
const std::vector<std::pair<std::string, ArpPattern>>& AutoConfigContentModel::chips() {
    static const std::vector<std::pair<std::string, ArpPattern>> all{
        {"UP", ArpPattern::up},         {"DOWN", ArpPattern::down},       {"UP\u00b7DN", ArpPattern::upDown},
        {"RANDOM", ArpPattern::random}, {"CONVRG", ArpPattern::converge}, {"DIVERG", ArpPattern::diverge},
        {"PEDAL", ArpPattern::pedal},   {"SHUFFL", ArpPattern::shuffle}};
    return all;
}

ArpPattern AutoConfigContentModel::chipSelection() const {
    const AutoMode& mode = driver_.config().mode;
    return mode.kind == AutoMode::Kind::arp ? mode.pattern : ArpPattern::up;
}

// Replaces the whole mode, not just its pattern, so a call made in another mode also switches to
// the arpeggio.
void AutoConfigContentModel::chooseChip(ArpPattern pattern) const {
    assign([pattern](AutoConfig& c) { c.mode = AutoMode::arp(pattern); });
}

// The division and the free step time both stay stored, so switching back brings the earlier rate
// with it.
void AutoConfigContentModel::setSync(bool sync) const {
    assign([sync](AutoConfig& c) { c.sync = sync; });
}

std::string AutoConfigContentModel::rateCaption() const {
    const AutoConfig& c = driver_.config();
    if (!c.sync) return AutoConfigTexts::freeRateCaption(c.stepSeconds);
    const double bpm = hostTempo() ? static_cast<double>(driver_.engine().autoTempoBpm()) : patchTempo();
    return AutoConfigTexts::syncedRateCaption(c.division, bpm);
}

float AutoConfigContentModel::divisionPosition() const {
    return AutoConfigTexts::divisionPosition(driver_.config().division);
}

// Uses the same conversion as divisionReadout, so the text shown for a position names the division
// stored for it.
void AutoConfigContentModel::moveDivision(float position) const {
    const auto division = AutoConfigTexts::division(position);
    assign([division](AutoConfig& c) { c.division = division; });
}

std::string AutoConfigContentModel::divisionReadout(float position) {
    return std::string(OrvaneKit::displayName(AutoConfigTexts::division(position)));
}

float AutoConfigContentModel::freeRatePosition() const {
    return AutoConfigTexts::freeRatePosition(driver_.config().stepSeconds).value_or(0.0f);
}

void AutoConfigContentModel::moveFreeRate(float position) const {
    const double seconds = AutoConfigTexts::freeRateSeconds(position);
    assign([seconds](AutoConfig& c) { c.stepSeconds = seconds; });
}

std::string AutoConfigContentModel::freeRateReadout() const {
    return AutoConfigTexts::freeRateReadout(driver_.config().stepSeconds);
}

std::string AutoConfigContentModel::loopCaption() const {
    return AutoConfigTexts::loopCaption(driver_.config().lock);
}

// The lock value is itself the fader position, passed both ways without conversion or clamping
// here; probability works the same way.
float AutoConfigContentModel::loopPosition() const { return driver_.config().lock; }

void AutoConfigContentModel::moveLoop(float position) const {
    assign([position](AutoConfig& c) { c.lock = position; });
}

std::string AutoConfigContentModel::probabilityCaption() const {
    return AutoConfigTexts::probabilityCaption(driver_.config().probability);
}

float AutoConfigContentModel::probabilityPosition() const { return driver_.config().probability; }

void AutoConfigContentModel::moveProbability(float position) const {
    assign([position](AutoConfig& c) { c.probability = position; });
}

double AutoConfigContentModel::patchTempo() const {
    return static_cast<double>(driver_.patch().params.get().tempoBpm);
}

std::string AutoConfigContentModel::hostTempoText() const {
    return "HOST \u00b7 " + autoFormatted("%.1f", static_cast<double>(driver_.engine().autoTempoBpm()));
}

std::string AutoConfigContentModel::bpmText(double bpm) { return autoFormatted("%.0f", bpm); }

// NaN needs its own test because std::clamp would return it unchanged, and as it equals nothing,
// the check for an unchanged tempo would not stop it. Infinities clamp normally: 500 or infinity
// gives 300, and 5 gives 20.
bool autoTempoEdit(AutoPlayerDriver& driver, double bpm) {
    const double limited = std::isnan(bpm) ? AutoConfigContentModel::kMinimumBpm
                                           : std::clamp(bpm, AutoConfigContentModel::kMinimumBpm,
                                                        AutoConfigContentModel::kMaximumBpm);
    // Narrowing comes before the comparison because the patch holds single precision. A repeated
    // 120.1 would otherwise differ from its stored, rounded form and be written again each time.
    const float t = static_cast<float>(limited);
    OrvaneKit::OrvanePatch& patch = driver.patch();
    if (t == patch.params.get().tempoBpm) return false;
    patch.edit([t](OrvaneKit::OrvanePresetParams& p) { p.tempoBpm = t; });
    driver.engine().setTempo(t);
    // Runs last, so that the patch and the engine it receives have both been given the new tempo.
    OrvaneKit::ParticlesClockSweep::run(patch, driver.engine());
    return true;
}

} // namespace MirelumeApp
