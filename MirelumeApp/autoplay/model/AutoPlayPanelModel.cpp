/*
 * Turns the driver's configuration, the caller's bindings, the tuning model and the patch into the
 * panel's texts and states, and turns control moves back into writes. The configuration setters go
 * through assign, which copies the driver's current configuration, changes one field and hands the
 * whole back with setConfig, so the other fields survive. Key, scale and disclosure go through
 * optional callbacks that have a fallback when unset. The content height is the one value this
 * model changes in itself; the rest is read again on each call.
 */
#include "autoplay/model/AutoPlayPanelModel.h"

#include "autoplay/model/AutoConfigContentModel.h"
#include "autoplay/model/AutoPlayTexts.h"
#include "model/TuningModel.h"

#include <OrvaneKit/EnumSupport.h>
#include <OrvaneKit/MidiNoteNames.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace MirelumeApp {

using OrvaneKit::ArpPattern;
using OrvaneKit::AutoConfig;
using OrvaneKit::AutoMode;
using OrvaneKit::AutoTuringLength;
using OrvaneKit::GlissScale;

namespace {

// The exciterMode value that showsVocalize asks for before the vocalize control appears.
constexpr int kExternalExciter = 6;
// Highest index stepLength may cast to AutoTuringLength, whose values have to run from 0 to 7
// without gaps for that cast to hold.
constexpr int kLastRung = 7;

} // namespace

// The driver is kept by reference and the tuning model as a plain pointer, so both must outlive
// this object. The tuning model and the brightness setting may be null, and their readers here
// check for that.
AutoPlayPanelModel::AutoPlayPanelModel(AutoPlayerDriver& driver, TuningModel* tuning,
                                       AutoPanelBindings bindings,
                                       std::shared_ptr<VelocityBrightnessSetting> velocityToBrightness)
    : driver_(driver), tuning_(tuning), bindings_(std::move(bindings)),
      velocity_(std::move(velocityToBrightness)) {}

// ---- frame ----

double AutoPlayPanelModel::ceiling(std::optional<double> availableScreenHeight) {
    if (!availableScreenHeight) return kNoScreenCeiling;
    // A screen of 900 gives 760; one of 400 would give 260 and is raised to 320.
    return std::max(*availableScreenHeight - kScreenMargin, kMinimumCeiling);
}

bool AutoPlayPanelModel::reportContentHeight(double height) {
    // The comparison is with the last accepted height, so small changes add up until they pass the
    // tolerance: from 650, a report of 650.5 is ignored and 650.6 is taken. NaN and infinity are
    // refused first, because a stored one would spoil later comparisons and panelHeight.
    if (!std::isfinite(height) || !(std::fabs(height - contentHeight_) > kHeightTolerance)) return false;
    contentHeight_ = height;
    return true;
}

// ---- mode and pattern ----

bool AutoPlayPanelModel::isTuring() const { return driver_.config().mode.kind == AutoMode::Kind::turing; }

ArpPattern AutoPlayPanelModel::arpPattern() const {
    const AutoMode& mode = driver_.config().mode;
    // The pattern is read only in arp mode, so the other modes give a fixed answer whatever the
    // field holds.
    return mode.kind == AutoMode::Kind::arp ? mode.pattern : ArpPattern::up;
}

void AutoPlayPanelModel::chooseArp(ArpPattern pattern) const {
    assign([pattern](AutoConfig& c) { c.mode = AutoMode::arp(pattern); });
}

const std::vector<std::pair<std::string, ArpPattern>>& AutoPlayPanelModel::chips() {
    return AutoConfigContentModel::chips();
}

// ---- key, scale, tuning ----

std::int64_t AutoPlayPanelModel::rootPitchClass() const {
    // An unset callback reads as pitch class 0, which keyTitle then names.
    return bindings_.rootPitchClass ? bindings_.rootPitchClass() : 0;
}

std::string AutoPlayPanelModel::keyTitle() const {
    return std::string(OrvaneKit::midiPitchClassNameGlyph(rootPitchClass()));
}

std::vector<std::string> AutoPlayPanelModel::keyNames() {
    std::vector<std::string> names;
    // The position in the list is the pitch class, 0 to 11, so a row's index can be passed to
    // chooseKey.
    for (int i = 0; i < 12; ++i) names.emplace_back(OrvaneKit::midiPitchClassNameGlyph(i));
    return names;
}

void AutoPlayPanelModel::chooseKey(std::int64_t pitchClass) const {
    if (bindings_.setRootPitchClass) bindings_.setRootPitchClass(pitchClass);
}

