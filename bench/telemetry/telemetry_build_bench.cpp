// One telemetry build as the visualizer makes it once per drawn frame, in the costliest case: the
// spectral cloud mode (a spectrum of the cloud stage) plus the analysis of 2048 new frames of the
// master output (a second spectrum), with grains and heads copied out.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "orvane.h"
#include "qv_viz.h"
#include "telemetry/StereoPushBuffer.h"

namespace {

void BM_TelemetryBuild(benchmark::State& state) {
    constexpr int kBlock = 512;
    OrvaneEngine* engine = orve_create(kBlock, 48000.0);
    orve_set_texture_mix(engine, 1.0f);
    orve_set_cloud_engine_mode(engine, 3);
    orve_set_viz_telemetry_enabled(engine, true);
    std::vector<float> left(2048), right(2048);
    orve_note_on_host(engine, 57.0f, 120);
    for (int b = 0; b < 200; ++b) orve_render(engine, nullptr, left.data(), right.data(), kBlock);
    for (int b = 0; b < 4; ++b)
        orve_render(engine, nullptr, left.data() + b * kBlock, right.data() + b * kBlock, kBlock);

    auto ring = std::make_unique<qvviz::AnalysisPushBuffer>();
    QvVizTelemetry* telemetry = qv_viz_telemetry_create(engine);
    qv_viz_telemetry_set_analysis_buffer(telemetry, ring.get());
    std::vector<QvVizGrainC> grains(320);
    std::vector<QvVizHeadC> heads(3);
    float salt = 0.0f;
    for (auto _ : state) {
        state.PauseTiming();
        ring->push(left.data(), right.data(), 2048);
        state.ResumeTiming();
        const QvVizTelemetryFrameC f = qv_viz_telemetry_build(telemetry, grains.data(), 320, heads.data(), 3,
                                                              1.0f / 60.0f, 48000.0f, salt);
        salt += 1.0f;
        benchmark::DoNotOptimize(f);
    }
    qv_viz_telemetry_destroy(telemetry);
    orve_destroy(engine);
}
BENCHMARK(BM_TelemetryBuild)->Unit(benchmark::kMicrosecond);

} // namespace
