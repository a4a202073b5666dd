// The telemetry sources one by one: the spectrum and its peaks, the merge of a leading source
// with the analysis, and the router's resting grains.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "telemetry/EngineTelemetrySources.h"
#include "telemetry/SpectralTelemetrySource.h"
#include "telemetry/TelemetryRouter.h"

using qvviz::SpectralTelemetrySource;

namespace {

// Most tests share this context: a sixtieth of a second at 48 kHz. Tests where the rate or the
// elapsed time matters build their own.
const rzviz::TelemetryContext kContext{1.0f / 60.0f, 48000.0f, 0, 0.0f};

// A sine with cyclesPer2048 periods in 2048 points, so a whole number puts it on that very bin of
// a 2048-point transform: 64 gives a period of 32 points. Both channels share one phase and differ
// only in gain, which makes their balance depend on left and right alone.
std::vector<OrvaneScopePointC> tone(int n, double cyclesPer2048, float left, float right) {
    std::vector<OrvaneScopePointC> points(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const float s = static_cast<float>(std::sin(2.0 * std::numbers::pi * cyclesPer2048 * i / 2048.0));
        points[static_cast<std::size_t>(i)] = {left * s, right * s};
    }
    return points;
}

// A source that hands out a prepared frame, standing in for an engine-driven one.
class FixedSource final : public rzviz::TelemetrySource {
public:
    // The whole-frame copy would also overwrite the frame's grain pointer, so that is saved and
    // put back. The count drops to zero because grains only arrive with synthesizeGrains, which
    // therefore has to follow fill.
    void fill(rzviz::VizTelemetryFrame& frame, const rzviz::TelemetryContext&) noexcept override {
        const auto* keepGrains = frame.grains;
        frame = prepared;
        frame.grains = keepGrains;
        frame.grainCount = 0;
    }
    // The frame borrows the vector's storage. Assigning to grains afterwards can leave the frame's
    // pointer dangling until this runs again.
    void synthesizeGrains(rzviz::VizTelemetryFrame& frame, const rzviz::TelemetryContext&) noexcept override {
        frame.grains = grains.data();
        frame.grainCount = grains.size();
    }
    rzviz::VizTelemetryFrame prepared;
    std::vector<rzviz::VizGrainT> grains;
};

} // namespace

TEST(SpectralTelemetrySource, ShortAndLongBlocks) {
    auto source = std::make_unique<SpectralTelemetrySource>();
    rzviz::VizTelemetryFrame frame;
    // 100 points: the window spans exactly them and the loudness counts only them.
    std::vector<OrvaneScopePointC> dc(100, OrvaneScopePointC{0.1f, 0.1f});
    source->analyzeScope(dc.data(), 100, frame, kContext);
    EXPECT_EQ(frame.available, 1u);
    EXPECT_FLOAT_EQ(frame.energy, 0.4f) << "4 x rms 0.1 over N = 100, not 2048";
    // The same 100 points, windowed by hand and transformed directly, give the same magnitudes.
    for (int k : {1, 5, 40}) {
        // The expected value uses a Hann window that reaches zero at points 0 and 99, while the
        // transform length stays 2048, as if zeros followed the 100 points. Dividing by 512 makes
        // a full-length sine of amplitude 1 read about 1 at its own bin: the window averages one
        // half and a sine splits between two mirrored bins, so 2048 / 2 / 2 = 512.
        double re = 0, im = 0;
        for (int i = 0; i < 100; ++i) {
            const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / 99.0);
            re += 0.1 * w * std::cos(-2.0 * std::numbers::pi * k * i / 2048.0);
            im += 0.1 * w * std::sin(-2.0 * std::numbers::pi * k * i / 2048.0);
        }
        EXPECT_NEAR(source->magnitudes()[static_cast<std::size_t>(k)], std::hypot(re, im) / 512.0, 1e-6) << k;
    }

    // 3000 points: only the last 2048 count (silent first part, loud last part).
    std::vector<OrvaneScopePointC> late(3000, OrvaneScopePointC{0.0f, 0.0f});
    // 3000 - 2048 = 952 is the first point that counts, giving 4 x 0.05 = 0.2. Averaging over all
    // 3000 would give about 0.165.
    for (int i = 952; i < 3000; ++i) late[static_cast<std::size_t>(i)] = {0.05f, 0.05f};
    source->analyzeScope(late.data(), 3000, frame, kContext);
    EXPECT_FLOAT_EQ(frame.energy, 0.2f);

    // A null pointer with a positive count and a valid pointer with a zero count both mark the
    // frame as having nothing, even though the same frame was available one call earlier.
    source->analyzeScope(nullptr, 10, frame, kContext);
    EXPECT_EQ(frame.available, 0u);
    source->analyzeScope(late.data(), 0, frame, kContext);
    EXPECT_EQ(frame.available, 0u);
}

