// GPU records are std430 storage blocks laid out exactly as the renderers fill them on the CPU.
// A kernel copies every field of a CPU-filled record, one by one, into a flat output, and the
// program's own reflection confirms each offset.

#include "GpuTestSupport.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

using namespace gpu_test;

namespace {

// One element of the `grains` array. Two floats can stand in for a vec2 because `pos` falls at 0
// and `halfExtent` at 8, and `color` lands on 16, the multiple of 16 a vec4 needs.
struct OrvaneGrainInstance {
    float pos[2];
    float halfExtent[2];
    float color[4];
    float sharpness;
    // The shader's struct has no such member. std430 rounds its 36 bytes of fields up to 48,
    // because the vec4 gives it an alignment of 16, whereas C++ aligns floats to 4 and would stop
    // at 36. Without these three floats the second grain would start 12 bytes too early.
    float pad[3];
};
static_assert(sizeof(OrvaneGrainInstance) == 48);

// Sixteen 4-byte members come before the first colour, so `medDeep` starts at 64 with no padding
// on either side. Adding or removing one scalar would make std430 move the vec4s to the next
// multiple of 16 while the C++ arrays moved by just 4.
struct FluidParams {
    float texel[2];
    float dt, velDiss, dyeDiss, vorticity, replenish;
    // An integer among floats, at word 28 / 4 = 7. The test fills the record word by word and has
    // to treat this index separately.
    std::uint32_t gridN;
    float inkDiss, inkReplenishScale, currentStrength, currentTurb, currentDrive, bandRelaxK, bandWarpGain,
        bandWarpKeep;
    float medDeep[4], medBright[4], medAccent[4];
};
static_assert(sizeof(FluidParams) == 112 && offsetof(FluidParams, gridN) == 28 &&
              offsetof(FluidParams, medDeep) == 64);

// Twelve 4-byte members precede the ramps, which puts `rampLo` at 48. Here `gridN` is a float,
// unlike in FluidParams, and the integer at word 7 is `frame`.
struct StreakParams {
    float dt, decay, depositK, speedNorm, speedFloor, pointSize, gridN;
    std::uint32_t frame;
    float disturbNorm, trailN, width, respawnP;
    float rampLo[4], rampMid[4], rampHi[4];
};
static_assert(sizeof(StreakParams) == 96 && offsetof(StreakParams, rampLo) == 48);

// The order of the writes to `fields` is a contract with the test, which pushes its expected
// values in the same order: 2 x 9 grain floats, 28 fluid words, 24 streak words and 2 trap values,
// 72 in all. Integers go through float() so that one float array can hold everything.
const char* kRecordSource = R"(
struct OrvaneGrainInstance { vec2 pos; vec2 halfExtent; vec4 color; float sharpness; };
struct FluidParamsRecord {
    vec2 texel; float dt; float velDiss; float dyeDiss; float vorticity; float replenish; uint gridN;
    float inkDiss; float inkReplenishScale; float currentStrength; float currentTurb; float currentDrive;
    float bandRelaxK; float bandWarpGain; float bandWarpKeep; vec4 medDeep; vec4 medBright; vec4 medAccent;
};
struct StreakParamsRecord {
    float dt; float decay; float depositK; float speedNorm; float speedFloor; float pointSize; float gridN;
    uint frame; float disturbNorm; float trailN; float width; float respawnP; vec4 rampLo; vec4 rampMid; vec4 rampHi;
};
layout(std430, KERNEL_BUFFER(0)) readonly buffer Grains { OrvaneGrainInstance grains[]; };
layout(std430, KERNEL_BUFFER(1)) readonly buffer Fluid { FluidParamsRecord fluid; };
layout(std430, KERNEL_BUFFER(2)) readonly buffer Streak { StreakParamsRecord streak; };
layout(std430, KERNEL_BUFFER(3)) writeonly buffer Fields { float fields[]; };
// The two traps: a float after a vec3 sits at 12, and float arrays have stride 4.
struct Trap { vec3 a; float b; };
layout(std430, KERNEL_BUFFER(4)) readonly buffer Traps { Trap trap; float series[4]; };

// @function copy_fields compute
layout(local_size_x = 1) in;
void main() {
    int n = 0;
    for (int i = 0; i < 2; ++i) {
        OrvaneGrainInstance g = grains[i];
        fields[n++] = g.pos.x; fields[n++] = g.pos.y; fields[n++] = g.halfExtent.x; fields[n++] = g.halfExtent.y;
        fields[n++] = g.color.r; fields[n++] = g.color.g; fields[n++] = g.color.b; fields[n++] = g.color.a;
        fields[n++] = g.sharpness;
    }
    fields[n++] = fluid.texel.x; fields[n++] = fluid.texel.y; fields[n++] = fluid.dt; fields[n++] = fluid.velDiss;
    fields[n++] = fluid.dyeDiss; fields[n++] = fluid.vorticity; fields[n++] = fluid.replenish;
    fields[n++] = float(fluid.gridN); fields[n++] = fluid.inkDiss; fields[n++] = fluid.inkReplenishScale;
    fields[n++] = fluid.currentStrength; fields[n++] = fluid.currentTurb; fields[n++] = fluid.currentDrive;
    fields[n++] = fluid.bandRelaxK; fields[n++] = fluid.bandWarpGain; fields[n++] = fluid.bandWarpKeep;
    for (int c = 0; c < 4; ++c) fields[n++] = fluid.medDeep[c];
    for (int c = 0; c < 4; ++c) fields[n++] = fluid.medBright[c];
    for (int c = 0; c < 4; ++c) fields[n++] = fluid.medAccent[c];
    fields[n++] = streak.dt; fields[n++] = streak.decay; fields[n++] = streak.depositK; fields[n++] = streak.speedNorm;
    fields[n++] = streak.speedFloor; fields[n++] = streak.pointSize; fields[n++] = streak.gridN;
    fields[n++] = float(streak.frame); fields[n++] = streak.disturbNorm; fields[n++] = streak.trailN;
    fields[n++] = streak.width; fields[n++] = streak.respawnP;
    for (int c = 0; c < 4; ++c) fields[n++] = streak.rampLo[c];
    for (int c = 0; c < 4; ++c) fields[n++] = streak.rampMid[c];
    for (int c = 0; c < 4; ++c) fields[n++] = streak.rampHi[c];
    fields[n++] = trap.b;
    fields[n++] = series[3];
}
)";

