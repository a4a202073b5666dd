// Records sent by value or by buffer range are bound both as storage and as uniform blocks at the
// same binding, so a shader may read a per-pixel record through the much faster uniform block.
// The same bytes read through a std140 uniform block and a std430 storage block give the same
// fields for every record shape the renderers send: scalars, a vec2 at offset 0, vec4 colours, a
// pair split into two floats, a count, and a size that is not a multiple of 16.

#include "GpuTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace gpu_test;

namespace {

struct RecordShape {
    const char* name;
    std::size_t bytes;  // sent without tail padding
    const char* fields; // GLSL members at the record's offsets
    int floats;         // 4-byte fields read back
    int uintField;      // index of the UInt32 field, or -1
};

// The coral and basin present records and the swarm's update record.
const RecordShape kShapes[] = {
    {"CoralPresent", 80,
     "vec2 texel; float bloom; float edgeGlow; vec4 colorLow; vec4 colorHigh; vec4 colorEdge;"
     " float brightness; float vignette; vec2 reserved;",
     20, -1},
    {"BasinPresent", 128,
     "vec2 texel; float normalStrength; float specPower; vec4 baseColor; vec4 hueA; vec4 hueB; vec4 hueC;"
     " vec4 lightColor; vec4 lightDir; float heightColorScale; float velocityGlow; float vignette;"
     " float causticAmt;",
     32, -1},
    {"Fireflies", 92,
     "float dt; float time; float aspect; float pointSize; float beatPhase; float beatConfidence;"
     " float coupleClock; float wanderSpeed; float wanderScale; float wanderSin; float wanderCos;"
     " float edgeMargin; float edgeStrength; float touchU; float touchV; float touchScatterRadius;"
     " float touchScatterStrength; float touchScatterGain; float ambientMin; float riseFraction;"
     " float fallFraction; uint count; float reserved;",
     23, 21},
};

// Reads every 4-byte word of a record in declaration order; GLSL has no generic member walk, so
// the words come through the record's own members.
std::string copyBody(const RecordShape& shape, const std::string& block, int base) {
    std::string body;
    std::string fields = shape.fields;
    int word = base;
    std::size_t at = 0;
    while (at < fields.size()) {
        const std::size_t end = fields.find(';', at);
        std::string member = fields.substr(at, end - at);
        at = end + 1;
        while (!member.empty() && member.front() == ' ') member.erase(0, 1);
        const std::size_t space = member.find(' ');
        const std::string type = member.substr(0, space), name = member.substr(space + 1);
        const int width = type == "vec4" ? 4 : type == "vec2" ? 2 : 1;
        for (int c = 0; c < width; ++c) {
            std::string read = block + "." + name + (width > 1 ? "[" + std::to_string(c) + "]" : "");
            if (type == "uint") read = "float(" + read + ")";
            body += "    out_[" + std::to_string(word++) + "] = " + read + ";\n";
        }
    }
    return body;
}

std::string kernelSource(const RecordShape& shape) {
    const std::string s = shape.name;
    return "layout(std140, KERNEL_BUFFER(0)) uniform " + s + "U { " + shape.fields + " } u;\n" +
           "layout(std430, KERNEL_BUFFER(0)) readonly buffer " + s + "S { " + shape.fields + " } b;\n" +
           "layout(std430, KERNEL_BUFFER(1)) writeonly buffer Out { float out_[]; };\n"
           "// @function copy_both compute\n"
           "layout(local_size_x = 1) in;\n"
           "void main() {\n" +
           copyBody(shape, "u", 0) + copyBody(shape, "b", shape.floats) + "}\n";
}

std::vector<std::uint8_t> recordBytes(const RecordShape& shape) {
    std::vector<std::uint8_t> bytes(shape.bytes);
    for (std::size_t w = 0; w < shape.bytes / 4; ++w) {
        const int i = static_cast<int>(w);
        if (i == shape.uintField) {
            const std::uint32_t count = 1000;
            std::memcpy(bytes.data() + 4 * w, &count, 4);
        } else {
            const float v = 0.5f + 0.25f * static_cast<float>(i);
            std::memcpy(bytes.data() + 4 * w, &v, 4);
        }
    }
    return bytes;
}

void expectSameThroughBothBlocks(gpu::Device& device, const RecordShape& shape, bool byBuffer) {
    auto pipeline = computePipeline(device, kernelSource(shape), "copy_both");
    ASSERT_TRUE(pipeline) << shape.name;
    const auto bytes = recordBytes(shape);
    auto out = device.makeBuffer(static_cast<std::size_t>(2 * shape.floats) * sizeof(float));
    std::vector<float> zero(static_cast<std::size_t>(2 * shape.floats), -7.0f);
    std::memcpy(out->contents(), zero.data(), zero.size() * sizeof(float));
    // A buffer of exactly the record's size: its range is never rounded past its end.
    auto record = device.makeBuffer(bytes.data(), bytes.size());
    auto cb = device.makeCommandBuffer();
    auto* encoder = cb->makeComputeCommandEncoder();
    encoder->setComputePipelineState(pipeline);
    if (byBuffer)
        encoder->setBuffer(record, 0, 0);
    else
        encoder->setBytes(bytes.data(), bytes.size(), 0);
    encoder->setBuffer(out, 0, 1);
    ASSERT_TRUE(encoder->dispatchThreadgroups({1, 1, 1}, {1, 1, 1}));
    encoder->endEncoding();
    cb->commit();
    cb->waitUntilCompleted();
    const auto* got = static_cast<const float*>(out->contents());
    for (int w = 0; w < shape.floats; ++w) {
        float sent = 0;
        if (w == shape.uintField) {
            std::uint32_t count = 0;
            std::memcpy(&count, bytes.data() + 4 * w, 4);
            sent = static_cast<float>(count);
        } else {
            std::memcpy(&sent, bytes.data() + 4 * w, 4);
        }
        EXPECT_EQ(got[w], sent) << shape.name << " std140 word " << w
                                << (byBuffer ? " (buffer)" : " (bytes)");
        EXPECT_EQ(got[shape.floats + w], sent)
            << shape.name << " std430 word " << w << (byBuffer ? " (buffer)" : " (bytes)");
    }
}

} // namespace

