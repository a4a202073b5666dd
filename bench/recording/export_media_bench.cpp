// What an export's media cost: the movie writer turning cloud pictures into H.264 (conversion to
// 4:2:0, libx264 `veryfast`, muxing) at 1080p and 4K, one distinct picture per slot; and the audio
// pump moving a take's CAF audio into a MOV's 24-bit PCM. Real time for pictures is 30 frames/s;
// for sound, the take's own length. The movie writer's CPU time is the whole process's (its
// converter and encoder threads).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "CloudPictures.h"
#include "OrvaneKit/export/ExportAudioPump.h"
#include "media/CafWriter.h"
#include "media/MovieWriter.h"

namespace {

namespace fs = std::filesystem;

struct ScratchFolder {
    ScratchFolder() {
        std::string pattern = (fs::temp_directory_path() / "export-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        path = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

// Encode only: the pictures are drawn before the clock runs. Each iteration is a whole movie of
// three or ten seconds (the third argument, in slots), from opening the file to closing it, so the
// frames the encoder still holds (its lookahead and frame threads: a good part of a short run) are
// in the figure; the ten-second movie comes closer to the rate a long export keeps up. These
// pictures are harder for the encoder than the visualizer's own (large soft blobs moving tens of
// pixels a frame, which the bit rate codes almost losslessly): `mirelume_export_bench` times the
// writer on the pictures a real export draws beside them.
void BM_MovieWriterEncode(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    constexpr int distinctPictures = 30;
    const int slots = static_cast<int>(state.range(2));
    std::vector<std::shared_ptr<media::BgraPicture>> pictures;
    for (int i = 0; i < distinctPictures; ++i)
        pictures.push_back(media_testing::cloudPicture(width, height, i));
    ScratchFolder folder;
    media::MovieSettings settings;
    settings.container = media::MovieContainer::mp4;
    settings.width = width;
    settings.height = height;
    settings.videoBitRate = static_cast<std::int64_t>(static_cast<double>(width) * height * 30.0 * 0.2);
    settings.audioChannels = 0;
    std::int64_t written = 0;
    for (auto _ : state) {
        auto writer = media::MovieWriter::create(folder.path / "bench.mp4", settings);
        if (!writer || !writer->startWriting()) {
            state.SkipWithError("cannot write a movie");
            break;
        }
        for (int slot = 0; slot < slots; ++slot)
            if (!writer->videoInput().append(pictures[static_cast<std::size_t>(slot % distinctPictures)],
                                             slot)) {
                state.SkipWithError("append refused");
                return;
            }
        if (!writer->finishWriting().completed) {
            state.SkipWithError("the movie did not finish");
            break;
        }
        written += slots;
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(written), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MovieWriterEncode)
    ->Args({1920, 1080, 90})
    ->Args({1920, 1080, 300})
    ->Args({3840, 2160, 90})
    ->Args({3840, 2160, 300})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->MinTime(2.0);

// Ten seconds of stereo take audio at 48 kHz through the pump into a MOV (with its one picture).
void BM_ExportAudioPumpMov(benchmark::State& state) {
    ScratchFolder folder;
    const fs::path take = folder.path / "take.caf";
    {
        auto caf = media::CafWriter::create(take, 48000.0, 2);
        std::vector<float> left(960), right(960);
        for (std::size_t i = 0; i < 960; ++i) {
            left[i] = static_cast<float>(i) / 960.0f - 0.5f;
            right[i] = -left[i];
        }
        const float* block[] = {left.data(), right.data()};
        for (int b = 0; b < 500; ++b) caf->append(block, 960);
        caf->close();
    }
    media::MovieSettings settings;
    settings.container = media::MovieContainer::mov;
    settings.width = 64;
    settings.height = 64;
    settings.videoBitRate = 24576;
    settings.audioChannels = 2;
    const auto picture = media::BgraPicture::make(64, 64);
    for (auto _ : state) {
        auto writer = media::MovieWriter::create(folder.path / "pump.mov", settings);
        writer->startWriting();
        writer->videoInput().append(picture, 0);
        writer->videoInput().markAsFinished();
        auto sink = OrvaneKit::movieAudioSink(writer->audioInput());
        auto pump =
            OrvaneKit::ExportAudioPump::make(OrvaneKit::openCafAudioSource(take, nullptr), *sink, -0.25);
        if (!pump || !pump->feedWhileReady().finished) {
            state.SkipWithError("pump stopped");
            break;
        }
        writer->finishWriting();
    }
    state.counters["x real time"] =
        benchmark::Counter(10.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExportAudioPumpMov)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