// Distinct values per field so a shifted field cannot pass.
float value(int i) { return 1.5f + static_cast<float>(i) * 0.25f; }

} // namespace

TEST(GpuStd430, RecordsRoundTripFieldByField) {
    auto device = makeDevice();
    ASSERT_TRUE(device);
    auto pipeline = computePipeline(*device, kRecordSource, "copy_fields");
    ASSERT_TRUE(pipeline);

    // Filled in step with the records: each value is stored in a field and pushed here in one
    // statement. `v` runs on across the three records, so no two of them share a generated value.
    std::vector<float> expected;
    OrvaneGrainInstance grains[2]{};
    int v = 0;
    for (auto& g : grains) {
        // Listed in the order the kernel copies them. The first grain receives 1.5 to 3.5 and the
        // second 3.75 to 5.75, all multiples of 0.25 and therefore exact in a float.
        for (float* f : {&g.pos[0], &g.pos[1], &g.halfExtent[0], &g.halfExtent[1], &g.color[0], &g.color[1],
                         &g.color[2], &g.color[3], &g.sharpness})
            expected.push_back(*f = value(v++));
        // With a wrong stride of 36 the second grain's `pos.x` would come from this padding and
        // read -99 instead of 3.75.
        g.pad[0] = g.pad[1] = g.pad[2] = -99.0f; // never read
    }
    FluidParams fluid{};
    float* fluidFloats = reinterpret_cast<float*>(&fluid);
    // Covers the 112 bytes as 28 words, which works because every member is made of 4-byte units
    // without gaps.
    for (int i = 0; i < 28; ++i) {
        // Word 7 is the integer, so it must hold integer bits; the kernel's float() then yields
        // 192 exactly. `v` does not advance here: word 6 gets 7.5 and word 8 gets 7.75.
        if (i == 7) {
            fluid.gridN = 192;
            expected.push_back(192.0f);
        } else {
            expected.push_back(fluidFloats[i] = value(v++));
        }
    }
    StreakParams streak{};
    float* streakFloats = reinterpret_cast<float*>(&streak);
    for (int i = 0; i < 24; ++i) {
        // Same exception for `frame`, again at byte 28.
        if (i == 7) {
            streak.frame = 77;
            expected.push_back(77.0f);
        } else {
            expected.push_back(streakFloats[i] = value(v++));
        }
    }
    // The 9s fill the vec3, so they would show up if `b` were read too early, and a `b` pushed to
    // 16 would read 0. The 43 is word 7, where `series[3]` lies at 16 + 3 * 4 = 28.
    const float traps[8] = {9, 9, 9, 42.0f, 0, 0, 0, 43.0f}; // trap.b at 12; series at 16, stride 4
    expected.push_back(42.0f);
    expected.push_back(43.0f);

    // Sized from the finished list, 72 floats or 288 bytes, so every push has to come before this.
    auto out = device->makeBuffer(expected.size() * sizeof(float));
    auto grainBuffer = device->makeBuffer(grains, sizeof grains);
    auto cb = device->makeCommandBuffer();
    auto* encoder = cb->makeComputeCommandEncoder();
    encoder->setComputePipelineState(pipeline);
    // The last argument of these calls is the binding and must match the KERNEL_BUFFER number in
    // the source. The grains go in as a buffer, the parameter records by value.
    encoder->setBuffer(grainBuffer, 0, 0);
    encoder->setBytes(&fluid, sizeof fluid, 1);
    encoder->setBytes(&streak, sizeof streak, 2);
    encoder->setBuffer(out, 0, 3);
    encoder->setBytes(traps, sizeof traps, 4);
    // One group of one invocation, so the kernel's running index `n` walks the output once.
    ASSERT_TRUE(encoder->dispatchThreadgroups({1, 1, 1}, {1, 1, 1}));
    encoder->endEncoding();
    cb->commit();
    // The output may be read only after the GPU has finished writing it.
    cb->waitUntilCompleted();

    const auto* got = static_cast<const float*>(out->contents());
    // The index in a failure message locates the field: 0-17 are the grains, 18-45 fluid, 46-69
    // streak, 70 `trap.b` and 71 `series[3]`. Index 25 is thus `fluid.gridN`.
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(got[i], expected[i]) << "field " << i;
}

