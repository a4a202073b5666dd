// The Julia bloom skin on llvmpipe through the real factory and pipeline cache: a missing function
// is named, a tap fades the next palette in, a reset starts the accumulation again from black, and
// the ultra edge follows the drawable.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "GpuTestSupport.h"
#include "VizGpuDevice.h"
#include "gpu/DefaultLibrary.h"
#include "visualizers/VizError.h"
#include "visualizers/gpu/JuliaBloomRenderer.h"
#include "visualizers/gpu/VizRendererFactory.h"

using namespace MirelumeApp;
using OrvaneKit::VisualizerSkinID;
using OrvaneKit::VizQuality;

namespace {

constexpr int kJuliaWidth = 320, kJuliaHeight = 190;

using viz_test::device;

// Frame k of a 60 Hz clock, so frame 30 falls at 0.5 s, with the same voice held throughout. The
// input depends on k alone: two renderers fed the same k can differ only by what a test changes in
// the frame.
VizFrameInput juliaFrameAt(int k) {
    VizFrameInput f;
    f.time = k / 60.0;
    f.dt = 1.0f / 60.0f;
    f.drawableSize = {kJuliaWidth, kJuliaHeight};
    f.quality = VizQuality::low;
    f.voices = {{0, 1, 60.0f, 0.8f, true}};
    return f;
}

// Every call draws into a fresh target, so anything that carries over from one frame to the next
// comes from the renderer's own textures. The wait must come before the readback, since the pixels
// are not there until the commands have completed.
gpu_test::Picture drawJuliaFrame(gpu::Device& dev, VizRenderer& renderer, const VizFrameInput& frame) {
    auto target = gpu_test::makeTarget(dev, gpu::PixelFormat::bgra8Unorm, kJuliaWidth, kJuliaHeight);
    gpu::RenderPassDescriptor pass;
    pass.colorAttachments[0] = {target, 0, gpu::LoadAction::clear, gpu::StoreAction::store, {}};
    auto cb = dev.makeCommandBuffer();
    renderer.encode(*cb, pass, frame);
    cb->commit();
    cb->waitUntilCompleted();
    return gpu_test::readBgra(*target);
}

// Averages over all bytes, alpha included: if each colour channel moves by 4 and alpha stays put,
// the result is 3. Both pictures must have the same size, because a's length also indexes b.
double meanDifference(const gpu_test::Picture& a, const gpu_test::Picture& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.bgra.size(); ++i) sum += std::abs(int(a.bgra[i]) - int(b.bgra[i]));
    return sum / static_cast<double>(a.bgra.size());
}

// Exponent and mantissa are split by hand. 0x3c00 has exponent 15 and mantissa 0, which gives 1024
// * 2^-10 = 1. An exponent of 0 marks a subnormal, which has no implicit leading bit and counts in
// steps of 2^-24.
float juliaHalfToFloat(std::uint16_t h) {
    const int exponent = (h >> 10) & 0x1f, mantissa = h & 0x3ff;
    if (exponent == 0) return std::ldexp(static_cast<float>(mantissa), -24);
    if (exponent == 31) return INFINITY;
    return std::ldexp(static_cast<float>(mantissa + 1024), exponent - 25) * ((h & 0x8000) ? -1.0f : 1.0f);
}

// The brightest red, green or blue the accumulation holds.
float accumulationPeak(const JuliaBloomRenderer& renderer) {
    auto texture = renderer.currentAccumulation();
    std::vector<std::uint16_t> texels(static_cast<std::size_t>(texture->width()) * texture->height() * 4);
    // A row is width * 8 bytes, four channels of two bytes each. This check does not stop the
    // function: after a failed read the texels keep their zeros and the peak comes out as 0.
    EXPECT_TRUE(texture->getBytes(texels.data(), static_cast<std::size_t>(texture->width()) * 8,
                                  {0, 0, texture->width(), texture->height()}));
    float peak = 0;
    for (std::size_t i = 0; i < texels.size(); ++i)
        if (i % 4 != 3) peak = std::max(peak, juliaHalfToFloat(texels[i]));
    return peak;
}

// Sizing at low quality brings the field to an edge of 256, where a renderer that was never sized
// has 640.
std::unique_ptr<JuliaBloomRenderer> madeJulia(gpu::Device& dev, VizPipelineCache& cache) {
    auto renderer = std::make_unique<JuliaBloomRenderer>(dev, cache, gpu::PixelFormat::bgra8Unorm);
    renderer->drawableSizeWillChange({kJuliaWidth, kJuliaHeight}, VizQuality::low);
    return renderer;
}

} // namespace

