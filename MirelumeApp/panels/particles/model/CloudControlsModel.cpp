/*
 * Backs a panel of sound knobs: it keeps the values the knobs show, formats their readouts,
 * decides which controls appear, and passes changes on to an engine and a patch. A reseed copies
 * the patch into the display state and the stores. After that a knob movement takes two separate
 * calls: setValue or setHeadValue stores the shown 0 to 1 value, and changed or headChanged
 * converts it where needed, pushes it to the engine and edits the patch. Size lives in a shared
 * store, because heads without their own loop length show it too. The CloudInstances functions at
 * the end prepare the inputs for four layouts.
 */
#include "panels/particles/model/CloudControlsModel.h"

#include "OrvaneKit/CloudEngineModeStore.h"
#include "OrvaneKit/CloudHeadDivisionLadder.h"
#include "OrvaneKit/CloudHeadRatioLadder.h"
#include "OrvaneKit/ParticlesClockTuning.h"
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

// The format must consume exactly one double. Output longer than 63 characters is cut, because
// snprintf keeps the last byte of the buffer for the terminator.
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

// The knob is centred on 0.5 and the distance from centre is squared with its sign kept, so slow
// speeds get more travel. Knob 0.75 gives s = 0.5 and 200 * 0.25 = 50 percent; knob 0.25 gives
// -50, and the ends give -200 and 200.
float speedPercent(float knob) {
    const float s = 2.0f * knob - 1.0f;
    return (s >= 0.0f ? 200.0f : -200.0f) * s * s;
}

// Inverse of speedPercent, using a square root: 50 percent gives sqrt(0.25) = 0.5 and so knob
// 0.75. Magnitudes above 200 are held at the ends of the knob, and zero lands on 0.5 because its
// sign is 0.
float speedKnob(float percent) {
    const float sign = percent > 0.0f ? 1.0f : (percent < 0.0f ? -1.0f : 0.0f);
    return 0.5f + 0.5f * sign * std::sqrt(std::min(std::fabs(percent) / 200.0f, 1.0f));
}

// The full travel covers 48 semitones around the centre, from -24 at knob 0 to +24 at knob 1.
float pitchSemitones(float knob) { return (knob - 0.5f) * 48.0f; }

// Values past 24 semitones either way are held at the ends, so they do not survive a round trip
// through the knob. Seven semitones become 7 / 48 + 0.5, about 0.646.
float pitchKnob(float semitones) { return std::clamp(semitones / 48.0f + 0.5f, 0.0f, 1.0f); }

// Pan runs from -1 to 1 in the patch and from 0 to 1 on the knob, so -0.6 becomes 0.2. headChanged
// applies the opposite conversion.
float panKnob(float pan) { return std::clamp(pan * 0.5f + 0.5f, 0.0f, 1.0f); }

float divisionKnob(float beats) { return OrvaneKit::CloudHeadDivisionLadder::knob(beats); }

} // namespace CloudHeadEncoding

// ---- reseed ----

void CloudControlsModel::reseed() {
    // Without a patch the display state and the stores keep what they had.
    if (!in_.patch) return;
    // A copy is taken so that the rest of the reseed works from one set of values, whatever the
    // store calls below set off.
    const OrvanePresetParams p = in_.patch->params.get();
    state.position = p.cloudPosition;
    // The shared size has to be set before the head loop further down, which reads it back for
    // heads that follow it.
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
    // Starting the poll's memory at the patch tempo makes the first tempoTick compare the engine's
    // tempo with the patch and not with a leftover value.
    state.lastPolledBpm = static_cast<double>(p.tempoBpm);
    if (in_.stretchLockStore) in_.stretchLockStore->reseed(p);

    // The position list decides how many heads are reseeded, up to three. If it is empty or has no
    // getter, the per-head state is left alone.
    std::vector<float> positions = in_.headPos.get ? in_.headPos.get() : std::vector<float>{};
    const std::size_t n = std::min<std::size_t>(positions.size(), 3);
    const float shared = in_.sharedSizeStore ? in_.sharedSizeStore->size.get() : p.cloudSize;
    // Patch lists may be shorter than the number of heads, so a missing entry takes the fallback.
    // With one stored pitch, the second and third heads get 0 semitones, which is knob 0.5.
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
        // A negative length marks a head that follows the shared size, and a missing entry counts
        // as following because its fallback is -1. With a shared size of 0.4, a stored -1 shows
        // 0.4 and a stored 0.25 shows 0.25.
        const float length = entry(p.headLoopLength, i, -1.0f);
        state.headLenFollow[i] = length < 0.0f;
        state.headLen[i] = state.headLenFollow[i] ? shared : length;
    }
    // The edited list goes back in one call after the loop, so an observer of the binding never
    // sees a half-updated set of positions.
    if (n > 0 && in_.headPos.set) in_.headPos.set(std::move(positions));
}

// Refreshes the shown lengths from raw patch values, where a negative number means follow the
// shared size. Lengths {-1, 0.3} with a shared size of 0.5 show 0.5 and 0.3 and leave the third
// head as it was. Nothing is pushed to the engine or written to the patch.
void CloudControlsModel::reseedHeadLengthDisplays(const std::vector<float>& lengths) {
    const std::size_t n = std::min(lengths.size(), state.headLen.size());
    const float shared = in_.sharedSizeStore ? in_.sharedSizeStore->size.get() : 0.5f;
    for (std::size_t i = 0; i < n; ++i) {
        const float v = lengths[i];
        const bool follow = v < 0.0f;
        const float shown = follow ? shared : v;
        // Equal values are not written again, which spares the display a refresh that would change
        // nothing.
        if (state.headLenFollow[i] != follow) state.headLenFollow[i] = follow;
        if (differs(state.headLen[i], shown)) state.headLen[i] = shown;
    }
}

