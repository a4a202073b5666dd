// The telemetry handle on its own: null handles, the resting bed, the analysis ring as the handle
// opens, closes and drains it, and the analysis of what was pushed into it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "VizTelemetryTestHandle.h"
#include "qv_viz.h"
#include "telemetry/StereoPushBuffer.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;
// State of a new ring after its first opening: bit 63 set, epoch 1 from bit 48, and a frame count
// of 0.
constexpr std::uint64_t kOpenFresh = 0x8001000000000000ull;

// One built frame with its grains and heads, both cut to the counts the frame reports.
struct Build {
    QvVizTelemetryFrameC frame{};
    std::vector<QvVizGrainC> grains;
    std::vector<QvVizHeadC> heads;
};

Build build(QvVizTelemetry* t, float dt = kDt, int grainCapacity = 320, int headCapacity = 3) {
    Build b;
    // At least one element is allocated so that `data()` points at real storage even for a
    // capacity of 0. The capacity passed on is still the caller's, so that case tests the capacity
    // and not a null pointer. The head buffer is fixed at 3, so `headCapacity` must not exceed
    // that.
    b.grains.resize(static_cast<std::size_t>(std::max(grainCapacity, 1)));
    b.heads.resize(3);
    b.frame = qv_viz_telemetry_build(t, b.grains.data(), grainCapacity, b.heads.data(), headCapacity, dt,
                                     48000.0f, 0.0f);
    b.grains.resize(static_cast<std::size_t>(b.frame.grain_count));
    b.heads.resize(static_cast<std::size_t>(b.frame.head_count));
    return b;
}

void pushStereo(qvviz::AnalysisPushBuffer& ring, const std::vector<float>& l, const std::vector<float>& r) {
    // The whole block has to fit. The length is taken from the left channel, so the right one must
    // be at least as long.
    ASSERT_EQ(ring.push(l.data(), r.data(), static_cast<int>(l.size())), l.size());
}

// `bin` is the number of cycles in 2048 frames. For bin 512 a cycle lasts 4 frames, and the
// samples run 0, A, 0, -A.
std::vector<float> sine(int frames, float bin, float amplitude) {
    std::vector<float> s(static_cast<std::size_t>(frames));
    for (int n = 0; n < frames; ++n)
        s[static_cast<std::size_t>(n)] =
            amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * bin * n / 2048.0));
    return s;
}

// Works on raw bytes, so padding counts too and a -0.0f would not pass as zero.
bool allZero(const void* p, std::size_t n) {
    const auto* bytes = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i)
        if (bytes[i] != 0) return false;
    return true;
}

} // namespace

TEST(VizTelemetryHandle, ANullHandleAnswersZerosAndTouchesNoBuffer) {
    QvVizGrainC grains[4];
    QvVizHeadC heads[3];
    // The buffers get two different non-zero patterns, so a single byte written through a null
    // handle would be noticed.
    std::memset(grains, 0xAB, sizeof grains);
    std::memset(heads, 0xCD, sizeof heads);
    const QvVizTelemetryFrameC f = qv_viz_telemetry_build(nullptr, grains, 4, heads, 3, kDt, 48000.0f, 1.0f);
    EXPECT_TRUE(allZero(&f, sizeof f));
    for (std::size_t i = 0; i < sizeof grains; ++i)
        ASSERT_EQ(reinterpret_cast<unsigned char*>(grains)[i], 0xAB);
    for (std::size_t i = 0; i < sizeof heads; ++i)
        ASSERT_EQ(reinterpret_cast<unsigned char*>(heads)[i], 0xCD);
    const QvVizProvenanceC p = qv_viz_telemetry_provenance(nullptr);
    EXPECT_TRUE(allZero(&p, sizeof p));
    EXPECT_FALSE(qv_viz_telemetry_ensure_analysis_enabled(nullptr));
    EXPECT_EQ(qv_viz_telemetry_drain_reopen(nullptr), 0);
    // These calls return nothing to check; getting past them is the test.
    qv_viz_telemetry_set_engine(nullptr, nullptr);
    qv_viz_telemetry_set_analysis_buffer(nullptr, nullptr);
    qv_viz_telemetry_set_resting_bed(nullptr, false);
    qv_viz_telemetry_destroy(nullptr);

    // A handle without an engine is valid, and the tests below use one to see the resting bed and
    // the ring analysis on their own.
    Handle t(qv_viz_telemetry_create(nullptr));
    ASSERT_TRUE(t);
    EXPECT_FALSE(qv_viz_telemetry_ensure_analysis_enabled(t.get())) << "no ring attached";
    EXPECT_EQ(qv_viz_telemetry_drain_reopen(t.get()), 0) << "no engine";
}