TEST(JuliaBloomEndToEnd, AMissingFunctionIsNamed) {
    auto dev = device();
    ASSERT_TRUE(dev);
    std::string source(gpu::defaultLibrarySource());
    const auto at = source.find("// @function julia_present_f fragment");
    ASSERT_NE(at, std::string::npos);
    // Only the marker's name changes; the " fragment" behind it stays, so the library still parses
    // as before but no longer offers julia_present_f.
    source.replace(at, std::strlen("// @function julia_present_f"), "// @function julia_present_x");
    VizPipelineCache cache(*dev, dev->makeLibrary(source));
    try {
        JuliaBloomRenderer renderer(*dev, cache, gpu::PixelFormat::bgra8Unorm);
        ADD_FAILURE() << "a missing function must throw";
    } catch (const VizError& error) {
        EXPECT_EQ(error.description(), "Metal function not found: julia_present_f");
    }
    // The factory meets the same failure through the same cache, but reports it as a null renderer
    // instead of letting the exception out.
    EXPECT_EQ(
        VizRendererFactory::make(VisualizerSkinID::juliaBloom, *dev, cache, gpu::PixelFormat::bgra8Unorm, 7),
        nullptr);
}

TEST(JuliaBloomEndToEnd, ATapFadesTheNextPaletteInAndAResetStartsTheExposureFromBlack) {
    auto dev = device();
    ASSERT_TRUE(dev);
    VizPipelineCache cache(*dev, VizMetalLibrary::make(*dev));
    // Both renderers get the same frames except for the tap, so plain shows how far the picture
    // moves by itself between frame 29 and frame 59.
    auto tapped = madeJulia(*dev, cache), plain = madeJulia(*dev, cache);
    EXPECT_EQ(tapped->field()->width(), 256);
    gpu_test::Picture before, after, untouched;
    for (int k = 0; k < 60; ++k) {
        VizFrameInput f = juliaFrameAt(k);
        // The frame input is built anew in each round, so the touch lasts for frame 30 alone. That
        // leaves frames 31 to 59 for the fade.
        if (k == 30) {
            f.touch.active = true;
            f.touch.generation = 1;
            f.touch.uv = {0.3f, 0.5f};
        }
        after = drawJuliaFrame(*dev, *tapped, f);
        untouched = drawJuliaFrame(*dev, *plain, juliaFrameAt(k));
        if (k == 29) before = after;
    }
    EXPECT_EQ(tapped->planner().paletteIndexCurrent(), 1);
    const double changed = meanDifference(before, after), drifted = meanDifference(before, untouched);
    // The animation changes the picture even without a tap. The tap must therefore add more than 3
    // of 255 levels on average to that drift.
    EXPECT_GT(changed, drifted + 3.0) << changed << " vs " << drifted;
    gpu_test::writePng(after, "viz_juliaBloom_tap_320x190");

    const float exposed = accumulationPeak(*plain);
    ASSERT_GT(exposed, 0.0f);
    // Without the reset, frame 60 would add to what 60 frames have already gathered. After it the
    // peak holds a single frame's light: if the peak was 10, it must now be below 0.5.
    plain->reset(OrvaneKit::VizResetReason::userRequested);
    drawJuliaFrame(*dev, *plain, juliaFrameAt(60));
    EXPECT_LT(accumulationPeak(*plain), exposed / 20.0f) << "one frame's deposit on black";
}

TEST(JuliaBloomEndToEnd, TheUltraEdgeFollowsTheDrawable) {
    auto dev = device();
    ASSERT_TRUE(dev);
    VizPipelineCache cache(*dev, VizMetalLibrary::make(*dev));
    JuliaBloomRenderer renderer(*dev, cache, gpu::PixelFormat::bgra8Unorm);
    EXPECT_EQ(renderer.field()->width(), 640);
    renderer.drawableSizeWillChange({800, 600}, VizQuality::ultra);
    EXPECT_EQ(renderer.field()->width(), 1024);
    EXPECT_EQ(renderer.currentAccumulation()->width(), 1024);
    // The drawable keeps its 800 by 600, so the drop from 1024 to 384 comes from the quality
    // alone.
    renderer.drawableSizeWillChange({800, 600}, VizQuality::medium);
    EXPECT_EQ(renderer.field()->height(), 384);
}
