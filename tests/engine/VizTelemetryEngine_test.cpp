// The telemetry handle over a real engine playing notes: what each cloud engine mode shows, and
// the whole road with an audio thread, the drawing thread and the take recorder at once.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "EngineTestSupport.h"
#include "TelemetryRoadRun.h"
#include "VizTelemetryTestHandle.h"
#include "qv_viz.h"
#include "telemetry/SpectralTelemetrySource.h"
#include "telemetry/StereoPushBuffer.h"
#include "telemetry/VizTelemetryHandle.h"

namespace {

// An engine playing a note every half second through the particles stage in one mode.
EnginePtr playingEngine(int mode) {
    EnginePtr e = MakeEngine(telemetry_road::kBlock, 48000.0);
    orve_set_texture_mix(e.get(), 1.0f);
    orve_set_cloud_engine_mode(e.get(), mode);
    // All three heads are switched on because the granular tests expect exactly three in each
    // frame. No note is started here; the caller sends notes while it renders.
    for (int h = 0; h < 3; ++h) orve_set_cloud_head_enabled(e.get(), h, true);
    orve_set_viz_telemetry_enabled(e.get(), true);
    return e;
}

// An engine, its telemetry handle and an analysis ring, driven from one thread. Member order
// matters: the handle is created from the engine, and as members are destroyed in reverse, it goes
// before both the engine and the ring that it closes on destruction.
struct Rig {
    explicit Rig(int mode) : engine(playingEngine(mode)), telemetry(qv_viz_telemetry_create(engine.get())) {
        qv_viz_telemetry_set_analysis_buffer(telemetry.get(), ring.get());
    }
    // Renders blocks as the plug-in would, pushing each into the analysis ring.
    void render(int blocks) {
        for (int b = 0; b < blocks; ++b, ++rendered) {
            // `rendered` runs on across calls, so the notes keep their spacing however the blocks
            // are split up. Block 0 plays 57, block 47 plays 59 (47 % 5 = 2) and block 94 plays
            // 61.
            if (rendered % 47 == 0)
                orve_note_on_host(engine.get(), 57.0f + static_cast<float>(rendered % 5), 120);
            orve_render(engine.get(), nullptr, out.left.data(), out.right.data(), telemetry_road::kBlock);
            // Each block is pushed right after it is rendered, so the next build analyses the same
            // audio that the engine put out.
            ring->push(out.left.data(), out.right.data(), telemetry_road::kBlock);
        }
    }
    QvVizTelemetryFrameC build() {
        // Both vectors are set to full capacity with cleared records before the call and cut to
        // the reported counts after it. Tests may index them only below `grain_count` and
        // `head_count`.
        grains.assign(320, QvVizGrainC{});
        heads.assign(3, QvVizHeadC{});
        const QvVizTelemetryFrameC f = qv_viz_telemetry_build(telemetry.get(), grains.data(), 320,
                                                              heads.data(), 3, 1.0f / 60.0f, 48000.0f, 0.5f);
        grains.resize(static_cast<std::size_t>(f.grain_count));
        heads.resize(static_cast<std::size_t>(f.head_count));
        return f;
    }

    std::unique_ptr<qvviz::AnalysisPushBuffer> ring = std::make_unique<qvviz::AnalysisPushBuffer>();
    EnginePtr engine;
    Handle telemetry;
    StereoBlock out{telemetry_road::kBlock};
    int rendered = 0;
    std::vector<QvVizGrainC> grains;
    std::vector<QvVizHeadC> heads;
};

} // namespace

