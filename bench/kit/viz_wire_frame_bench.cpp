// One telemetry take record per drawn frame: encoding a full frame (28 impulses, 3 heads, 4 voices,
// 4 onsets, five 2048-sample mono windows and two 2048-frame stereo windows, reduced to 256 and
// 320) and decoding it again. The recorder pays the encode on every frame of a take.
#include "OrvaneKit/viz/VizWireFrame.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using namespace OrvaneKit;

// Holds one fixed, fully populated frame and times turning it into bytes and back. The constructor
// fills the impulses and the scope windows, and encode passes them on with the heads, voices,
// onsets and touch state. Since encode is const, a benchmark can reuse one frame, with only the
// sequence number and the time made from it changing. The three benchmarks time the round trip and
// each half of it, so the halves can be set against the whole.
struct FullFrame {
    std::vector<VizImpulse> impulses;
    std::vector<VizHead> heads{
        {0, true, 0.2f, 1.0f, 0.0f}, {1, true, 0.4f, -1.0f, -0.6f}, {2, true, 0.9f, 0.5f, 0.6f}};
    std::vector<VizVoice> voices{{0, 5, 60.0f, 0.5f, true},
                                 {1, 6, 64.5f, 0.2f, false},
                                 {2, 7, 67.0f, 0.9f, true},
                                 {3, 8, 72.0f, 0.1f, true}};
    std::vector<WireNoteOnset> onsets{
        {0, 60.0f, 0.8f, 1}, {2, 67.0f, 0.5f, 2}, {3, 72.0f, 1.0f, 1}, {1, 64.5f, 0.3f, 3}};
    WireTouchState touch{true, {0.3f, 0.6f}, {0.01f, -0.02f}, 1.5f, 0.9f, 12};
    WireScopeBlock scopes;

    FullFrame() {
        for (std::uint32_t i = 0; i < 28; ++i) {
            // The product wraps at 32 bits, and since the multiplier is odd the 28 results all
            // differ: 0 gives 0, 1 gives 2654435761 and 2 gives 1013904226. The fourth value
            // cycles from 0 to 1 in steps of a sixth: i = 6 gives 1, i = 7 gives 0 again.
            impulses.push_back(VizImpulse{i * 2654435761u,
                                          {0.03f * i, 0.5f},
                                          {1.0f, 0.4f},
                                          (i % 7) / 6.0f,
                                          0.5f,
                                          -0.3f,
                                          0.7f,
                                          static_cast<std::int64_t>(i % 3),
                                          0.5f + 0.1f * i,
                                          i / 28.0f});
        }
        for (int i = 0; i < 2048; ++i) {
            const float v = std::sin(0.01f * i);
            // The five mono windows get the same sample in the same pass, so they all end up 2048
            // long.
            for (auto* window :
                 {&scopes.exciter, &scopes.resA, &scopes.resB, &scopes.cloud, &scopes.reverb}) {
                window->push_back(v);
            }
            // Left and right differ in both stereo windows, by sign here and by level in the next,
            // so the channels are not copies of each other.
            scopes.master.push_back({v, -v});
            scopes.dry.push_back({0.5f * v, v});
        }
        scopes.feedbackLevel = 0.3f;
    }

    std::vector<std::uint8_t> encode(std::uint32_t seq) const {
        // The time follows from the sequence number at 0.016 a frame, about 60 frames a second if
        // read as seconds: frame 100 is at 1.6.
        return VizWireFrame::encode(seq, 0.016f * seq, WireSkinCode::cloud, impulses, heads, voices, onsets,
                                    WirePatchState::neutral, touch, scopes, 0);
    }
};

void BM_VizWireFrameEncodeDecode(benchmark::State& state) {
    const FullFrame frame;
    std::uint32_t seq = 0;
    for (auto _ : state) {
        // The number is raised before use, so the first frame is 1 and no two iterations encode
        // the same record.
        const auto bytes = frame.encode(++seq);
        auto decoded = VizWireFrame::decode(bytes);
        benchmark::DoNotOptimize(decoded);
    }
}
BENCHMARK(BM_VizWireFrameEncodeDecode)->Unit(benchmark::kMicrosecond);

void BM_VizWireFrameEncode(benchmark::State& state) {
    const FullFrame frame;
    std::uint32_t seq = 0;
    for (auto _ : state) {
        auto bytes = frame.encode(++seq);
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_VizWireFrameEncode)->Unit(benchmark::kMicrosecond);

void BM_VizWireFrameDecode(benchmark::State& state) {
    // The temporary frame is gone after this line; the returned bytes are a vector of their own,
    // and every iteration decodes that same record.
    const auto bytes = FullFrame().encode(1);
    for (auto _ : state) {
        auto decoded = VizWireFrame::decode(bytes);
        benchmark::DoNotOptimize(decoded);
    }
}
BENCHMARK(BM_VizWireFrameDecode)->Unit(benchmark::kMicrosecond);

} // namespace
