// Indexed drawing: a vertex function pulls positions by vertex id, so a draw through an index list
// must light exactly the pixels of the same geometry drawn in index order without one. A 16-bit
// line list (a small lattice, as the wire mesh draws it) and a 32-bit triangle list are compared
// pixel for pixel, and index ranges that do not fit the buffer draw nothing.

#include "GpuTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

using namespace gpu_test;

namespace {

// Renders small scenes into an offscreen target and compares the pictures or counts their lit
// pixels. lattice and fan build a Scene, and Rig supplies the device, the pipeline and a render
// method that opens a pass, runs the caller's draw and reads the result back. The first test draws
// each scene through its indices and again from vertices copied out in index order, and the two
// pictures must be equal byte for byte. The second gives the indexed draw ranges inside and
// outside the buffer and checks its return value.
constexpr int kWidth = 160, kHeight = 96;

// In an indexed draw gl_VertexID holds the index that was fetched, so the same shader serves both
// kinds of draw. Red depends on the instance, 0.4 for the first and 0.5 for the second, while
// green is 0.9 wherever something is drawn.
const char* kSource = R"(
layout(std430, VERTEX_BUFFER(0)) readonly buffer Points { vec2 points[]; };

// @function point_v vertex
out float shade;
void main() {
    gl_Position = vec4(points[gl_VertexID], 0.0, 1.0);
    shade = 0.4 + 0.1 * float(gl_InstanceID);
}

// @function point_f fragment
in float shade;
layout(location = 0) out vec4 outColor;
void main() { outColor = vec4(shade, 0.9, 0.3, 1.0); }
)";

// Vertex i occupies points[2 * i] and points[2 * i + 1]. Indices are held in 32 bits and narrowed
// by the tests that need 16.
struct Scene {
    std::vector<float> points; // x, y per vertex in NDC
    std::vector<std::uint32_t> indices;
};

// A 7 x 5 lattice with its horizontal, then its vertical segments.
Scene lattice() {
    Scene s;
    // Seven columns and five rows give 35 vertices, numbered r * n + c. They make 30 horizontal
    // and 28 vertical segments, so 116 indices.
    constexpr int n = 7, m = 5;
    for (int r = 0; r < m; ++r)
        for (int c = 0; c < n; ++c) {
            // The small shifts by row and column tilt the lines slightly off the axes. The
            // farthest corner lands at about (0.952, 0.976), still inside the visible range.
            s.points.push_back(-0.9f + 1.8f * static_cast<float>(c) / (n - 1) +
                               0.013f * static_cast<float>(r));
            s.points.push_back(-0.85f + 1.7f * static_cast<float>(r) / (m - 1) +
                               0.021f * static_cast<float>(c));
        }
    // Stopping at c + 1 < n keeps the last vertex of a row from being joined to the first of the
    // next.
    for (int r = 0; r < m; ++r)
        for (int c = 0; c + 1 < n; ++c)
            s.indices.insert(s.indices.end(), {std::uint32_t(r * n + c), std::uint32_t(r * n + c + 1)});
    for (int r = 0; r + 1 < m; ++r)
        for (int c = 0; c < n; ++c)
            s.indices.insert(s.indices.end(), {std::uint32_t(r * n + c), std::uint32_t((r + 1) * n + c)});
    return s;
}

// A fan of shared-corner triangles around a centre vertex.
Scene fan() {
    Scene s;
    // Vertex 0 is the centre and vertices 1 to 9 follow on the rim, 0.7 radians apart.
    s.points = {0.0f, 0.0f};
    for (int i = 0; i < 9; ++i) {
        const float a = 0.7f * static_cast<float>(i);
        s.points.push_back(0.8f * std::cos(a));
        s.points.push_back(0.8f * std::sin(a) * 0.9f);
    }
    // The loop makes eight triangles, from 0,1,2 to 0,8,9. The last rim vertex is not joined back
    // to the first, so the fan stays open.
    for (std::uint32_t i = 1; i + 1 < 10; ++i) s.indices.insert(s.indices.end(), {0u, i, i + 1});
    return s;
}

// The device is declared first, so it is built before the pipeline made from it and destroyed
// after it. Without a device the pipeline stays empty, and the tests assert both before rendering.
struct Rig {
    std::unique_ptr<gpu::Device> device = makeDevice();
    std::shared_ptr<gpu::RenderPipelineState> pipeline;
    gpu::RenderPipelineColorAttachment attachment;

    Rig() {
        // The pipeline's attachment format has to match the target that render creates.
        attachment.pixelFormat = gpu::PixelFormat::bgra8Unorm;
        if (device) pipeline = renderPipeline(*device, kSource, "point_v", "point_f", attachment);
    }

    // Draws with `draw` into a cleared target and reads it back.
    template <class Draw> Picture render(const std::shared_ptr<gpu::Buffer>& points, Draw draw) {
        // A new target for each call keeps one picture's pixels out of the next.
        auto target = makeTarget(*device, gpu::PixelFormat::bgra8Unorm, kWidth, kHeight);
        auto cb = device->makeCommandBuffer();
        gpu::RenderPassDescriptor pass;
        pass.colorAttachments[0] = {target, 0, gpu::LoadAction::clear, gpu::StoreAction::store, {0, 0, 0, 1}};
        auto* encoder = cb->makeRenderCommandEncoder(pass);
        // An empty Picture comes back without running the draw, so a flag that the draw would set
        // keeps its starting value.
        if (encoder == nullptr) return {};
        encoder->setRenderPipelineState(pipeline);
        encoder->setVertexBuffer(points, 0, 0);
        // The pipeline and the points are already bound at slot 0, so the caller only issues the
        // draw.
        draw(*encoder);
        encoder->endEncoding();
        cb->commit();
        cb->waitUntilCompleted();
        return readBgra(*target);
    }
};