TEST(VizTelemetryEngine, GranularModesShowLiveGrainsAndThreeHeads) {
    for (int mode : {0, 2}) {
        Rig rig(mode);
        int grainsSeen = 0;
        for (int frame = 0; frame < 60; ++frame) {
            rig.render(2);
            const QvVizTelemetryFrameC f = rig.build();
            // This has to stop the test on failure, because the loop below indexes three heads in
            // a vector that was cut to the reported count.
            ASSERT_EQ(f.head_count, 3) << mode;
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(rig.heads[static_cast<std::size_t>(i)].slot, i);
                EXPECT_EQ(rig.heads[static_cast<std::size_t>(i)].pan,
                          qvviz::kQvHeadPan[static_cast<std::size_t>(i)]);
                EXPECT_EQ(rig.heads[static_cast<std::size_t>(i)].active,
                          orve_get_cloud_head_active(rig.engine.get(), i));
            }
            // Only this bit is tested, since other bits of the mask may be set as well.
            EXPECT_EQ(f.available & 4u, 4u) << "the analysis ring carries what is heard";
            // The provenance describes the latest build, so it is read after build() and before
            // another one.
            const QvVizProvenanceC p = qv_viz_telemetry_provenance(rig.telemetry.get());
            // Grains copied from the engine come first in the output. Grains from other sources
            // may follow them, so the loop stops at `primary_grains`.
            for (int i = 0; i < p.primary_grains; ++i) {
                const QvVizGrainC& g = rig.grains[static_cast<std::size_t>(i)];
                EXPECT_GE(g.head, 0);
                EXPECT_LE(g.head, 2);
            }
            // The engine's record holds pitch_ratio before size; the telemetry grain the other way round.
            std::vector<OrvaneGrainSnapshotC> snapshot(256);
            // Nothing is rendered between the build and this copy, so both see the same engine
            // state and grain i matches snapshot i.
            ASSERT_EQ(orve_copy_grain_snapshot(rig.engine.get(), snapshot.data(), 256), p.primary_grains);
            for (int i = 0; i < p.primary_grains; ++i) {
                const QvVizGrainC& g = rig.grains[static_cast<std::size_t>(i)];
                const OrvaneGrainSnapshotC& s = snapshot[static_cast<std::size_t>(i)];
                EXPECT_EQ(g.position, s.position);
                EXPECT_EQ(g.phase, s.phase);
                EXPECT_EQ(g.amplitude, s.amplitude);
                EXPECT_EQ(g.pan, s.pan);
                EXPECT_EQ(g.size, s.size);
                EXPECT_EQ(g.pitch_ratio, s.pitch_ratio);
                // The engine stores the head number as a float and the telemetry grain as an
                // integer, hence the cast.
                EXPECT_EQ(static_cast<float>(g.head), s.head);
            }
            grainsSeen += p.primary_grains;
        }
        // Mode 2 goes through the same field checks but isn't required to have shown a grain.
        if (mode == 0) {
            EXPECT_GT(grainsSeen, 0) << "the granular mode shows live grains";
        }
    }
}

TEST(VizTelemetryEngine, HeadsAreCopiedFieldByFieldAndSplicesPiledUpBeforeTheStartAreDropped) {
    Rig rig(2);
    rig.render(100);
    EXPECT_GT(qv_viz_telemetry_drain_reopen(rig.telemetry.get()), 0) << "the stretch mode reports splices";
    // Reading the splices consumes them: the first call takes everything that piled up over the
    // 100 blocks, and a second call without rendering in between finds none.
    EXPECT_EQ(qv_viz_telemetry_drain_reopen(rig.telemetry.get()), 0);

    QvVizHeadC heads[3];
    // The fill pattern shows which bytes the build writes. Copying field by field leaves the
    // padding at bytes 5 to 7 alone.
    std::memset(heads, 0xEE, sizeof heads);
    // A null grain buffer with a capacity of 0 is allowed and doesn't stop the heads from being
    // reported.
    const QvVizTelemetryFrameC f =
        qv_viz_telemetry_build(rig.telemetry.get(), nullptr, 0, heads, 3, 1.0f / 60.0f, 48000.0f, 0.0f);
    ASSERT_EQ(f.head_count, 3);
    for (const QvVizHeadC& h : heads) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(&h);
        for (int b = 5; b < 8; ++b)
            EXPECT_EQ(bytes[b], 0xEE) << "padding keeps what the caller's buffer held";
    }
    EXPECT_EQ(f.grain_count, 0);
    // With no head capacity the count is 0 even though the buffer pointer is valid.
    EXPECT_EQ(qv_viz_telemetry_build(rig.telemetry.get(), nullptr, 0, heads, 0, 1.0f / 60.0f, 48000.0f, 0.0f)
                  .head_count,
              0);
}

TEST(VizTelemetryEngine, TheLoopModeShowsItsTapsAsHeadsAndGrains) {
    Rig rig(1);
    int tapsSeen = 0;
    for (int frame = 0; frame < 60; ++frame) {
        rig.render(2);
        const QvVizTelemetryFrameC f = rig.build();
        const QvVizProvenanceC p = qv_viz_telemetry_provenance(rig.telemetry.get());
        ASSERT_LE(f.head_count, 3);
        // Without a tap the frame may get its grains elsewhere, so the two counts are compared
        // only when there are heads.
        if (f.head_count > 0) {
            EXPECT_EQ(p.primary_grains, f.head_count) << "one grain per tap";
        }
        for (int i = 0; i < f.head_count; ++i) {
            const QvVizHeadC& h = rig.heads[static_cast<std::size_t>(i)];
            EXPECT_TRUE(h.active);
            // The clamp keeps the table index within 0 to 2 whatever slot is reported.
            EXPECT_EQ(h.pan, qvviz::kQvHeadPan[static_cast<std::size_t>(std::clamp(h.slot, 0, 2))]);
            // Tap i fills both head i and grain i. The grain repeats the head's slot and position,
            // while its phase and size are fixed at 1 and 0.
            const QvVizGrainC& g = rig.grains[static_cast<std::size_t>(i)];
            EXPECT_EQ(g.phase, 1.0f);
            EXPECT_EQ(g.size, 0.0f);
            EXPECT_EQ(g.head, h.slot);
            EXPECT_EQ(g.position, h.position);
        }
        tapsSeen += f.head_count;
    }
    // The checks in the loop are skipped for frames without taps, so this makes sure that some
    // were seen.
    EXPECT_GT(tapsSeen, 0);
}