TEST(VizTelemetryHandle, TheRestingBedKeepsThePictureFromGoingEmpty) {
    Handle t(qv_viz_telemetry_create(nullptr));
    // The bed owes three grains a second, and 19 builds of 1/60 s add up to 0.95 of a grain. The
    // twentieth brings the sum to one and emits it.
    for (int i = 1; i <= 19; ++i) {
        const Build b = build(t.get());
        ASSERT_EQ(b.frame.grain_count, 0) << "build " << i;
        EXPECT_EQ(b.frame.schema_version, 1u);
        EXPECT_EQ(b.frame.head_count, 0);
    }
    const Build twentieth = build(t.get());
    ASSERT_EQ(twentieth.frame.grain_count, 1);
    const QvVizGrainC& g = twentieth.grains[0];
    EXPECT_FLOAT_EQ(g.position, 0.23265101f);
    EXPECT_FLOAT_EQ(g.phase, 0.41749701f);
    EXPECT_EQ(g.amplitude, 0.22f);
    EXPECT_FLOAT_EQ(g.pan, -0.76416200f);
    EXPECT_EQ(g.size, 0.2f);
    EXPECT_EQ(g.head, 0);
    EXPECT_EQ(g.pitch_ratio, 1.0f);
    const QvVizProvenanceC p = qv_viz_telemetry_provenance(t.get());
    EXPECT_EQ(p.resting_grains, 1);
    EXPECT_EQ(p.source_grains, 0);
    // This is true here with no ring attached, so it can't be read as a sign that audio arrived.
    EXPECT_TRUE(p.used_analysis);

    // The sequence goes on from serial 2: one second owes three grains.
    Handle second(qv_viz_telemetry_create(nullptr));
    const Build oneSecond = build(second.get(), 1.0f);
    ASSERT_EQ(oneSecond.frame.grain_count, 3);
    EXPECT_EQ(oneSecond.grains[0].head, 0);
    EXPECT_EQ(oneSecond.grains[1].head, 0);
    EXPECT_EQ(oneSecond.grains[2].head, 1);
    // A resting grain's position follows from its serial number and not from the time step: one
    // handle took twenty short builds to reach serial 1, the other a single long one.
    EXPECT_EQ(oneSecond.grains[0].position, twentieth.grains[0].position) << "serial 1 both times";

    qv_viz_telemetry_set_resting_bed(second.get(), false);
    // Time that passes while the bed is off must not be saved up. Otherwise these 100 seconds
    // would release 300 grains as soon as it is switched on again, which the build with a zero
    // step would show.
    EXPECT_EQ(build(second.get(), 100.0f).frame.grain_count, 0);
    qv_viz_telemetry_set_resting_bed(second.get(), true);
    EXPECT_EQ(build(second.get(), 0.0f).frame.grain_count, 0) << "the accumulator did not move while off";

    // 100 seconds owe 300 grains, but only 10 fit the buffer. `grain_count` gives what was
    // written, while the provenance gives what was emitted before the cut.
    const Build hundred = build(second.get(), 100.0f, 10);
    EXPECT_EQ(hundred.frame.grain_count, 10);
    EXPECT_EQ(qv_viz_telemetry_provenance(second.get()).resting_grains, 300);
    EXPECT_EQ(build(second.get(), 100.0f, 0).frame.grain_count, 0) << "no capacity, no grains";
    // Null buffers count as no room, even when the capacities passed with them are not zero.
    EXPECT_EQ(qv_viz_telemetry_build(second.get(), nullptr, 10, nullptr, 3, 1.0f, 48000.0f, 0).grain_count,
              0);
}

