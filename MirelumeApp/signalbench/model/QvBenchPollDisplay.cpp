// The poller's display state: what each tick turns the raw reads into for drawing (smoothed
// levels and wires, crests, voice and playhead activity, stereo correlation and width, the
// spectrum, the goniometer trail, scope traces), the 8 Hz latch of the numbers, the 60 Hz
// histories and the cost histogram.
#include "signalbench/model/QvBenchPoll.h"

#include <algorithm>
#include <cmath>

namespace MirelumeApp {

namespace {

float clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }

} // namespace

// Turns one tick's raw reads into the shown values, then decides whether the numbers latch now.
// The stale reset has to come before the count of seeded poles: poles cleared by it and seeded
// again below then show up as a rise at the end.
void QvBenchPoll::updateDisplay(double rawDt, bool stale) {
    const double dt = sanitisedDt(rawDt);
    if (stale) resetDisplay();
    const int before = seededPoleCount();
    bool woke = false;

    for (int i = 0; i < kStages; ++i) {
        const auto s = static_cast<std::size_t>(i);
        const float p = level[s].peak;
        const float r = level[s].rms;
        const bool sounding = p > kSilence;
        // A stage that starts to sound latches the readouts in this same tick, instead of leaving
        // old numbers up for as long as an eighth of a second.
        if (wasSilent[s] && sounding) woke = true;
        wasSilent[s] = !sounding;

        rmsSmooth[s].update(sounding ? r : 0.0f, dt);
        rmsShownDb[s] = rmsSmooth[s].db();

        const float shown = meter[s].displayDb;
        // The wire is smoothed as linear amplitude, -20 dB becoming 0.1, because silence is then a
        // plain 0 the pole can glide to; minus infinity in dB could not be averaged.
        const float a = std::isfinite(shown) ? std::pow(10.0f, shown / 20.0f) : 0.0f;
        wireAmp[s].update(a, dt, 0.15);
        wireDb[s] = benchDb(wireAmp[s].value);

        const float peakDb = benchDb(p), rmsDb = benchDb(r);
        // Crest is peak minus RMS in dB, so -6 over -18 gives 12. With either side silent there is
        // no crest, and clearing the pole makes the next sound start at its own value instead of
        // gliding from the old one.
        if (!std::isfinite(peakDb) || !std::isfinite(rmsDb))
            crestPole[s].clear();
        else
            crestPole[s].update(peakDb - rmsDb, dt, 0.3);
    }

    feedbackPole.update(std::isfinite(feedbackLevel) ? clamp01(feedbackLevel) : 0.0f, dt, 0.2);
    feedbackShown = feedbackPole.value;

    for (int k = 0; k < kVoices; ++k) {
        const auto v = static_cast<std::size_t>(k);
        // Slots at or past voiceCount get a zero target, so a voice that has gone fades over the
        // 0.25 s fall instead of vanishing.
        voicePole[v].update(k < voiceCount ? voiceEnergy[v] : 0.0f, dt, 0.02, 0.25);
        voiceEnergyShown[v] = clamp01(voicePole[v].value);
    }

    for (int j = 0; j < kHeads; ++j) {
        const auto h = static_cast<std::size_t>(j);
        const std::optional<QvVizHeadC> t = headTelemetry(j);
        if (t && std::isfinite(t->pan)) {
            headPanPole[h].update(std::clamp(t->pan, -1.0f, 1.0f), dt, 0.15);
            headPanShown[h] = headPanPole[h].value;
            headPanValid[h] = true;
        } else {
            // headPanShown keeps its last pan here, so headPanValid is what tells a reader whether
            // it still applies.
            headPanPole[h].clear();
            headPanValid[h] = false;
        }
        headGrainPole[h].update(static_cast<float>(grainsOnHead(j)), dt, 0.15);
        const float q = std::isfinite(heads[h].pos) ? heads[h].pos : 0.0f;
        // A wrap across the tape snaps instead of sweeping back over it.
        if (headPosPole[h].seeded && std::fabs(q - headPosPole[h].value) > 0.5f) headPosPole[h].clear();
        // Going from 0.95 to 0.05 is a jump of 0.9, which has just cleared the pole, so this call
        // takes 0.05 exactly; a move from 0.05 to 0.30 glides.
        headPosPole[h].update(q, dt, 0.15);
        if (std::isfinite(heads[h].vel)) headVelPole[h].update(heads[h].vel, dt, 0.15, 0.15);
    }

    if (correlationValid) {
        correlationPole.update(correlation, dt, 0.6);
        // Without a usable measured width, one is derived from the correlation: 0.25 gives 0.75,
        // and both +1 and -1 give 0.
        const float width = correlationApprox || !std::isfinite(telemetry.stereo_width)
                                ? 1.0f - std::fabs(correlation)
                                : telemetry.stereo_width;
        widthPole.update(clamp01(width), dt, 0.6);
    } else {
        correlationPole.clear();
        widthPole.clear();
    }
    correlationShown = correlationPole.value;
    widthShown = widthPole.value;

    const std::uint32_t available = telemetry.available;
    const bool avail = (available & 1u) != 0;
    bandSmooth.available = avail;
    bandSmooth.unavailableSeconds = avail ? 0.0 : bandSmooth.unavailableSeconds + dt;
    float largest = 0.0f;
    for (int k = 0; k < QvBandSmoother::kBands; ++k) {
        const auto b = static_cast<std::size_t>(k);
        const float raw = telemetry.spectrum_bands[b];
        const float target = avail && std::isfinite(raw) ? clamp01(raw) : 0.0f;
        float& band = bandSmooth.bands[b];
        // Bands have no seeding, so they climb from zero with the 0.06 s constant and sink with
        // 0.7 s. Lost telemetry sets the target to 0, which lets the bars fall away instead of
        // freezing.
        band += static_cast<float>((target - band) * smoothingShare(dt, target > band ? 0.06 : 0.7));
        largest = std::max(largest, band);
    }
    bandSmooth.isFaded = largest < 0.001f;
    const float T = telemetry.material_transient, H = telemetry.material_harmonic;
    // The sum must exceed a tiny threshold because the readout later divides by transient plus
    // harmonic.
    const bool split = (available & 4u) != 0 && std::isfinite(T) && std::isfinite(H) && T + H > 0.000001f;
    if (!avail || !split) {
        bandSmooth.splitStaleSeconds += dt;
        // A gap of up to half a second keeps the last split on show; only a longer one clears it.
        if (bandSmooth.splitStaleSeconds > 0.5) {
            bandSmooth.transient.clear();
            bandSmooth.harmonic.clear();
        }
    } else {
        bandSmooth.splitStaleSeconds = 0.0;
    }
    // While the spectrum is unavailable, centroid, rolloff and flatness are neither updated nor
    // cleared, so they hold their last values until data returns or the display is reset.
    if (avail) {
        const float centroid = telemetry.spectral_centroid, rolloff = telemetry.spectral_rolloff;
        if (std::isfinite(centroid) && centroid > 0.0f)
            bandSmooth.centroid.update(centroid, dt, 0.6);
        else
            bandSmooth.centroid.clear();
        if (std::isfinite(rolloff) && rolloff > 0.0f)
            bandSmooth.rolloff.update(rolloff, dt, 0.6);
        else
            bandSmooth.rolloff.clear();
        bandSmooth.flatness.update(telemetry.spectral_flatness, dt, 0.6);
        if (split) {
            bandSmooth.transient.update(T, dt, 0.6);
            bandSmooth.harmonic.update(H, dt, 0.6);
        }
    }

    const std::size_t out = benchIndex(QvBenchStage::output);
    gonio.update(scopeL[out], scopeR[out], scopeCount[out], fullMode ? 256 : 128, dt);

    const int after = seededPoleCount();
    const bool clock = readoutClock.advance(dt);
    // Besides the regular clock, a waking stage or a net rise in seeded poles latches at once.
    // Such an early latch does not restart the clock, so the next regular one still comes on
    // schedule.
    if (clock || woke || before < after) latchReadouts();
}

