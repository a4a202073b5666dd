/*
 * Samples the engine once per tick into plain fields that the bench's drawing code can read.
 * setActive opens and closes a session: it takes baselines of the running counters and creates the
 * telemetry handle, and tick does nothing while inactive. Within a tick the order matters: scopes
 * and levels come first, then MIDI, voices, grains, modulation and costs, then the plug-in and
 * full-layout reads. The telemetry build, correlation, meters and histories come last because they
 * use those results. Missing sources and non-finite engine values are replaced by defaults on the
 * way in.
 */
#include "signalbench/model/QvBenchPoll.h"

#include "signalbench/model/QvCostStats.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace MirelumeApp {

namespace {

using CopyFn = int (*)(OrvaneEngine*, OrvaneScopePointC*, int);

// The scope tap of each stage; none for the stages without one.
CopyFn copyFunction(QvBenchStage stage) {
    switch (stage) {
        case QvBenchStage::exciter:
            return orve_copy_exciter_scope_frame;
        case QvBenchStage::resA:
            return orve_copy_res_a_scope_frame;
        case QvBenchStage::resB:
            return orve_copy_res_b_scope_frame;
        case QvBenchStage::dry:
            return orve_copy_scope_dry_frame;
        case QvBenchStage::cloud:
            return orve_copy_cloud_scope_frame;
        case QvBenchStage::reverb:
            return orve_copy_reverb_scope_frame;
        case QvBenchStage::output:
            return orve_copy_scope_frame;
        // Input, delay and limiter end up here; read takes the null pointer as a window of no
        // samples.
        default:
            return nullptr;
    }
}

float finiteOr(float x, float fallback) { return std::isfinite(x) ? x : fallback; }

// Halves away from zero.
long long roundHalfAway(double x) {
    // The sign is handled separately so that -2.5 gives -3, just as 2.5 gives 3.
    return static_cast<long long>(x < 0.0 ? -std::floor(-x + 0.5) : std::floor(x + 0.5));
}

} // namespace

QvBenchPoll::QvBenchPoll(OrvaneEngine* engineHandle, void* analysis, std::function<float()> input,
                         QvBenchModSource mods, QvBenchPluginSource plugin,
                         QvBenchTelemetrySource telemetrySrc)
    : engine(engineHandle), analysisBuffer(analysis), inputLevel(std::move(input)),
      modSource(std::move(mods)), pluginSource(std::move(plugin)), telemetrySource(std::move(telemetrySrc)) {
    // The timelines start at -120 dB, below the silence threshold, so entries not yet written read
    // as silence.
    for (QvRing& ring : timelineStage) {
        ring = QvRing(kHistory);
        ring.fill(-120.0f);
    }
    for (QvRing& ring : timelineHead) ring = QvRing(kHistory);
    for (QvRing& ring : modTrace) ring = QvRing(kModTrace);
    for (int k = 0; k < kVoices; ++k) voices[static_cast<std::size_t>(k)].slot = k;
    rmsShownDb.fill(-std::numeric_limits<float>::infinity());
    wireDb.fill(-std::numeric_limits<float>::infinity());
    wasSilent.fill(true);
    for (int i = 0; i < kTargets; ++i) {
        const char* name = orve_mod_target_stable_name(i);
        // A null or empty name falls back to the index, for example "target 7", so each target has
        // something to show.
        modTargetNames[static_cast<std::size_t>(i)] =
            name && *name ? std::string(name) : "target " + std::to_string(i);
    }
}

QvBenchPoll::~QvBenchPoll() {
    // The handle belongs to this object and is destroyed here if the bench is still open. The
    // telemetry source is switched off only in that case, since setActive(false) has already done
    // it otherwise.
    if (telemetryRouter) qv_viz_telemetry_destroy(telemetryRouter);
    telemetryRouter = nullptr;
    if (isActive && telemetrySource.setEnabled) telemetrySource.setEnabled(false);
}

