// What recording a take costs while it runs: one drain tick of the audio writer at 48 kHz (about
// 960 frames: drain, copy, and the CAF write with its header update, waited for), the visualizer
// host's `offer` of a full frame on the main thread, and the telemetry job (encode and append)
// for a full frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "TakeScratchFolder.h"
#include "OrvaneKit/recording/PerformanceAudioRecorder.h"
#include "OrvaneKit/recording/VizRecordingFile.h"
#include "recording/QvRecordingAudioWriter.h"
#include "recording/QvTelemetryRecorder.h"
#include "telemetry/StereoPushBuffer.h"

namespace {

namespace fs = std::filesystem;
using namespace MirelumeApp;

// Seven full scope windows, as the host offers while a take is armed.
VizFrameInput fullFrame() {
    VizFrameInput frame;
    frame.scope.assign(2048, {0.25f, -0.25f});
    frame.scopeDry.assign(2048, {0.5f, -0.5f});
    for (auto* window :
         {&frame.scopeExciter, &frame.scopeResA, &frame.scopeResB, &frame.scopeCloud, &frame.scopeReverb})
        window->assign(2048, 0.125f);
    frame.impulses.resize(40);
    frame.voices.resize(4);
    return frame;
}

void BM_AudioDrainTick960Frames(benchmark::State& state) {
    TakeScratchFolder folder;
    auto ring = std::make_unique<qvviz::RecordingPushBuffer>();
    auto recorder = OrvaneKit::PerformanceAudioRecorder::make();
    auto writer = QvRecordingAudioWriter::make(ring.get(), recorder, {1e6, 1e6, 0.0});
    std::vector<float> left(960, 0.25f), right(960, -0.25f);
    std::int64_t ticks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (ticks % 5000 == 0) {
            writer->stop();
            writer = QvRecordingAudioWriter::make(ring.get(), recorder, {1e6, 1e6, 0.0});
            writer->start(folder.path / "a.caf", 48000.0);
        }
        ring->push(left.data(), right.data(), 960);
        state.ResumeTiming();
        writer->tick();
        benchmark::DoNotOptimize(recorder->framesOnDisk()); // waits for the write
        ++ticks;
    }
    writer->stop();
}
BENCHMARK(BM_AudioDrainTick960Frames)->UseRealTime();

void BM_TelemetryOfferFullFrame(benchmark::State& state) {
    TakeScratchFolder folder;
    QvTelemetryRecorder recorder;
    recorder.start(folder.path / "t.vizrec", 0.0);
    const VizFrameInput frame = fullFrame();
    std::int64_t offers = 0;
    for (auto _ : state) {
        recorder.offer(frame, OrvaneKit::VisualizerSkinID::cloud);
        // Let the queue catch up now and then, outside the timing, so no offer is dropped.
        if (++offers % 100 == 0) {
            state.PauseTiming();
            recorder.flush();
            if (offers % 20000 == 0) recorder.start(folder.path / "t.vizrec", 0.0);
            state.ResumeTiming();
        }
    }
    recorder.stop();
    state.counters["dropped"] = static_cast<double>(recorder.droppedFrames());
}
BENCHMARK(BM_TelemetryOfferFullFrame);

void BM_TelemetryJobFullFrame(benchmark::State& state) {
    TakeScratchFolder folder;
    const VizFrameInput frame = fullFrame();
    std::unique_ptr<OrvaneKit::VizRecordingFile::Writer> writer;
    std::uint32_t seq = 0;
    for (auto _ : state) {
        if (seq % 20000 == 0) {
            state.PauseTiming();
            writer = std::move(
                OrvaneKit::VizRecordingFile::Writer::open(folder.path / "j.vizrec", 0.0, 4, std::nullopt)
                    .value());
            state.ResumeTiming();
        }
        writer->append(QvTelemetryRecorder::encodeFrame(frame, seq, 0.5, OrvaneKit::WireSkinCode::cloud));
        ++seq;
    }
}
BENCHMARK(BM_TelemetryJobFullFrame);

} // namespace
