// The wire mesh's draw at 1280 x 760: the 13,656 lines of a 96 x 72 lattice through a 16-bit index
// list, against the same lines drawn from their vertices written out in order. Both vertex
// functions read a position by vertex id, so the difference is what indexing costs the layer and
// the driver. Run with LP_NUM_THREADS=2 (CI's machine) and 8.

#include <gpu/Gpu.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "BenchFrameSize.h"

namespace {

// Times one whole draw of a line lattice on a headless device, from command buffer to completion.
// Lines::make builds the pipeline, the three buffers and the offscreen target once, and must
// succeed before Lines::frame runs. Each frame then encodes a single pass, and its flag picks
// either the shared points with the index list or the written-out vertices. Both ways use the same
// pipeline, target and count, so only the vertex fetch differs.
constexpr int kColumns = 96;
constexpr int kRows = 72;

const char* kSource = R"(
layout(std430, VERTEX_BUFFER(0)) readonly buffer Points { vec2 points[]; };
// @function lattice_v vertex
void main() { gl_Position = vec4(points[gl_VertexID], 0.0, 1.0); }
// @function lattice_f fragment
layout(location = 0) out vec4 outColor;
void main() { outColor = vec4(0.45, 0.8, 1.0, 0.4); }
)";

struct Lines {
    // Declared first so that it is destroyed last, after the pipeline, buffers and target made
    // from it.
    std::unique_ptr<gpu::Device> device;
    std::shared_ptr<gpu::RenderPipelineState> pipeline;
    std::shared_ptr<gpu::Buffer> points, unrolled, indices;
    std::unique_ptr<gpu::OffscreenTarget> target;
    int count = 0;

    bool make() {
        device = gpu::Device::makeHeadless();
        if (!device) return false;
        auto library = device->makeLibrary(kSource);
        if (!library) return false;
        gpu::RenderPipelineDescriptor d;
        d.vertexFunction = library->makeFunction("lattice_v");
        d.fragmentFunction = library->makeFunction("lattice_f");
        auto& c = d.colorAttachments[0];
        c.pixelFormat = gpu::PixelFormat::bgra8Unorm;
        c.blendingEnabled = true;
        c.sourceRGBBlendFactor = gpu::BlendFactor::sourceAlpha;
        // The colour is scaled by its alpha and added to what is there, so crossing lines
        // brighten: one line adds 0.45 * 0.4 = 0.18 of red, two add 0.36.
        c.destinationRGBBlendFactor = c.sourceAlphaBlendFactor = c.destinationAlphaBlendFactor =
            gpu::BlendFactor::one;
        pipeline = device->makeRenderPipelineState(d);
        std::vector<float> xy;
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c) {
                // Column 0 lands on -0.97 and column 95 on 0.97, so the lattice stays inside clip
                // space.
                xy.push_back(-0.97f + 1.94f * static_cast<float>(c) / (kColumns - 1));
                xy.push_back(-0.97f + 1.94f * static_cast<float>(r) / (kRows - 1));
            }
        // Horizontal lines come first, 72 * 95 = 6,840, then the vertical ones, 71 * 96 = 6,816,
        // with two indices each. The highest index is 72 * 96 - 1 = 6,911; a lattice of more than
        // 65,536 points would wrap in the 16-bit casts.
        std::vector<std::uint16_t> list;
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c + 1 < kColumns; ++c)
                list.insert(list.end(),
                            {std::uint16_t(r * kColumns + c), std::uint16_t(r * kColumns + c + 1)});
        for (int r = 0; r + 1 < kRows; ++r)
            for (int c = 0; c < kColumns; ++c)
                list.insert(list.end(),
                            {std::uint16_t(r * kColumns + c), std::uint16_t((r + 1) * kColumns + c)});
        std::vector<float> inOrder;
        // Index 97 (row 1, column 1) copies xy[194] and xy[195]. Following the list gives both
        // draws the same lines in the same order.
        for (auto i : list) inOrder.insert(inOrder.end(), {xy[2u * i], xy[2u * i + 1]});
        count = static_cast<int>(list.size());
        points = device->makeBuffer(xy.data(), xy.size() * sizeof(float));
        unrolled = device->makeBuffer(inOrder.data(), inOrder.size() * sizeof(float));
        indices = device->makeBuffer(list.data(), list.size() * sizeof(std::uint16_t));
        target = std::make_unique<gpu::OffscreenTarget>(*device, kWidth, kHeight);
        return pipeline && points && unrolled && indices && target->valid();
    }

    void frame(bool indexed) {
        auto cb = device->makeCommandBuffer();
        gpu::RenderPassDescriptor pass;
        // Clearing in each pass keeps the additive blend from piling up across iterations.
        pass.colorAttachments[0] = {
            target->texture(), 0, gpu::LoadAction::clear, gpu::StoreAction::store, {0, 0, 0, 1}};
        auto* encoder = cb->makeRenderCommandEncoder(pass);
        encoder->setRenderPipelineState(pipeline);
        if (indexed) {
            encoder->setVertexBuffer(points, 0, 0);
            encoder->drawIndexedPrimitives(gpu::PrimitiveType::line, count, gpu::IndexType::uint16, indices,
                                           0);
        } else {
            encoder->setVertexBuffer(unrolled, 0, 0);
            encoder->drawPrimitives(gpu::PrimitiveType::line, 0, count);
        }
        encoder->endEncoding();
        cb->commit();
        // The wait brings the rendering itself into the timed iteration. It is also why the
        // benchmark uses real time: work done while this thread is blocked is missing from its CPU
        // time.
        cb->waitUntilCompleted();
    }
};

// Arg 0: drawn from the vertices in order; 1: through the index list.
void BM_GpuLatticeLines(benchmark::State& state) {
    Lines lines;
    if (!lines.make()) {
        state.SkipWithError("no GPU device or pipeline");
        return;
    }
    const bool indexed = state.range(0) == 1;
    for (auto _ : state) lines.frame(indexed);
    // Two indices make a line: 27,312 / 2 = 13,656.
    state.counters["lines"] = lines.count / 2;
}
BENCHMARK(BM_GpuLatticeLines)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