TEST(VizTelemetryEngine, TheSpectralModeAnalysesTheCloudStageAndTakesMaterialFromTheRing) {
    Rig rig(3);
    int spectral = 0;
    for (int frame = 0; frame < 60; ++frame) {
        rig.render(2);
        // The same scope through a fresh spectral source, for the spectral features (the first
        // build's normaliser is fresh as well).
        std::vector<OrvaneScopePointC> scope(2048);
        // The scope is copied before the build with no rendering in between, so the reference
        // analyses the same points as the handle.
        const int n = orve_copy_cloud_scope_frame(rig.engine.get(), scope.data(), 2048);
        const QvVizTelemetryFrameC f = rig.build();
        EXPECT_EQ(f.head_count, 0) << "no heads in the spectral mode";
        EXPECT_EQ(f.available, 5u);
        // Only the first frame can be compared exactly: the handle's normaliser carries state from
        // build to build, while the reference starts afresh.
        if (frame == 0) {
            auto reference = std::make_unique<qvviz::SpectralTelemetrySource>();
            rzviz::VizTelemetryFrame expected;
            // The time step, the rate and the closing 0.5 repeat what Rig::build() passes; other
            // values could change the expected features.
            reference->analyzeScope(scope.data(), n, expected, {1.0f / 60.0f, 48000.0f, 3, 0.5f});
            for (int j = 0; j < 8; ++j) EXPECT_EQ(f.spectrum_bands[j], expected.spectrumBands[j]) << j;
            EXPECT_EQ(f.spectral_centroid, expected.spectralCentroid);
            EXPECT_EQ(f.spectral_flatness, expected.spectralFlatness);
            EXPECT_EQ(f.spectral_rolloff, expected.spectralRolloff);
            // Harmonic material is one minus the flatness found in the ring's audio, so a flatness
            // of 0.25 would give 0.75.
            EXPECT_EQ(
                f.material_harmonic,
                std::clamp(1.0f - rig.telemetry->fallback.secondaryFrame().spectralFlatness, 0.0f, 1.0f))
                << "material from the analysis of the ring, not the cloud stage";
        }
        if (f.spectral_centroid > 0.0f) ++spectral;
    }
    // At least one frame must have a centroid above zero, or the spectral mode was only ever
    // analysing silence.
    EXPECT_GT(spectral, 0);
}

TEST(VizTelemetryEngine, AudioDrawingAndRecorderThreadsMeetOnlyThroughTheRings) {
    // The rings outlive the handle, which closes its ring when destroyed.
    auto analysis = std::make_unique<qvviz::AnalysisPushBuffer>();
    auto recording = std::make_unique<qvviz::RecordingPushBuffer>();
    // The engine is declared before the handle that uses it, so it is destroyed after it.
    EnginePtr engine = playingEngine(0);
    Handle telemetry(qv_viz_telemetry_create(engine.get()));
    // An engine that has rendered nothing has no splices to hand over.
    EXPECT_EQ(qv_viz_telemetry_drain_reopen(telemetry.get()), 0);
    int block = 0;
    const auto result = telemetry_road::run(telemetry.get(), *analysis, *recording, [&](float* l, float* r) {
        // A note starts on block 0 and then on every 40th. Each block goes to both rings, so the
        // drawing side and the recorder read the same audio without sharing a read position.
        if (block++ % 40 == 0) orve_note_on_host(engine.get(), 60.0f, 110);
        orve_render(engine.get(), nullptr, l, r, telemetry_road::kBlock);
        analysis->push(l, r, telemetry_road::kBlock);
        recording->push(l, r, telemetry_road::kBlock);
    });
    telemetry_road::expectCleanRun(*telemetry, *analysis, result);
    // How many builds find new audio depends on how fast this machine renders; some must.
    EXPECT_GT(result.buildsWithAnalysis, 0);
}