// Meant to run after the shared size has moved: following heads take the new size, while a head
// with its own length is compared with itself and so keeps it.
void CloudControlsModel::mirrorSharedLengthToFollowers() {
    const float shared = in_.sharedSizeStore ? in_.sharedSizeStore->size.get() : 0.5f;
    for (std::size_t i = 0; i < state.headLen.size(); ++i) {
        const float shown = state.headLenFollow[i] ? shared : state.headLen[i];
        if (differs(state.headLen[i], shown)) state.headLen[i] = shown;
    }
}

// ---- readouts and rules ----

std::string CloudControlsModel::speedLabel(float knob) {
    // The sign is added by hand for positive numbers, since to_string supplies the minus. Knob
    // 0.75 reads +50%, knob 0.25 reads -50%, and anything that rounds to zero reads 0% without a
    // sign.
    const long n = roundedAway(CloudHeadEncoding::speedPercent(knob));
    return (n >= 1 ? "+" : "") + std::to_string(n) + "%";
}

// Shows whole semitones and marks the musically strong ones: 7 and 19 are a fifth, plain or an
// octave up, and 12 and 24 are octaves. Knob 0.75 is 12 semitones and reads +12 followed by the
// octave mark; the marks are the same below zero.
std::string CloudControlsModel::pitchLabel(float knob) {
    const long n = roundedAway((knob - 0.5) * 48.0);
    if (n == 0) return "0";
    std::string text = (n > 0 ? "+" : "") + std::to_string(n);
    const long magnitude = std::labs(n);
    if (magnitude == 7 || magnitude == 19) text += "\u00B75";
    if (magnitude == 12 || magnitude == 24) text += "\u00B78";
    return text;
}

float CloudControlsModel::snapPitch(float knob) {
    const double p = (static_cast<double>(knob) - 0.5) * 48.0;
    // This test has to come before the rounding below, since lround has no meaningful result for a
    // value that is not a number.
    if (std::isnan(p)) return 0.0f;
    // Unison, fifths and octaves up to two octaves either way. The closest neighbours are 5
    // semitones apart, so the 1.25 semitone catch zones below never overlap and a tie in the
    // search cannot change the result.
    static constexpr std::array<double, 9> candidates{-24, -19, -12, -7, 0, 7, 12, 19, 24};
    double nearest = candidates.front();
    for (double c : candidates) {
        if (std::fabs(c - p) < std::fabs(nearest - p)) nearest = c;
    }
    // A nearby candidate wins over the nearest semitone. Knob 0.67 is 8.16 semitones, 1.16 from 7,
    // so it snaps to 7; knob 0.69 is 9.12, more than 1.25 from both 7 and 12, so it rounds to 9
    // and returns 0.6875.
    double v = std::fabs(nearest - p) <= 1.25 ? nearest : static_cast<double>(std::lround(p));
    // Input beyond the knob's range can round past two octaves, so the result is held at 24 here
    // and at -24 below, where a return of 0 is the knob position of -24.
    v = std::min(v, 24.0);
    if (v < -24.0) return 0.0f;
    return static_cast<float>(v / 48.0 + 0.5);
}

// In stretch mode the same ladder rung is read as a speed and not as a note division.
std::string CloudControlsModel::divLabel(float knob) const {
    return mode() == Mode::stretch ? OrvaneKit::CloudHeadDivisionLadder::speedLabel(knob)
                                   : OrvaneKit::CloudHeadDivisionLadder::label(knob);
}

// Gives the musical name of a value under the sync clock. An empty result means there is no such
// name, because the clock is free, the engine or patch is missing, or the quantizer finds no rung;
// callers then fall back to a percentage.
std::optional<std::string> CloudControlsModel::syncLabel(Control c, float knob) const {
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

// A leading equals sign tells the user that the length is borrowed from the shared size: a
// following head at 0.5 with no sync name reads =50%.
std::string CloudControlsModel::headLengthLabel(float knob, bool following) const {
    const std::string text = syncLabel(Control::size, knob).value_or(percent(knob));
    return following ? "=" + text : text;
}

std::string CloudControlsModel::lbl(Control control) const {
    return std::string(Labels::label(control, mode(), in_.labelStyle));
}

// With the dim treatment a control without effect in this mode stays in the layout, and opacity
// fades it. Otherwise it is left out.
bool CloudControlsModel::visible(Control control) const {
    return in_.inertTreatment == CloudInertTreatment::dim || Labels::isActive(control, mode());
}

bool CloudControlsModel::freezeDimmed(Control control) const {
    // A control that is already inactive in this mode does not count as dimmed by freeze. That
    // keeps opacity from applying both fading factors to one knob.
    if (!Labels::isActive(control, mode())) return false;
    return !Labels::isActive(control, mode(), in_.frozen);
}

bool CloudControlsModel::grainClockOwnsOnsets() const {
    return clock() == ParticlesClock::sync && mode() == Mode::granular;
}

// Picks exactly one place for the mix knob, and the other layout rules ask here so that it is not
// drawn twice. The header is the fallback: a request for the motion knob placement with flat
// grouping, or a request for the engine line while it is hidden, ends up there.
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
    if (in_.usesRefinedStudio && in_.section == CloudSection::cloud) return 0;
    if (in_.usesRefinedStudio && in_.section == CloudSection::playheadsRow) return 2;
    const bool cloudish = in_.section == CloudSection::full || in_.section == CloudSection::cloud;
    return in_.knobGrouping == CloudKnobGrouping::materialMotion && cloudish ? 2 : 4;
}

CloudControlsModel::Mode CloudControlsModel::mode() const {
    return OrvaneKit::cloudEngineModeOf(in_.engineModeStore ? in_.engineModeStore->mode.get() : 0);
}