// Counts only poles whose first value should reach the numbers immediately. Wire, feedback, voice
// and grain poles are left out, so their seeding alone triggers no latch.
int QvBenchPoll::seededPoleCount() const {
    int n = 0;
    for (const QvOnePole& p : crestPole) n += p.seeded;
    for (int j = 0; j < kHeads; ++j) {
        const auto h = static_cast<std::size_t>(j);
        n += headPanPole[h].seeded + headPosPole[h].seeded + headVelPole[h].seeded;
    }
    n += correlationPole.seeded + widthPole.seeded;
    n += bandSmooth.centroid.seeded + bandSmooth.rolloff.seeded + bandSmooth.flatness.seeded +
         bandSmooth.transient.seeded + bandSmooth.harmonic.seeded;
    return n;
}

// Copies the shown values into one snapshot that stays fixed between latches. The revision goes up
// last, once the whole set is in place.
void QvBenchPoll::latchReadouts() {
    for (int i = 0; i < kStages; ++i) {
        const auto s = static_cast<std::size_t>(i);
        latch.peakDb[s] = meter[s].displayDb;
        latch.rmsDb[s] = rmsShownDb[s];
        latch.crestDb[s] = crestPole[s].seeded ? crestPole[s].value : QvBenchLatched::kNaN;
    }
    latch.modValue = modValue;
    latch.modPhase = modPhase;
    latch.voiceEnergy = voiceEnergyShown;
    for (int j = 0; j < kHeads; ++j) {
        const auto h = static_cast<std::size_t>(j);
        const float g = std::max(headGrainPole[h].value, 0.0f);
        // Adding a half before the floor rounds to the nearest count: 2.4 gives 2 and 2.5 gives 3.
        latch.headGrains[h] = static_cast<int>(std::floor(g + 0.5f));
        latch.headPos[h] = headPosPole[h].value;
        latch.headVel[h] = headVelPole[h].value;
        latch.headPan[h] = headPanShown[h];
    }
    int ringing = 0;
    // The bound uses both limits so that a voiceCount above kVoices cannot index past the array.
    for (int k = 0; k < std::min(voiceCount, kVoices); ++k)
        ringing += voiceEnergyShown[static_cast<std::size_t>(k)] > 0.1f;
    latch.ringingVoices = ringing;
    latch.grains = grainCount;
    latch.bpm = std::isfinite(tempoBpm) ? tempoBpm : 0.0f;
    // The 99th percentile block cost as a percentage of the budget: 800 against 3200 reads 25. A
    // budget of zero reads 0 instead of dividing.
    const float cpu = budgetMicros > 0.0f ? costP99 / budgetMicros * 100.0f : 0.0f;
    latch.cpuPercent = std::isfinite(cpu) ? cpu : 0.0f;
    latch.costP50 = std::isfinite(costP50) ? costP50 : 0.0f;
    latch.costP99 = std::isfinite(costP99) ? costP99 : 0.0f;
    latch.correlation = correlationShown;
    latch.width = widthShown;
    latch.bloom = feedbackShown;
    latch.centroid = bandSmooth.centroid.value;
    latch.flatness = bandSmooth.flatness.value;
    latch.rolloff = bandSmooth.rolloff.value;
    const float T = bandSmooth.transient.value, H = bandSmooth.harmonic.value;
    // A transient of 0.3 and a harmonic of 0.1 give 0.75; two cleared poles give 0.
    latch.transientShare = T + H > 0.000001f ? T / (T + H) : 0.0f;
    ++latch.revision;
}