// The target is cleared with zero green and the shader writes 0.9, so green above zero means that
// a primitive covered the pixel.
int litPixels(const Picture& p) {
    int lit = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) lit += p.at(x, y).g > 0 ? 1 : 0;
    return lit;
}

} // namespace

TEST(GpuIndexedDraws, LineAndTriangleListsMatchTheSameGeometryDrawnInOrder) {
    Rig rig;
    ASSERT_TRUE(rig.device && rig.pipeline);
    // The triangle case draws two instances at the same place. The second covers the first with a
    // different red, so losing the instance count in either draw changes the picture.
    struct Case {
        const char* name;
        Scene scene;
        gpu::PrimitiveType type;
        gpu::IndexType indexType;
        int instances;
    } cases[] = {{"lines16", lattice(), gpu::PrimitiveType::line, gpu::IndexType::uint16, 1},
                 {"triangles32", fan(), gpu::PrimitiveType::triangle, gpu::IndexType::uint32, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Scene& s = c.scene;
        auto points = rig.device->makeBuffer(s.points.data(), s.points.size() * sizeof(float));
        // The same vertices written out in index order, for the plain draw.
        std::vector<float> unrolled;
        for (std::uint32_t i : s.indices)
            unrolled.insert(unrolled.end(), {s.points[2 * i], s.points[2 * i + 1]});
        auto inOrder = rig.device->makeBuffer(unrolled.data(), unrolled.size() * sizeof(float));
        // The indices start one index in, so the offset is honoured.
        std::shared_ptr<gpu::Buffer> indices;
        if (c.indexType == gpu::IndexType::uint16) {
            // The leading entry names no real vertex. If the offset were ignored, the lattice's
            // 0,1,1,2 would pair up as 65535,0 and 1,1, and the picture would differ.
            std::vector<std::uint16_t> narrow{0xffff};
            for (std::uint32_t i : s.indices) narrow.push_back(static_cast<std::uint16_t>(i));
            indices = rig.device->makeBuffer(narrow.data(), narrow.size() * 2);
        } else {
            std::vector<std::uint32_t> wide{0xffffffffu};
            wide.insert(wide.end(), s.indices.begin(), s.indices.end());
            indices = rig.device->makeBuffer(wide.data(), wide.size() * 4);
        }
        // The size of one index doubles as the byte offset that skips the leading entry.
        const std::size_t width = c.indexType == gpu::IndexType::uint16 ? 2 : 4;
        const int count = static_cast<int>(s.indices.size());
        bool drew = false;
        const Picture indexed = rig.render(points, [&](gpu::RenderCommandEncoder& e) {
            drew = e.drawIndexedPrimitives(c.type, count, c.indexType, indices, width, c.instances);
        });
        ASSERT_TRUE(drew);
        const Picture plain = rig.render(
            inOrder, [&](gpu::RenderCommandEncoder& e) { e.drawPrimitives(c.type, 0, count, c.instances); });
        writePng(indexed, std::string("indexed_") + c.name);
        ASSERT_EQ(indexed.bgra.size(), plain.bgra.size());
        // Two blank pictures would also be equal, so the scene must first be shown to have drawn
        // something.
        EXPECT_GT(litPixels(indexed), 200);
        EXPECT_TRUE(indexed.bgra == plain.bgra) << "the indexed draw lit other pixels";
    }
}

TEST(GpuIndexedDraws, IndexRangesOutsideTheBufferDrawNothing) {
    Rig rig;
    ASSERT_TRUE(rig.device && rig.pipeline);
    const Scene s = lattice();
    auto points = rig.device->makeBuffer(s.points.data(), s.points.size() * sizeof(float));
    std::vector<std::uint16_t> narrow(s.indices.begin(), s.indices.end());
    auto indices = rig.device->makeBuffer(narrow.data(), narrow.size() * 2);
    const int count = static_cast<int>(narrow.size());
    // The buffer holds 116 indices in 232 bytes. 115 from byte 2 end exactly at 232 and fit, while
    // 117 from 0 or 116 from 2 would need 234. Offset 1 is refused although its range fits,
    // because it is not a multiple of the index size. An empty range at the very end is accepted,
    // but one index there is not.
    struct Case {
        int count;
        std::size_t offset;
        bool accepted;
    } cases[] = {
        {count, 0, true}, {count + 1, 0, false},        {count - 1, 2, true},         {count, 2, false},
        {4, 1, false},    {0, narrow.size() * 2, true}, {1, narrow.size() * 2, false}};
    for (const auto& c : cases) {
        // Starting from the opposite answer makes the check fail if the draw is never reached.
        bool result = !c.accepted;
        const Picture p = rig.render(points, [&](gpu::RenderCommandEncoder& e) {
            result = e.drawIndexedPrimitives(gpu::PrimitiveType::line, c.count, gpu::IndexType::uint16,
                                             indices, c.offset);
        });
        EXPECT_EQ(result, c.accepted) << c.count << " at " << c.offset;
        if (!c.accepted) {
            EXPECT_EQ(litPixels(p), 0);
        }
    }
    // It starts true, so only a real refusal of the null buffer can make it false.
    bool withoutBuffer = true;
    rig.render(points, [&](gpu::RenderCommandEncoder& e) {
        withoutBuffer =
            e.drawIndexedPrimitives(gpu::PrimitiveType::line, 2, gpu::IndexType::uint16, nullptr, 0);
    });
    EXPECT_FALSE(withoutBuffer);
}