// Without a clock store the panel behaves as on the free clock, which also turns off the sync
// readouts.
ParticlesClock CloudControlsModel::clock() const {
    return in_.clockStore ? in_.clockStore->effective() : ParticlesClock::free;
}

// ---- the header ----

const std::array<const char*, 4> CloudControlsModel::engineLabels{"GRAINS", "LOOP", "STRETCH", "SPECTRAL"};

// Turns a label such as SPECTRAL into Spectral. The casts to unsigned char are needed because
// toupper and tolower are undefined for negative char values. Work goes byte by byte, so this
// suits plain ASCII labels.
std::string CloudControlsModel::engineMenuTitle(const std::string& label) {
    if (label.empty()) return label;
    std::string out = label;
    out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
    for (std::size_t i = 1; i < out.size(); ++i)
        out[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[i])));
    return out;
}

std::vector<std::int64_t> CloudControlsModel::offeredModes() const {
    std::optional<std::span<const std::int64_t>> selectable;
    // The span borrows the vector held in in_, so it must not be kept beyond this call. An empty
    // optional means that no restriction list is passed on, which differs from an empty list.
    if (in_.selectableEngineModes) selectable = std::span<const std::int64_t>(*in_.selectableEngineModes);
    // The current selection is passed along with the restriction, so the options can take account
    // of a mode that is active but not on the list.
    return OrvaneKit::CloudEngineSelectorOptions::visibleIndices(selectable, 4, engineModeSelection());
}

std::int64_t CloudControlsModel::engineModeSelection() const {
    return in_.engineModeStore ? in_.engineModeStore->mode.get() : 0;
}

bool CloudControlsModel::switching() const {
    return in_.engineModeStore && in_.engineModeStore->switching.get();
}

// Returns true when the store accepted the mode. The store does the switching with the engine and
// patch, and the callback runs after that, so it sees the result; a refusal runs no callback.
bool CloudControlsModel::selectMode(std::int64_t next) {
    if (!in_.engineModeStore || !engine() || !in_.patch) return false;
    if (!in_.engineModeStore->select(next, *engine(), *in_.patch)) return false;
    if (in_.onChipApplied) in_.onChipApplied();
    return true;
}

bool CloudControlsModel::selectClock(ParticlesClock next) {
    if (!in_.clockStore || !engine() || !in_.patch) return false;
    if (!in_.clockStore->select(next, *in_.patch, *engine(), {})) return false;
    // The tuning ladder is pushed again after the clock has changed and before the general
    // callback, so that callback finds both steps done.
    if (in_.clockRepushTuningLadder) in_.clockRepushTuningLadder();
    if (in_.onChipApplied) in_.onChipApplied();
    return true;
}

