/*
 * Works out what the cloud card shows and carries its edits to the engine, the patch and the
 * stores. reseed loads the display state and the stores from the patch. A knob move takes two
 * steps: setValue changes the shown value, and changed sends it to the engine and the patch. Size,
 * engine mode and clock live in stores taken from the inputs; the mode decides which controls are
 * active, the clock whether a readout may name a musical step instead of a percentage. Pointers in
 * the inputs may be null: a method then does nothing, skips that target or uses a fallback.
 */
#include "panels/model/CloudControlsModel.h"

#include "OrvaneKit/CloudEngineModeStore.h"
#include "OrvaneKit/CloudHeadDivisionLadder.h"
#include "OrvaneKit/CloudModesDistribution.h"
#include "OrvaneKit/CloudSharedSizeStore.h"
#include "OrvaneKit/GrainClock.h"
#include "OrvaneKit/OrvanePatch.h"
#include "OrvaneKit/ParticlesClockPush.h"
#include "OrvaneKit/ParticlesClockQuantizer.h"
#include "OrvaneKit/ParticlesClockState.h"
#include "OrvaneKit/ParticlesClockSweep.h"
#include "OrvaneKit/StretchHeadsLockStore.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace MirelumeApp {

using OrvaneKit::CloudModesDistribution;
using OrvaneKit::OrvaneModTarget;
using OrvaneKit::OrvaneParamAddress;
using OrvaneKit::OrvanePresetParams;
using OrvaneKit::ParticlesClock;
namespace Labels = OrvaneKit::CloudControlLabels;

namespace {

// format must take exactly one double. Text longer than 63 characters is cut, since snprintf stays
// within the buffer and ends it with a zero.
std::string printed(const char* format, double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, v);
    return buffer;
}

// Rounded half away from zero, as the readouts count.
long roundedAway(double v) { return std::lround(v); }

// Two floats differ for the display refreshes; a value that is not a number always differs.
bool differs(float a, float b) { return std::isnan(a) || std::isnan(b) || a != b; }

} // namespace

// ---- head encodings ----

namespace CloudHeadEncoding {

float speedPercent(float knob) {
    const float s = 2.0f * knob - 1.0f;
    return (s >= 0.0f ? 200.0f : -200.0f) * s * s;
}

float speedKnob(float percent) {
    // The square root works on the magnitude, so the sign is taken off here and put back: -50
    // percent gives sqrt(0.25) = 0.5 and knob 0.25. Amounts beyond 200 percent stop at the knob's
    // end.
    const float sign = percent > 0.0f ? 1.0f : (percent < 0.0f ? -1.0f : 0.0f);
    return 0.5f + 0.5f * sign * std::sqrt(std::min(std::fabs(percent) / 200.0f, 1.0f));
}

// The 48 semitones span -24 to +24 around the middle, so 0.75 gives 12. pitchLabel and snapPitch
// repeat this formula and must change with it.
float pitchSemitones(float knob) { return (knob - 0.5f) * 48.0f; }

// Inverse of pitchSemitones, held within the knob's travel: 12 gives 0.75, while 30 would give
// 1.125 and becomes 1.
float pitchKnob(float semitones) { return std::clamp(semitones / 48.0f + 0.5f, 0.0f, 1.0f); }

// Maps pan -1..1 onto 0..1, so centre 0 lands on 0.5.
float panKnob(float pan) { return std::clamp(pan * 0.5f + 0.5f, 0.0f, 1.0f); }

float divisionKnob(float beats) { return OrvaneKit::CloudHeadDivisionLadder::knob(beats); }

} // namespace CloudHeadEncoding

// ---- reseed ----