void QvBenchPoll::resetDisplay() {
    for (int i = 0; i < kStages; ++i) {
        const auto s = static_cast<std::size_t>(i);
        rmsSmooth[s].power = 0.0f;
        wireAmp[s].clear();
        crestPole[s].clear();
    }
    feedbackPole.clear();
    for (QvAsymPole& p : voicePole) p.clear();
    for (int j = 0; j < kHeads; ++j) {
        const auto h = static_cast<std::size_t>(j);
        headPanPole[h].clear();
        headGrainPole[h].clear();
        headPosPole[h].clear();
        headVelPole[h].clear();
    }
    // Marking each stage silent makes the first one that sounds after a reset count as waking.
    wasSilent.fill(true);
    correlationPole.clear();
    widthPole.clear();
    bandSmooth.reset();
    gonio.reset();
    // A new clock is unprimed, so its next advance latches.
    readoutClock = QvReadoutClock{};
}

void QvBenchPoll::updateScopeSmoothers(double dt, bool entering) {
    for (QvBenchStage stage : kBenchRingStages) {
        const std::size_t s = benchIndex(stage);
        if (entering) scopeSmooth[s].reset();
        // A silent stage passes zero points, whatever samples its scope window still holds.
        const int count = level[s].peak > kSilence ? scopeCount[s] : 0;
        scopeSmooth[s].update(scopeL[s], count, dt);
    }
}