void QvBenchPoll::setActive(bool active) {
    // A repeated call changes nothing; without this test a second activation would create another
    // handle over the first and reset the session's counts.
    if (active == isActive) return;
    isActive = active;
    if (telemetrySource.setEnabled) telemetrySource.setEnabled(active);
    if (active) {
        // The baselines are taken even without an engine, because the telemetry source is separate
        // from it.
        resetTier2();
        if (!engine) return;
        QvVizTelemetry* handle = qv_viz_telemetry_create(engine);
        qv_viz_telemetry_set_analysis_buffer(handle, analysisBuffer);
        qv_viz_telemetry_set_resting_bed(handle, false);
        // The handle is stored once its buffer and bed are set; tick tests this pointer before it
        // builds telemetry.
        telemetryRouter = handle;
        orve_set_viz_telemetry_enabled(engine, true);
        qv_viz_telemetry_drain_reopen(handle);
        // The next tick counts as stale: the display starts afresh.
        lastNow.reset();
        fullModeLast = false;
    } else if (engine) {
        // The engine's visualizer telemetry stays on: other views may rely on it.
        if (telemetryRouter) qv_viz_telemetry_destroy(telemetryRouter);
        telemetryRouter = nullptr;
    }
}

void QvBenchPoll::resetTier2() {
    midiLog.clear();
    pending.clear();
    // The source's drop count is a running total, so its value at opening is kept and later
    // subtracted to show this session's drops alone.
    midiDroppedAtOpen = telemetrySource.midiDropped ? telemetrySource.midiDropped() : 0;
    midiDropped = 0;
    const QvBenchBlockStats stats =
        telemetrySource.blockStats ? telemetrySource.blockStats() : QvBenchBlockStats{};
    // Costs rendered before the bench opened are never drained.
    costCursor = stats.blocks;
    // With 12 overruns at opening and 15 now, readCost reports 3.
    overBudgetAtOpen = stats.overBudget;
    overBudget = 0;
    cost.fill(0.0f);
    // A count of 0 also keeps fillSystemValues from showing timing until a cost has been drained.
    costCount = 0;
    costP50 = costP99 = 0.0f;
    budgetMicros = 0.0f;
    sampleRateHz = 0.0;
    blockFrames = 0;
    costHistogram.fill(0);
    costHistogramPeak = 0;
}

void QvBenchPoll::tick(double now) {
    if (!isActive) return;
    double dt = 0.0;
    // The first tick has no predecessor, so it runs with a step of 0 and counts as stale.
    bool stale = true;
    if (lastNow) {
        // A clock that goes backwards gives a step of 0 and is not stale; a gap of more than one
        // second is stale but keeps its full length as the step.
        const double d = now - *lastNow;
        dt = d >= 0.0 ? d : 0.0; // a NaN fails the test too
        stale = d > 1.0;
    }
    lastNow = now;
    lastTickTime = now;
    if (!engine) return;

    const float x = inputLevel ? inputLevel() : 0.0f;
    // The input source supplies a single level and no samples, so its rms stays 0. Negative or
    // non-finite values count as silence.
    level[benchIndex(QvBenchStage::input)] = {std::isfinite(x) && x >= 0.0f ? x : 0.0f, 0.0f};
    for (QvBenchStage stage : kBenchRingStages) read(stage);
    // The delay has no scope tap, so its level and window are kept empty.
    level[benchIndex(QvBenchStage::delay)] = {};
    scopeCount[benchIndex(QvBenchStage::delay)] = 0;
    // No pre-limiter tap yet: the limiter's meter mirrors the output.
    level[benchIndex(QvBenchStage::limiter)] = level[benchIndex(QvBenchStage::output)];

    // The flag describes this tick's output peak, on a linear scale, while lastKneeTime remembers
    // the latest tick that exceeded it.
    limiterKneeExceeded = level[benchIndex(QvBenchStage::output)].peak > 0.85f;
    if (limiterKneeExceeded) lastKneeTime = now;

    feedbackLevel = orve_get_feedback_level(engine);
    tempoBpm = orve_auto_get_tempo_bpm(engine);
    autoRunning = orve_auto_get_enabled(engine) != 0;
    transportRunning = autoRunning || orve_auto_get_host_transport_running(engine) != 0;
    autoRegister = orve_auto_get_register_snapshot(engine);
    autoStep = static_cast<std::uint32_t>(orve_auto_get_step_counter(engine));
    cloudFreeze = orve_get_cloud_freeze(engine);

    // drainMidi fills pending and readVoices updates notes; both must be done before the two are
    // matched below.
    drainMidi(now);
    readVoices(now);
    // Note-ons drained this tick claim the spans the voices just opened.
    pending.attribute(notes, now);
    readGrains();
    readModulation();
    readCost();

    bool entering = false;
    if (fullMode) {
        // Full mode is entered when it was off at the last tick or when the display has gone
        // stale; smoothers and splice marks then start afresh.
        entering = !fullModeLast || stale;
        fullModeLast = true;
        // Minus infinity makes the slow read due in this same tick, so the full layout does not
        // open with an old readback.
        if (entering) slowReadDue = kMinusInfinity;
    } else {
        fullModeLast = false;
    }

    // Plug-in state is read at most four times a second. The full-layout values are read on every
    // full-mode tick in either branch, after the plug-in state when both are due.
    if (now >= slowReadDue) {
        slowReadDue = now + 0.25;
        readPluginState();
        if (fullMode) readFull(now, dt, entering);
    } else if (fullMode) {
        readFull(now, dt, entering);
    }

    if (telemetryRouter) {
        qv_viz_telemetry_ensure_analysis_enabled(telemetryRouter);
        // The negated test also sends NaN to the minimum. The step stays between 1/120 and 1/15 s:
        // a first tick of 0 becomes 1/120, and a pause of 0.5 s becomes 1/15.
        const double step = !(dt >= 1.0 / 120.0) ? 1.0 / 120.0 : std::min(dt, 1.0 / 15.0);
        telemetry =
            qv_viz_telemetry_build(telemetryRouter, telemetryGrainBuf.data(), kTelemetryGrains,
                                   telemetryHeadBuf.data(), kHeads, static_cast<float>(step), 48000.0f, 0.0f);
        // headTelemetry loops up to this count, so it must not exceed the buffer.
        headsValid = std::clamp(telemetry.head_count, 0, kHeads);
    }

    // This has to follow the telemetry build, whose correlation it prefers, and the scope reads,
    // which supply the fallback.
    updateCorrelation();
    for (int s = 0; s < kStages; ++s)
        meter[static_cast<std::size_t>(s)].update(level[static_cast<std::size_t>(s)].peak, dt);
    updateDisplay(dt, stale);
    pushHistories(stale, dt);
}