void CloudControlsModel::reseed() {
    if (!in_.patch) return;
    // A copy, so the store and setter calls below can't change the values while this function
    // still reads them.
    const OrvanePresetParams p = in_.patch->params.get();
    state.position = p.cloudPosition;
    // Must come before shared is read below, as heads that follow the shared size show what the
    // store holds then.
    if (in_.sharedSizeStore) in_.sharedSizeStore->set(p.cloudSize);
    state.density = p.cloudDensity;
    state.feedback = p.cloudFeedback;
    state.texture = p.cloudTexture;
    state.spread = p.cloudSpread;
    state.tone = p.cloudTone;
    state.jitter = p.cloudPositionJitter;
    state.seedDeterministic = p.cloudSeedDeterministic;
    if (in_.engineModeStore) in_.engineModeStore->reseed(p);
    if (in_.clockStore) in_.clockStore->reseed(p);
    state.lastPolledBpm = static_cast<double>(p.tempoBpm);
    if (in_.stretchLockStore) in_.stretchLockStore->reseed(p);

    // The number of head positions decides how many heads are loaded, three at most; without a
    // getter the list is empty and the head displays stay as they are.
    std::vector<float> positions = in_.headPos.get ? in_.headPos.get() : std::vector<float>{};
    const std::size_t n = std::min<std::size_t>(positions.size(), 3);
    const float shared = in_.sharedSizeStore ? in_.sharedSizeStore->size.get() : p.cloudSize;
    // Patch lists may be shorter than the head count: a missing entry takes the fallback, which
    // also sets the result's type.
    const auto entry = [](const auto& list, std::size_t i, auto fallback) {
        return i < list.size() ? static_cast<decltype(fallback)>(list[i]) : fallback;
    };
    for (std::size_t i = 0; i < n; ++i) {
        state.headOn[i] = entry(p.headEnabled, i, false);
        state.headSync[i] = entry(p.headSync, i, false);
        state.headSpeed[i] = CloudHeadEncoding::speedKnob(entry(p.headSpeedPercent, i, 0.0f));
        state.headPitch[i] = CloudHeadEncoding::pitchKnob(entry(p.headPitch, i, 0.0f));
        state.headPanV[i] = CloudHeadEncoding::panKnob(entry(p.headPan, i, 0.0f));
        state.headDiv[i] = CloudHeadEncoding::divisionKnob(entry(p.headSyncBeats, i, 0.0f));
        positions[i] = entry(p.headPosition, i, 0.0f);
        // A negative length means that the head follows the shared size, and a missing entry
        // counts as one: -1 shows the shared size, 0.25 shows 0.25.
        const float length = entry(p.headLoopLength, i, -1.0f);
        state.headLenFollow[i] = length < 0.0f;
        state.headLen[i] = state.headLenFollow[i] ? shared : length;
    }
    // Sent once as a whole list after the loop, with positions beyond the third unchanged.
    if (n > 0 && in_.headPos.set) in_.headPos.set(std::move(positions));
}

// Refreshes the shown lengths from the given list, writing only what differs. With a shared size
// of 0.4, the list -1, 0.25 shows 0.4 as following and 0.25 as the head's own; heads past the end
// of the list keep their display.
void CloudControlsModel::reseedHeadLengthDisplays(const std::vector<float>& lengths) {
    const std::size_t n = std::min(lengths.size(), state.headLen.size());
    const float shared = in_.sharedSizeStore ? in_.sharedSizeStore->size.get() : 0.5f;
    for (std::size_t i = 0; i < n; ++i) {
        const float v = lengths[i];
        const bool follow = v < 0.0f;
        const float shown = follow ? shared : v;
        if (state.headLenFollow[i] != follow) state.headLenFollow[i] = follow;
        if (differs(state.headLen[i], shown)) state.headLen[i] = shown;
    }
}

void CloudControlsModel::mirrorSharedLengthToFollowers() {
    const float shared = in_.sharedSizeStore ? in_.sharedSizeStore->size.get() : 0.5f;
    for (std::size_t i = 0; i < state.headLen.size(); ++i) {
        // A head with its own length is compared with itself here, so its value stays the same and
        // only followers take the shared size.
        const float shown = state.headLenFollow[i] ? shared : state.headLen[i];
        if (differs(state.headLen[i], shown)) state.headLen[i] = shown;
    }
}

// ---- readouts and rules ----

std::string CloudControlsModel::speedLabel(float knob) {
    // to_string writes the minus itself, so only the plus is added: 0.75 reads +50%, 0.25 reads
    // -50%, and 0.5 reads 0% without a sign.
    const long n = roundedAway(CloudHeadEncoding::speedPercent(knob));
    return (n >= 1 ? "+" : "") + std::to_string(n) + "%";
}