void QvBenchPoll::pushHistories(bool stale, double rawDt) {
    const double dt = sanitisedDt(rawDt);
    if (stale) {
        for (QvRing& ring : timelineStage) ring.fill(-120.0f);
        timelineGR.fill(0.0f);
        for (QvRing& ring : timelineHead) ring.fill(0.0f);
        for (QvRing& ring : modTrace) ring.fill(0.0f);
        // One sample is owed at once, so the freshly filled rings receive a current value in this
        // tick.
        historyDue = 1.0;
        ++historyPushCount;
    } else {
        // Fractions of a sample carry over: a 0.025 s tick owes 1.5, pushes 1 and keeps 0.5, and
        // the next such tick pushes 2.
        historyDue += dt * 60.0;
    }
    double whole = std::floor(historyDue);
    if (!(whole > 0.0)) return;
    // The limit is tested before the cast because a very long step could exceed the range of int.
    const int n = whole > kHistory ? kHistory : static_cast<int>(whole);
    ++historyPushCount;
    const double rest = historyDue - n;
    // A backlog beyond 480 samples is dropped.
    historyDue = rest >= 1.0 ? 0.0 : rest;
    for (int i = 0; i < n; ++i) pushHistorySample();
}

void QvBenchPoll::pushHistorySample() {
    // timelineStage has eight rings, so kBenchTimelineRows must not grow beyond eight rows.
    for (std::size_t i = 0; i < kBenchTimelineRows.size(); ++i) {
        const float v = benchDb(level[benchIndex(kBenchTimelineRows[i])].peak);
        timelineStage[i].push(std::isfinite(v) ? std::max(v, -120.0f) : -120.0f);
    }
    timelineGR.push(0.0f);
    for (int h = 0; h < kHeads; ++h)
        timelineHead[static_cast<std::size_t>(h)].push(headActivity[static_cast<std::size_t>(h)] / 10.0f);
    for (int j = 0; j < kModSlots; ++j)
        modTrace[static_cast<std::size_t>(j)].push(modValue[static_cast<std::size_t>(j)]);
}

void QvBenchPoll::rebuildCostHistogram() {
    costHistogram.fill(0);
    const std::size_t cap = cost.capacity();
    for (int k = 0; k < costCount; ++k) {
        // Steps backwards from head; adding the capacity first keeps the unsigned subtraction from
        // wrapping below zero.
        const float sample = cost.storage[(cost.head + cap - static_cast<std::size_t>(k)) % cap];
        // Forty bins span 0 to 600, 15 units each: a cost of 100 lands in bin 6, and anything from
        // 585 up lands in bin 39.
        const float x = sample * 40.0f / 600.0f;
        const int bin = std::isfinite(x) ? static_cast<int>(std::clamp(x, 0.0f, 39.0f)) : 0;
        ++costHistogram[static_cast<std::size_t>(bin)];
    }
    costHistogramPeak = costCount > 0 ? *std::max_element(costHistogram.begin(), costHistogram.end()) : 0;
}

} // namespace MirelumeApp
