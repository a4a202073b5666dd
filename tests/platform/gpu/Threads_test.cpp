// Two threads, each with its own device, render at once without seeing each other's work.

#include "GpuTestSupport.h"
#include "TestShaders.h"

#include <gtest/gtest.h>

#include <thread>

using namespace gpu_test;

namespace {

// Renders `frames` frames of a flat colour and counts the frames whose readback is not that colour.
int renderOwnColour(const float colour[4], int frames, std::string& failure) {
    gpu::Error error;
    auto device = gpu::Device::makeHeadless(&error);
    if (!device) {
        failure = "no device: " + error.message;
        return frames;
    }
    auto library = device->makeLibrary(kPaintSource, &error);
    gpu::RenderPipelineDescriptor d;
    d.vertexFunction = library ? library->makeFunction("fullscreen_v") : nullptr;
    d.fragmentFunction = library ? library->makeFunction("paint_f") : nullptr;
    d.colorAttachments[0].pixelFormat = gpu::PixelFormat::bgra8Unorm;
    auto pipeline = device->makeRenderPipelineState(d, &error);
    gpu::OffscreenTarget target(*device, 32, 19);
    if (!pipeline || !target.valid()) {
        failure = "no pipeline: " + error.message;
        return frames;
    }
    const auto expected = [&](int c) { return static_cast<std::uint8_t>(colour[c] * 255.0f + 0.5f); };
    int wrong = 0;
    for (int frame = 0; frame < frames; ++frame) {
        auto cb = device->makeCommandBuffer();
        gpu::RenderPassDescriptor pass;
        pass.colorAttachments[0] = {
            target.texture(), 0, gpu::LoadAction::clear, gpu::StoreAction::store, {0, 0, 0, 1}};
        auto* encoder = cb->makeRenderCommandEncoder(pass);
        if (!encoder) {
            ++wrong;
            continue;
        }
        encoder->setRenderPipelineState(pipeline);
        encoder->setFragmentBytes(colour, sizeof(float) * 4, 0);
        encoder->drawPrimitives(gpu::PrimitiveType::triangle, 0, 3);
        encoder->endEncoding();
        cb->commit();
        cb->waitUntilCompleted();
        const auto pixels = target.readback();
        bool ok = !pixels.empty();
        for (std::size_t i = 0; ok && i < pixels.size(); i += 4)
            ok = pixels[i] == expected(2) && pixels[i + 1] == expected(1) && pixels[i + 2] == expected(0);
        wrong += ok ? 0 : 1;
    }
    return wrong;
}

} // namespace

TEST(GpuThreads, TwoDevicesOnTwoThreadsRenderTheirOwnColours) {
    const float red[4] = {1, 0, 0, 1};
    const float teal[4] = {0, 0.5f, 1, 1};
    int wrongA = -1, wrongB = -1;
    std::string failureA, failureB;
    std::thread a([&] { wrongA = renderOwnColour(red, 200, failureA); });
    std::thread b([&] { wrongB = renderOwnColour(teal, 200, failureB); });
    a.join();
    b.join();
    EXPECT_EQ(wrongA, 0) << failureA;
    EXPECT_EQ(wrongB, 0) << failureB;
}