void QvBenchPoll::read(QvBenchStage stage) {
    const std::size_t s = benchIndex(stage);
    const CopyFn copy = copyFunction(stage);
    const int n = copy ? copy(engine, copyBuf.data(), kScopePoints) : 0;
    // The count is 0 for an empty or failed copy, so the samples left in the window are not taken
    // as current.
    scopeCount[s] = std::clamp(n, 0, kScopePoints);
    if (n < 1) {
        // The old window stays; the stage is silent this tick.
        level[s] = {};
        return;
    }
    const int c = scopeCount[s];
    // The engine delivers left and right in pairs; they are split because measure takes one run
    // per channel.
    for (int i = 0; i < c; ++i) {
        scopeL[s][static_cast<std::size_t>(i)] = copyBuf[static_cast<std::size_t>(i)].left;
        scopeR[s][static_cast<std::size_t>(i)] = copyBuf[static_cast<std::size_t>(i)].right;
    }
    const auto count = static_cast<std::size_t>(c);
    level[s] = QvBenchMeters::measure(std::span<const float>(scopeL[s].data(), count),
                                      std::span<const float>(scopeR[s].data(), count));
}

void QvBenchPoll::drainMidi(double now) {
    const int n =
        telemetrySource.drainMidi ? telemetrySource.drainMidi(std::span<MidiActivityRecord>(midiBuf)) : 0;
    const int c = std::min(n, kMidiRecords);
    // With no new records the log, its latest line and the drop count all stay as they were.
    if (c <= 0) return;
    // Only the last kCapacity records of a drain are turned into text: kCapacity + 5 records skip
    // the first 5. The loop still visits those, because a skipped note-on must reach pending.
    const int skip = c < QvMidiLog::kCapacity ? 0 : c - QvMidiLog::kCapacity;
    for (int j = 0; j < c; ++j) {
        // The high half of the status byte is the message type and the low half the channel. A
        // note-on with velocity 0 means note-off in MIDI, so it is not queued.
        const MidiActivityRecord& r = midiBuf[static_cast<std::size_t>(j)];
        // The plug-in may have ignored it; the note was still played at the keys.
        if ((r.status & 0xF0) == 0x90 && r.data2 != 0) pending.push(r.data1 & 0x7F, r.data2 & 0x7F, now);
        if (j >= skip) midiLog.append(now, QvMidiLog::text(r.status, r.data1, r.data2), r.ignored != 0);
    }
    midiLog.refreshLatestLine();
    const std::uint64_t dropped = telemetrySource.midiDropped ? telemetrySource.midiDropped() : 0;
    // The comparison avoids an unsigned wrap should the source's total fall below its baseline.
    midiDropped = dropped > midiDroppedAtOpen ? dropped - midiDroppedAtOpen : 0;
}