TEST(SpectralTelemetrySource, SilenceAndBalance) {
    auto source = std::make_unique<SpectralTelemetrySource>();
    rzviz::VizTelemetryFrame frame;
    std::vector<OrvaneScopePointC> silence(2048, OrvaneScopePointC{0.0f, 0.0f});
    // Silence is still a valid analysis, so available stays 1. The exact zero checks below also
    // catch a zero-by-zero division, since NaN equals nothing.
    source->analyzeScope(silence.data(), 2048, frame, kContext);
    EXPECT_EQ(frame.available, 1u);
    EXPECT_EQ(frame.energy, 0.0f);
    EXPECT_EQ(frame.spectralCentroid, 0.0f);
    EXPECT_EQ(frame.spectralFlatness, 0.0f);
    EXPECT_EQ(frame.spectralRolloff, 0.0f);
    for (float b : frame.spectrumBands) EXPECT_EQ(b, 0.0f);
    EXPECT_EQ(source->peakCount(), 0);
    EXPECT_EQ(source->balance(), 0.0f);

    const auto left = tone(2048, 64, 1.0f, 0.0f);
    source->analyzeScope(left.data(), 2048, frame, kContext);
    EXPECT_EQ(source->balance(), -1.0f);
    // The grains come from the peaks left by the analysis just before, and take their pan from its
    // balance. The analysis offers no heads.
    source->synthesizeGrains(frame, kContext);
    ASSERT_GE(frame.grainCount, 1u);
    EXPECT_EQ(frame.grains[0].pan, -1.0f);
    EXPECT_EQ(frame.headCount, 0u);
    const auto both = tone(2048, 64, 0.7f, 0.7f);
    source->analyzeScope(both.data(), 2048, frame, kContext);
    EXPECT_EQ(source->balance(), 0.0f);
}

TEST(SpectralTelemetrySource, BandEdgesFollowTheSampleRate) {
    // A tone in one band lights that band (and the neighbour that shares its edge bins) only.
    struct Case {
        double bin;
        float rate;
        int band;
    };
    // A bin's frequency is bin x rate / 2048. Bin 4 is 93.75 Hz at 48 kHz and falls in band 1, but
    // 187.5 Hz at 96 kHz, the same as bin 8 at 48 kHz, so both of those land in band 2.
    for (const Case c :
         {Case{8, 48000, 2}, Case{50, 48000, 4}, Case{300, 48000, 6}, Case{4, 48000, 1}, Case{4, 96000, 2}}) {
        auto source = std::make_unique<SpectralTelemetrySource>();
        rzviz::VizTelemetryFrame frame;
        const auto points = tone(2048, c.bin, 0.5f, 0.5f);
        source->analyzeScope(points.data(), 2048, frame, {1.0f / 60.0f, c.rate, 0, 0});
        int loudest = 0;
        // The strict comparison keeps the lower band on a tie. The loudest band must then be
        // exactly 1, so the bands are relative to their maximum and not to the tone's amplitude of
        // 0.5.
        for (int j = 1; j < 8; ++j)
            if (frame.spectrumBands[j] > frame.spectrumBands[loudest]) loudest = j;
        EXPECT_EQ(loudest, c.band) << c.bin << " at " << c.rate;
        EXPECT_EQ(frame.spectrumBands[loudest], 1.0f);
    }
    // A sample rate that is not a number still gives bounded bands.
    for (float rate : {NAN, INFINITY, -48000.0f, 0.0f}) {
        auto source = std::make_unique<SpectralTelemetrySource>();
        rzviz::VizTelemetryFrame frame;
        const auto points = tone(2048, 100, 0.5f, 0.5f);
        source->analyzeScope(points.data(), 2048, frame, {1.0f / 60.0f, rate, 0, 0});
        // Both comparisons are false for NaN, so a band that became NaN fails here as well as one
        // out of range.
        for (float b : frame.spectrumBands) {
            EXPECT_GE(b, 0.0f) << rate;
            EXPECT_LE(b, 1.0f) << rate;
        }
    }
}

