// What a take costs on disk: one telemetry record of a recorder's largest frame, opening a
// ten-minute take (as the export sheet does on the main thread to show its length), and one
// 960-frame block of take audio with its header update.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "TakeScratchFolder.h"
#include "OrvaneKit/recording/VizRecordingFile.h"
#include "export/model/QvExportSheetModel.h"
#include "media/CafWriter.h"

namespace {

namespace fs = std::filesystem;
using OrvaneKit::VizRecordingFile;

constexpr std::size_t kLargestFrame = 6464;

std::vector<std::uint8_t> largestFrame() {
    std::vector<std::uint8_t> payload(kLargestFrame, 0x5A);
    payload[0] = 4;
    return payload;
}

void BM_TelemetryAppendLargestFrame(benchmark::State& state) {
    TakeScratchFolder folder;
    const auto payload = largestFrame();
    std::unique_ptr<VizRecordingFile::Writer> writer;
    std::int64_t written = 0;
    for (auto _ : state) {
        // A fresh file every 10000 records keeps the scratch file small.
        if (written % 10000 == 0) {
            state.PauseTiming();
            writer = std::move(
                VizRecordingFile::Writer::open(folder.path / "t.vizrec", 0.0, 4, std::nullopt).value());
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(writer->append(payload));
        ++written;
    }
}
BENCHMARK(BM_TelemetryAppendLargestFrame);

// 36000 records of 6464 bytes: ten minutes at 60 frames a second, about 233 MB.
void writeTenMinuteTake(const fs::path& url) {
    auto writer = std::move(VizRecordingFile::Writer::open(url, 0.0, 4, std::nullopt).value());
    auto payload = largestFrame();
    for (std::uint32_t i = 0; i < 36000; ++i) {
        const float stamp = static_cast<float>(i) / 60.0f;
        std::memcpy(payload.data() + 6, &stamp, 4);
        writer->append(payload);
    }
}

// Opening it (warm cache).
void BM_TelemetryOpenTenMinuteTake(benchmark::State& state) {
    TakeScratchFolder folder;
    const auto url = folder.path / "ten-minutes.vizrec";
    writeTenMinuteTake(url);
    for (auto _ : state) {
        auto reader = VizRecordingFile::Reader::open(url);
        benchmark::DoNotOptimize(reader.value()->frameCount());
    }
}
BENCHMARK(BM_TelemetryOpenTenMinuteTake)->Unit(benchmark::kMillisecond)->UseRealTime();

// The export sheet's duration of the same take, from its audio file's name, as the sheet computes
// it on the main thread each time it shows its settings (same goal as opening).
void BM_ExportSheetTakeDuration(benchmark::State& state) {
    TakeScratchFolder folder;
    writeTenMinuteTake(folder.path / "take-ten.vizrec");
    for (auto _ : state)
        benchmark::DoNotOptimize(MirelumeApp::exportTakeDuration(folder.path / "take-ten.caf"));
}
BENCHMARK(BM_ExportSheetTakeDuration)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CafAppend960FramesWithHeaderUpdate(benchmark::State& state) {
    TakeScratchFolder folder;
    std::vector<float> left(960, 0.25f), right(960, -0.25f);
    const float* channels[] = {left.data(), right.data()};
    std::unique_ptr<media::CafWriter> writer;
    std::int64_t blocks = 0;
    for (auto _ : state) {
        if (blocks % 10000 == 0) {
            state.PauseTiming();
            writer = media::CafWriter::create(folder.path / "a.caf", 48000.0, 2);
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(writer->append(channels, 960));
        ++blocks;
    }
}
BENCHMARK(BM_CafAppend960FramesWithHeaderUpdate);

} // namespace