std::string CloudControlsModel::pitchLabel(float knob) {
    const long n = roundedAway((knob - 0.5) * 48.0);
    if (n == 0) return "0";
    std::string text = (n > 0 ? "+" : "") + std::to_string(n);
    // 7 and 19 semitones are a fifth and an octave plus a fifth, marked 5; 12 and 24 are one and
    // two octaves, marked 8. Knob 0.75 gives 12 and so carries the 8.
    const long magnitude = std::labs(n);
    if (magnitude == 7 || magnitude == 19) text += "\u00B75";
    if (magnitude == 12 || magnitude == 24) text += "\u00B78";
    return text;
}

float CloudControlsModel::snapPitch(float knob) {
    const double p = (static_cast<double>(knob) - 0.5) * 48.0;
    // lround has no defined result for a value that isn't a number, so that case leaves first.
    if (std::isnan(p)) return 0.0f;
    static constexpr std::array<double, 9> candidates{-24, -19, -12, -7, 0, 7, 12, 19, 24};
    double nearest = candidates.front();
    for (double c : candidates) {
        if (std::fabs(c - p) < std::fabs(nearest - p)) nearest = c;
    }
    double v = std::fabs(nearest - p) <= 1.25 ? nearest : static_cast<double>(std::lround(p));
    v = std::min(v, 24.0);
    // Knob 0 stands for -24 semitones, so this is the lower limit.
    if (v < -24.0) return 0.0f;
    return static_cast<float>(v / 48.0 + 0.5);
}

std::string CloudControlsModel::divLabel(float knob) const {
    // The same knob position names a speed in stretch mode and a division otherwise.
    return mode() == Mode::stretch ? OrvaneKit::CloudHeadDivisionLadder::speedLabel(knob)
                                   : OrvaneKit::CloudHeadDivisionLadder::label(knob);
}

std::optional<std::string> CloudControlsModel::syncLabel(Control c, float knob) const {
    // An empty result tells the callers to show a percentage instead. It comes without sync, patch
    // or engine, and also when the quantizer returns nothing for this control.
    if (clock() != ParticlesClock::sync || !in_.patch || !engine()) return std::nullopt;
    const OrvaneKit::ParticlesClockState s = OrvaneKit::ParticlesClockState::derive(
        in_.patch->params.get(), *engine(), CloudModesDistribution::clockVisible());
    // The readout names the grain-clock rung the engine plays.
    if (s.mode == Mode::granular && c == Control::density)
        return std::string(OrvaneKit::GrainClock::label(knob));
    const auto q = OrvaneKit::ParticlesClockQuantizer::quantize(knob, s.seat(c), s.context);
    if (!q) return std::nullopt;
    return q->label;
}

std::string CloudControlsModel::headLengthLabel(float knob, bool following) const {
    // Head lengths use the size control's steps. The equals sign marks a head that follows the
    // shared size, so 0.5 reads =50% when no sync label applies.
    const std::string text = syncLabel(Control::size, knob).value_or(percent(knob));
    return following ? "=" + text : text;
}

std::string CloudControlsModel::lbl(Control control) const {
    return std::string(Labels::label(control, mode(), in_.labelStyle));
}

bool CloudControlsModel::visible(Control control) const {
    // Under the dim treatment inactive controls stay on the card and opacity applies kInertOpacity
    // to them; otherwise they count as not visible.
    return in_.inertTreatment == CloudInertTreatment::dim || Labels::isActive(control, mode());
}

bool CloudControlsModel::freezeDimmed(Control control) const {
    // A control the mode already switches off doesn't count as dimmed by the freeze, so opacity
    // doesn't apply both factors to it.
    if (!Labels::isActive(control, mode())) return false;
    return !Labels::isActive(control, mode(), in_.frozen);
}

bool CloudControlsModel::grainClockOwnsOnsets() const {
    return clock() == ParticlesClock::sync && mode() == Mode::granular;
}

