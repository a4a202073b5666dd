// The Chladni dust on llvmpipe through the real pipeline cache: after the settling, most grains
// read back from the GPU lie close to the nodal lines of the pattern the planner described, as
// the CPU evaluates it from the same modes; and the finger clears the dust under itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "GpuTestSupport.h"
#include "VizGpuDevice.h"
#include "visualizers/gpu/ChladniDustRenderer.h"

using namespace MirelumeApp;
using OrvaneKit::VizQuality;

namespace {

constexpr int kDustWidth = 320, kDustHeight = 190;

using viz_test::device;

struct Grain {
    float x, y, vx, vy;
};

std::vector<Grain> readGrains(gpu::Device& dev, const std::shared_ptr<gpu::Buffer>& particles,
                              std::size_t count) {
    auto shared = dev.makeBuffer(count * sizeof(Grain));
    auto cb = dev.makeCommandBuffer();
    auto* blit = cb->makeBlitCommandEncoder();
    blit->copyBuffer(particles, 0, shared, 0, count * sizeof(Grain));
    blit->endEncoding();
    cb->commit();
    cb->waitUntilCompleted();
    std::vector<Grain> grains(count);
    std::memcpy(grains.data(), shared->contents(), count * sizeof(Grain));
    return grains;
}

// The distance from a grain to the nearest nodal line, estimated as |F| / |∇F| on the plate whose
// x is the picture's stretched by the aspect, F the two mode pairs blended as the kernel blends
// them.
float distanceToLine(const Grain& g, const ChladniU& u) {
    const double pi = 3.14159265358979;
    const double qx = (g.x - 0.5) * u.aspect + 0.5, qy = g.y;
    double f = 0, fx = 0, fy = 0;
    const double weights[2] = {u.mixA, 1.0 - u.mixB};
    for (int k = 0; k < 2; ++k) {
        const double m = u.modes[static_cast<std::size_t>(2 * k)],
                     n = u.modes[static_cast<std::size_t>(2 * k + 1)];
        const double w = weights[k];
        f += w *
             (std::cos(m * pi * qx) * std::cos(n * pi * qy) - std::cos(n * pi * qx) * std::cos(m * pi * qy));
        fx += w * pi *
              (-m * std::sin(m * pi * qx) * std::cos(n * pi * qy) +
               n * std::sin(n * pi * qx) * std::cos(m * pi * qy));
        fy += w * pi *
              (-n * std::cos(m * pi * qx) * std::sin(n * pi * qy) +
               m * std::cos(n * pi * qx) * std::sin(m * pi * qy));
    }
    return static_cast<float>(std::abs(f) / std::max(std::hypot(fx, fy), 1e-3));
}

double shareNearLines(const std::vector<Grain>& grains, const ChladniU& u) {
    std::size_t near = 0;
    for (const auto& g : grains) near += distanceToLine(g, u) < 0.03f ? 1 : 0;
    return static_cast<double>(near) / static_cast<double>(grains.size());
}

void drawDustFrame(gpu::Device& dev, ChladniDustRenderer& renderer, const VizFrameInput& f,
                   const std::shared_ptr<gpu::Texture>& target) {
    gpu::RenderPassDescriptor pass;
    pass.colorAttachments[0] = {target, 0, gpu::LoadAction::clear, gpu::StoreAction::store, {}};
    auto cb = dev.makeCommandBuffer();
    renderer.encode(*cb, pass, f);
    cb->commit();
    cb->waitUntilCompleted();
}

VizFrameInput dustFrameAt(int k) {
    VizFrameInput f;
    f.time = k / 60.0;
    f.dt = 1.0f / 60.0f;
    f.quality = VizQuality::low;
    f.drawableSize = {kDustWidth, kDustHeight};
    return f;
}

} // namespace

TEST(ChladniDustEndToEnd, AfterTheSettlingMostGrainsLieOnTheNodalLines) {
    auto dev = device();
    ASSERT_TRUE(dev);
    VizPipelineCache cache(*dev, VizMetalLibrary::make(*dev));
    ChladniDustRenderer renderer(*dev, cache, gpu::PixelFormat::bgra8Unorm);
    renderer.drawableSizeWillChange({kDustWidth, kDustHeight}, VizQuality::low);
    auto target = gpu_test::makeTarget(*dev, gpu::PixelFormat::bgra8Unorm, kDustWidth, kDustHeight);
    drawDustFrame(*dev, renderer, dustFrameAt(0), target);
    const double seeded = shareNearLines(readGrains(*dev, renderer.particles(), 12000),
                                         renderer.planner().uniforms(dustFrameAt(0), 12000));
    for (int k = 1; k <= 72; ++k) drawDustFrame(*dev, renderer, dustFrameAt(k), target);
    const auto grains = readGrains(*dev, renderer.particles(), 12000);
    const double settled = shareNearLines(grains, renderer.planner().uniforms(dustFrameAt(72), 12000));
    gpu_test::writePng(gpu_test::readBgra(*target), "chladni_dust_settled");
    // Grains strewn at random already read near a line for most of the plate (the estimate is
    // small wherever the slope is steep); settled, nearly all of them do.
    EXPECT_GT(settled, 0.95) << "seeded " << seeded;
    EXPECT_LT(seeded, 0.8);
    for (const auto& g : grains) {
        ASSERT_TRUE(g.x >= 0 && g.x <= 1 && g.y >= 0 && g.y <= 1) << g.x << "," << g.y;
    }

    // The finger held at (0.3, 0.4) throws the grains under it away.
    const auto within = [](const std::vector<Grain>& gs, float x, float y) {
        int n = 0;
        for (const auto& g : gs)
            n += std::hypot((g.x - x) * kDustWidth / kDustHeight, g.y - y) < 0.03f ? 1 : 0;
        return n;
    };
    const int before = within(grains, 0.3f, 0.4f);
    for (int k = 73; k < 85; ++k) {
        VizFrameInput f = dustFrameAt(k);
        f.touch.active = true;
        f.touch.uv = {0.3f, 0.4f};
        f.touch.strength = 1.0f;
        drawDustFrame(*dev, renderer, f, target);
    }
    const auto after = readGrains(*dev, renderer.particles(), 12000);
    EXPECT_LT(within(after, 0.3f, 0.4f) * 4, std::max(before, 4)) << before;
}