TEST(VizTelemetryHandle, ADtThatIsNotAFiniteNumberOfSecondsOwesNothing) {
    for (float dt : {INFINITY, NAN, -1.0f, 1e9f}) {
        Handle t(qv_viz_telemetry_create(nullptr));
        const Build b = build(t.get(), dt);
        // A billion seconds would owe three billion grains, and the emission stops at 4096. That
        // number is read from the provenance because the output buffer holds only 320.
        if (dt == 1e9f) {
            EXPECT_EQ(qv_viz_telemetry_provenance(t.get()).resting_grains, 4096) << "a huge dt is capped";
        } else {
            EXPECT_EQ(b.frame.grain_count, 0) << dt;
        }
        // The accumulator is not poisoned: ordinary builds go on emitting.
        int total = 0;
        // Twenty ordinary builds give exactly one grain after each of these steps. This holds for
        // the huge one too, so whatever it owed beyond the cap is not carried over.
        for (int i = 0; i < 20; ++i) total += build(t.get()).frame.grain_count;
        EXPECT_EQ(total, 1) << dt;
    }
}

TEST(VizTelemetryHandle, TheHandleOpensAndClosesItsAnalysisRing) {
    auto ring = std::make_unique<qvviz::AnalysisPushBuffer>();
    Handle t(qv_viz_telemetry_create(nullptr));
    qv_viz_telemetry_set_analysis_buffer(t.get(), ring.get());
    // Attaching a ring opens it at once, so the call on the next line finds nothing to do and
    // returns false.
    EXPECT_EQ(ring->state(), kOpenFresh);
    EXPECT_FALSE(qv_viz_telemetry_ensure_analysis_enabled(t.get()));

    std::vector<float> block(300, 0.25f);
    pushStereo(*ring, block, block);
    EXPECT_FALSE(qv_viz_telemetry_ensure_analysis_enabled(t.get()));
    EXPECT_EQ(ring->readCursor(), 0u) << "an open ring keeps its cursor";
    ring->close(); // as the plug-in would after a sample-rate change
    EXPECT_TRUE(qv_viz_telemetry_ensure_analysis_enabled(t.get()));
    EXPECT_TRUE(ring->armed());
    // Opening again moves the read cursor up to the 300 frames already written, so old audio is
    // never mixed with what comes after the gap.
    EXPECT_EQ(ring->readCursor(), 300u) << "the unread frames were discarded";

    // A rate change in progress keeps the ring closed, whoever asks.
    ring->beginRateChange();
    // The result says that the ring was found closed, not that it is open now: it is true here
    // although the rate change keeps the ring shut.
    EXPECT_TRUE(qv_viz_telemetry_ensure_analysis_enabled(t.get()));
    EXPECT_FALSE(ring->armed());
    qv_viz_telemetry_set_analysis_buffer(t.get(), ring.get());
    EXPECT_FALSE(ring->armed());
    // Closing it again and again only moves the epoch, which wraps after 16384 closes.
    const std::uint64_t before = ring->state();
    // The epoch occupies bits 48 to 61. Those 14 bits give 16384 values, so as many closes bring
    // it back to where it began.
    const int epoch = static_cast<int>((before >> 48) & 0x3FFF);
    for (int i = 1; i <= 16384; ++i) {
        ASSERT_TRUE(qv_viz_telemetry_ensure_analysis_enabled(t.get()));
        // The call on which the epoch passes through 0. Starting from epoch 5, for instance, that
        // would be call 16379. The carry must not spill into bit 62, which marks the rate change.
        if (i == 16384 - epoch) {
            EXPECT_EQ(ring->state(), qvviz::kRingRateChangeBit | 300u)
                << "epoch 0; bit 62 and the count kept";
        }
    }
    EXPECT_EQ(ring->state(), before) << "epoch back where it was; bits 62, 63 and the count untouched";
    ring->finishRateChange(44100.0);
    // Finishing the change doesn't open the ring by itself. It is still found closed, so this call
    // returns true and this time the opening succeeds.
    EXPECT_TRUE(qv_viz_telemetry_ensure_analysis_enabled(t.get()));
    EXPECT_TRUE(ring->armed());

    // Detaching, or destroying the handle, closes the ring: the audio thread stops filling it.
    qv_viz_telemetry_set_analysis_buffer(t.get(), nullptr);
    EXPECT_FALSE(ring->armed());
    EXPECT_FALSE(qv_viz_telemetry_ensure_analysis_enabled(t.get()));
    qv_viz_telemetry_set_analysis_buffer(t.get(), ring.get());
    auto other = std::make_unique<qvviz::AnalysisPushBuffer>();
    qv_viz_telemetry_set_analysis_buffer(t.get(), other.get());
    EXPECT_FALSE(ring->armed()) << "the old ring is closed when another is attached";
    EXPECT_TRUE(other->armed());
    // The handle has to go before the scope ends. `other` is declared after `t` and would be
    // destroyed first, leaving the handle to close a ring that no longer exists.
    t.reset();
    EXPECT_FALSE(other->armed());
}

