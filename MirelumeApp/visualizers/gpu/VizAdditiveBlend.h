#pragma once
// The blending the line-drawn skins (fractal tree, harmonic filaments, harmonograph) add their
// strokes with: RGB = source × source alpha + destination, alpha = source + destination, so
// overlapping strokes brighten instead of covering each other.
#include <gpu/Gpu.h>

namespace MirelumeApp {

inline void additiveWithAlpha(gpu::RenderPipelineDescriptor& d, gpu::PixelFormat pixelFormat) {
    auto& c = d.colorAttachments[0];
    c.pixelFormat = pixelFormat;
    c.blendingEnabled = true;
    c.rgbBlendOperation = gpu::BlendOperation::add;
    c.alphaBlendOperation = gpu::BlendOperation::add;
    c.sourceRGBBlendFactor = gpu::BlendFactor::sourceAlpha;
    c.sourceAlphaBlendFactor = gpu::BlendFactor::one;
    c.destinationRGBBlendFactor = gpu::BlendFactor::one;
    c.destinationAlphaBlendFactor = gpu::BlendFactor::one;
}

} // namespace MirelumeApp