std::vector<AutoPlayPanelModel::ScaleSection> AutoPlayPanelModel::scaleSections() {
    std::vector<ScaleSection> sections;
    // One section per family in the order of the enum's cases, with the rows in the order scales
    // gives them.
    for (const auto family : OrvaneKit::EnumCases<OrvaneKit::GlissScaleFamily>::values) {
        ScaleSection section{std::string(OrvaneKit::label(family)), {}};
        for (const GlissScale s : OrvaneKit::scales(family))
            section.rows.emplace_back(OrvaneKit::label(s), s);
        sections.push_back(std::move(section));
    }
    return sections;
}

GlissScale AutoPlayPanelModel::scale() const {
    return bindings_.scale ? bindings_.scale() : GlissScale::dorian;
}

void AutoPlayPanelModel::chooseScale(GlissScale s) const {
    if (bindings_.setScale) bindings_.setScale(s);
}

bool AutoPlayPanelModel::tuningActive() const { return tuning_ && tuning_->isActive(); }

bool AutoPlayPanelModel::tuningReplacesScale() const {
    // The order of the checks matters: tuningActive rules out a null model, and tuning() is tested
    // before it is dereferenced. A twelve-degree tuning leaves the scale choice in place.
    return tuningActive() && tuning_->tuning() && tuning_->tuning()->degreesPerPeriod() != 12;
}

std::string AutoPlayPanelModel::scaleTitle() const {
    // Reaching this return means tuning_ is not null, since tuningReplacesScale has tested it.
    if (tuningReplacesScale()) return tuning_->currentLabel();
    return std::string(OrvaneKit::label(scale()));
}

std::string AutoPlayPanelModel::tuningLabel() const { return tuning_ ? tuning_->currentLabel() : "STANDARD"; }

// ---- length ----

AutoTuringLength AutoPlayPanelModel::lengthRung() const {
    return OrvaneKit::autoTuringLengthFrom(driver_.config().steps);
}

std::string AutoPlayPanelModel::lengthText() const { return std::to_string(OrvaneKit::steps(lengthRung())); }

std::string AutoPlayPanelModel::lengthAccessibleValue() const { return lengthText() + " steps"; }

bool AutoPlayPanelModel::canShorten() const { return lengthRung() != AutoTuringLength::two; }

bool AutoPlayPanelModel::canLengthen() const { return lengthRung() != AutoTuringLength::sixteen; }

void AutoPlayPanelModel::stepLength(int delta) const {
    // Moves along the rungs rather than by a number of steps, and stops at the ends: from index 7
    // a delta of 1 stays at 7. What is stored is the rung's own step count.
    const int index = std::clamp(static_cast<int>(lengthRung()) + delta, 0, kLastRung);
    const std::int64_t count = OrvaneKit::steps(static_cast<AutoTuringLength>(index));
    assign([count](AutoConfig& c) { c.steps = count; });
}

// ---- clock and rate ----

void AutoPlayPanelModel::setSync(bool sync) const {
    assign([sync](AutoConfig& c) { c.sync = sync; });
}

void AutoPlayPanelModel::chooseDivision(OrvaneKit::AutoDivision division) const {
    assign([division](AutoConfig& c) { c.division = division; });
}

std::string AutoPlayPanelModel::secondsLabel(double seconds) { return autoFormatted("%.3g s", seconds); }

std::string AutoPlayPanelModel::rateTitle() const {
    const AutoConfig& c = driver_.config();
    // The title follows the clock in use; the division and the free time are separate fields, so
    // switching sync keeps both.
    return c.sync ? std::string(OrvaneKit::displayName(c.division)) : secondsLabel(c.stepSeconds);
}

const std::vector<double>& AutoPlayPanelModel::freeTimes() {
    static const std::vector<double> times{0.25, 0.375, 0.5, 0.75, 1.0, 1.5, 2.0, 3.0, 4.0};
    return times;
}

bool AutoPlayPanelModel::freeTimeChecked(double seconds) const {
    // A tolerance instead of equality, so a stored 0.3752 still ticks 0.375 while 0.376 ticks
    // nothing.
    return std::fabs(driver_.config().stepSeconds - seconds) < kFreeTimeTolerance;
}

void AutoPlayPanelModel::chooseFreeTime(double seconds) const {
    assign([seconds](AutoConfig& c) { c.stepSeconds = seconds; });
}

// ---- readouts ----

AutoPlayPanelModel::Readout AutoPlayPanelModel::readout() const {
    // Without a live host tempo the answer is standalone whatever sync says; sync only tells the
    // two host cases apart.
    if (!driver_.hasLiveHostTempo()) return Readout::standalone;
    return driver_.config().sync ? Readout::hostSynced : Readout::hostFree;
}

std::string AutoPlayPanelModel::readoutText(double bpm) const {
    // Sixty over the tempo is the length of a beat, so a division of one beat at 120 BPM gives 60
    // × 1 / 120 = 0.5 s.
    const double seconds = 60.0 * OrvaneKit::beats(driver_.config().division) / bpm;
    return autoFormatted("%.0f", bpm) + " BPM  \u00b7  every " + autoFormatted("%.3g", seconds) + " s";
}