// Settles on one place for the mix control: a placement whose conditions fail falls back to the
// header, for instance engineLine while engineVisible is false.
MixSite CloudControlsModel::mixSite() const {
    const bool cloudish = in_.section == CloudSection::full || in_.section == CloudSection::cloud;
    if (in_.mixPlacement == CloudMixPlacement::motionKnob &&
        in_.knobGrouping == CloudKnobGrouping::materialMotion && cloudish)
        return MixSite::outputGroup;
    if (in_.mixPlacement == CloudMixPlacement::engineLine && CloudModesDistribution::engineVisible() &&
        cloudish)
        return MixSite::engineLine;
    return MixSite::header;
}

double CloudControlsModel::verticalInset() const {
    // Order matters: the refined cloud section would otherwise reach the last rule and get 2 or 4
    // instead of 0.
    if (in_.usesRefinedStudio && in_.section == CloudSection::cloud) return 0;
    if (in_.usesRefinedStudio && in_.section == CloudSection::playheadsRow) return 2;
    const bool cloudish = in_.section == CloudSection::full || in_.section == CloudSection::cloud;
    return in_.knobGrouping == CloudKnobGrouping::materialMotion && cloudish ? 2 : 4;
}

CloudControlsModel::Mode CloudControlsModel::mode() const {
    // Without a store the mode is the one for value 0. engineModeSelection returns the raw number
    // behind this enum.
    return OrvaneKit::cloudEngineModeOf(in_.engineModeStore ? in_.engineModeStore->mode.get() : 0);
}

ParticlesClock CloudControlsModel::clock() const {
    // Without a store the clock counts as free, which turns off the sync labels.
    return in_.clockStore ? in_.clockStore->effective() : ParticlesClock::free;
}

// ---- the header ----

const std::array<const char*, 4> CloudControlsModel::engineLabels{"GRAINS", "LOOP", "STRETCH", "SPECTRAL"};

std::string CloudControlsModel::engineMenuTitle(const std::string& label) {
    if (label.empty()) return label;
    std::string out = label;
    // The cast matters: toupper and tolower are undefined for negative char values other than EOF.
    // SPECTRAL becomes Spectral.
    out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
    for (std::size_t i = 1; i < out.size(); ++i)
        out[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[i])));
    return out;
}

std::vector<std::int64_t> CloudControlsModel::offeredModes() const {
    // Stays empty when the inputs set no limit. The span only views the inputs' list and copies
    // nothing.
    std::optional<std::span<const std::int64_t>> selectable;
    if (in_.selectableEngineModes) selectable = std::span<const std::int64_t>(*in_.selectableEngineModes);
    // The 4 is the length of engineLabels, so change both together.
    return OrvaneKit::CloudEngineSelectorOptions::visibleIndices(selectable, 4, engineModeSelection());
}

std::int64_t CloudControlsModel::engineModeSelection() const {
    return in_.engineModeStore ? in_.engineModeStore->mode.get() : 0;
}

bool CloudControlsModel::switching() const {
    return in_.engineModeStore && in_.engineModeStore->switching.get();
}

bool CloudControlsModel::selectMode(std::int64_t next) {
    if (!in_.engineModeStore || !engine() || !in_.patch) return false;
    // The store may refuse the switch; onChipApplied runs only after it accepts, and the caller
    // gets false otherwise.
    if (!in_.engineModeStore->select(next, *engine(), *in_.patch)) return false;
    if (in_.onChipApplied) in_.onChipApplied();
    return true;
}

bool CloudControlsModel::selectClock(ParticlesClock next) {
    if (!in_.clockStore || !engine() || !in_.patch) return false;
    if (!in_.clockStore->select(next, *in_.patch, *engine(), {})) return false;
    // Runs once the store has accepted the new clock, and before onChipApplied.
    if (in_.clockRepushTuningLadder) in_.clockRepushTuningLadder();
    if (in_.onChipApplied) in_.onChipApplied();
    return true;
}

bool CloudControlsModel::headerCarriesEngineMenu() const {
    // The menu also gives way when the mix sits in the engine line. headerMinimumHeight asks for
    // 44 only while this holds.
    return in_.usesRefinedStudio && in_.section == CloudSection::cloud &&
           in_.engineSelectorStyle == CloudEngineSelectorStyle::menu && mixSite() != MixSite::engineLine &&
           CloudModesDistribution::engineVisible();
}

