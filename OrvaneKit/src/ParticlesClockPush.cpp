/*
 * Sends particle controls to the engine, snapped to note divisions while the clock is synced and
 * unchanged otherwise. ParticlesClockState::derive() first takes a snapshot of mode, tempo, tape
 * length and knobs from the preset and the engine. The push functions then use that snapshot to
 * choose a snap table and a quantised value for each control. Where a control has a table, the
 * table goes out before the value, and an empty one is sent when the control is not snapped. A
 * snapshot does not follow later changes, so derive a new one after the tempo, tape or main knobs
 * change.
 */
#include "OrvaneKit/ParticlesClockPush.h"

#include "OrvaneKit/CloudHeadDivisionLadder.h"
#include "OrvaneKit/GrainClock.h"

#include <cmath>
#include <utility>
#include <vector>

namespace OrvaneKit {

namespace Q = ParticlesClockQuantizer;
using Mode = OrvaneEngine::CloudEngineMode;
using Control = CloudControlLabels::Control;

// The unsynced state, for callers that push a raw knob without deriving anything.
const ParticlesClockState ParticlesClockState::free{};

OrvaneEngine::CloudEngineMode cloudEngineModeOf(std::int64_t raw) {
    return fromRaw<Mode>(raw).value_or(Mode::granular);
}

ParticlesClockState ParticlesClockState::derive(const OrvanePresetParams& params, OrvaneEngine& engine,
                                                bool clockVisible) {
    ParticlesClockState state;
    state.mode = cloudEngineModeOf(params.cloudEngineMode);
    // With the clock off or hidden just the mode is filled in; the context keeps its defaults,
    // since the push functions then pass knobs through.
    if (!clockVisible || params.particlesClock != 1) return state;

    state.clock = ParticlesClock::sync;
    double bpm = engine.autoTempoBpm();
    // The engine's tempo comes first, then the preset's, then 120. The negated form also catches
    // NaN.
    if (!(std::isfinite(bpm) && bpm > 0.0)) bpm = params.tempoBpm;
    // isnormal also turns down denormal tempos, because dividing by one can overflow to infinity.
    if (!(std::isnormal(bpm) && bpm > 0.0)) bpm = 120.0;

    // Beats to seconds: 8 beats at 120 BPM are 4 s.
    double tape = static_cast<double>(params.bufferSyncBeats) * 60.0 / bpm;
    const auto tapeMode =
        fromRaw<OrvaneEngine::CloudTapeMode>(params.cloudTapeMode).value_or(OrvaneEngine::CloudTapeMode{});
    const double longest = engine.cloudTapeMaxSeconds(tapeMode);
    // The tape cannot be longer than the engine allows in this tape mode. A reported maximum of
    // zero or less sets no limit.
    if (longest > 0.0 && longest < tape) tape = longest;

    state.context.bpm = bpm;
    state.context.bufferSeconds = tape;
    // The engine's own rate: an editor that adopted the plug-in's engine keeps the rate it was
    // made with and never hears of a later prepare.
    const double reported = orve_get_sample_rate(engine.renderHandle());
    state.context.sampleRate = reported > 0.0 && std::isfinite(reported) ? reported : engine.sampleRate();
    // The playhead taps are multiples of the main loop time, so the quantiser needs the main
    // position knob even when another control is being pushed.
    state.context.mainPositionKnob = params.cloudPosition;
    state.context.loopLengthKnob = params.cloudSize;
    state.context.frozen = engine.cloudFreeze();
    return state;
}

namespace ParticlesClockPush {

namespace {

bool loopingDelay(const ParticlesClockState& s) { return s.synced() && s.mode == Mode::loopingDelay; }

// With engineOrientation both halves of a pair are mirrored, so knob 0.25 is sent as 0.75. The
// position tables need this because the engine works with 1 − knob there.
void sendTable(OrvaneEngine& engine, std::int32_t kind, const Q::Pairs& pairs,
               bool engineOrientation = false) {
    std::vector<std::pair<float, float>> table;
    table.reserve(pairs.size());
    for (const Q::Pair& p : pairs) {
        table.emplace_back(engineOrientation ? 1.0f - p.knob : p.knob,
                           engineOrientation ? 1.0f - p.value : p.value);
    }
    engine.setSyncSnapTable(kind, table);
}

// Takes the place of a table that an earlier mode or clock setting may have sent for the same
// kind.
void sendEmpty(OrvaneEngine& engine, std::int32_t kind) { engine.setSyncSnapTable(kind, {}); }

// Tables exist for heads 0 to 2. Another index added to a base would name a kind that is not the
// head's own, so its table is skipped while its value is still sent.
bool tableHead(std::int64_t head) { return head >= 0 && head < 3; }

std::int32_t headKind(std::int32_t base, std::int64_t head) { return base + static_cast<std::int32_t>(head); }

} // namespace

void cloudPosition(float knob, OrvaneEngine& engine, const ParticlesClockState& state) {
    float v = knob;
    if (loopingDelay(state)) {
        sendTable(engine, positionTable, Q::ladderPairs(state.seat(Control::position), state.context), true);
        v = Q::loopTime(knob, state.context).knob;
    } else {
        sendEmpty(engine, positionTable);
    }
    engine.setCloudPosition(v); // the engine takes 1 − knob
}

void cloudSize(float knob, OrvaneEngine& engine, const ParticlesClockState& state) {
    float v = knob;
    // Two modes put this knob on the ladder, each with its own curve from seconds to knob, so the
    // table and the value must both follow the mode.
    if (state.synced() && (state.mode == Mode::granular || state.mode == Mode::loopingDelay)) {
        sendTable(engine, sizeTable, Q::ladderPairs(state.seat(Control::size), state.context));
        v = state.mode == Mode::granular ? Q::grainSize(knob, state.context).knob
                                         : Q::loopLength(knob, state.context).knob;
    } else {
        sendEmpty(engine, sizeTable);
    }
    engine.setCloudSize(v);
}

// Density has two synced meanings. In spectral mode the knob itself is snapped; in granular mode
// it goes out raw and also sets the beats per grain.
void cloudDensity(float knob, OrvaneEngine& engine, const ParticlesClockState& state) {
    const bool spectral = state.synced() && state.mode == Mode::spectral;
    if (spectral) {
        sendTable(engine, densityTable, Q::ladderPairs(state.seat(Control::density), state.context));
    } else {
        sendEmpty(engine, densityTable);
    }
    engine.setCloudDensity(spectral ? Q::spectralRate(knob, state.context).knob : knob);
    const bool grainClock = state.synced() && state.mode == Mode::granular;
    // Zero is sent outside synced granular mode, replacing a beat count left from before.
    engine.setCloudGrainBeats(grainClock ? static_cast<float>(GrainClock::beatsPerGrain(knob)) : 0.0f);
}

void cloudHeadSpeed(std::int64_t head, float value, OrvaneEngine& engine, const ParticlesClockState&) {
    engine.setCloudHeadSpeed(head, value);
}

void cloudHeadPitch(std::int64_t head, float semitones, OrvaneEngine& engine, const ParticlesClockState&) {
    engine.setCloudHeadPitch(head, semitones);
}

void cloudHeadPosition(std::int64_t head, float knob, OrvaneEngine& engine,
                       const ParticlesClockState& state) {
    const bool taps = loopingDelay(state);
    if (tableHead(head)) {
        if (taps) {
            sendTable(engine, headKind(headPositionTable, head), Q::headTapRatioPairs(state.context), true);
        } else {
            sendEmpty(engine, headKind(headPositionTable, head));
        }
    }
    engine.setCloudHeadPosition(head, taps ? Q::headTapRatio(knob, state.context).knob : knob);
}

// In synced looping delay the absolute position is turned into a ratio knob and pushed like a knob
// move. That knob is returned so the caller can keep it; an empty result means the position went
// to the engine as given.
std::optional<float> cloudHeadPositionAbsolute(std::int64_t head, float position, OrvaneEngine& engine,
                                               const ParticlesClockState& state) {
    if (loopingDelay(state)) {
        const float k = Q::headRatioKnob(position, state.context);
        cloudHeadPosition(head, k, engine, state);
        return k;
    }
    engine.setCloudHeadPositionAbsolute(head, position);
    return std::nullopt;
}

void headSyncTableAndFlag(std::int64_t head, bool sync, OrvaneEngine& engine,
                          const ParticlesClockState& state) {
    // Table and flag come from this one decision, so the engine does not get a division table for
    // a head whose sync is off.
    const bool effective = Q::effectiveHeadSync(sync, state.clock);
    if (tableHead(head)) {
        if (effective) {
            sendTable(engine, headKind(headDivisionTable, head), Q::allowedDivPairs());
        } else {
            sendEmpty(engine, headKind(headDivisionTable, head));
        }
    }
    engine.setCloudHeadSync(head, effective);
}

void cloudHeadSync(std::int64_t head, bool sync, OrvaneEngine& engine, const ParticlesClockState& state) {
    headSyncTableAndFlag(head, sync, engine, state);
}

// Takes no state: both values go out whether or not the head is synced, and the base is the ladder
// knob for the same beats.
void headBeatsAndBase(std::int64_t head, float beats, OrvaneEngine& engine) {
    engine.setCloudHeadSyncBeats(head, beats);
    engine.setCloudHeadDivBase(head, CloudHeadDivisionLadder::knob(beats));
}

void cloudHeadSyncBeats(std::int64_t head, float beats, OrvaneEngine& engine, const ParticlesClockState&) {
    headBeatsAndBase(head, beats, engine);
}

void cloudHeadLoopLength(std::int64_t head, float value, OrvaneEngine& engine,
                         const ParticlesClockState& state) {
    if (tableHead(head)) {
        if (state.synced()) {
            sendTable(engine, headKind(headLoopLengthTable, head),
                      Q::ladderPairs({Control::size, Mode::loopingDelay}, state.context));
        } else {
            sendEmpty(engine, headKind(headLoopLengthTable, head));
        }
    }
    // A negative value is not a knob position, so it passes through unquantised.
    const bool quantised = state.synced() && value >= 0.0f;
    engine.setCloudHeadLoopLength(head, quantised ? Q::loopLength(value, state.context).knob : value);
}

void bufferSyncFlag(bool sync, OrvaneEngine& engine, const ParticlesClockState& state) {
    engine.setBufferSync(Q::effectiveBufferSync(sync, state.clock));
}

void bufferLength(bool sync, float beats, float seconds, OrvaneEngine& engine,
                  const ParticlesClockState& state) {
    const bool effective = Q::effectiveBufferSync(sync, state.clock);
    // The flag goes first, then just the length that belongs to it: beats when sync is in effect,
    // seconds when not.
    engine.setBufferSync(effective);
    if (effective) {
        engine.setBufferSyncBeats(beats);
    } else {
        engine.setBufferLengthSeconds(seconds);
    }
}

} // namespace ParticlesClockPush

} // namespace OrvaneKit