void QvBenchPoll::readVoices(double now) {
    const int n = orve_copy_voice_snapshot(engine, voiceBuf.data(), kVoices);
    voiceCount = std::clamp(n, 0, kVoices);
    for (int i = 0; i < voiceCount; ++i) {
        const OrvaneVoiceSnapshotC& v = voiceBuf[static_cast<std::size_t>(i)];
        // -1 means no note and stays for NaN or anything below -1. Other pitches are capped at 127
        // and rounded, so 60.5 becomes 61.
        int note = -1;
        if (std::isfinite(v.midi_note) && v.midi_note >= -1.0f)
            note = static_cast<int>(roundHalfAway(std::min(v.midi_note, 127.0f)));
        voices[static_cast<std::size_t>(i)] = QvVoiceSample{v.slot, v.generation, note, v.gated != 0};
        voiceEnergy[static_cast<std::size_t>(i)] =
            std::isfinite(v.energy) && v.energy >= 0.0f ? v.energy : 0.0f;
    }
    // Only the part filled in this tick is passed on; entries behind voiceCount may be left from
    // earlier ticks.
    notes.observe(std::span<const QvVoiceSample>(voices.data(), static_cast<std::size_t>(voiceCount)), now);
}

void QvBenchPoll::readGrains() {
    const int n = orve_copy_grain_snapshot(engine, grainBuf.data(), kGrains);
    grainCount = std::clamp(n, 0, kGrains);
    headActivity.fill(0.0f);
    for (int i = 0; i < grainCount; ++i) {
        const OrvaneGrainSnapshotC& g = grainBuf[static_cast<std::size_t>(i)];
        // These limits guarantee that rounding gives 0, 1 or 2, a valid index into headActivity:
        // 1.4 goes to head 1 and 2.6 is skipped.
        if (!std::isfinite(g.head) || !(g.head > -0.5f && g.head < 2.5f)) continue;
        const auto k = static_cast<std::size_t>(roundHalfAway(g.head));
        // Loudest in the middle of its life.
        const float v = std::sin(3.1415925f * g.phase) * g.amplitude;
        // The sine is 0 at phases 0 and 1 and peaks at 0.5. A non-finite product is dropped so
        // that one grain cannot spoil the head's sum.
        if (std::isfinite(v)) headActivity[k] += v;
    }
}

int QvBenchPoll::grainsOnHead(int k) const {
    int count = 0;
    const auto centre = static_cast<float>(k);
    for (int i = 0; i < grainCount; ++i) {
        const float h = grainBuf[static_cast<std::size_t>(i)].head;
        // A NaN head fails both comparisons and is not counted.
        if (h > centre - 0.5f && h < centre + 0.5f) ++count;
    }
    return count;
}

std::optional<QvVizHeadC> QvBenchPoll::headTelemetry(int slot) const {
    // Entries are searched by their slot field, since a head's place in the buffer need not equal
    // its slot; no match gives an empty result.
    for (int i = 0; i < headsValid; ++i)
        if (telemetryHeadBuf[static_cast<std::size_t>(i)].slot == slot)
            return telemetryHeadBuf[static_cast<std::size_t>(i)];
    return std::nullopt;
}

