#pragma once
// Helpers of the field-and-present skins' GPU tests: a half-float field read back to floats, the
// quantile the CPU probes use, one frame drawn into a throwaway target, and the scripted taps.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gpu/Gpu.h>

#include "GpuTestSupport.h"
#include "gpu/DefaultLibrary.h"
#include "visualizers/VizFrameInput.h"
#include "visualizers/gpu/VizRenderer.h"

namespace field_test {

// The default library with one function's marker renamed, so the library lacks it.
inline std::string withoutFunction(const std::string& name) {
    std::string source(gpu::defaultLibrarySource());
    const std::string marker = "// @function " + name + " ";
    const auto at = source.find(marker);
    if (at != std::string::npos) source.insert(at + marker.size() - 1, "x");
    return source;
}

inline float halfToFloat(std::uint16_t h) {
    const int sign = (h >> 15) & 1, exponent = (h >> 10) & 31, mantissa = h & 1023;
    float v;
    if (exponent == 0)
        v = std::ldexp(static_cast<float>(mantissa), -24);
    else if (exponent == 31)
        v = mantissa ? NAN : INFINITY;
    else
        v = std::ldexp(static_cast<float>(mantissa + 1024), exponent - 25);
    return sign ? -v : v;
}

// The RGBA16Float texture's texels as floats, rows top first.
inline std::vector<float> readHalfTexture(gpu::Texture& texture) {
    const int w = texture.width(), h = texture.height();
    std::vector<std::uint16_t> halves(static_cast<std::size_t>(w) * h * 4);
    if (!texture.getBytes(halves.data(), static_cast<std::size_t>(w) * 8, {0, 0, w, h})) return {};
    std::vector<float> out(halves.size());
    std::transform(halves.begin(), halves.end(), out.begin(), halfToFloat);
    return out;
}

// The alpha values of the texels at or above zero (the marked ones).
inline std::vector<float> markedAlphas(const std::vector<float>& rgba) {
    std::vector<float> out;
    for (std::size_t i = 3; i < rgba.size(); i += 4)
        if (rgba[i] >= 0.0f) out.push_back(rgba[i]);
    return out;
}

inline float quantile(std::vector<float> v, float q) {
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(static_cast<float>(v.size() - 1) * q)];
}

inline MirelumeApp::VizFrameInput frameAt(int k, MirelumeApp::VizSize size = {1280, 760},
                                          OrvaneKit::VizQuality quality = OrvaneKit::VizQuality::high) {
    MirelumeApp::VizFrameInput f;
    f.time = k / 60.0;
    f.dt = 1.0f / 60.0f;
    f.drawableSize = size;
    f.viewSize = size;
    f.quality = quality;
    return f;
}

inline void drawFrame(gpu::Device& dev, MirelumeApp::VizRenderer& renderer,
                      const MirelumeApp::VizFrameInput& frame, int width = 320, int height = 190) {
    auto target = gpu_test::makeTarget(dev, gpu::PixelFormat::bgra8Unorm, width, height);
    gpu::RenderPassDescriptor pass;
    pass.colorAttachments[0] = {target, 0, gpu::LoadAction::clear, gpu::StoreAction::store, {}};
    auto cb = dev.makeCommandBuffer();
    renderer.encode(*cb, pass, frame);
    cb->commit();
    cb->waitUntilCompleted();
}

// Three short taps in the demo phrase: pressed on frames 30, 50 and 70 (one frame each), new
// generations 1, 2 and 3, little travel.
inline MirelumeApp::VizTouchState threeTaps(int k) {
    MirelumeApp::VizTouchState t;
    for (std::uint32_t i = 0; i < 3; ++i)
        if (k == 30 + 20 * static_cast<int>(i)) {
            t.active = true;
            t.generation = i + 1;
            t.uv = {0.3f + 0.2f * static_cast<float>(i), 0.5f};
            t.strength = 1.0f;
        }
    if (!t.active && k > 30) t.generation = k > 70 ? 3 : k > 50 ? 2 : 1;
    return t;
}

} // namespace field_test