std::string AutoPlayPanelModel::freeReadout() const {
    return "every " + autoFormatted("%.3g", driver_.config().stepSeconds) + " s";
}

std::string AutoPlayPanelModel::standaloneLine(double bpm) const {
    if (driver_.config().sync) return readoutText(bpm);
    // With sync off the tempo is still shown, but the interval comes from the stored step time and
    // does not depend on it.
    return autoFormatted("%.0f", bpm) + " BPM  \u00b7  " + freeReadout();
}

std::string AutoPlayPanelModel::readoutLine(double bpm) const {
    // The bpm argument counts only in the standalone case; a synced host shows the engine's tempo,
    // and a free one shows no tempo.
    switch (readout()) {
        case Readout::standalone:
            return standaloneLine(bpm);
        case Readout::hostSynced:
            return readoutText(static_cast<double>(driver_.engine().autoTempoBpm()));
        case Readout::hostFree:
            return freeReadout();
    }
    return {};
}

bool AutoPlayPanelModel::editTempo(double bpm) const { return autoTempoEdit(driver_, bpm); }

// ---- faders ----

std::string AutoPlayPanelModel::percent(float value) {
    const float scaled = value * 100.0f;
    // Checked before the cast, because converting a non-finite value or one beyond the range of
    // long long is undefined.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2e18f) return "0%";
    return std::to_string(static_cast<long long>(std::round(scaled))) + "%";
}

std::string AutoPlayPanelModel::held(float value) { return percent(value) + " held"; }

void AutoPlayPanelModel::setLock(float v) const {
    assign([v](AutoConfig& c) { c.lock = v; });
}

void AutoPlayPanelModel::setGateLock(float v) const {
    assign([v](AutoConfig& c) { c.gateLock = v; });
}

void AutoPlayPanelModel::setRange(float v) const {
    assign([v](AutoConfig& c) { c.range = v; });
}

void AutoPlayPanelModel::setProbability(float v) const {
    assign([v](AutoConfig& c) { c.probability = v; });
}

void AutoPlayPanelModel::setDensity(float v) const {
    // Density is the complement of the stored rest probability: a fader at 0.75 stores 0.25, and
    // density() turns it back.
    assign([v](AutoConfig& c) { c.restProb = 1.0f - v; });
}

float AutoPlayPanelModel::accent() const {
    // A stored jitter outside 0 to 64 is clamped for display only: 32 reads 0.5, and 100 reads 1.
    return static_cast<float>(std::clamp<std::int64_t>(driver_.config().velocityJitter, 0, 64)) / 64.0f;
}

void AutoPlayPanelModel::setAccent(float v) const {
    // Finiteness is tested first because clamp lets NaN through, and the integer cast below needs
    // a real number.
    const float c = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
    // The fader snaps to 64ths: 0.3 gives 19.2, stored as 19, which accent() reads back as
    // 0.296875.
    const auto jitter = static_cast<std::int64_t>(std::round(64.0f * c));
    assign([jitter](AutoConfig& config) { config.velocityJitter = jitter; });
}

std::string AutoPlayPanelModel::gateReadout() const {
    return percent(static_cast<float>(driver_.config().gateFraction));
}

bool AutoPlayPanelModel::showsVocalize() const {
    const auto& p = driver_.patch().params.get();
    // Both conditions are needed: the vocal synth switched on and the exciter in the one mode that
    // qualifies.
    return p.vocalSynth && p.exciterMode == kExternalExciter;
}

float AutoPlayPanelModel::vocalize() const { return driver_.patch().params.get().vocalVocalize; }

void AutoPlayPanelModel::setVocalize(float v) const {
    // The panel hears the driver, not the patch: announce first so it redraws.
    driver_.objectWillChange();
    // The patch keeps the value that vocalize() reads back; the engine is told separately on the
    // next line.
    driver_.patch().edit([v](OrvaneKit::OrvanePresetParams& p) { p.vocalVocalize = v; });
    driver_.engine().setVocalVocalize(v);
}

// Without a setting object the hint is shown, as it is when the switch is off.
bool AutoPlayPanelModel::showsAccentHint() const { return !(velocity_ && velocity_->on()); }

// ---- disclosure ----

bool AutoPlayPanelModel::playingOptionsOpen() const {
    return bindings_.showsPlayingOptions && bindings_.showsPlayingOptions();
}

void AutoPlayPanelModel::togglePlayingOptions() const {
    // Writes the opposite of what the getter reports now. With no getter the section counts as
    // closed, so this asks for open.
    if (bindings_.setShowsPlayingOptions) bindings_.setShowsPlayingOptions(!playingOptionsOpen());
}

} // namespace MirelumeApp
