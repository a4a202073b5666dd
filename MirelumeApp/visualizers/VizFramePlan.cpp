/*
 * Fills and reads the plain values of a frame plan: each factory sets the fields its binding kind
 * uses and leaves the others at their defaults, so equal requests compare equal.
 */
#include "visualizers/VizFramePlan.h"

namespace MirelumeApp {

VizPlanBinding VizPlanBinding::ofBytes(VizPlanStage stage, int index, std::span<const std::uint8_t> data) {
    VizPlanBinding b;
    b.stage = stage;
    b.index = index;
    b.kind = Kind::bytes;
    // Copies the data, so the caller's span may go away once the call returns.
    b.bytes.assign(data.begin(), data.end());
    return b;
}

VizPlanBinding VizPlanBinding::ofBuffer(VizPlanStage stage, int index, std::string name, std::size_t offset,
                                        std::size_t length) {
    VizPlanBinding b;
    b.stage = stage;
    b.index = index;
    b.kind = Kind::buffer;
    b.name = std::move(name);
    b.offset = offset;
    b.length = length;
    return b;
}

VizPlanBinding VizPlanBinding::ofTexture(VizPlanStage stage, int index, std::string name) {
    VizPlanBinding b;
    b.stage = stage;
    b.index = index;
    b.kind = Kind::texture;
    b.name = std::move(name);
    return b;
}

VizPlanBinding VizPlanBinding::ofSampler(VizPlanStage stage, int index, std::string name) {
    VizPlanBinding b = ofTexture(stage, index, std::move(name));
    b.kind = Kind::sampler;
    return b;
}

void VizFramePlan::clear() {
    buffers.clear();
    passes.clear();
}

// Linear search in which the first write of that name wins; the pointer goes into `buffers` and is
// stale once that vector grows or is cleared.
const VizPlanBufferWrite* VizFramePlan::buffer(const std::string& name) const {
    for (const auto& write : buffers)
        if (write.buffer == name) return &write;
    return nullptr;
}

std::size_t VizFramePlan::drawCount() const {
    std::size_t n = 0;
    for (const auto& pass : passes) n += pass.draws.size();
    return n;
}

} // namespace MirelumeApp