bool CloudControlsModel::headerShowsSubtitle() const {
    return in_.showsSubtitle && !(in_.usesRefinedStudio && in_.section == CloudSection::cloud);
}

double CloudControlsModel::headerInset() const {
    return in_.usesRefinedStudio && in_.section == CloudSection::cloud ? 0 : 16;
}

double CloudControlsModel::headerMinimumHeight() const { return headerCarriesEngineMenu() ? 44 : 0; }

double CloudControlsModel::engineLineInset() const { return in_.section == CloudSection::full ? 16 : 8; }

bool CloudControlsModel::tempoPollRuns() const {
    // Reads the store's clock value directly, not the effective() that clock() uses.
    return CloudModesDistribution::clockVisible() && in_.clockStore &&
           in_.clockStore->clock.get() == ParticlesClock::sync;
}

void CloudControlsModel::tempoTick() {
    if (!engine() || !in_.patch) return;
    const double bpm = static_cast<double>(engine()->autoTempoBpm());
    // The sweep gets the engine's tempo and the last one kept, and returns the one to keep, which
    // the next tick passes in again.
    const double next = OrvaneKit::ParticlesClockSweep::tempoDidChange(bpm, state.lastPolledBpm, *in_.patch,
                                                                       *engine(), kTempoEpsilon);
    if (std::isnan(next) || std::isnan(state.lastPolledBpm) || next != state.lastPolledBpm)
        state.lastPolledBpm = next;
}

double CloudControlsModel::bpm() const {
    return in_.patch ? static_cast<double>(in_.patch->params.get().tempoBpm) : 120.0;
}

void CloudControlsModel::setBpm(double v) {
    if (!in_.patch || !engine()) return;
    // NaN is handled apart because clamp needs values that can be ordered; it becomes 20, the
    // lower limit. 400 becomes 300.
    v = std::isnan(v) ? 20.0 : std::clamp(v, 20.0, 300.0);
    const auto tempo = static_cast<float>(v);
    // An unchanged tempo ends here, which spares the edit, the engine call and the sweep.
    if (in_.patch->params.get().tempoBpm == tempo) return;
    in_.patch->edit([tempo](OrvanePresetParams& p) { p.tempoBpm = tempo; });
    engine()->setTempo(tempo);
    // Comes last, so that the patch edit and the engine's tempo call are done when the sweep runs.
    OrvaneKit::ParticlesClockSweep::run(*in_.patch, *engine());
}

std::string CloudControlsModel::hostTempoText() const {
    const double bpm = engine() ? static_cast<double>(engine()->autoTempoBpm()) : 0.0;
    return "HOST \u00B7 " + printed("%.1f", bpm);
}

std::string CloudControlsModel::patchTempoText() const { return printed("%.0f", bpm()); }

// ---- the cloud knobs ----

const std::array<CloudKnobSpec, 9>& CloudControlsModel::knobSpecs() {
    // spec uses the enum's number as the row index, so the rows must stay in the order of
    // CloudKnob. An empty optional marks a knob without that address or movement.
    static const std::array<CloudKnobSpec, 9> table{{
        {CloudKnob::mix, 0.65f, OrvaneParamAddress::textureMix, OrvaneModTarget::textureMix, "qv-mix-knob"},
        {CloudKnob::feedback, 0.0f, std::nullopt, std::nullopt, "qv-feedback-knob"},
        {CloudKnob::position, 0.0f, std::nullopt, std::nullopt, ""},
        {CloudKnob::size, 0.5f, OrvaneParamAddress::cloudSize, std::nullopt, ""},
        {CloudKnob::density, 0.6f, OrvaneParamAddress::cloudDensity, std::nullopt, ""},
        {CloudKnob::texture, 0.5f, OrvaneParamAddress::cloudTexture, OrvaneModTarget::cloudTexture, ""},
        {CloudKnob::spread, 0.7f, OrvaneParamAddress::cloudSpread, OrvaneModTarget::cloudSpread, ""},
        {CloudKnob::tone, 0.5f, OrvaneParamAddress::cloudTone, OrvaneModTarget::cloudTone, ""},
        {CloudKnob::jitter, 0.2f, std::nullopt, OrvaneModTarget::cloudPositionJitter, ""},
    }};
    return table;
}

