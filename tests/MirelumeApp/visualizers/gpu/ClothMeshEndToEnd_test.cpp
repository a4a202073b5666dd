// The cloth mesh on llvmpipe through the real pipeline cache: the lattice is drawn as lines, and
// the finger's ripples move the mesh under the finger and leave the far side as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <exception>

#include "GpuTestSupport.h"
#include "VizGpuDevice.h"
#include "visualizers/gpu/ClothMeshRenderer.h"

using namespace MirelumeApp;
using OrvaneKit::VizQuality;

namespace {

constexpr int kClothWidth = 320, kClothHeight = 190;

using viz_test::device;

// Twelve frames at 60 Hz, the finger held at `finger` (none: untouched); the last frame's picture.
gpu_test::Picture playCloth(gpu::Device& dev, VizPipelineCache& cache, const VizFloatPair* finger) {
    ClothMeshRenderer renderer(dev, cache, gpu::PixelFormat::bgra8Unorm);
    renderer.drawableSizeWillChange({kClothWidth, kClothHeight}, VizQuality::high);
    auto target = gpu_test::makeTarget(dev, gpu::PixelFormat::bgra8Unorm, kClothWidth, kClothHeight);
    for (int k = 0; k < 12; ++k) {
        VizFrameInput f;
        f.time = k / 60.0;
        f.dt = 1.0f / 60.0f;
        f.drawableSize = {kClothWidth, kClothHeight};
        if (finger != nullptr) {
            f.touch.active = true;
            f.touch.uv = *finger;
            f.touch.strength = 1.0f;
        }
        gpu::RenderPassDescriptor pass;
        pass.colorAttachments[0] = {target, 0, gpu::LoadAction::clear, gpu::StoreAction::store, {}};
        auto cb = dev.makeCommandBuffer();
        renderer.encode(*cb, pass, f);
        cb->commit();
        cb->waitUntilCompleted();
    }
    return gpu_test::readBgra(*target);
}

long difference(const gpu_test::Picture& a, const gpu_test::Picture& b, int x0, int y0, int x1, int y1) {
    long sum = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const auto pa = a.at(x, y), pb = b.at(x, y);
            sum += std::abs(pa.r - pb.r) + std::abs(pa.g - pb.g) + std::abs(pa.b - pb.b);
        }
    return sum;
}

} // namespace

TEST(ClothMeshEndToEnd, TheLatticeIsDrawnAndTheFingersRipplesAreUnderIt) {
    auto dev = device();
    ASSERT_TRUE(dev);
    VizPipelineCache cache(*dev, VizMetalLibrary::make(*dev));
    gpu_test::Picture still, touched;
    const VizFloatPair finger{0.3f, 0.35f};
    try {
        still = playCloth(*dev, cache, nullptr);
        touched = playCloth(*dev, cache, &finger);
    } catch (const std::exception& error) {
        FAIL() << error.what();
    }
    EXPECT_EQ(cache.renderCount(), 1u);
    gpu_test::writePng(touched, "cloth_mesh_end_to_end");
    int lit = 0;
    for (int y = 0; y < kClothHeight; ++y)
        for (int x = 0; x < kClothWidth; ++x) lit += still.at(x, y).b > 40 ? 1 : 0;
    // 96 columns and 72 rows of one-pixel lines over 320 × 190 light most of it.
    EXPECT_GT(lit, kClothWidth * kClothHeight / 3) << lit;
    // A box around the finger (0.3, 0.35) against the same box on the far side.
    const long near = difference(still, touched, 66, 40, 126, 93);
    const long far = difference(still, touched, 194, 97, 254, 150);
    EXPECT_GT(near, 20000) << near;
    EXPECT_LT(far * 10, near) << near << " " << far;
}
