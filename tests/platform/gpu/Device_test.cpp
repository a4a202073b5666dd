// The device on the real driver: its facts, thread rules, the host's current context left alone,
// and allocation bookkeeping.

#include "GpuTestSupport.h"
#include "TestShaders.h"

#include <epoxy/egl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>

using namespace gpu_test;

// Runs device creation, resource creation and one small draw against the installed driver, and
// checks what the device reports about itself. The tests share no state: each makes its own device
// with makeDevice, so byte counts and limits belong to that device alone. A refused resource comes
// back as an empty handle, which is why handles are tested for truth before use. The size counter
// is read before, during and after the life of resources, so both creation and release are
// covered.
TEST(GpuDevice, ReportsACoreContextOfAtLeast43AndItsLimits) {
    auto device = makeDevice();
    ASSERT_TRUE(device);
    const auto& limits = device->limits();
    std::printf("GPU device: %s | %s | max texture %d | point sizes %.0f-%.0f | compute invocations %d | "
                "storage block %zu bytes\n",
                device->name().c_str(), device->version().c_str(), limits.maxTextureSize, limits.minPointSize,
                limits.maxPointSize, limits.maxComputeInvocations, limits.maxStorageBlockSize);
    int major = 0, minor = 0;
    ASSERT_EQ(std::sscanf(device->version().c_str(), "%d.%d", &major, &minor), 2) << device->version();
    // Folding the two numbers into one lets a single comparison order versions: 4.3 becomes 43 and
    // 4.6 becomes 46.
    EXPECT_GE(major * 10 + minor, 43);
    EXPECT_NE(device->version().find("Core Profile"), std::string::npos) << device->version();
    EXPECT_GE(limits.maxTextureSize, 4096);
    EXPECT_GE(limits.maxComputeInvocations, 256);
    EXPECT_GE(limits.maxPointSize, 1.0f);
}

TEST(GpuDevice, AThreadThatNeverBoundAnApiStillGetsDesktopGl) {
    std::string version;
    // EGL keeps its bound API per thread, and a new thread starts with OpenGL ES. Device creation
    // therefore has to bind desktop GL on the calling thread itself.
    std::thread worker([&] {
        auto device = makeDevice();
        if (device) version = device->version();
    });
    // The join makes the worker's write to version visible here without a lock. If no device was
    // made, version stays empty and the first check below fails.
    worker.join();
    EXPECT_NE(version.find("Core Profile"), std::string::npos) << version;
    EXPECT_EQ(version.find("OpenGL ES"), std::string::npos) << version;
}

TEST(GpuDevice, LeavesTheContextThatWasCurrentBeforeItsCall) {
    auto host = makeDevice();
    auto device = makeDevice();
    ASSERT_TRUE(host && device);
    // The first device's calls leave its context current, standing in for a host's own GL context.
    host->makeBuffer(16);
    const EGLContext hostContext = eglGetCurrentContext();
    // Without a real context here, the later comparison could pass by matching one absent context
    // with another.
    ASSERT_NE(hostContext, EGL_NO_CONTEXT);
    auto buffer = device->makeBuffer(64);
    auto target = makeTarget(*device, gpu::PixelFormat::rgba8Unorm, 4, 4);
    ASSERT_TRUE(buffer && target);
    EXPECT_EQ(eglGetCurrentContext(), hostContext);
    // eglGetCurrentContext answers for the API bound on this thread, so the binding is checked
    // along with the context.
    EXPECT_EQ(eglQueryAPI(), static_cast<EGLenum>(EGL_OPENGL_API));
}