void QvBenchPoll::readModulation() {
    const std::int64_t r = modSource.revision ? modSource.revision() : -1;
    // Slot descriptions are fetched again only when the revision changes. Without a revision
    // source the number stays -1, so they are fetched once.
    if (!modRevision || *modRevision != r) {
        modRevision = r;
        for (int i = 0; i < kModSlots; ++i)
            modInfo[static_cast<std::size_t>(i)] = modSource.info ? modSource.info(i) : QvBenchModSlotInfo{};
    }
    for (int i = 0; i < kModSlots; ++i) {
        // Phase and value move all the time, so they are read on every tick, whatever the
        // revision.
        float phase = 0.0f, value = 0.0f;
        orve_mod_read_telemetry(engine, i, &phase, &value);
        modPhase[static_cast<std::size_t>(i)] = finiteOr(phase, 0.0f);
        modValue[static_cast<std::size_t>(i)] = finiteOr(value, 0.0f);
    }
}

void QvBenchPoll::readCost() {
    const QvBenchBlockStats stats =
        telemetrySource.blockStats ? telemetrySource.blockStats() : QvBenchBlockStats{};
    // The budget is the playing time of one block: 256 frames at 48000 Hz give about 5333
    // microseconds. It is 0 until both numbers are known, which also avoids a division by zero.
    budgetMicros = stats.frames > 0 && stats.sampleRate > 0.0
                       ? static_cast<float>(stats.frames / stats.sampleRate * 1'000'000.0)
                       : 0.0f;
    sampleRateHz = std::isfinite(stats.sampleRate) ? stats.sampleRate : 0.0;
    blockFrames = stats.frames;
    overBudget = stats.overBudget > overBudgetAtOpen ? stats.overBudget - overBudgetAtOpen : 0;
    // Only the newest 600 costs are ever drained.
    if (costCursor < stats.blocks && stats.blocks - costCursor > static_cast<std::uint64_t>(kCosts))
        costCursor = stats.blocks - kCosts;
    const int f = telemetrySource.drainCosts
                      ? telemetrySource.drainCosts(costCursor, std::span<std::int32_t>(costBuf))
                      : 0;
    const int m = std::min(f, kCosts);
    // Without new costs the percentiles and the histogram still hold, so the sort is skipped.
    if (m < 1) return;
    for (int i = 0; i < m; ++i) {
        const std::int32_t c = costBuf[static_cast<std::size_t>(i)];
        cost.push(c > 0 ? static_cast<float>(c) : 0.0f);
    }
    costCount = std::min(costCount + m, kCosts);
    const int w = std::min(costCount, kCosts);
    for (int k = 0; k < w; ++k) {
        // Walks back from the ring's head. Adding the capacity first keeps the unsigned index from
        // wrapping: with a capacity of 600 and head 2, k = 5 gives 597.
        const std::size_t at = (cost.head + cost.capacity() - static_cast<std::size_t>(k)) % cost.capacity();
        costScratch[static_cast<std::size_t>(k)] = cost.storage[at];
    }
    const std::span<float> sorted(costScratch.data(), static_cast<std::size_t>(w));
    // The sort works on the scratch copy, because the ring must keep its order in time.
    QvCostStats::heapSort(sorted);
    costP50 = w > 0 ? sorted[static_cast<std::size_t>(QvCostStats::rank(w, 0.5))] : 0.0f;
    costP99 = w > 0 ? sorted[static_cast<std::size_t>(QvCostStats::rank(w, 0.99))] : 0.0f;
    rebuildCostHistogram();
}

void QvBenchPoll::readPluginState() {
    const std::optional<std::int32_t> mode = pluginSource.autoMode ? pluginSource.autoMode() : std::nullopt;
    // A missing source and a source without an answer both read as mode 0.
    autoModeCode = mode.value_or(0);
    if (!fullMode || !pluginSource.readback) return;
    const QvBenchReadback rb = pluginSource.readback();
    // The revision rises only when a value differs, so texts built from the readback can be kept
    // while the number stands still.
    if (!(rb == readback)) {
        readback = rb;
        ++readbackRevision;
    }
}

