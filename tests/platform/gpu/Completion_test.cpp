// Completion handlers run once the GPU has finished a command buffer, without anyone waiting on
// it: when the device next looks (a new command buffer, a commit, a poll between frames), in
// commit order, with what the buffer kept alive released afterwards.

#include "GpuTestSupport.h"
#include "TestShaders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <thread>
#include <vector>

using namespace gpu_test;

namespace {

// The 200 rounds give the GPU some work per value, and each result depends on both the base and
// the index. Overflow is part of the recipe, as uint arithmetic wraps at 32 bits.
const char* kFillSource = R"(
layout(std430, KERNEL_BUFFER(0)) buffer Out { uint values[]; };
layout(std430, KERNEL_BUFFER(1)) readonly buffer Params { uint base; };
// @function fill_k compute
layout(local_size_x = THREAD_EXECUTION_WIDTH) in;
void main() {
    uint i = gl_GlobalInvocationID.x;
    uint v = base + i;
    for (int k = 0; k < 200; ++k) v = v * 1664525u + 1013904223u;
    values[i] = v;
}
)";

// 16384 values, dispatched as 256 groups of 64.
constexpr std::size_t kCount = 64 * 256;

// Repeats the kernel's arithmetic on the CPU with the same wraparound. The constants and the round
// count must stay equal to those in kFillSource, or the comparisons fail.
std::uint32_t expectedValue(std::uint32_t base, std::uint32_t i) {
    std::uint32_t v = base + i;
    for (int k = 0; k < 200; ++k) v = v * 1664525u + 1013904223u;
    return v;
}

// A committed buffer whose kernel writes kCount values from `base`.
std::shared_ptr<gpu::CommandBuffer> encodeFill(gpu::Device& device,
                                               const std::shared_ptr<gpu::ComputePipelineState>& pipeline,
                                               const std::shared_ptr<gpu::Buffer>& out, std::uint32_t base) {
    // Encoding is finished on return, but the commit is left to the caller, who can add handlers
    // first.
    auto cb = device.makeCommandBuffer();
    auto* encoder = cb->makeComputeCommandEncoder();
    EXPECT_TRUE(encoder);
    encoder->setComputePipelineState(pipeline);
    encoder->setBuffer(out, 0, 0);
    encoder->setBytes(&base, sizeof base, 1);
    EXPECT_TRUE(encoder->dispatchThreadgroups({static_cast<int>(kCount / 64), 1, 1}, {64, 1, 1}));
    encoder->endEncoding();
    return cb;
}