TEST(GpuDevice, AllocationBookkeepingReturnsToItsStart) {
    auto device = makeDevice();
    ASSERT_TRUE(device);
    const std::size_t start = device->currentAllocatedSize();
    {
        auto shared = device->makeBuffer(1000);
        auto privateBuffer = device->makeBuffer(4096, gpu::StorageMode::privateStorage);
        gpu::TextureDescriptor d;
        d.pixelFormat = gpu::PixelFormat::rgba16Float;
        d.width = 8;
        d.height = 4;
        d.mipmapped = true;
        auto texture = device->makeTexture(d);
        ASSERT_TRUE(shared && privateBuffer && texture);
        // Each level halves both sides but never goes below 1, so 8x4 gives 8x4, 4x2, 2x1 and 1x1.
        EXPECT_EQ(texture->mipmapLevelCount(), 4);
        // 8x4 + 4x2 + 2x1 + 1x1 texels of 8 bytes.
        EXPECT_EQ(device->currentAllocatedSize() - start, 1000u + 4096u + (32u + 8u + 2u + 1u) * 8u);
    }
    // The handles died with the block above, so their bytes must have been given back by now.
    EXPECT_EQ(device->currentAllocatedSize(), start);
}

TEST(GpuDevice, RefusesImpossibleResources) {
    auto device = makeDevice();
    ASSERT_TRUE(device);
    gpu::TextureDescriptor d;
    d.width = device->limits().maxTextureSize + 1;
    EXPECT_FALSE(device->makeTexture(d));
    d.width = 0;
    EXPECT_FALSE(device->makeTexture(d));
    // Width returns to a usable value first, so that the next refusal is not just the zero width
    // again.
    d.width = 4;
    d.pixelFormat = gpu::PixelFormat::invalid;
    EXPECT_FALSE(device->makeTexture(d));
    EXPECT_FALSE(device->makeBuffer(0));
    // Nothing was created on this device, so refused requests must not have been counted.
    EXPECT_EQ(device->currentAllocatedSize(), 0u);
}

// Points are clamped to the driver's largest size (255 px on llvmpipe), which the device reports
// so renderers that need bigger sprites draw quads instead.
TEST(GpuDevice, PointsLargerThanTheReportedMaximumAreClamped) {
    auto device = makeDevice();
    ASSERT_TRUE(device);
    const float maxPoint = device->limits().maxPointSize;
    // The 64 spare pixels leave room to see the clamp: with a limit of 255 the target is 319 wide,
    // and an unclamped point would light the whole row.
    const int size = static_cast<int>(maxPoint) + 64;
    const char* source = R"(
layout(std430, VERTEX_BUFFER(0)) readonly buffer Sizes { float pointSize; };
// @function point_v vertex
void main() { gl_Position = vec4(0.0, 0.0, 0.0, 1.0); gl_PointSize = pointSize; }
// @function point_f fragment
layout(location = 0) out vec4 outColor;
void main() { outColor = vec4(1.0); }
)";
    gpu::RenderPipelineColorAttachment attachment;
    attachment.pixelFormat = gpu::PixelFormat::r8Unorm;
    auto pipeline = renderPipeline(*device, source, "point_v", "point_f", attachment);
    auto target = makeTarget(*device, gpu::PixelFormat::r8Unorm, size, size);
    ASSERT_TRUE(pipeline && target);
    const float requested = static_cast<float>(size);
    auto cb = device->makeCommandBuffer();
    gpu::RenderPassDescriptor pass;
    pass.colorAttachments[0] = {target, 0, gpu::LoadAction::clear, gpu::StoreAction::store, {0, 0, 0, 0}};
    auto* encoder = cb->makeRenderCommandEncoder(pass);
    encoder->setRenderPipelineState(pipeline);
    encoder->setVertexBytes(&requested, sizeof requested, 0);
    encoder->drawPrimitives(gpu::PrimitiveType::point, 0, 1);
    encoder->endEncoding();
    cb->waitUntilCompleted();
    std::vector<std::uint8_t> row(static_cast<std::size_t>(size));
    // One row through the middle is enough because the point sits at the centre. At one byte per
    // pixel, the vector's size is also the row stride.
    ASSERT_TRUE(target->getBytes(row.data(), row.size(), {0, size / 2, size, 1}));
    int covered = 0;
    for (auto v : row) covered += v > 0;
    EXPECT_NEAR(covered, maxPoint, 1.0) << "requested " << size;
}