TEST(GpuUniformBlocks, RecordsReadAlikeThroughStd140AndStd430) {
    auto device = makeDevice();
    ASSERT_TRUE(device);
    ASSERT_GE(device->limits().maxUniformBlockSize, 16384u);
    for (const auto& shape : kShapes) {
        expectSameThroughBothBlocks(*device, shape, false);
        expectSameThroughBothBlocks(*device, shape, true);
    }
}

TEST(GpuUniformBlocks, FragmentRecordsReachAUniformBlockPerPixel) {
    auto device = makeDevice();
    ASSERT_TRUE(device);
    const std::string source = R"(
layout(std140, FRAGMENT_BUFFER(0)) uniform Look { vec4 colour; float gain; } look;
// @function tri_v vertex
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
// @function look_f fragment
layout(location = 0) out vec4 colour;
void main() { colour = look.colour * look.gain; }
)";
    gpu::RenderPipelineColorAttachment attachment;
    attachment.pixelFormat = gpu::PixelFormat::bgra8Unorm;
    auto pipeline = renderPipeline(*device, source, "tri_v", "look_f", attachment);
    ASSERT_TRUE(pipeline);
    auto target = makeTarget(*device, gpu::PixelFormat::bgra8Unorm, 8, 8);
    // 20 bytes sent: the block's data size is 32, so the bound range is rounded up.
    const float record[5] = {1.0f, 0.5f, 0.25f, 1.0f, 0.8f};
    auto cb = device->makeCommandBuffer();
    gpu::RenderPassDescriptor pass;
    pass.colorAttachments[0] = {target, 0, gpu::LoadAction::clear, gpu::StoreAction::store, {}};
    auto* encoder = cb->makeRenderCommandEncoder(pass);
    ASSERT_TRUE(encoder);
    encoder->setRenderPipelineState(pipeline);
    encoder->setFragmentBytes(record, sizeof record, 0);
    ASSERT_TRUE(encoder->drawPrimitives(gpu::PrimitiveType::triangle, 0, 3));
    encoder->endEncoding();
    cb->commit();
    cb->waitUntilCompleted();
    const Picture picture = readBgra(*target);
    const auto px = picture.at(4, 4);
    EXPECT_NEAR(px.r, 204, 1);
    EXPECT_NEAR(px.g, 102, 1);
    EXPECT_NEAR(px.b, 51, 1);
}

// Records sent by value share one scratch store. A pass that sends more than the store holds makes
// writing go on elsewhere; the records it bound before that must still read what was sent.
TEST(GpuUniformBlocks, RecordsBoundBeforeTheScratchStoreFillsUpKeepTheirBytes) {
    auto device = makeDevice();
    ASSERT_TRUE(device);
    const std::string source = R"(
layout(std430, KERNEL_BUFFER(0)) readonly buffer Small { vec4 small; };
layout(std430, KERNEL_BUFFER(1)) readonly buffer Big { float big[]; };
layout(std430, KERNEL_BUFFER(2)) readonly buffer Next { float next[]; };
layout(std430, KERNEL_BUFFER(3)) writeonly buffer Out { float out_[]; };
// @function read_all compute
layout(local_size_x = 1) in;
void main() {
    out_[0] = small.x; out_[1] = small.w;
    out_[2] = big[0]; out_[3] = big[big.length() - 1];
    out_[4] = next[0]; out_[5] = next[next.length() - 1];
}
)";
    auto pipeline = computePipeline(*device, source, "read_all");
    ASSERT_TRUE(pipeline);
    const std::vector<float> small = {1.5f, 2.5f, 3.5f, 4.5f};
    // Together far more than the scratch store starts with, so the third record cannot follow the
    // first two in it.
    const std::vector<float> big(160 * 1024 / 4, 7.25f), next(160 * 1024 / 4, -3.0f);
    auto out = device->makeBuffer(6 * sizeof(float));
    std::memset(out->contents(), 0, 6 * sizeof(float));
    for (int pass = 0; pass < 3; ++pass) {
        auto cb = device->makeCommandBuffer();
        auto* encoder = cb->makeComputeCommandEncoder();
        encoder->setComputePipelineState(pipeline);
        encoder->setBytes(small.data(), small.size() * sizeof(float), 0);
        encoder->setBytes(big.data(), big.size() * sizeof(float), 1);
        encoder->setBytes(next.data(), next.size() * sizeof(float), 2);
        encoder->setBuffer(out, 0, 3);
        ASSERT_TRUE(encoder->dispatchThreadgroups({1, 1, 1}, {1, 1, 1}));
        encoder->endEncoding();
        cb->commit();
        cb->waitUntilCompleted();
        const auto* got = static_cast<const float*>(out->contents());
        const std::vector<float> read(got, got + 6);
        EXPECT_EQ(read, (std::vector<float>{1.5f, 4.5f, 7.25f, 7.25f, -3.0f, -3.0f})) << "pass " << pass;
    }
}
