// The line-drawn skins' heaviest cases: the fractal tree's planner with four fully grown trees at
// the highest quality (CPU), the same frame drawn at 1280 x 760 and read back on llvmpipe (real
// time), the stroke draw with the vertex buffer full, and the harmonograph's planner for two
// 2048-point windows (CPU). Run with LP_NUM_THREADS=2 and 8.
#include <benchmark/benchmark.h>

#include <cmath>
#include <span>
#include <vector>

#include <gpu/Gpu.h>

#include "visualizers/FractalTreePlanner.h"
#include "visualizers/HarmonographPlanner.h"
#include "visualizers/gpu/FractalTreeRenderer.h"
#include "visualizers/gpu/VizPipelineCache.h"

using namespace MirelumeApp;

namespace {

// Three taps beside the default tree, then a frame past the growth ramp: four full trees.
VizFrameInput fullForestFrame() {
    VizFrameInput f;
    f.dt = 3.0f;
    f.drawableSize = {1280, 760};
    f.voices = {{0, 1, 60.0f, 0.8f, true}, {1, 2, 64.0f, 0.6f, true}};
    return f;
}

template <class Forest> void plantFour(Forest& forest) {
    for (std::uint32_t g = 1; g <= 3; ++g) forest.spawnTree(0.25f * static_cast<float>(g), g);
}

void BM_FractalTreePlannerFourFullTrees(benchmark::State& state) {
    FractalTreePlanner planner;
    planner.drawableSizeWillChange({1280, 760});
    plantFour(planner);
    std::vector<TreeVertex> vertices(FractalTreePlanner::maxVertices);
    VizFrameInput f = fullForestFrame();
    planner.plan(f, vertices);
    f.dt = 1e-3f; // short steps keep the ten idle seconds (and a fifth, fresh tree) away
    std::size_t n = 0;
    for (auto _ : state) {
        n = planner.plan(f, vertices);
        benchmark::DoNotOptimize(vertices.data());
    }
    state.counters["vertices"] = static_cast<double>(n);
}
BENCHMARK(BM_FractalTreePlannerFourFullTrees)->Unit(benchmark::kMillisecond);

void BM_FractalTreeFourFullTreesWithReadback(benchmark::State& state) {
    auto device = gpu::Device::makeHeadless();
    if (!device) {
        state.SkipWithError("no GPU device");
        return;
    }
    VizPipelineCache cache(*device, VizMetalLibrary::make(*device));
    FractalTreeRenderer renderer(*device, cache, gpu::PixelFormat::bgra8Unorm);
    renderer.drawableSizeWillChange({1280, 760}, OrvaneKit::VizQuality::high);
    // The renderer's planner is reached through taps: press and release without moving.
    VizFrameInput f = fullForestFrame();
    gpu::OffscreenTarget target(*device, 1280, 760);
    std::vector<std::uint8_t> pixels(1280u * 760u * 4u);
    const auto frame = [&](const VizFrameInput& input) {
        auto commands = device->makeCommandBuffer();
        gpu::RenderPassDescriptor pass;
        pass.colorAttachments[0] = {
            target.texture(), 0, gpu::LoadAction::clear, gpu::StoreAction::store, {0, 0, 0, 1}};
        renderer.encode(*commands, pass, input);
        commands->commit();
        commands->waitUntilCompleted();
        target.readback(pixels.data(), 1280u * 4u);
    };
    for (std::uint32_t g = 1; g <= 3; ++g) {
        VizFrameInput tap = f;
        tap.dt = 1.0f / 60.0f;
        tap.touch.active = true;
        tap.touch.uv = {0.25f * static_cast<float>(g), 0.5f};
        tap.touch.generation = g;
        frame(tap);
        tap.touch.active = false;
        frame(tap);
    }
    frame(f);
    f.dt = 1e-3f; // short steps keep the ten idle seconds (and a fifth, fresh tree) away
    for (auto _ : state) frame(f);
    state.counters["vertices"] = static_cast<double>(renderer.lastVertexCount());
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FractalTreeFourFullTreesWithReadback)->Unit(benchmark::kMillisecond)->UseRealTime();

// The stroke draw's worst case: four whole depth-12 trees (8191 segments each, every level down
// to the tier's depth and no twig cut by the minimum length, which the planner itself never draws:
// a fully grown tree shows depths 0-11), written by the planner's vertex writer into the renderer's
// buffer and drawn as its frames draw.
void BM_FractalTreeWholeDepth12StrokesWithReadback(benchmark::State& state) {
    auto device = gpu::Device::makeHeadless();
    if (!device) {
        state.SkipWithError("no GPU device");
        return;
    }
    VizPipelineCache cache(*device, VizMetalLibrary::make(*device));
    FractalTreeRenderer renderer(*device, cache, gpu::PixelFormat::bgra8Unorm);
    renderer.drawableSizeWillChange({1280, 760}, OrvaneKit::VizQuality::high);
    const FractalTreePlanner& planner = renderer.planner();
    std::size_t cursor = 0;
    for (int t = 0; t < 4; ++t) {
        OrvaneKit::FractalTreeParams p = planner.style().defaultParams;
        p.startAngle += 0.3f * static_cast<float>(t - 1);
        const auto segments = OrvaneKit::FractalTreeGeometry::build(
            p, planner.style().origin, 0.58f, 0.0f, 12, FractalTreePlanner::segmentCap, 13.0f);
        cursor = planner.writeVertices(segments, 12, cursor, renderer.vertices());
    }
    gpu::OffscreenTarget target(*device, 1280, 760);
    std::vector<std::uint8_t> pixels(1280u * 760u * 4u);
    for (auto _ : state) {
        auto commands = device->makeCommandBuffer();
        gpu::RenderPassDescriptor pass;
        pass.colorAttachments[0] = {
            target.texture(), 0, gpu::LoadAction::clear, gpu::StoreAction::store, {0, 0, 0, 1}};
        renderer.encodeStrokes(*commands, pass, cursor);
        commands->commit();
        commands->waitUntilCompleted();
        target.readback(pixels.data(), 1280u * 4u);
    }
    state.counters["vertices"] = static_cast<double>(cursor);
}
BENCHMARK(BM_FractalTreeWholeDepth12StrokesWithReadback)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HarmonographPlannerTwoWindows(benchmark::State& state) {
    HarmonographPlanner planner;
    VizFrameInput f;
    f.dt = 1.0f / 60.0f;
    f.drawableSize = {1280, 760};
    for (int i = 0; i < 2048; ++i) {
        const float t = static_cast<float>(i) / 12000.0f;
        f.scope.push_back({0.4f * std::sin(2764.6f * t), 0.4f * std::sin(2764.6f * t * 1.5f)});
        f.scopeDry.push_back({0.3f * std::sin(1382.3f * t), 0.3f * std::cos(1382.3f * t)});
    }
    f.voices = {{0, 1, 57.0f, 0.7f, true}, {1, 2, 64.0f, 0.4f, true}};
    f.noteOnsets = {{0, 57.0f, 0.8f, 1}};
    for (auto _ : state) benchmark::DoNotOptimize(planner.plan(f).points.data());
}
BENCHMARK(BM_HarmonographPlannerTwoWindows)->Unit(benchmark::kMicrosecond);

} // namespace