// Calls `look` until `done` or about ten seconds have passed.
template <typename Look, typename Done> bool lookUntil(Look look, Done done) {
    // The condition is tested before the first look, so nothing is called when it already holds,
    // and again after each look to skip a needless sleep. With 1 ms pauses, 10000 rounds take at
    // least ten seconds if it never holds.
    for (int i = 0; i < 10000 && !done(); ++i) {
        look();
        if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

} // namespace

// Commits a fill, drops the reference to it and then uses one way of looking at a time until the
// handler has run.
TEST(GpuCompletion, HandlersRunWithoutWaitingOnceTheGpuIsDone) {
    auto device = makeDevice();
    ASSERT_TRUE(device);
    auto pipeline = computePipeline(*device, kFillSource, "fill_k");
    ASSERT_TRUE(pipeline);

    // Each way the device notices finished work: a poll between frames, the next command buffer.
    const struct {
        const char* name;
        std::function<void(gpu::Device&)> look;
    } ways[] = {
        {"poll", [](gpu::Device& d) { d.pollCompletions(); }},
        {"next command buffer", [](gpu::Device& d) { d.makeCommandBuffer(); }},
    };
    for (const auto& way : ways) {
        auto out = device->makeBuffer(kCount * 4);
        ASSERT_TRUE(out);
        bool handled = false;
        bool sawTheGpuWrites = false;
        gpu::CommandBufferStatus statusInHandler = gpu::CommandBufferStatus::notEnqueued;
        {
            auto cb = encodeFill(*device, pipeline, out, 7);
            // The output buffer is captured by value so that the handler owns a share of it. The
            // flags are captured by reference and must outlive the handler, so they are declared
            // outside the inner block.
            cb->addCompletedHandler([&, out](gpu::CommandBuffer& done) {
                handled = true;
                statusInHandler = done.status();
                const auto* values = static_cast<const std::uint32_t*>(out->contents());
                // Checking the first and the last value catches a handler that runs when only part
                // of the fill is visible.
                sawTheGpuWrites =
                    values[0] == expectedValue(7, 0) && values[kCount - 1] == expectedValue(7, kCount - 1);
            });
            cb->commit();
            EXPECT_FALSE(handled) << way.name << ": a buffer's handlers never run inside its own commit";
            // The caller lets go of the buffer at once; the device keeps it until it completed.
        }
        ASSERT_TRUE(lookUntil([&] { way.look(*device); }, [&] { return handled; })) << way.name;
        EXPECT_EQ(statusInHandler, gpu::CommandBufferStatus::completed) << way.name;
        EXPECT_TRUE(sawTheGpuWrites) << way.name << ": the handler ran before the GPU's writes were done";
    }
    // Both rounds have completed their buffers, so a further poll finds nothing to do.
    EXPECT_EQ(device->pollCompletions(), 0u);
}

// Commits four buffers with two handlers apiece and records the sequence, which must follow commit
// order between buffers and the order of adding within one.
TEST(GpuCompletion, HandlersRunInCommitOrder) {
    auto device = makeDevice();
    ASSERT_TRUE(device);
    auto pipeline = computePipeline(*device, kFillSource, "fill_k");
    ASSERT_TRUE(pipeline);
    auto out = device->makeBuffer(kCount * 4);
    std::vector<int> order;
    std::vector<std::shared_ptr<gpu::CommandBuffer>> buffers;
    for (int i = 0; i < 4; ++i) {
        buffers.push_back(encodeFill(*device, pipeline, out, static_cast<std::uint32_t>(i)));
        buffers.back()->addCompletedHandler([&order, i](gpu::CommandBuffer&) { order.push_back(i); });
        // The second handler records 10 + i, so buffer 2 leaves 2 and then 12.
        buffers.back()->addCompletedHandler([&order, i](gpu::CommandBuffer&) { order.push_back(10 + i); });
        buffers.back()->commit();
    }
    // Waiting on the third completes the first two before it, and not the fourth.
    buffers[2]->waitUntilCompleted();
    // The fourth buffer's entries must be absent even if the GPU has already finished it.
    EXPECT_EQ(order, (std::vector<int>{0, 10, 1, 11, 2, 12}));
    EXPECT_EQ(buffers[1]->status(), gpu::CommandBufferStatus::completed);
    // Four buffers with two handlers each make eight entries.
    ASSERT_TRUE(lookUntil([&] { device->pollCompletions(); }, [&] { return order.size() == 8; }));
    EXPECT_EQ(order.back(), 13);
    // All four fills write the same buffer, so the last commit, with base 3, decides what remains.
    EXPECT_EQ(static_cast<const std::uint32_t*>(out->contents())[5], expectedValue(3, 5));

    // A handler added after completion runs at once.
    bool late = false;
    buffers[0]->addCompletedHandler([&](gpu::CommandBuffer&) { late = true; });
    EXPECT_TRUE(late);
}

// Uses the device from inside a completion handler, both to commit new work and to wait for it,
// and checks the order in which the nested handlers run.
TEST(GpuCompletion, HandlersMayCommitAndWaitThemselves) {
    auto device = makeDevice();
    ASSERT_TRUE(device);
    auto pipeline = computePipeline(*device, kFillSource, "fill_k");
    ASSERT_TRUE(pipeline);
    auto out = device->makeBuffer(kCount * 4);
    std::vector<std::string> events;
    auto first = encodeFill(*device, pipeline, out, 1);
    first->addCompletedHandler([&](gpu::CommandBuffer&) {
        events.push_back("first");
        // Work committed from a handler completes later, by a later look.
        auto next = encodeFill(*device, pipeline, out, 2);
        next->addCompletedHandler([&](gpu::CommandBuffer&) { events.push_back("second"); });
        next->commit();
        // Waiting inside a handler completes the awaited buffer there and then.
        auto awaited = encodeFill(*device, pipeline, out, 3);
        awaited->addCompletedHandler([&](gpu::CommandBuffer&) { events.push_back("awaited"); });
        // The other new buffer was committed earlier, yet this wait must not run its handler:
        // "second" is expected after "first done".
        awaited->waitUntilCompleted();
        events.push_back("first done");
    });
    first->commit();
    // With the test's reference gone, the device has to keep the buffer and its handler alive.
    first.reset();
    ASSERT_TRUE(lookUntil([&] { device->pollCompletions(); }, [&] { return events.size() == 4; }));
    EXPECT_EQ(events, (std::vector<std::string>{"first", "awaited", "first done", "second"}));
}

// Compares allocated memory before and after a pass whose target and command buffer go out of
// scope straight after the commit.
TEST(GpuCompletion, WhatABufferKeptAliveIsReleasedOnCompletion) {
    auto device = makeDevice();
    ASSERT_TRUE(device);
    gpu::RenderPipelineColorAttachment attachment;
    attachment.pixelFormat = gpu::PixelFormat::rgba8Unorm;
    auto pipeline = renderPipeline(*device, kPaintSource, "fullscreen_v", "paint_f", attachment);
    ASSERT_TRUE(pipeline);
    // Taken after the pipeline exists, so what the pipeline itself allocated does not count as a
    // leftover.
    const std::size_t start = device->currentAllocatedSize();
    {
        auto target = makeTarget(*device, gpu::PixelFormat::rgba8Unorm, 64, 64);
        auto cb = device->makeCommandBuffer();
        gpu::RenderPassDescriptor pass;
        pass.colorAttachments[0] = {target, 0, gpu::LoadAction::clear, gpu::StoreAction::store, {}};
        auto* encoder = cb->makeRenderCommandEncoder(pass);
        ASSERT_TRUE(encoder);
        const float paint[4] = {1, 0, 0, 1};
        encoder->setRenderPipelineState(pipeline);
        encoder->setFragmentBytes(paint, sizeof paint, 0);
        encoder->drawPrimitives(gpu::PrimitiveType::triangle, 0, 3);
        encoder->endEncoding();
        cb->commit();
    }
    // The size must return to the exact starting value, which it cannot do while the finished pass
    // still holds the 64 x 64 target.
    ASSERT_TRUE(lookUntil([&] { device->pollCompletions(); },
                          [&] { return device->currentAllocatedSize() == start; }))
        << "the target stayed alive after its pass completed";
    EXPECT_EQ(device->framebufferCount(), 0u) << "its framebuffer went with it";
}

// Destroys the device with one buffer committed, one merely encoded and dropped, and one still
// uncommitted, then uses the surviving objects.
TEST(GpuCompletion, ADeviceGoingAwayCompletesItsBuffers) {
    auto device = makeDevice();
    ASSERT_TRUE(device);
    auto pipeline = computePipeline(*device, kFillSource, "fill_k");
    ASSERT_TRUE(pipeline);
    auto out = device->makeBuffer(kCount * 4);
    bool handled = false;
    // The result is discarded, so this encoded work is never committed and must not hinder the
    // device's end.
    encodeFill(*device, pipeline, out, 9);
    auto cb = encodeFill(*device, pipeline, out, 9);
    cb->addCompletedHandler([&](gpu::CommandBuffer&) { handled = true; });
    cb->commit();
    auto uncommitted = device->makeCommandBuffer();
    // No poll or wait precedes this, so the device's end itself must complete the committed buffer
    // and run its handler.
    device.reset();
    EXPECT_TRUE(handled);
    EXPECT_EQ(cb->status(), gpu::CommandBufferStatus::completed);
    // The output buffer outlives the device and its contents must still be readable.
    EXPECT_EQ(static_cast<const std::uint32_t*>(out->contents())[3], expectedValue(9, 3));
    // A buffer committed after its device went completes in its commit.
    bool late = false;
    uncommitted->addCompletedHandler([&](gpu::CommandBuffer&) { late = true; });
    uncommitted->commit();
    EXPECT_TRUE(late);
}
