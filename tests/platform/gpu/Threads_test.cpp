// Two threads, each with its own device, render at once without seeing each other's work; a
// sharing device builds on one thread what another draws with afterwards.

#include "GpuTestSupport.h"
#include "TestShaders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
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

namespace {

// Draws `colour` over the whole target with the pipeline and tells whether every pixel reads it.
bool drawsColour(gpu::Device& device, const std::shared_ptr<gpu::RenderPipelineState>& pipeline,
                 gpu::OffscreenTarget& target, const float colour[4]) {
    auto cb = device.makeCommandBuffer();
    gpu::RenderPassDescriptor pass;
    pass.colorAttachments[0] = {
        target.texture(), 0, gpu::LoadAction::clear, gpu::StoreAction::store, {0, 0, 0, 1}};
    auto* encoder = cb->makeRenderCommandEncoder(pass);
    if (!encoder) return false;
    encoder->setRenderPipelineState(pipeline);
    encoder->setFragmentBytes(colour, sizeof(float) * 4, 0);
    encoder->drawPrimitives(gpu::PrimitiveType::triangle, 0, 3);
    encoder->endEncoding();
    cb->commit();
    cb->waitUntilCompleted();
    const auto pixels = target.readback();
    bool ok = !pixels.empty();
    const auto level = [&](int c) { return static_cast<std::uint8_t>(colour[c] * 255.0f + 0.5f); };
    for (std::size_t i = 0; ok && i < pixels.size(); i += 4)
        ok = pixels[i] == level(2) && pixels[i + 1] == level(1) && pixels[i + 2] == level(0);
    return ok;
}

std::shared_ptr<gpu::RenderPipelineState> paintPipeline(gpu::Device& device, const gpu::Library& library) {
    gpu::RenderPipelineDescriptor d;
    d.vertexFunction = library.makeFunction("fullscreen_v");
    d.fragmentFunction = library.makeFunction("paint_f");
    d.colorAttachments[0].pixelFormat = gpu::PixelFormat::bgra8Unorm;
    return device.makeRenderPipelineState(d);
}

} // namespace

// The visualizer's way of building a skin off its thread: another thread compiles a library on one
// sharing device and links and draws a pipeline from it on a second, while the first device keeps
// drawing here; once that thread let its context go, this one draws with what it built.
TEST(GpuThreads, WhatASharingDeviceBuiltOnAnotherThreadDrawsHereAfterwards) {
    gpu::Error error;
    auto host = gpu::Device::makeHeadless(&error);
    ASSERT_TRUE(host) << error.message;
    auto hostLibrary = host->makeLibrary(kPaintSource);
    ASSERT_TRUE(hostLibrary);
    auto hostPipeline = paintPipeline(*host, *hostLibrary);
    gpu::OffscreenTarget hostTarget(*host, 16, 9);
    ASSERT_TRUE(hostPipeline && hostTarget.valid());

    const float red[4] = {1, 0, 0, 1};
    const float teal[4] = {0, 0.5f, 1, 1};
    std::unique_ptr<gpu::Device> compile, shared;
    std::shared_ptr<gpu::Library> library;
    std::shared_ptr<gpu::RenderPipelineState> pipeline;
    std::unique_ptr<gpu::OffscreenTarget> target;
    std::string failure;
    std::atomic<bool> done{false};
    std::thread other([&] {
        compile = host->makeSharing(&error);
        shared = host->makeSharing(&error);
        if (!compile || !shared) {
            failure = "no sharing device: " + error.message;
        } else if (!(library = compile->makeLibrary(kPaintSource))) {
            failure = "no library";
        } else {
            gpu::Device::releaseCurrentContext();
            pipeline = paintPipeline(*shared, *library);
            target = std::make_unique<gpu::OffscreenTarget>(*shared, 32, 19);
            if (!pipeline || !target->valid() || !drawsColour(*shared, pipeline, *target, red))
                failure = "the other thread's frame";
        }
        gpu::Device::releaseCurrentContext();
        done = true;
    });
    int hostFrames = 0, hostWrong = 0;
    while (!done) {
        hostWrong += drawsColour(*host, hostPipeline, hostTarget, teal) ? 0 : 1;
        ++hostFrames;
    }
    other.join();
    ASSERT_EQ(failure, "");
    EXPECT_GT(hostFrames, 0);
    EXPECT_EQ(hostWrong, 0) << "the host's own frames meanwhile";
    EXPECT_TRUE(drawsColour(*shared, pipeline, *target, teal)) << "drawn here with what the other built";
    EXPECT_TRUE(drawsColour(*host, hostPipeline, hostTarget, red)) << "and the host draws on";
    // Released here in any order: each object makes its own context current to go.
    pipeline.reset();
    target.reset();
    library.reset();
    shared.reset();
    compile.reset();
}