const CloudKnobSpec& CloudControlsModel::spec(CloudKnob knob) {
    return knobSpecs()[static_cast<std::size_t>(knob)];
}

// mix has no Control, so callers must allow for an empty result: knobLabel uses MIX and inert
// returns false.
std::optional<CloudControlsModel::Control> CloudControlsModel::control(CloudKnob knob) {
    switch (knob) {
        case CloudKnob::mix:
            return std::nullopt;
        case CloudKnob::feedback:
            return Control::feedback;
        case CloudKnob::position:
            return Control::position;
        case CloudKnob::size:
            return Control::size;
        case CloudKnob::density:
            return Control::density;
        case CloudKnob::texture:
            return Control::texture;
        case CloudKnob::spread:
            return Control::spread;
        case CloudKnob::tone:
            return Control::tone;
        case CloudKnob::jitter:
            return Control::jitter;
    }
    return std::nullopt;
}

float CloudControlsModel::knobSize() const {
    return in_.usesRefinedStudio && in_.usesRoomyParticles && in_.section == CloudSection::cloud ? 64.0f
                                                                                                 : 50.0f;
}

std::string CloudControlsModel::knobLabel(CloudKnob knob) const {
    const auto c = control(knob);
    return c ? lbl(*c) : std::string("MIX");
}

// Reads where setValue writes: mix through the inputs' accessors, size from the shared store, the
// others from state. Without its source, mix reads 0 and size 0.5.
float CloudControlsModel::value(CloudKnob knob) const {
    switch (knob) {
        case CloudKnob::mix:
            return in_.mix && in_.mix->get ? in_.mix->get() : 0.0f;
        case CloudKnob::feedback:
            return state.feedback;
        case CloudKnob::position:
            return state.position;
        case CloudKnob::size:
            return in_.sharedSizeStore ? in_.sharedSizeStore->size.get() : 0.5f;
        case CloudKnob::density:
            return state.density;
        case CloudKnob::texture:
            return state.texture;
        case CloudKnob::spread:
            return state.spread;
        case CloudKnob::tone:
            return state.tone;
        case CloudKnob::jitter:
            return state.jitter;
    }
    return 0.0f;
}

// Changes the shown value; the engine and patch calls are made in changed, which leaves state
// alone.
void CloudControlsModel::setValue(CloudKnob knob, float v) {
    switch (knob) {
        case CloudKnob::mix:
            if (in_.mix && in_.mix->set) in_.mix->set(v);
            break;
        case CloudKnob::feedback:
            state.feedback = v;
            break;
        case CloudKnob::position:
            state.position = v;
            break;
        case CloudKnob::size:
            if (in_.sharedSizeStore) in_.sharedSizeStore->set(v);
            break;
        case CloudKnob::density:
            state.density = v;
            break;
        case CloudKnob::texture:
            state.texture = v;
            break;
        case CloudKnob::spread:
            state.spread = v;
            break;
        case CloudKnob::tone:
            state.tone = v;
            break;
        case CloudKnob::jitter:
            state.jitter = v;
            break;
    }
}

void CloudControlsModel::changed(CloudKnob knob, float v) {
    // Both targets are required, so a knob edit doesn't reach just one of them.
    if (!engine() || !in_.patch) return;
    OrvaneKit::OrvaneEngine& e = *engine();
    OrvaneKit::OrvanePatch& patch = *in_.patch;
    const auto write = [&patch](auto field) { patch.edit(field); };
    // Computed on demand and before the patch edit: the size and density pushes get the clock
    // state derived from the patch as it was before the new value.
    const auto derived = [&] {
        return OrvaneKit::ParticlesClockState::derive(patch.params.get(), e,
                                                      CloudModesDistribution::clockVisible());
    };
    switch (knob) {
        case CloudKnob::mix:
            e.setTextureMix(v);
            write([v](OrvanePresetParams& p) { p.textureMix = v; });
            break;
        case CloudKnob::feedback:
            e.setCloudFeedback(v);
            write([v](OrvanePresetParams& p) { p.cloudFeedback = v; });
            break;
        case CloudKnob::position:
            // The sweep writes the patch itself.
            OrvaneKit::ParticlesClockSweep::mainTimeDidChange(v, patch, e);
            break;
        case CloudKnob::size:
            OrvaneKit::ParticlesClockPush::cloudSize(v, e, derived());
            write([v](OrvanePresetParams& p) { p.cloudSize = v; });
            break;
        case CloudKnob::density:
            OrvaneKit::ParticlesClockPush::cloudDensity(v, e, derived());
            write([v](OrvanePresetParams& p) { p.cloudDensity = v; });
            break;
        case CloudKnob::texture:
            e.setCloudTexture(v);
            write([v](OrvanePresetParams& p) { p.cloudTexture = v; });
            break;
        case CloudKnob::spread:
            e.setCloudSpread(v);
            write([v](OrvanePresetParams& p) { p.cloudSpread = v; });
            break;
        case CloudKnob::tone:
            e.setCloudTone(v);
            write([v](OrvanePresetParams& p) { p.cloudTone = v; });
            break;
        case CloudKnob::jitter:
            e.setCloudPositionJitter(v);
            write([v](OrvanePresetParams& p) { p.cloudPositionJitter = v; });
            break;
    }
}

