// The particle cloud's costs: the planner alone with a full pool (CPU, per frame), and a whole
// cloud frame at 1280 x 760 with readback beside a bare instanced draw of the same instances.
// Run with LP_NUM_THREADS=2 (CI's machine) and 8.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include <gpu/Gpu.h>

#include "visualizers/CloudPlanner.h"
#include "visualizers/gpu/CloudVizRenderer.h"

using namespace MirelumeApp;

namespace {

// Sets the cost of the particle cloud's planner and of its whole rendered frame beside a bare draw
// of instances planned once. All three benchmarks take their input from fullFrame, and the two GPU
// ones share clearPass and the target size. Those two commit, wait and read back in each
// iteration, so they time a finished image and not just its encoding. The gap between them is what
// the renderer costs beyond the draw itself.
constexpr int kWidth = 1280;
constexpr int kHeight = 760;

// Enough impulses (and a dense patch) that the re-seed target reaches its cap of 630, plus
// a touch ripple and note bursts, so every slot is live.
VizFrameInput fullFrame() {
    VizFrameInput frame;
    frame.viewSize = frame.drawableSize = {kWidth, kHeight};
    frame.patch.cloudDensity = 1.0f;
    frame.patch.cloudFeedback = 1.0f;
    for (int i = 0; i < 96; ++i) {
        OrvaneKit::VizImpulse impulse{};
        // The impulses lie on a diagonal inside the unit square, from (0.05, 0.3) at i = 0 to
        // (0.905, 0.68) at i = 95.
        impulse.position = {0.05f + 0.009f * static_cast<float>(i), 0.3f + 0.004f * static_cast<float>(i)};
        impulse.amplitude = 0.9f;
        impulse.size = 0.6f;
        // The heads cycle 0, 1, 2, so each gets 32 of the 96 impulses.
        impulse.head = i % 3;
        impulse.pitchRatio = 1.0f;
        frame.impulses.push_back(impulse);
    }
    frame.touch.active = true;
    frame.touch.speed = 3.0f;
    return frame;
}

void BM_CloudPlannerFullPool(benchmark::State& state) {
    CloudPlanner planner(7);
    std::vector<std::byte> bytes(CloudPlanner::bufferBytes);
    VizFrameInput frame = fullFrame();
    for (int k = 0; k < 120; ++k) planner.plan(frame, bytes); // fill the pool
    std::size_t drawn = 0;
    for (auto _ : state) {
        // The clock advances by a fixed sixtieth of a second per iteration, so the planner's input
        // does not depend on how fast the benchmark runs.
        frame.time += 1.0 / 60.0;
        drawn = planner.plan(frame, bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
    // This is the count from the last plan call, not an average over the run.
    state.counters["instances"] = static_cast<double>(drawn);
}
BENCHMARK(BM_CloudPlannerFullPool)->Unit(benchmark::kMicrosecond);

// Both GPU benchmarks begin from this pass, so they pay the same clear. The store action matters:
// without it the image need not survive the pass for readback to find.
gpu::RenderPassDescriptor clearPass(gpu::OffscreenTarget& target) {
    gpu::RenderPassDescriptor pass;
    pass.colorAttachments[0] = {target.texture(),
                                0,
                                gpu::LoadAction::clear,
                                gpu::StoreAction::store,
                                {9.0 / 255.0, 10.0 / 255.0, 15.0 / 255.0, 1.0}};
    return pass;
}

void BM_CloudFrameWithReadback(benchmark::State& state) {
    auto device = gpu::Device::makeHeadless();
    // A missing device also leaves the renderer null, so the one test below covers both failures
    // and the device is not dereferenced before it.
    auto renderer = device ? CloudVizRenderer::make(*device, gpu::PixelFormat::bgra8Unorm, 7) : nullptr;
    if (!renderer) {
        state.SkipWithError("no GPU device or cloud renderer");
        return;
    }
    gpu::OffscreenTarget target(*device, kWidth, kHeight);
    // Four bytes per pixel give 1280 x 760 x 4 = 3,891,200 bytes, and the row stride passed to
    // readback must match at width x 4.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth) * kHeight * 4);
    VizFrameInput frame = fullFrame();
    for (auto _ : state) {
        frame.time += 1.0 / 60.0;
        auto commands = device->makeCommandBuffer();
        renderer->encode(*commands, clearPass(target), frame);
        commands->commit();
        // The readback has to follow the wait, or it could copy pixels the GPU has not finished
        // drawing.
        commands->waitUntilCompleted();
        target.readback(pixels.data(), static_cast<std::size_t>(kWidth) * 4);
    }
    state.counters["instances"] = static_cast<double>(renderer->lastInstanceCount());
}
// Wall-clock time is used because the thread sleeps while it waits for the GPU, and CPU time would
// leave that out.
BENCHMARK(BM_CloudFrameWithReadback)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same shader and instances, planned once: the floor the renderer's frame is measured against.
void BM_BareInstancedDrawWithReadback(benchmark::State& state) {
    auto device = gpu::Device::makeHeadless();
    auto library = device ? device->makeLibrary(CloudVizRenderer::shaderSource()) : nullptr;
    if (!library) {
        state.SkipWithError("no GPU device or library");
        return;
    }
    gpu::RenderPipelineDescriptor descriptor;
    descriptor.vertexFunction = library->makeFunction("orvane_grain_vertex");
    descriptor.fragmentFunction = library->makeFunction("orvane_grain_fragment");
    auto& colour = descriptor.colorAttachments[0];
    colour.pixelFormat = gpu::PixelFormat::bgra8Unorm;
    colour.blendingEnabled = true;
    // Source colour is weighted by its alpha over what is already there: at alpha 0.25 the result
    // is a quarter source and three quarters destination.
    colour.sourceRGBBlendFactor = gpu::BlendFactor::sourceAlpha;
    colour.destinationRGBBlendFactor = gpu::BlendFactor::oneMinusSourceAlpha;
    colour.destinationAlphaBlendFactor = gpu::BlendFactor::oneMinusSourceAlpha;
    auto pipeline = device->makeRenderPipelineState(descriptor);
    auto buffer = device->makeBuffer(CloudPlanner::bufferBytes);
    if (!pipeline || !buffer) {
        state.SkipWithError("no pipeline or buffer");
        return;
    }
    CloudPlanner planner(7);
    VizFrameInput frame = fullFrame();
    std::size_t count = 0;
    // The planner writes straight into the GPU buffer's memory, so no upload step is needed. The
    // span does not own that memory and is valid only while the buffer lives.
    std::span<std::byte> bytes(static_cast<std::byte*>(buffer->contents()), buffer->length());
    // Planning ends here, outside the timed loop. The count and the buffer contents left by the
    // last of the 120 calls belong together, and each timed draw reuses both.
    for (int k = 0; k < 120; ++k) count = planner.plan(frame, bytes);
    gpu::OffscreenTarget target(*device, kWidth, kHeight);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth) * kHeight * 4);
    for (auto _ : state) {
        auto commands = device->makeCommandBuffer();
        auto* encoder = commands->makeRenderCommandEncoder(clearPass(target));
        encoder->setRenderPipelineState(pipeline);
        encoder->setVertexBuffer(buffer, 0, 0);
        // Four strip vertices make one quad, drawn once per planned instance.
        encoder->drawPrimitives(gpu::PrimitiveType::triangleStrip, 0, 4, static_cast<int>(count));
        encoder->endEncoding();
        commands->commit();
        commands->waitUntilCompleted();
        target.readback(pixels.data(), static_cast<std::size_t>(kWidth) * 4);
    }
    state.counters["instances"] = static_cast<double>(count);
}
BENCHMARK(BM_BareInstancedDrawWithReadback)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
