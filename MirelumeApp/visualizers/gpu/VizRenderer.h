#pragma once
// What every visualizer renderer offers its host (and the take exporter): which skin it draws,
// size and quality changes, a fresh start, and one frame's GPU work encoded into a command buffer.
#include <gpu/Gpu.h>

#include "OrvaneKit/VisualizerSkinID.h"
#include "OrvaneKit/viz/VizTypes.h"
#include "visualizers/VizFrameInput.h"

namespace MirelumeApp {

class VizRenderer {
public:
    virtual ~VizRenderer() = default;
    virtual OrvaneKit::VisualizerSkinID skinID() const = 0;
    // The drawable's pixel size and the quality the following frames use.
    virtual void drawableSizeWillChange(VizSize size, OrvaneKit::VizQuality quality) = 0;
    virtual void reset(OrvaneKit::VizResetReason reason) = 0;
    // Advances one frame and draws it into the pass's colour attachment 0 (which the caller
    // clears). Never throws; a pass that cannot be encoded is skipped.
    virtual void encode(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                        const VizFrameInput& frame) = 0;
};

} // namespace MirelumeApp
