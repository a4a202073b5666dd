// The state chunk codec as the host's state thread runs it (never the audio thread): saving and
// loading a whole state without an editor state and with the largest one (1 MiB), and the session
// block alone.
#include "qvstate/StateChunk.h"

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace {

// Times the codec in both directions on one layout: the parameter values, then the session block's
// words stored as further doubles, then the editor state as a tail. Saving builds that layout in
// every iteration, while loading builds it once and reads it back in stages, each stage using what
// the one before returned. The last two benchmarks take the session block by itself. This count
// has to be the same for writing and reading, since it marks where the parameters end and the
// session words begin.
constexpr int kParams = 71;

// Marks six parts as present and gives a 14-character preset name, so the encoder has text as well
// as flags to write. Fields not set here keep their defaults.
qvstate::SessionBlock typicalSession() {
    qvstate::SessionBlock b;
    b.sendsPresent = true;
    b.cloudFreezePresent = true;
    b.autoPresent = true;
    b.gatePresent = true;
    b.accentPresent = true;
    b.presetNamePresent = true;
    b.presetName = "Runaway Chorus";
    b.hostDirtyWords = {0x9, 0};
    return b;
}

// Parameters run from 0.00 to 0.70 in steps of 0.01, so neighbours differ; the session words
// follow from position 71 on.
std::vector<double> storedValues() {
    std::vector<double> values(kParams);
    for (int i = 0; i < kParams; ++i) values[static_cast<std::size_t>(i)] = 0.01 * i;
    for (auto word : qvstate::encodeSessionBlock(typicalSession()))
        values.push_back(qvstate::wordAsValue(word));
    return values;
}

void BM_StateSave(benchmark::State& state) {
    const std::vector<std::uint8_t> editorState(static_cast<std::size_t>(state.range(0)), '{');
    const qvstate::SessionBlock session = typicalSession();
    std::vector<double> values(kParams, 0.5);
    for (auto _ : state) {
        // Made anew in each iteration, so every save starts from an empty chunk and pays for its
        // growth.
        iplug::IByteChunk chunk;
        // A copy, because the session words are appended to it; appending to values itself would
        // make each save longer than the last.
        std::vector<double> stored = values;
        for (auto word : qvstate::encodeSessionBlock(session)) stored.push_back(qvstate::wordAsValue(word));
        qvstate::writeVersionedParams(chunk, stored.data(), static_cast<int>(stored.size()));
        qvstate::writeEditorStateTail(chunk, editorState.data(), static_cast<int>(editorState.size()));
        benchmark::DoNotOptimize(chunk.GetData());
    }
}
BENCHMARK(BM_StateSave)->Arg(0)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

void BM_StateLoad(benchmark::State& state) {
    const std::vector<std::uint8_t> editorState(static_cast<std::size_t>(state.range(0)), '{');
    iplug::IByteChunk chunk;
    const std::vector<double> stored = storedValues();
    qvstate::writeVersionedParams(chunk, stored.data(), static_cast<int>(stored.size()));
    qvstate::writeEditorStateTail(chunk, editorState.data(), static_cast<int>(editorState.size()));
    std::array<double, kParams> defaults{};
    for (auto _ : state) {
        // The outputs are fresh in each iteration, so no load sees the results of the one before.
        std::array<double, kParams> values{};
        std::vector<double> extra;
        int count = 0;
        // The returned position is where the tail is read from below, so this read has to come
        // first. The count and the extra values go on to splitStoredParams, which fills the
        // session block.
        const int pos = qvstate::readVersionedParams(chunk, 0, kParams, defaults, values, extra, count);
        qvstate::SessionBlock block;
        bool hasBlock = false;
        benchmark::DoNotOptimize(qvstate::splitStoredParams(values, kParams, count, extra, block, hasBlock));
        std::vector<std::uint8_t> tail;
        benchmark::DoNotOptimize(qvstate::readEditorStateTail(chunk, pos, tail));
        benchmark::DoNotOptimize(tail.data());
    }
}
BENCHMARK(BM_StateLoad)->Arg(0)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

void BM_SessionBlockEncode(benchmark::State& state) {
    const qvstate::SessionBlock session = typicalSession();
    for (auto _ : state) benchmark::DoNotOptimize(qvstate::encodeSessionBlock(session));
}
BENCHMARK(BM_SessionBlockEncode);

void BM_SessionBlockDecode(benchmark::State& state) {
    // Encoded once outside the loop, so only decoding is timed.
    const auto words = qvstate::encodeSessionBlock(typicalSession());
    for (auto _ : state) {
        qvstate::SessionBlock block;
        int used = 0;
        benchmark::DoNotOptimize(qvstate::decodeSessionBlock(words, block, used));
    }
}
BENCHMARK(BM_SessionBlockDecode);

} // namespace