std::string CloudControlsModel::readout(CloudKnob knob, float v) const {
    switch (knob) {
        case CloudKnob::mix:
            return mixReadout(v);
        case CloudKnob::position:
        case CloudKnob::size:
        case CloudKnob::density:
            // These three knobs have a Control, so the dereference holds. A sync label wins;
            // without one the percentage shows.
            return syncLabel(*control(knob), v).value_or(percent(v));
        case CloudKnob::tone:
            return toneReadout(v);
        case CloudKnob::jitter:
            return jitterReadout(v);
        default:
            return percent(v);
    }
}

bool CloudControlsModel::inert(CloudKnob knob) const {
    const auto c = control(knob);
    return c && !Labels::isActive(*c, mode());
}

double CloudControlsModel::opacity(CloudKnob knob) const {
    double o = inert(knob) ? kInertOpacity : 1.0;
    // Feedback and size have a Control, so the dereference holds. The factor meets only an opacity
    // of 1, as freezeDimmed is false for inert knobs.
    if ((knob == CloudKnob::feedback || knob == CloudKnob::size) && freezeDimmed(*control(knob)))
        o *= kFreezeOpacity;
    return o;
}

std::string CloudControlsModel::mixReadout(float k) {
    // The ends get names, within 0.001 of 0 and 1. Between them the cast cuts the fraction: 0.759
    // reads 75%, where percent would round to 76%.
    if (k <= 0.001f) return "ORVANE";
    if (k >= 0.999f) return "PARTICLES";
    return std::to_string(static_cast<long>(k * 100.0f)) + "%";
}

std::string CloudControlsModel::toneReadout(float k) {
    // Positions from 0.46 to 0.54, both limits included, read flat.
    if (k < 0.46f) return "dark";
    if (k > 0.54f) return "bright";
    return "flat";
}

std::string CloudControlsModel::jitterReadout(float k) {
    const double ms = static_cast<double>(OrvaneKit::OrvaneEngine::cloudPositionJitterSeconds(k)) * 1000.0;
    // Short times keep one decimal: 4.26 reads 4.3 ms, while 42.6 reads 43 ms.
    return printed(ms < 10.0 ? "%.1f ms" : "%.0f ms", ms);
}

std::string CloudControlsModel::percent(float k) { return printed("%.0f%%", static_cast<double>(k) * 100.0); }

// ---- the seed ----

void CloudControlsModel::setSeed(bool deterministic) {
    state.seedDeterministic = deterministic;
    // Engine and patch are checked apart, unlike in changed: the new seed state is kept and goes
    // to whichever target is present.
    if (engine()) engine()->setCloudSeedDeterministic(deterministic);
    if (in_.patch)
        in_.patch->edit([deterministic](OrvanePresetParams& p) { p.cloudSeedDeterministic = deterministic; });
}

std::string CloudControlsModel::seedHelp(bool deterministic) {
    return deterministic ? "SEED: REGULAR. Even, repeatable grain placement. Click for SCATTER."
                         : "SEED: SCATTER. Probabilistic grain placement. Click for REGULAR.";
}

} // namespace MirelumeApp