// Dispatches nothing: it asks the built pipeline for its layout, so a mismatch is reported by
// member name rather than as a wrong value.
TEST(GpuStd430, ReflectedOffsetsMatchTheCpuRecords) {
    auto device = makeDevice();
    ASSERT_TRUE(device);
    auto pipeline = computePipeline(*device, kRecordSource, "copy_fields");
    ASSERT_TRUE(pipeline);
    struct Case {
        const char* member;
        // Bytes from the start of the storage block, not of the enclosing struct: `series[0]` is
        // at 16 because the 16-byte `trap` precedes it in the same block.
        int offset;
    };
    const Case cases[] = {
        {"grains[0].pos", 0},
        {"grains[0].halfExtent", 8},
        {"grains[0].color", 16},
        {"grains[0].sharpness", 32},
        {"fluid.gridN", static_cast<int>(offsetof(FluidParams, gridN))},
        {"fluid.bandWarpKeep", static_cast<int>(offsetof(FluidParams, bandWarpKeep))},
        {"fluid.medDeep", static_cast<int>(offsetof(FluidParams, medDeep))},
        {"fluid.medAccent", static_cast<int>(offsetof(FluidParams, medAccent))},
        {"streak.frame", static_cast<int>(offsetof(StreakParams, frame))},
        {"streak.rampHi", static_cast<int>(offsetof(StreakParams, rampHi))},
        {"trap.b", 12},
        {"series[0]", 16},
    };
    for (const auto& c : cases) EXPECT_EQ(pipeline->bufferMemberOffset(c.member), c.offset) << c.member;
    // The 36 bytes of grain fields rounded up to the struct's alignment of 16, equal to sizeof on
    // the CPU side.
    EXPECT_EQ(pipeline->bufferArrayStride("grains[0].pos"), 48);
    // std140 would space these floats 16 bytes apart.
    EXPECT_EQ(pipeline->bufferArrayStride("series[0]"), 4);
}