void QvBenchPoll::readFull(double now, double dt, bool entering) {
    orve_mod_read_target_values(engine, modTarget.data(), kTargets);
    orve_mod_read_target_active(engine, modTargetActiveBytes.data(), kTargets);
    // The engine fills bytes; they are turned into flags here.
    for (int i = 0; i < kTargets; ++i)
        modTargetActive[static_cast<std::size_t>(i)] = modTargetActiveBytes[static_cast<std::size_t>(i)] != 0;
    updateScopeSmoothers(dt, entering);

    // The tape waveform is copied at most 20 times a second, but at once on entering, so the strip
    // does not open with old bins.
    if (entering || now >= tapeReadDue) {
        tapeReadDue = now + 0.05;
        tapeBinsValid =
            std::clamp(orve_copy_cloud_waveform(engine, tapeBins.data(), kTapeBins), 0, kTapeBins);
    }
    const float w = orve_get_cloud_write_head(engine);
    // Subtracting the floor wraps the position into one turn of the tape: 1.25 becomes 0.25 and
    // -0.25 becomes 0.75.
    writeHead = std::isfinite(w) ? w - std::floor(w) : 0.0f;
    for (int i = 0; i < kHeads; ++i) {
        const float p = finiteOr(orve_get_cloud_head_position(engine, i), 0.0f);
        const float v = orve_get_cloud_head_velocity(engine, i);
        const bool a = orve_get_cloud_head_active(engine, i);
        // The head's value is subtracted from the write head and wrapped in the same way: 0.1 -
        // 0.3 = -0.2 becomes 0.8. If position or velocity is not finite both become 0, but the
        // active flag is kept.
        const float u = writeHead - p;
        heads[static_cast<std::size_t>(i)] =
            std::isfinite(u) && std::isfinite(v) ? Head{u - std::floor(u), v, a} : Head{0.0f, 0.0f, a};
    }

    const int n = orve_copy_splice_events(engine, spliceBuf.data(), kSplices);
    // Events fetched on the entering tick are not shown, since they may date from before the
    // layout opened.
    if (entering) {
        splices.clear();
    } else {
        for (int i = 0; i < std::min(n, kSplices); ++i) {
            const OrvaneSpliceEventC& e = spliceBuf[static_cast<std::size_t>(i)];
            splices.append({now, std::clamp(finiteOr(e.position, 0.0f), 0.0f, 1.0f),
                            std::clamp(finiteOr(e.magnitude, 0.0f), 0.0f, 1.0f), e.head});
        }
    }
    splices.prune(now);

    cloudEngineMode = orve_get_cloud_engine_mode(engine);
    autoDrift = orve_auto_get_drift_snapshot(engine);
    const float len = orve_get_buffer_length_seconds(engine);
    bufferLengthSeconds = std::isfinite(len) && len >= 0.0f ? len : 0.0f;

    if (entering) {
        uiFps = 0.0f;
    } else if (dt > 0.0001) {
        // The minimum step above prevents a division by zero. The first rate is taken as it is,
        // then each tick closes 5% of the gap: 60 shown and 30 measured give 58.5.
        const auto f = static_cast<float>(std::min(1.0 / dt, 240.0));
        uiFps = uiFps <= 0.0f ? f : uiFps + (f - uiFps) * 0.05f;
    }
}

void QvBenchPoll::updateCorrelation() {
    const std::size_t out = benchIndex(QvBenchStage::output);
    if ((telemetry.available & 4u) != 0 && std::isfinite(telemetry.stereo_correlation)) {
        // With a silent output the value is set to 0 and marked invalid, so no old correlation
        // lingers.
        const bool valid = level[out].peak > kSilence;
        correlation = valid ? std::clamp(telemetry.stereo_correlation, -1.0f, 1.0f) : 0.0f;
        correlationApprox = false;
        correlationValid = valid;
        return;
    }
    correlationApprox = true;
    // The fallback computes the correlation from the output's current scope window: equal channels
    // give 1, opposite ones -1.
    double s = 0.0, a = 0.0, b = 0.0;
    for (int i = 0; i < scopeCount[out]; ++i) {
        const double l = scopeL[out][static_cast<std::size_t>(i)];
        const double r = scopeR[out][static_cast<std::size_t>(i)];
        s += l * r;
        a += l * l;
        b += r * r;
    }
    const double norm = std::sqrt(a * b);
    // The norm is 0 if either channel is silent or the window is empty, and no ratio exists then.
    if (norm > 1e-12) {
        // Rounding can push the ratio slightly past 1, hence the clamp.
        correlation = static_cast<float>(std::clamp(s / norm, -1.0, 1.0));
        correlationValid = true;
    } else {
        correlation = 0.0f;
        correlationValid = false;
    }
}

} // namespace MirelumeApp