TEST(SpectralTelemetrySource, PeaksKeepDescendingOrderAndMakeGrains) {
    auto source = std::make_unique<SpectralTelemetrySource>();
    // Sixteen peaks fill the list. The 0.4 that follows is weaker than all of them and is dropped,
    // while equal magnitudes must go in behind those already there for the order to hold.
    for (int i = 0; i < 16; ++i) source->insertPeak(100 + i, 0.5f, 0.0f);
    EXPECT_EQ(source->peakCount(), 16);
    source->insertPeak(50, 0.4f, 0.0f);
    EXPECT_EQ(source->peakCount(), 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(source->peak(i).bin, 100 + i) << "equal magnitudes keep their order";
    // The strongest peak goes to the front and shifts the rest down one slot: bin 100 moves to
    // slot 1, bin 114 to slot 15, and bin 115 is pushed out.
    source->insertPeak(1022, 1.0f, 0.25f);
    EXPECT_EQ(source->peakCount(), 16);
    EXPECT_EQ(source->peak(0).bin, 1022);
    EXPECT_EQ(source->peak(15).bin, 114) << "the last one fell off";

    rzviz::VizTelemetryFrame frame;
    // No analysis has run on this source, so the grains are made purely from the inserted peaks,
    // strongest first. The third argument of insertPeak, 0.25, comes back as the phase, and the
    // head is the bin modulo 3, here 2.
    source->synthesizeGrains(frame, kContext);
    ASSERT_EQ(frame.grainCount, 16u);
    EXPECT_NEAR(frame.grains[0].pitch_ratio, 3.9784f, 1e-4f);
    EXPECT_NEAR(frame.grains[0].size, 0.50024f, 1e-5f);
    EXPECT_EQ(frame.grains[0].head, 1022 % 3);
    EXPECT_EQ(frame.grains[0].phase, 0.25f);
}

TEST(EngineTelemetrySources, HeadsRoundHalvesAwayFromZero) {
    EXPECT_EQ(qvviz::roundedHead(1.5f), 2);
    EXPECT_EQ(qvviz::roundedHead(-1.0f), -1);
    // Adding a half and taking the floor would give -1 here. NaN maps to 0 and values beyond 32
    // bits stop at the limits, as a plain cast of either is undefined.
    EXPECT_EQ(qvviz::roundedHead(-1.5f), -2);
    EXPECT_EQ(qvviz::roundedHead(0.49f), 0);
    EXPECT_EQ(qvviz::roundedHead(NAN), 0);
    EXPECT_EQ(qvviz::roundedHead(1e20f), INT32_MAX);
    EXPECT_EQ(qvviz::roundedHead(-1e20f), INT32_MIN);

    auto granular = std::make_unique<qvviz::GranularTelemetrySource>();
    rzviz::VizTelemetryFrame frame;
    // Without an engine the grain pointer must still be non-null, although the count is zero.
    granular->fill(frame, kContext);
    EXPECT_EQ(frame.grainCount, 0u) << "no engine";
    EXPECT_EQ(frame.headCount, 0u);
    EXPECT_NE(frame.grains, nullptr);
}

TEST(FallbackTelemetrySource, TheLeaderWinsWhereItHasSomethingAndTheAnalysisFillsTheRest) {
    FixedSource leader, analysis;
    analysis.prepared.available = 5;
    analysis.prepared.energy = 0.7f;
    analysis.prepared.spectrumBands[3] = 0.9f;
    analysis.prepared.materialHarmonic = 0.6f;
    analysis.grains = {rzviz::VizGrainT{}, rzviz::VizGrainT{}};
    // The leader's available is still 0 here, so only its heads and, if larger, its energy can
    // show up in the merged frame.
    leader.prepared.energy = 0.2f;
    rzviz::VizHeadT heads[3] = {};
    leader.prepared.heads = heads;
    leader.prepared.headCount = 3;

    qvviz::FallbackTelemetrySource fallback;
    fallback.primary = &leader;
    fallback.secondary = &analysis;
    rzviz::VizTelemetryFrame frame;
    // The order matters: fill resets the grain count, so grains synthesized before it would be
    // lost.
    fallback.fill(frame, kContext);
    fallback.synthesizeGrains(frame, kContext);
    EXPECT_EQ(frame.available, 5u);
    EXPECT_EQ(frame.energy, 0.7f);
    EXPECT_EQ(frame.spectrumBands[3], 0.9f);
    EXPECT_EQ(frame.materialHarmonic, 0.6f);
    EXPECT_EQ(frame.grainCount, 2u) << "the leader has no grains: the analysis grains";
    EXPECT_EQ(frame.grains, analysis.grains.data());
    EXPECT_EQ(frame.heads, heads);
    EXPECT_EQ(frame.headCount, 3u);

    // A spectral leader keeps its own spectrum but takes the analysis material features.
    leader.prepared.available = 1;
    leader.prepared.spectrumBands[3] = 0.1f;
    leader.prepared.energy = 0.95f;
    leader.grains = {rzviz::VizGrainT{}};
    // With available at 1 the leader now supplies the spectrum, and the merged value is still 5,
    // as 1 | 5 gives. Energy follows the larger side in both rounds: 0.7 over 0.2 before, 0.95
    // over 0.7 now.
    fallback.fill(frame, kContext);
    fallback.synthesizeGrains(frame, kContext);
    EXPECT_EQ(frame.available, 5u);
    EXPECT_EQ(frame.spectrumBands[3], 0.1f);
    EXPECT_EQ(frame.materialHarmonic, 0.6f);
    EXPECT_EQ(frame.energy, 0.95f);
    EXPECT_EQ(frame.grains, leader.grains.data()) << "the leader's grains even though the analysis has some";
}

TEST(TelemetryRouter, RestingGrainsFollowTheirSerialAndTheEnergy) {
    // A resting grain depends only on its serial and the amplitude passed in, so fixed values can
    // be checked. Serial 100001 lies 100000 steps after serial 1 and gives the same position.
    const rzviz::VizGrainT first = rzviz::restingGrain(1, 0.22f);
    EXPECT_NEAR(first.position, 0.23265f, 5e-6f);
    EXPECT_NEAR(first.phase, 0.41750f, 5e-6f);
    EXPECT_NEAR(first.pan, -0.76416f, 5e-6f);
    EXPECT_EQ(first.head, 0);
    EXPECT_EQ(rzviz::restingGrain(100001, 0.22f).position, first.position) << "the sequence repeats";

    rzviz::TelemetryRouter router;
    std::vector<rzviz::VizGrainT> source(5);
    router.beginBuild();
    router.frame.grains = source.data();
    router.frame.grainCount = source.size();
    router.frame.energy = 1.0f;
    // A full second passes in one call, so nine grains are due at once. The source vector holds
    // only five, so reading index 5 below relies on the append having pointed the frame at storage
    // for all fourteen.
    router.appendRestingBed({1.0f, 48000.0f, 0, 0});
    ASSERT_EQ(router.frame.grainCount, 5u + 9u) << "nine a second at full energy, after the source's grains";
    EXPECT_EQ(router.frame.grains[5].amplitude, 0.22f);
    EXPECT_EQ(router.restingSerial, 9u);
}
