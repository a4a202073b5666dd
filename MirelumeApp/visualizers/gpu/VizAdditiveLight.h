#pragma once
// The blending of the skins drawn as light on the dark clear colour: RGB = src × src alpha + dst,
// alpha = src + dst, so overlapping fibres, grains and lines add up.
#include <gpu/Gpu.h>

namespace MirelumeApp {

inline void configureAdditiveLight(gpu::RenderPipelineDescriptor& d, gpu::PixelFormat pixelFormat) {
    auto& colour = d.colorAttachments[0];
    colour.pixelFormat = pixelFormat;
    colour.blendingEnabled = true;
    colour.rgbBlendOperation = gpu::BlendOperation::add;
    colour.alphaBlendOperation = gpu::BlendOperation::add;
    colour.sourceRGBBlendFactor = gpu::BlendFactor::sourceAlpha;
    colour.sourceAlphaBlendFactor = gpu::BlendFactor::one;
    colour.destinationRGBBlendFactor = gpu::BlendFactor::one;
    colour.destinationAlphaBlendFactor = gpu::BlendFactor::one;
}

} // namespace MirelumeApp