TEST(VizTelemetryHandle, TheAnalysisOfASineInBothChannels) {
    // The ring is declared before the handle so that it is still there when the handle closes it.
    auto ring = std::make_unique<qvviz::AnalysisPushBuffer>();
    Handle t(qv_viz_telemetry_create(nullptr));
    qv_viz_telemetry_set_analysis_buffer(t.get(), ring.get());
    ASSERT_EQ(ring->state(), kOpenFresh);
    EXPECT_FALSE(qv_viz_telemetry_ensure_analysis_enabled(t.get()));
    const std::vector<float> s = sine(2048, 512.0f, 0.5f);
    pushStereo(*ring, s, s);

    const Build b = build(t.get());
    const QvVizTelemetryFrameC& f = b.frame;
    EXPECT_EQ(f.available, 5u);
    EXPECT_NEAR(f.energy, 0.3095214f, 1e-6f);
    // The sine's energy falls into the last of the eight bands, leaving the other seven close to
    // zero.
    for (int j = 0; j < 7; ++j) EXPECT_NEAR(f.spectrum_bands[j], 0.0f, 1e-4f) << j;
    EXPECT_EQ(f.spectrum_bands[7], 1.0f);
    // Frequencies are given as a share of 1024 bins: bin 512 gives a centroid of 0.5, and the
    // rolloff lands one bin higher at 513/1024.
    EXPECT_NEAR(f.spectral_centroid, 0.5f, 1e-5f);
    EXPECT_EQ(f.spectral_rolloff, 513.0f / 1024.0f);
    EXPECT_EQ(f.stereo_width, 0.0f);
    EXPECT_NEAR(f.stereo_correlation, 1.0f, 1e-6f);
    EXPECT_EQ(f.material_transient, 1.0f);
    EXPECT_EQ(f.head_count, 0);
    ASSERT_EQ(f.grain_count, 1);
    const QvVizGrainC& g = b.grains[0];
    // The grain sits at the sine's place in the spectrum, 512/1024, and in the middle of the
    // stereo field because both channels are equal.
    EXPECT_EQ(g.position, 0.5f);
    EXPECT_NEAR(g.phase, 0.75f, 1e-4f);
    EXPECT_EQ(g.amplitude, 1.0f);
    EXPECT_EQ(g.pan, 0.0f);
    EXPECT_FLOAT_EQ(g.size, 0.56f);
    EXPECT_EQ(g.head, 2);
    EXPECT_EQ(g.pitch_ratio, 1.0f);
    const QvVizProvenanceC p = qv_viz_telemetry_provenance(t.get());
    // With no engine attached the one grain comes from the analysis, and the resting bed adds
    // none.
    EXPECT_EQ(p.primary_grains, 0);
    EXPECT_EQ(p.analysis_grains, 1);
    EXPECT_EQ(p.source_grains, 1);
    EXPECT_EQ(p.resting_grains, 0);
    EXPECT_TRUE(p.used_analysis);

    const Build again = build(t.get());
    // Features are reported only for builds that found new frames. The old values are cleared and
    // not repeated.
    EXPECT_EQ(again.frame.available, 0u) << "nothing new, nothing reported";
    EXPECT_EQ(again.frame.grain_count, 0);
    EXPECT_EQ(again.frame.energy, 0.0f);
}

TEST(VizTelemetryHandle, OppositeChannelsAndSilence) {
    struct Case {
        const char* name;
        float rightSign;
        float amplitude;
        // A negative `harmonic` means that the value isn't checked for that case.
        float width, correlation, harmonic;
    };
    for (const Case c :
         {Case{"opposite", -1.0f, 0.5f, 1.0f, -1.0f, -1.0f}, Case{"silence", 1.0f, 0.0f, 0.0f, 0.0f, 1.0f}}) {
        auto ring = std::make_unique<qvviz::AnalysisPushBuffer>();
        Handle t(qv_viz_telemetry_create(nullptr));
        qv_viz_telemetry_set_analysis_buffer(t.get(), ring.get());
        const std::vector<float> l = sine(2048, 100.0f, c.amplitude);
        std::vector<float> r = l;
        for (float& v : r) v *= c.rightSign;
        pushStereo(*ring, l, r);
        const Build b = build(t.get());
        // Silence is still an analysis, so the same bits are set as for sound.
        EXPECT_EQ(b.frame.available, 5u) << c.name;
        // Opposite channels cancel when added, so they give no energy and no grain, just like
        // silence. Only width and correlation tell the two cases apart.
        EXPECT_EQ(b.frame.energy, 0.0f) << c.name;
        EXPECT_EQ(b.frame.grain_count, 0) << c.name;
        EXPECT_EQ(b.frame.stereo_width, c.width) << c.name;
        EXPECT_EQ(b.frame.stereo_correlation, c.correlation) << c.name;
        if (c.harmonic >= 0) {
            EXPECT_EQ(b.frame.material_harmonic, c.harmonic) << c.name;
        }
    }
}

