#include "qvstate/StateChunk.h"

#include "ChunkBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace qvstate {
namespace {

using testing::ChunkBuilder;
constexpr int kParams = 71;

// Stored parameter i holds 0.001 × i; defaults are 100 + i, so a test sees which one a slot took.
std::vector<double> defaults() {
    std::vector<double> d(kParams);
    for (int i = 0; i < kParams; ++i) d[static_cast<std::size_t>(i)] = 100.0 + i;
    return d;
}

ChunkBuilder& storedParams(ChunkBuilder& b, int params, const SessionBlock* session) {
    const auto words = session ? encodeSessionBlock(*session) : std::vector<std::uint64_t>{};
    b.paramHeader(static_cast<std::uint32_t>(params + static_cast<int>(words.size())));
    for (int i = 0; i < params; ++i) b.f64(0.001 * i);
    for (auto w : words) b.word(w);
    return b;
}

SessionBlock sessionWithLock(float lock) {
    SessionBlock s;
    s.sendsPresent = true;
    s.autoPresent = true;
    s.autoLock = lock;
    s.presetNamePresent = true;
    s.presetName = "Night Pad";
    s.hostDirtyWords = {1u << 3, 0};
    return s;
}

TEST(ReadStoredState, CurrentShapeKeepsEveryValueAndFindsBlockAndTail) {
    const SessionBlock session = sessionWithLock(0.1f);
    ChunkBuilder b;
    storedParams(b, kParams, &session).text("QVES").u32(1).u32(2).text("{}");
    const StoredState s = readStoredState(b.chunk, 0, defaults());
    ASSERT_TRUE(s.hasParamBlock);
    EXPECT_TRUE(s.hasSessionBlock);
    EXPECT_EQ(s.storedParamCount, kParams);
    for (int i = 0; i < kParams; ++i) EXPECT_EQ(s.values[static_cast<std::size_t>(i)], 0.001 * i) << i;
    EXPECT_EQ(s.session.presetName, "Night Pad");
    EXPECT_TRUE(s.tailRead);
    EXPECT_FALSE(s.presetChunk);
    EXPECT_EQ(s.tailEnd, b.chunk.Size());
    EXPECT_EQ(s.editorState, (std::vector<std::uint8_t>{'{', '}'}));
}

TEST(ReadStoredState, FiftyValuesWithAnAutoLockFillTheNewerParameters) {
    SessionBlock session = sessionWithLock(0.4f);
    session.presetName.clear(); // the shape a plug-in without a preset name writes: 496 bytes
    ChunkBuilder b;
    storedParams(b, 50, &session).text("QVES").u32(1).u32(0);
    ASSERT_EQ(b.chunk.Size(), 496);
    const StoredState s = readStoredState(b.chunk, 0, defaults());
    EXPECT_EQ(s.storedParamCount, 50);
    EXPECT_EQ(s.values[49], 0.049);
    for (int i = 50; i < kParams; ++i) {
        const double expected = i == 56 ? 1.0 : (i == 58 || i == 59) ? static_cast<double>(0.4f) : 100.0 + i;
        EXPECT_EQ(s.values[static_cast<std::size_t>(i)], expected) << i;
    }
    EXPECT_TRUE(s.tailRead);
    EXPECT_TRUE(s.editorState.empty());
}

TEST(ReadStoredState, AutoLockIsClampedAndANonFiniteOneTakesTheDefault) {
    struct Case {
        float lock;
        double expected;
    };
    for (const Case& c :
         {Case{1.5f, 1.0}, Case{-2.0f, 0.0}, Case{std::numeric_limits<float>::quiet_NaN(), 158.0},
          Case{std::numeric_limits<float>::infinity(), 158.0}}) {
        const SessionBlock session = sessionWithLock(c.lock);
        ChunkBuilder b;
        storedParams(b, 58, &session);
        const StoredState s = readStoredState(b.chunk, 0, defaults());
        EXPECT_EQ(s.values[58], c.expected) << c.lock;
        EXPECT_EQ(s.values[59], c.expected) << c.lock;
    }
    // A writer that had parameter 58 keeps its own value; 59 takes its default.
    const SessionBlock session = sessionWithLock(0.4f);
    ChunkBuilder b;
    storedParams(b, 59, &session);
    const StoredState s = readStoredState(b.chunk, 0, defaults());
    EXPECT_EQ(s.values[58], 0.058);
    EXPECT_EQ(s.values[59], 159.0);
}

TEST(ReadStoredState, FiftySevenValuesWithoutABlockKeepVoiceWidth) {
    ChunkBuilder b;
    storedParams(b, 57, nullptr);
    const StoredState s = readStoredState(b.chunk, 0, defaults());
    EXPECT_FALSE(s.hasSessionBlock);
    EXPECT_EQ(s.values[56], 0.056);
    for (int i = 57; i < kParams; ++i) EXPECT_EQ(s.values[static_cast<std::size_t>(i)], 100.0 + i) << i;
    EXPECT_TRUE(s.presetChunk);
    // One value fewer: voiceWidth takes its registry row default, not the plug-in's.
    ChunkBuilder older;
    storedParams(older, 56, nullptr);
    EXPECT_EQ(readStoredState(older.chunk, 0, defaults()).values[56], 1.0);
}

TEST(ReadStoredState, BlockThatDoesNotDecodeLeavesAllStoredValuesAsParameters) {
    // A hand-made block whose preset name claims 4097 bytes.
    SessionBlock session = sessionWithLock(0.4f);
    session.presetName.clear();
    auto words = encodeSessionBlock(session);
    words[4] = (words[4] & 0xFFFFFFFFull) | (4097ull << 32); // name length at byte 36
    ChunkBuilder b;
    b.paramHeader(static_cast<std::uint32_t>(kParams + words.size()));
    b.values(kParams, 0.5);
    for (auto w : words) b.word(w);
    const StoredState s = readStoredState(b.chunk, 0, defaults());
    EXPECT_FALSE(s.hasSessionBlock);
    EXPECT_EQ(s.storedParamCount, kParams + static_cast<int>(words.size()));
    EXPECT_EQ(s.values[70], 70.5);
    EXPECT_EQ(s.session.presetName, "");
    EXPECT_FALSE(s.session.sendsPresent);
}

TEST(ReadStoredState, RefusalsAndOtherShapesReportWhereTheyStand) {
    {
        ChunkBuilder b;
        b.values(kParams, 0.5); // the framework's plain list: no block, the caller reads it
        const StoredState s = readStoredState(b.chunk, 0, defaults());
        EXPECT_EQ(s.position, 0);
        EXPECT_FALSE(s.hasParamBlock);
        EXPECT_FALSE(s.presetChunk);
    }
    {
        ChunkBuilder b;
        storedParams(b, kParams, nullptr).text("XXXX");
        const StoredState s = readStoredState(b.chunk, 0, defaults());
        EXPECT_EQ(s.position, -1);
        EXPECT_FALSE(s.hasParamBlock);
    }
    {
        // An oversized tail is no tail: the chunk then counts as a preset.
        ChunkBuilder b;
        storedParams(b, kParams, nullptr).text("QVES").u32(1).u32(kMaxEditorStateBytes + 1);
        const StoredState s = readStoredState(b.chunk, 0, defaults());
        EXPECT_EQ(s.position, 580);
        EXPECT_FALSE(s.tailRead);
        EXPECT_TRUE(s.presetChunk);
        EXPECT_EQ(s.tailEnd, 580);
    }
    {
        // Bytes of the host's own before the state.
        ChunkBuilder b;
        b.text("hostdata");
        storedParams(b, kParams, nullptr);
        const StoredState s = readStoredState(b.chunk, 8, defaults());
        EXPECT_EQ(s.position, 588);
        EXPECT_TRUE(s.presetChunk);
    }
}

} // namespace
} // namespace qvstate