bool CloudControlsModel::headerCarriesEngineMenu() const {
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

// Polling is needed under the sync clock alone, since there tempo affects what is played. If the
// clock feature is hidden, the poll stays off even when the store says sync.
bool CloudControlsModel::tempoPollRuns() const {
    return CloudModesDistribution::clockVisible() && in_.clockStore &&
           in_.clockStore->clock.get() == ParticlesClock::sync;
}

// One step of the tempo poll. The sweep compares the engine's tempo with the last one seen, using
// kTempoEpsilon as tolerance, and returns the value to remember for the next tick.
void CloudControlsModel::tempoTick() {
    if (!engine() || !in_.patch) return;
    const double bpm = static_cast<double>(engine()->autoTempoBpm());
    const double next = OrvaneKit::ParticlesClockSweep::tempoDidChange(bpm, state.lastPolledBpm, *in_.patch,
                                                                       *engine(), kTempoEpsilon);
    // The memory is written on a real change or when either value is not a number, because a
    // comparison with such a value tells nothing.
    if (std::isnan(next) || std::isnan(state.lastPolledBpm) || next != state.lastPolledBpm)
        state.lastPolledBpm = next;
}

double CloudControlsModel::bpm() const {
    return in_.patch ? static_cast<double>(in_.patch->params.get().tempoBpm) : 120.0;
}

void CloudControlsModel::setBpm(double v) {
    if (!in_.patch || !engine()) return;
    // The accepted range is 20 to 300, so 500 becomes 300. A value that is not a number is caught
    // first, since clamp would let it through.
    v = std::isnan(v) ? 20.0 : std::clamp(v, 20.0, 300.0);
    const auto tempo = static_cast<float>(v);
    // Stopping at an unchanged tempo avoids an edit and a full sweep. The comparison uses the
    // float that would be stored, so a tiny difference in the double that vanishes in the
    // conversion counts as no change.
    if (in_.patch->params.get().tempoBpm == tempo) return;
    in_.patch->edit([tempo](OrvanePresetParams& p) { p.tempoBpm = tempo; });
    engine()->setTempo(tempo);
    // The sweep runs last so that the patch and the engine it is handed already hold the new
    // tempo.
    OrvaneKit::ParticlesClockSweep::run(*in_.patch, *engine());
}

std::string CloudControlsModel::hostTempoText() const {
    const double bpm = engine() ? static_cast<double>(engine()->autoTempoBpm()) : 0.0;
    return "HOST \u00B7 " + printed("%.1f", bpm);
}

std::string CloudControlsModel::patchTempoText() const { return printed("%.0f", bpm()); }

// ---- the cloud knobs ----

const std::array<CloudKnobSpec, 9>& CloudControlsModel::knobSpecs() {
    // Rows must stay in the order of the CloudKnob values, because spec looks them up by position.
    // A row put in the wrong place would give a knob the default and the addresses of another one.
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

// Links a knob to the control used for labels and activity rules. Mix has no such control, so
// callers must test the result unless they have already ruled mix out.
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

float CloudControlsModel::value(CloudKnob knob) const {
    switch (knob) {
        case CloudKnob::mix:
            return in_.mix && in_.mix->get ? in_.mix->get() : 0.0f;
        case CloudKnob::feedback:
            return state.feedback;
        case CloudKnob::position:
            return state.position;
        case CloudKnob::size:
            // Size is read from the shared store and not from state, so the main knob and the
            // heads that follow it show the same number. Without a store it reads 0.5.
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

// Changes the shown value and nothing more, apart from mix and size, which live in a binding and a
// store. The engine and the patch hear of the movement through changed, which has to be called as
// well.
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

// Sends a knob value to the engine and records it in the patch; without either of them nothing
// happens. The shown value is not touched here, since that is the task of setValue.
void CloudControlsModel::changed(CloudKnob knob, float v) {
    if (!engine() || !in_.patch) return;
    OrvaneKit::OrvaneEngine& e = *engine();
    OrvaneKit::OrvanePatch& patch = *in_.patch;
    const auto write = [&patch](auto field) { patch.edit(field); };
    // This is a function and not a stored value, so the clock state is worked out from the patch
    // as it stands when a case asks for it. Size and density need it because their pushes depend
    // on the clock.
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
            // These three knobs have a control, so the lookup is never empty. The sync name wins
            // and the percentage is the fallback, as with the head readouts.
            return syncLabel(*control(knob), v).value_or(percent(v));
        case CloudKnob::tone:
            return toneReadout(v);
        case CloudKnob::jitter:
            return jitterReadout(v);
        default:
            return percent(v);
    }
}

// Mix has no control and is therefore never inert.
bool CloudControlsModel::inert(CloudKnob knob) const {
    const auto c = control(knob);
    return c && !Labels::isActive(*c, mode());
}

double CloudControlsModel::opacity(CloudKnob knob) const {
    double o = inert(knob) ? kInertOpacity : 1.0;
    // Feedback and size are the knobs that freeze can fade here. The order of the tests matters
    // for mix, whose control lookup is empty and must not be dereferenced.
    if ((knob == CloudKnob::feedback || knob == CloudKnob::size) && freezeDimmed(*control(knob)))
        o *= kFreezeOpacity;
    return o;
}

// The ends carry names, and between them the percentage is cut and not rounded: 0.656 reads 65%.
// Cutting keeps a value just under the top from reading 100% while some of the other sound
// remains.
std::string CloudControlsModel::mixReadout(float k) {
    if (k <= 0.001f) return "ORVANE";
    if (k >= 0.999f) return "PARTICLES";
    return std::to_string(static_cast<long>(k * 100.0f)) + "%";
}

// The flat zone runs from 0.46 to 0.54 with both limits included, so the knob need not sit exactly
// on 0.5.
std::string CloudControlsModel::toneReadout(float k) {
    if (k < 0.46f) return "dark";
    if (k > 0.54f) return "bright";
    return "flat";
}

std::string CloudControlsModel::jitterReadout(float k) {
    const double ms = static_cast<double>(OrvaneKit::OrvaneEngine::cloudPositionJitterSeconds(k)) * 1000.0;
    // Short times get one decimal so that small movements stay visible: 4.25 is shown with a
    // decimal, 42.5 as a whole number. The choice looks at the unrounded time, so 9.96 prints as
    // 10.0 ms.
    return printed(ms < 10.0 ? "%.1f ms" : "%.0f ms", ms);
}

std::string CloudControlsModel::percent(float k) { return printed("%.0f%%", static_cast<double>(k) * 100.0); }

// ---- the seed ----

void CloudControlsModel::setSeed(bool deterministic) {
    state.seedDeterministic = deterministic;
    if (engine()) engine()->setCloudSeedDeterministic(deterministic);
    if (in_.patch)
        in_.patch->edit([deterministic](OrvanePresetParams& p) { p.cloudSeedDeterministic = deterministic; });
}

std::string CloudControlsModel::seedHelp(bool deterministic) {
    return deterministic ? "SEED: REGULAR. Even, repeatable grain placement. Click for SCATTER."
                         : "SEED: SCATTER. Probabilistic grain placement. Click for REGULAR.";
}

} // namespace MirelumeApp

// ---- the playheads ----

namespace MirelumeApp {

using OrvaneKit::CloudModesDistribution;
using OrvaneKit::OrvaneModTarget;
using OrvaneKit::OrvanePresetParams;
using OrvaneKit::ParticlesClock;
namespace Labels = OrvaneKit::CloudControlLabels;
namespace Push = OrvaneKit::ParticlesClockPush;

// Reads the patch and the engine without testing them, so callers must have checked both. It is
// worked out anew at each call, which makes its place before or after a patch edit matter.
OrvaneKit::ParticlesClockState CloudControlsModel::derivedClock() const {
    return OrvaneKit::ParticlesClockState::derive(in_.patch->params.get(), *engine(),
                                                  OrvaneKit::CloudModesDistribution::clockVisible());
}

OvRgb CloudControlsModel::headTint(int head) const {
    // Tints repeat when there are more heads than tints: with three tints, head index 3 gets the
    // first again. The list must not be empty, or the remainder would divide by zero.
    return in_.headTints[static_cast<std::size_t>(head) % in_.headTints.size()];
}

// The global sync clock overrides the head's own switch, which counts again once the clock is
// free.
bool CloudControlsModel::headSynced(int head) const {
    return clock() == ParticlesClock::sync || state.headSync[static_cast<std::size_t>(head)];
}

bool CloudControlsModel::desktopHeads() const {
    return in_.section == CloudSection::playheadsRow && !in_.usesRefinedStudio;
}

std::string CloudControlsModel::silentNotice(int head) const {
    if (!headSilent(head)) return {};
    // The mode's numeric value picks the word, so engineLabels has to keep the order of the Mode
    // values. Head numbers are counted from one for the reader, so index 2 is named HEAD 3.
    const auto m = static_cast<std::size_t>(mode());
    return std::string(engineLabels[m]) + " IS " + std::to_string(voiceCount()) + " VOICE" +
           (mode() == Mode::spectral ? "" : "S") + " \u2014 HEAD " + std::to_string(head + 1) + " IS SILENT";
}

bool CloudControlsModel::headShowsSyncToggle(int head) const {
    if (mode() != Mode::granular && mode() != Mode::stretch) return false;
    // While the stretch lock is on, the second and third heads follow the first one, so they have
    // no sync switch of their own.
    if (mode() == Mode::stretch && head >= 1 && stretchLocked()) return false;
    return visible(Control::headSync);
}

// Builds the row of knobs for one head from left to right: position, then at most one
// mode-dependent seat, then pitch and pan. The second seat is loop length in looping delay,
// division when the head is synced, and speed otherwise; spectral mode and locked stretch heads go
// without it.
std::vector<HeadKnob> CloudControlsModel::headSeats(int head) const {
    std::vector<HeadKnob> seats;
    if (mode() != Mode::stretch && visible(Control::headPosition)) seats.push_back(HeadKnob::position);
    if (mode() == Mode::loopingDelay) {
        seats.push_back(HeadKnob::loopLength);
    } else if (mode() == Mode::spectral || (mode() == Mode::stretch && head >= 1 && stretchLocked())) {
        // No second seat.
    } else if (headSynced(head)) {
        // A synced head whose division control is hidden gets no second knob. It does not fall
        // back to speed, because this branch has already been taken.
        if (visible(Control::headDivision)) seats.push_back(HeadKnob::division);
    } else if (visible(Control::headSpeed)) {
        seats.push_back(HeadKnob::speed);
    }
    if (visible(Control::headPitch)) seats.push_back(HeadKnob::pitch);
    if (visible(Control::headPan)) seats.push_back(HeadKnob::pan);
    return seats;
}

bool CloudControlsModel::headKnobInert(int, HeadKnob knob) const {
    return knob == HeadKnob::position && mode() == Mode::spectral;
}

bool CloudControlsModel::headKnobFreezeDimmed(HeadKnob knob) const {
    // Loop length has no control of its own in the label rules, so freeze treats it like the main
    // size, the value it follows by default.
    if (knob == HeadKnob::loopLength) return freezeDimmed(Control::size);
    if (knob == HeadKnob::pitch) return freezeDimmed(Control::headPitch);
    return false;
}

std::optional<OrvaneModTarget> CloudControlsModel::headTarget(int head, HeadKnob knob) const {
    // There are modulation targets for three heads, so other indexes get none.
    if (head < 0 || head > 2) return std::nullopt;
    int offset = 0;
    switch (knob) {
        case HeadKnob::speed:
            offset = 0;
            break;
        case HeadKnob::pitch:
            offset = 1;
            break;
        case HeadKnob::position:
            offset = 2;
            break;
        case HeadKnob::pan:
            offset = 3;
            break;
        case HeadKnob::loopLength:
            offset = 4;
            break;
        case HeadKnob::division:
            offset = 5;
            break;
    }
    // Each head owns six consecutive targets in the order speed, pitch, position, pan, loop
    // length, division. Pan on head index 1 is 6 * 1 + 3 = 9 places after head1Speed. Reordering
    // that enum or adding a target inside a head's block would shift the results.
    return static_cast<OrvaneModTarget>(static_cast<int>(OrvaneModTarget::head1Speed) + 6 * head + offset);
}

float CloudControlsModel::headDefault(int head, HeadKnob knob) const {
    static constexpr std::array<float, 3> pans{0.5f, 0.2f, 0.8f};
    switch (knob) {
        case HeadKnob::position:
            // The heads start evenly spread: 0, one third and two thirds.
            return static_cast<float>(head) / 3.0f;
        case HeadKnob::division:
            return OrvaneKit::CloudHeadDivisionLadder::knob(0.0f);
        case HeadKnob::loopLength:
            return in_.sharedSizeStore ? in_.sharedSizeStore->size.get() : 0.5f;
        case HeadKnob::pan:
            return pans[static_cast<std::size_t>(head) % 3];
        case HeadKnob::speed:
        case HeadKnob::pitch:
            // The centre of the knob decodes to 0 percent speed and 0 semitones.
            return 0.5f;
    }
    return 0.5f;
}

// The head must be a valid index for the state arrays. The position list comes from outside and
// may be shorter, in which case the position reads 0.
float CloudControlsModel::headValue(int head, HeadKnob knob) const {
    const auto i = static_cast<std::size_t>(head);
    switch (knob) {
        case HeadKnob::position: {
            const std::vector<float> pos = in_.headPos.get ? in_.headPos.get() : std::vector<float>{};
            return i < pos.size() ? pos[i] : 0.0f;
        }
        case HeadKnob::speed:
            return state.headSpeed[i];
        case HeadKnob::division:
            return state.headDiv[i];
        case HeadKnob::loopLength:
            return state.headLen[i];
        case HeadKnob::pitch:
            return state.headPitch[i];
        case HeadKnob::pan:
            return state.headPanV[i];
    }
    return 0.0f;
}

void CloudControlsModel::setHeadValue(int head, HeadKnob knob, float v) {
    const auto i = static_cast<std::size_t>(head);
    switch (knob) {
        case HeadKnob::position:
            // Positions are held outside as one list, so a single value is changed by reading the
            // list, replacing the entry and writing the list back. An index past its end is
            // ignored and nothing is written.
            if (in_.headPos.get && in_.headPos.set) {
                std::vector<float> pos = in_.headPos.get();
                if (i < pos.size()) {
                    pos[i] = v;
                    in_.headPos.set(std::move(pos));
                }
            }
            break;
        case HeadKnob::speed:
            state.headSpeed[i] = v;
            break;
        case HeadKnob::division:
            state.headDiv[i] = v;
            break;
        case HeadKnob::loopLength:
            state.headLen[i] = v;
            break;
        case HeadKnob::pitch:
            state.headPitch[i] = v;
            break;
        case HeadKnob::pan:
            state.headPanV[i] = v;
            break;
    }
}

// Converts the knob to the unit the engine and patch use, then pushes and records it. Call
// setHeadValue as well, since the shown value is left alone apart from the follow flag. For most
// cases the push comes first, so its clock state reflects the patch before the edit.
void CloudControlsModel::headChanged(int head, HeadKnob knob, float k) {
    if (!engine() || !in_.patch) return;
    const auto i = static_cast<std::size_t>(head);
    OrvaneKit::OrvanePatch& patch = *in_.patch;
    switch (knob) {
        case HeadKnob::position:
            Push::cloudHeadPosition(head, k, *engine(), derivedClock());
            patch.edit([i, k](OrvanePresetParams& p) { p.headPosition[i] = k; });
            break;
        case HeadKnob::speed: {
            // The patch stores signed percent and not the knob position, and reseed turns it back
            // with speedKnob.
            const float s = CloudHeadEncoding::speedPercent(k);
            Push::cloudHeadSpeed(head, s, *engine(), derivedClock());
            patch.edit([i, s](OrvanePresetParams& p) { p.headSpeedPercent[i] = s; });
            break;
        }
        case HeadKnob::division: {
            const float b = OrvaneKit::CloudHeadDivisionLadder::beatsSigned(k);
            Push::cloudHeadSyncBeats(head, b, *engine(), derivedClock());
            patch.edit([i, b](OrvanePresetParams& p) { p.headSyncBeats[i] = b; });
            break;
        }
        case HeadKnob::loopLength:
            // Moving the length knob gives the head a length of its own, so it stops following the
            // shared size until resetHeadLoopLength is called.
            state.headLenFollow[i] = false;
            // Here the patch is edited before the push, so the clock state derived for the push
            // already includes the new length.
            patch.edit([i, k](OrvanePresetParams& p) { p.headLoopLength[i] = k; });
            Push::cloudHeadLoopLength(head, k, *engine(), derivedClock());
            break;
        case HeadKnob::pitch: {
            // Pitch is recorded in whole semitones even if the knob rests between two: 0.65 is 7.2
            // semitones and is stored as 7.
            const auto n = static_cast<float>(std::lround((static_cast<double>(k) - 0.5) * 48.0));
            Push::cloudHeadPitch(head, n, *engine(), derivedClock());
            patch.edit([i, n](OrvanePresetParams& p) { p.headPitch[i] = n; });
            break;
        }
        case HeadKnob::pan: {
            // Maps 0 to 1 onto -1 to 1, so 0.75 becomes 0.5 to the right. Pan does not depend on
            // the clock and goes straight to the engine.
            const float p = (k - 0.5f) * 2.0f;
            engine()->setCloudHeadPan(head, p);
            patch.edit([i, p](OrvanePresetParams& params) { params.headPan[i] = p; });
            break;
        }
    }
}

// Makes the head follow the shared size again. The shown length takes the shared size at once,
// while patch and engine receive -1, the marker for following, so later changes of the shared size
// can reach this head.
void CloudControlsModel::resetHeadLoopLength(int head) {
    if (!engine() || !in_.patch) return;
    const auto i = static_cast<std::size_t>(head);
    state.headLenFollow[i] = true;
    state.headLen[i] = in_.sharedSizeStore ? in_.sharedSizeStore->size.get() : 0.5f;
    in_.patch->edit([i](OrvanePresetParams& p) { p.headLoopLength[i] = -1.0f; });
    Push::cloudHeadLoopLength(head, -1.0f, *engine(), derivedClock());
}

std::string CloudControlsModel::headReadout(int head, HeadKnob knob, float k) const {
    switch (knob) {
        case HeadKnob::position:
            return syncLabel(Control::headPosition, k).value_or(percent(k));
        case HeadKnob::speed:
            return speedLabel(k);
        case HeadKnob::division:
            return divLabel(k);
        case HeadKnob::loopLength:
            return headLengthLabel(k, state.headLenFollow[static_cast<std::size_t>(head)]);
        case HeadKnob::pitch: {
            if (clock() != ParticlesClock::sync) return pitchLabel(k);
            // The same rounding as in headChanged, so the name shown belongs to the step that is
            // stored.
            const auto n = std::lround((static_cast<double>(k) - 0.5) * 48.0);
            const PitchSyncLadder ladder =
                in_.pitchSyncLadderContext ? in_.pitchSyncLadderContext() : PitchSyncLadder{{}, 12};
            return OrvaneKit::ParticlesClockTuning::degreeLabel(n, ladder.ladder, ladder.degreesPerPeriod);
        }
        case HeadKnob::pan:
            return panReadout(k);
    }
    return {};
}

float CloudControlsModel::headSnap(HeadKnob knob, float v) const {
    switch (knob) {
        case HeadKnob::position:
            // Positions snap to ratios in looping delay under the sync clock. In the other cases
            // the knob moves freely.
            return mode() == Mode::loopingDelay && clock() == ParticlesClock::sync
                       ? OrvaneKit::CloudHeadRatioLadder::snap(v)
                       : v;
        case HeadKnob::speed:
            return snapSpeed(v);
        case HeadKnob::division:
            return OrvaneKit::CloudHeadDivisionLadder::snap(v);
        case HeadKnob::pitch:
            return snapPitch(v);
        case HeadKnob::pan:
            return snapPan(v);
        case HeadKnob::loopLength:
            return v;
    }
    return v;
}

// Maps a ring value to a knob value where the two scales differ in direction or shape. Position
// runs the opposite way, so 0.25 becomes 0.75, and an empty result means the knob has no ring
// mapping.
std::optional<float> CloudControlsModel::headRing(HeadKnob knob, float r) {
    switch (knob) {
        case HeadKnob::position:
            return 1.0f - r;
        case HeadKnob::speed:
            return speedRing(r);
        case HeadKnob::loopLength:
            return r;
        default:
            return std::nullopt;
    }
}

std::string CloudControlsModel::headLabel(HeadKnob knob) const {
    switch (knob) {
        case HeadKnob::position:
            return lbl(Control::headPosition);
        case HeadKnob::speed:
            return lbl(Control::headSpeed);
        case HeadKnob::division:
            return lbl(Control::headDivision);
        case HeadKnob::loopLength:
            return "LENGTH";
        case HeadKnob::pitch:
            return lbl(Control::headPitch);
        case HeadKnob::pan:
            return lbl(Control::headPan);
    }
    return {};
}

// The flip is shown even without an engine or a patch, unlike toggleHeadSync, which needs both
// because its push depends on the derived clock.
void CloudControlsModel::toggleHeadOn(int head) {
    const auto i = static_cast<std::size_t>(head);
    const bool on = !state.headOn[i];
    state.headOn[i] = on;
    if (engine()) engine()->setCloudHeadEnabled(head, on);
    if (in_.patch) in_.patch->edit([i, on](OrvanePresetParams& p) { p.headEnabled[i] = on; });
}

void CloudControlsModel::toggleHeadSync(int head) {
    if (!engine() || !in_.patch) return;
    const auto i = static_cast<std::size_t>(head);
    const bool sync = !state.headSync[i];
    state.headSync[i] = sync;
    Push::cloudHeadSync(head, sync, *engine(), derivedClock());
    in_.patch->edit([i, sync](OrvanePresetParams& p) { p.headSync[i] = sync; });
}

std::string CloudControlsModel::panReadout(float k) {
    const float p = (k - 0.5f) * 2.0f;
    // A narrow zone around the middle reads C. Outside it the percentage is cut to a whole number,
    // so knob 0.75 reads 50R and knob 0.25 reads 50L.
    if (std::fabs(p) < 0.02f) return "C";
    return std::to_string(static_cast<int>(std::fabs(p) * 100.0f)) + (p < 0.0f ? "L" : "R");
}

// Pulls speeds within 10 points of normal or reverse playback onto exactly 100 or -100 percent.
// The returned constants are the knob positions 0.5 plus or minus half the square root of 0.5; 95
// percent snaps and 85 stays as it is.
float CloudControlsModel::snapSpeed(float k) {
    const float s = CloudHeadEncoding::speedPercent(k);
    if (std::fabs(s - 100.0f) <= 10.0f) return 0.8535534f;
    if (std::fabs(s + 100.0f) <= 10.0f) return 0.14644662f;
    return k;
}

float CloudControlsModel::snapPan(float k) { return std::fabs(k - 0.5f) <= 0.03f ? 0.5f : k; }

float CloudControlsModel::speedRing(float r) {
    // The ring is linear in percent, from -200 to 200, while the knob is not, so the percent value
    // is encoded as in speedKnob. Ring 0.625 is 50 percent and gives knob 0.75.
    const float b = 400.0f * r - 200.0f;
    const float sign = b > 0.0f ? 1.0f : (b < 0.0f ? -1.0f : 0.0f);
    return 0.5f + 0.5f * sign * std::sqrt(std::min(std::fabs(b) / 200.0f, 1.0f));
}

// ---- the body ----

bool CloudControlsModel::groupHasVisibleCell(Labels::KnobGroup group) const {
    if (group == Labels::KnobGroup::output) {
        // On the engine line the mix and feedback knobs are drawn there, which leaves the output
        // group empty.
        if (mixSite() == MixSite::engineLine) return false;
        if (in_.inertTreatment == CloudInertTreatment::dim) return true;
        if (Labels::isActive(Control::feedback, mode())) return true;
        // With feedback inactive, mix is the one knob that could still fill the group, so it needs
        // a binding and must be placed in this band.
        if (!in_.mix) return false;
        return mixInOutputBand();
    }
    return in_.inertTreatment == CloudInertTreatment::dim || Labels::groupHasLiveControl(group, mode());
}

// A band needs two things: the inputs must ask for it and it must have something to draw. This
// keeps an empty frame from appearing when a mode hides the controls of a group.
bool CloudControlsModel::bandShown(Labels::KnobGroup group) const {
    switch (group) {
        case Labels::KnobGroup::material:
            return in_.bands.contains(CloudBands::material) && groupHasVisibleCell(group);
        case Labels::KnobGroup::output:
            return in_.bands.contains(CloudBands::output) && groupHasVisibleCell(group);
        case Labels::KnobGroup::motion:
            return in_.bands.contains(CloudBands::motion) && groupHasVisibleCell(group);
    }
    return false;
}

bool CloudControlsModel::mixInOutputBand() const {
    const bool cloudish = in_.section == CloudSection::full || in_.section == CloudSection::cloud;
    return cloudish && in_.mixPlacement == CloudMixPlacement::motionKnob && grouped();
}

bool CloudControlsModel::feedbackOnEngineLine() const { return mixSite() == MixSite::engineLine; }

bool CloudControlsModel::showsChips() const {
    const bool cloudish = in_.section == CloudSection::full || in_.section == CloudSection::cloud;
    return cloudish && in_.showsPresetChips && CloudModesDistribution::chipsVisible() && !in_.drawsBandsOnly;
}

double CloudControlsModel::bodySpacing() const {
    switch (in_.section) {
        case CloudSection::full:
            return grouped() ? 4 : 6;
        case CloudSection::cloud:
            return grouped() ? 4 : 8;
        case CloudSection::heads:
            return 10;
        case CloudSection::playheadsRow:
            return in_.usesRefinedStudio ? 2 : 6;
    }
    return 6;
}

// ---- the stretch lock ----

bool CloudControlsModel::stretchLocked() const {
    return in_.stretchLockStore && in_.stretchLockStore->locked.get();
}

void CloudControlsModel::setStretchHeadsLocked(bool locked) {
    // The old state must be read before the store is set, since the code below acts on the step
    // from locked to unlocked and not on a repeated unlock.
    const bool was = stretchLocked();
    if (in_.stretchLockStore) in_.stretchLockStore->set(locked);
    if (engine()) engine()->setCloudStretchHeadsLocked(locked);
    if (in_.patch) in_.patch->edit([locked](OrvanePresetParams& p) { p.stretchHeadsLocked = locked; });
    if (!(was && !locked) || !in_.patch || !engine()) return;
    bool changed = false;
    // These are indexes, so they mean the second and third heads. The first one leads the shared
    // transport and keeps its speed.
    for (int head : {1, 2}) {
        const auto i = static_cast<std::size_t>(head);
        const auto& speeds = in_.patch->params.get().headSpeedPercent;
        // A follower may have a stored speed of exactly 0 and would stand still once released. It
        // is given 50 percent in the engine and the patch, and the knob value 0.75 that matches
        // it; a speed other than 0 is kept.
        if (i < speeds.size() && speeds[i] == 0.0f) {
            engine()->setCloudHeadSpeed(head, 50.0f);
            in_.patch->edit([i](OrvanePresetParams& p) { p.headSpeedPercent[i] = 50.0f; });
            state.headSpeed[i] = 0.75f;
            changed = true;
        }
    }
    // One callback covers both heads, and there is none if no speed had to be replaced.
    if (changed && in_.onChipApplied) in_.onChipApplied();
}

std::string CloudControlsModel::lockHelp(bool locked) {
    return locked
               ? "LOCK: heads 2/3 mirror head 1's shared loop transport. Click to unlock independent speeds."
               : "UNLOCKED: heads 2/3 run independent speeds over the same shared loop. Click to lock.";
}

} // namespace MirelumeApp

namespace MirelumeApp::CloudInstances {

namespace {
// Common starting point of the four layouts below. It must be applied first, because a layout may
// override what is set here, as compactParticlesPage does with the label style, subtitle and
// bands. Fields not named here keep the caller's values.
CloudControlsInputs shared(CloudControlsInputs in) {
    in.inertTreatment = CloudInertTreatment::hide;
    in.labelStyle = CloudLabelStyle::full;
    in.showsSubtitle = true;
    in.usesRefinedStudio = false;
    in.usesRoomyParticles = false;
    in.bands = CloudBands::all();
    in.drawsBandsOnly = false;
    return in;
}
} // namespace

CloudControlsInputs studioMain(CloudControlsInputs in, OvBinding<float> mix,
                               std::function<void()> onChipApplied) {
    in = shared(std::move(in));
    in.section = CloudSection::cloud;
    in.mix = std::move(mix);
    in.onChipApplied = std::move(onChipApplied);
    in.showsPresetChips = false;
    in.engineSelectorStyle = CloudEngineSelectorStyle::menu;
    // This grouping, the motion knob placement and the cloud section together make mixSite choose
    // the output group.
    in.knobGrouping = CloudKnobGrouping::materialMotion;
    in.mixPlacement = CloudMixPlacement::motionKnob;
    // Offers the first three modes and leaves out index 3, whose label is SPECTRAL.
    in.selectableEngineModes = std::vector<std::int64_t>{0, 1, 2};
    in.hostOwnsTempo = false;
    return in;
}

CloudControlsInputs studioPlayheadsRow(CloudControlsInputs in, bool hostOwnsTempo) {
    in = shared(std::move(in));
    in.section = CloudSection::playheadsRow;
    // This row carries no mix knob, so the binding is dropped along with any that the caller
    // passed in.
    in.mix.reset();
    in.showsPresetChips = true;
    in.engineSelectorStyle = CloudEngineSelectorStyle::pills;
    in.knobGrouping = CloudKnobGrouping::flat;
    in.mixPlacement = CloudMixPlacement::header;
    // Clearing the list lifts the restriction on modes, which is not the same as setting an empty
    // one.
    in.selectableEngineModes.reset();
    in.hostOwnsTempo = hostOwnsTempo;
    return in;
}

CloudControlsInputs compactParticlesPage(CloudControlsInputs in, CloudBands bands, bool drawsBandsOnly,
                                         std::function<void()> clockRepushTuningLadder,
                                         std::function<PitchSyncLadder()> pitchSyncLadderContext) {
    in = shared(std::move(in));
    in.section = CloudSection::cloud;
    in.labelStyle = CloudLabelStyle::compact;
    in.showsSubtitle = false;
    in.knobGrouping = CloudKnobGrouping::materialMotion;
    in.bands = bands;
    // With bands alone, showsChips turns false even if the caller's inputs ask for preset chips.
    in.drawsBandsOnly = drawsBandsOnly;
    // selectClock runs this callback after a clock change, and the pitch readout asks the next one
    // for its ladder under the sync clock.
    in.clockRepushTuningLadder = std::move(clockRepushTuningLadder);
    in.pitchSyncLadderContext = std::move(pitchSyncLadderContext);
    return in;
}

// Fixes the section and the chips flag on top of the common values. Grouping, mix placement and
// callbacks stay as the caller set them.
CloudControlsInputs compactHeadsPage(CloudControlsInputs in) {
    in = shared(std::move(in));
    in.section = CloudSection::heads;
    in.showsPresetChips = true;
    return in;
}

} // namespace MirelumeApp::CloudInstances