TEST(VizTelemetryHandle, AClosedRingContributesNothingAndTheHistoryOutlivesIt) {
    auto ring = std::make_unique<qvviz::AnalysisPushBuffer>();
    Handle t(qv_viz_telemetry_create(nullptr));
    qv_viz_telemetry_set_analysis_buffer(t.get(), ring.get());
    const std::vector<float> s = sine(1500, 40.0f, 0.4f);
    pushStereo(*ring, s, s);
    ring->close();
    EXPECT_EQ(build(t.get()).frame.available, 0u) << "closed: the pushed frames were discarded unseen";
    EXPECT_TRUE(qv_viz_telemetry_ensure_analysis_enabled(t.get()));
    // Two frames are enough for an analysis.
    pushStereo(*ring, {0.1f}, {0.1f});
    // Had the 1500 discarded frames reached the history, this one frame would have been enough for
    // an analysis.
    EXPECT_EQ(build(t.get()).frame.available, 0u) << "one frame of history is not enough";
    pushStereo(*ring, {0.2f}, {0.2f});
    // The frame taken in by the previous build is still in the history, so one more makes the two
    // that are needed.
    EXPECT_EQ(build(t.get()).frame.available, 5u);
}

TEST(VizTelemetryHandle, NonFiniteSamplesAndRatesGiveBoundedFeatures) {
    auto ring = std::make_unique<qvviz::AnalysisPushBuffer>();
    Handle t(qv_viz_telemetry_create(nullptr));
    qv_viz_telemetry_set_analysis_buffer(t.get(), ring.get());
    std::vector<float> l = sine(2048, 30.0f, 0.5f), r = l;
    // The bad samples are spread over both channels and cover NaN and both infinities.
    l[10] = NAN;
    r[500] = INFINITY;
    l[900] = -INFINITY;
    // build() always passes 48000, so the odd rates go in through the direct call at the end of
    // the loop. What they leave in the handle is seen by the next round, and after the last round
    // by the clean build.
    for (float rate : {NAN, INFINITY, -1.0f, 0.0f, 48000.0f}) {
        pushStereo(*ring, l, r);
        const Build b = build(t.get(), NAN);
        const QvVizTelemetryFrameC& f = b.frame;
        const float features[] = {f.energy,           f.spectral_centroid,  f.spectral_flatness,
                                  f.spectral_rolloff, f.material_transient, f.material_harmonic,
                                  f.stereo_width};
        for (float v : features) {
            // A comparison with NaN is false, so these bounds also fail on a feature that is not a
            // number.
            EXPECT_GE(v, 0.0f) << rate;
            EXPECT_LE(v, 1.0f) << rate;
        }
        for (float v : f.spectrum_bands) {
            EXPECT_GE(v, 0.0f) << rate;
            EXPECT_LE(v, 1.0f) << rate;
        }
        for (const QvVizGrainC& g : b.grains) {
            EXPECT_GE(g.pan, -1.0f) << rate;
            EXPECT_LE(g.pan, 1.0f) << rate;
        }
        EXPECT_GE(f.stereo_correlation, -1.0f);
        EXPECT_LE(f.stereo_correlation, 1.0f);
        (void)qv_viz_telemetry_build(t.get(), nullptr, 0, nullptr, 0, 1.0f / 60.0f, rate, NAN);
    }
    // Clean audio afterwards is analysed normally again.
    const std::vector<float> clean = sine(2048, 512.0f, 0.5f);
    pushStereo(*ring, clean, clean);
    const Build b = build(t.get());
    ASSERT_EQ(b.frame.grain_count, 1);
    // The same position as for this sine in a new handle, so the bad samples and rates left
    // nothing behind that shifts it.
    EXPECT_EQ(b.grains[0].position, 0.5f);
}
