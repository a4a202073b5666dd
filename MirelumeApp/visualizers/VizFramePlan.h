#pragma once
// What a renderer's planner asks of the GPU for one frame, as plain data: the bytes written into
// each of the renderer's buffers, then the passes in order, each with its target, load action and
// clear colour, and its draws (pipeline, what every binding index carries, scissor, primitive,
// vertex start and count, instances). The GPU side executes a plan and nothing else, so a planner
// is tested byte for byte without a device, and two replays compare as values.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace MirelumeApp {

enum class VizPlanPrimitive { point, line, lineStrip, triangle, triangleStrip };
enum class VizPlanLoad { dontCare, load, clear };
enum class VizPlanStage { vertex, fragment };

struct VizPlanBinding {
    enum class Kind { bytes, buffer, texture, sampler };
    VizPlanStage stage = VizPlanStage::vertex;
    int index = 0;
    Kind kind = Kind::bytes;
    std::vector<std::uint8_t> bytes; // bytes: what is set
    std::string name;                // buffer, texture or sampler: the renderer's object of that name
    std::size_t offset = 0;          // buffer: the region bound
    std::size_t length = 0;
    bool operator==(const VizPlanBinding&) const = default;

    static VizPlanBinding ofBytes(VizPlanStage stage, int index, std::span<const std::uint8_t> data);
    static VizPlanBinding ofBuffer(VizPlanStage stage, int index, std::string name, std::size_t offset,
                                   std::size_t length);
    static VizPlanBinding ofTexture(VizPlanStage stage, int index, std::string name);
    static VizPlanBinding ofSampler(VizPlanStage stage, int index, std::string name);
};

struct VizPlanScissor {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const VizPlanScissor&) const = default;
};

struct VizPlanDraw {
    std::string pipeline; // the renderer's key in the pipeline cache
    std::vector<VizPlanBinding> bindings;
    std::optional<VizPlanScissor> scissor;
    VizPlanPrimitive primitive = VizPlanPrimitive::triangle;
    int vertexStart = 0;
    int vertexCount = 0;
    int instanceCount = 1;
    bool operator==(const VizPlanDraw&) const = default;
};

struct VizPlanPass {
    std::string target; // empty: the host's drawable; otherwise a texture of the renderer
    VizPlanLoad load = VizPlanLoad::clear;
    std::array<double, 4> clearColor{0, 0, 0, 1};
    std::vector<VizPlanDraw> draws;
    bool operator==(const VizPlanPass&) const = default;
};

struct VizPlanBufferWrite {
    std::string buffer;
    std::vector<std::uint8_t> bytes; // written from offset 0
    bool operator==(const VizPlanBufferWrite&) const = default;
};

struct VizFramePlan {
    std::vector<VizPlanBufferWrite> buffers;
    std::vector<VizPlanPass> passes;
    bool operator==(const VizFramePlan&) const = default;

    // Everything forgotten, storage kept for the next frame.
    void clear();
    // The bytes planned for a buffer this frame, or none.
    const VizPlanBufferWrite* buffer(const std::string& name) const;
    std::size_t drawCount() const;
};

} // namespace MirelumeApp
