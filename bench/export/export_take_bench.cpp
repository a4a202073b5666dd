// A whole export through the replay driver (render, readback, BT.709 conversion, x264 `veryfast`,
// MP4 muxing, the audio pass alongside), in real time: the demo-phrase take (a busy particle
// cloud, the canonical take) and a quiet take of the same length whose frames carry no grains
// (the export's own work). Run it with LP_NUM_THREADS=2 and =8 for llvmpipe's two settings. The
// CPU time is the whole process's: rasteriser, converter and encoder threads.
//
// Beside it, the movie writer alone on the pictures that export draws (encode only, as the
// writer's own benchmark does with its synthetic cloud pictures): how fast the encoder goes on
// what the visualizer really shows.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <utility>
#include <string>
#include <unistd.h>
#include <vector>

#include "OrvaneKit/recording/VizRecordingFile.h"
#include "export/replay/ExportReplayDriver.h"
#include "media/CafWriter.h"
#include "media/MovieWriter.h"

namespace {

namespace fs = std::filesystem;
using OrvaneKit::ExportContainerFormat;

constexpr int kRecords = 90;

struct BenchTakes {
    BenchTakes() {
        std::string pattern = (fs::temp_directory_path() / "export-take-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        folder = pattern;
        fs::create_directories(folder / "cache");
        ::setenv("XDG_CACHE_HOME", (folder / "cache").c_str(), 1);
        const fs::path audio = folder / "take.caf";
        {
            auto caf = media::CafWriter::create(audio, 48000.0, 2);
            std::vector<float> block(960, 0.1f);
            const float* channels[] = {block.data(), block.data()};
            for (int b = 0; b < 150; ++b) caf->append(channels, 960);
            caf->close();
        }
        busy.audioFileURL = quiet.audioFileURL = audio;
        busy.telemetryFileURL = fs::path(MIRELUME_SOURCE_DIR) / "tests/data/viz/canonical_demo_phrase.vizrec";
        quiet.telemetryFileURL = folder / "quiet.vizrec";
        auto writer = OrvaneKit::VizRecordingFile::Writer::open(
            quiet.telemetryFileURL, 0.0, OrvaneKit::VizRecordingFile::newestFormatVersion, std::nullopt);
        for (int k = 0; k < kRecords; ++k)
            writer.value()->append(OrvaneKit::VizWireFrame::encode(
                static_cast<std::uint32_t>(k), static_cast<float>(k) / 30.0f, OrvaneKit::WireSkinCode::cloud,
                {}, {}, {}, {}, OrvaneKit::WirePatchState::neutral, OrvaneKit::WireTouchState::idle,
                std::nullopt, 0));
        writer.value()->close();
        busy.id = quiet.id = foundation::Uuid::random();
        busy.armedAt = quiet.armedAt = std::chrono::system_clock::now();
    }
    ~BenchTakes() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    fs::path folder;
    OrvaneKit::RecordingHandle busy, quiet;
};

BenchTakes& takes() {
    static BenchTakes instance;
    return instance;
}

// Arguments: width, height, busy (1) or quiet (0).
void BM_ExportTake(benchmark::State& state) {
    const MirelumeApp::VizSize size{static_cast<double>(state.range(0)), static_cast<double>(state.range(1))};
    const auto& take = state.range(2) ? takes().busy : takes().quiet;
    MirelumeApp::ExportReplayDriver driver;
    std::int64_t frames = 0;
    for (auto _ : state) {
        const auto result = driver.exportTake(take, size, ExportContainerFormat::mp4);
        if (!result) {
            state.SkipWithError("export failed");
            break;
        }
        frames += kRecords;
        std::error_code ignored;
        fs::remove(result.url, ignored);
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExportTake)
    ->Args({1920, 1080, 1})
    ->Args({1920, 1080, 0})
    ->Args({3840, 2160, 1})
    ->Args({3840, 2160, 0})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(1);

// The demo-phrase take's pictures at one size with the slots they were appended for, drawn once
// by a real export (kept for the next repetition; another size lets them go first, as a 4K take
// holds about 3 GB of them).
using AppendedPictures = std::vector<std::pair<std::int64_t, std::shared_ptr<const media::BgraPicture>>>;

const AppendedPictures& demoPhrasePictures(int width, int height) {
    static std::pair<int, int> heldSize;
    static AppendedPictures held;
    if (heldSize == std::pair(width, height) && !held.empty()) return held;
    held.clear();
    heldSize = {width, height};
    AppendedPictures pictures;
    MirelumeApp::ExportReplayDriver::Setup setup;
    setup.tap = [&pictures](std::int64_t slot, const std::shared_ptr<const media::BgraPicture>& picture) {
        pictures.emplace_back(slot, picture);
    };
    const MirelumeApp::ExportReplayDriver driver(std::move(setup));
    const auto result = driver.exportTake(
        takes().busy, {static_cast<double>(width), static_cast<double>(height)}, ExportContainerFormat::mp4);
    if (!result) return held;
    std::error_code ignored;
    fs::remove(result.url, ignored);
    held = std::move(pictures);
    return held;
}

// Arguments: width, height. The video only, as the writer's own benchmark; the clock runs from
// opening the file to closing it.
void BM_MovieWriterEncodeDrawnPictures(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    const AppendedPictures& pictures = demoPhrasePictures(width, height);
    if (pictures.empty()) {
        state.SkipWithError("the take could not be drawn");
        return;
    }
    media::MovieSettings settings;
    settings.container = media::MovieContainer::mp4;
    settings.width = width;
    settings.height = height;
    settings.videoBitRate = static_cast<std::int64_t>(static_cast<double>(width) * height * 30.0 * 0.2);
    settings.audioChannels = 0;
    const fs::path file = takes().folder / "drawn.mp4";
    std::int64_t written = 0;
    for (auto _ : state) {
        auto writer = media::MovieWriter::create(file, settings);
        if (!writer || !writer->startWriting()) {
            state.SkipWithError("cannot write a movie");
            break;
        }
        for (const auto& [slot, picture] : pictures)
            if (!writer->videoInput().append(picture, slot)) {
                state.SkipWithError("append refused");
                return;
            }
        if (!writer->finishWriting().completed) {
            state.SkipWithError("the movie did not finish");
            break;
        }
        written += static_cast<std::int64_t>(pictures.size());
    }
    std::error_code ignored;
    fs::remove(file, ignored);
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(written), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MovieWriterEncodeDrawnPictures)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->MinTime(2.0);

} // namespace