namespace {

// The fibre pass's uniforms: three colours, twelve floats, four counts, 112 bytes.
struct LoomU {
    float colorLow[4], colorMid[4], colorHigh[4];
    float time, wind, swayAmp, turbulence, halfWidth, brightness, glow, aspect, touchX, touchY, touchStrength,
        wakeGain;
    std::uint32_t segments, fibers, gustCount, wakeColumns;
};
// Pins the places where the member type changes and the last member of each run: 12 colour floats
// end at 48, 12 scalars at 96, and 4 counts at 112.
static_assert(sizeof(LoomU) == 112 && offsetof(LoomU, time) == 48 && offsetof(LoomU, aspect) == 76 &&
              offsetof(LoomU, wakeGain) == 92 && offsetof(LoomU, segments) == 96 &&
              offsetof(LoomU, wakeColumns) == 108);

// Copies 28 words in declaration order, which the test's expected list has to follow.
const char* kLoomSource = R"(
struct LoomURecord {
    vec4 colorLow; vec4 colorMid; vec4 colorHigh;
    float time; float wind; float swayAmp; float turbulence; float halfWidth; float brightness; float glow;
    float aspect; float touchX; float touchY; float touchStrength; float wakeGain;
    uint segments; uint fibers; uint gustCount; uint wakeColumns;
};
layout(std430, KERNEL_BUFFER(0)) readonly buffer Loom { LoomURecord loom; };
layout(std430, KERNEL_BUFFER(1)) writeonly buffer Fields { float fields[]; };

// @function copy_loom compute
layout(local_size_x = 1) in;
void main() {
    int n = 0;
    for (int c = 0; c < 4; ++c) fields[n++] = loom.colorLow[c];
    for (int c = 0; c < 4; ++c) fields[n++] = loom.colorMid[c];
    for (int c = 0; c < 4; ++c) fields[n++] = loom.colorHigh[c];
    fields[n++] = loom.time; fields[n++] = loom.wind; fields[n++] = loom.swayAmp; fields[n++] = loom.turbulence;
    fields[n++] = loom.halfWidth; fields[n++] = loom.brightness; fields[n++] = loom.glow; fields[n++] = loom.aspect;
    fields[n++] = loom.touchX; fields[n++] = loom.touchY; fields[n++] = loom.touchStrength;
    fields[n++] = loom.wakeGain;
    fields[n++] = float(loom.segments); fields[n++] = float(loom.fibers); fields[n++] = float(loom.gustCount);
    fields[n++] = float(loom.wakeColumns);
}
)";

} // namespace

TEST(GpuStd430, FibrePassUniformsKeepTheirOffsets) {
    auto device = makeDevice();
    ASSERT_TRUE(device);
    auto pipeline = computePipeline(*device, kLoomSource, "copy_loom");
    ASSERT_TRUE(pipeline);

    LoomU loom{};
    std::vector<float> expected;
    float* floats = reinterpret_cast<float*>(&loom);
    // Stops at word 24, where the integers begin. `time` is word 12 and gets 1.5 + 12 * 0.25 =
    // 4.5; the last float, `wakeGain`, gets 7.25.
    for (int i = 0; i < 24; ++i) expected.push_back(floats[i] = value(i));
    // Four different numbers, none of them among the float values above, so swapped counts or a
    // count read from a float's place would fail.
    const std::uint32_t counts[4] = {40, 96, 12, 64};
    loom.segments = counts[0];
    loom.fibers = counts[1];
    loom.gustCount = counts[2];
    loom.wakeColumns = counts[3];
    // Pushed in member order after the floats, converted as the kernel converts them.
    for (auto c : counts) expected.push_back(static_cast<float>(c));

    auto out = device->makeBuffer(expected.size() * sizeof(float));
    auto cb = device->makeCommandBuffer();
    auto* encoder = cb->makeComputeCommandEncoder();
    encoder->setComputePipelineState(pipeline);
    encoder->setBytes(&loom, sizeof loom, 0);
    encoder->setBuffer(out, 0, 1);
    ASSERT_TRUE(encoder->dispatchThreadgroups({1, 1, 1}, {1, 1, 1}));
    encoder->endEncoding();
    cb->commit();
    cb->waitUntilCompleted();

    const auto* got = static_cast<const float*>(out->contents());
    // Indices 0-11 are the colours, 12-23 the scalars and 24-27 the counts.
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(got[i], expected[i]) << "field " << i;
    // The same byte offsets the static_assert demands of the C++ struct, now as the shader program
    // reports them.
    EXPECT_EQ(pipeline->bufferMemberOffset("loom.time"), 48);
    EXPECT_EQ(pipeline->bufferMemberOffset("loom.wakeGain"), 92);
    EXPECT_EQ(pipeline->bufferMemberOffset("loom.segments"), 96);
    EXPECT_EQ(pipeline->bufferMemberOffset("loom.wakeColumns"), 108);
}
