/*
 * Follows a whole saved state through readStoredState: the parameter block is read, a session
 * block is split off its end, parameters the writer did not have are filled in, and the editor
 * tail is read last. Parameters are matched by index alone, so a state with fewer values simply
 * lacks the higher slots. Most of those take the caller's defaults, but slots 56, 58 and 59 have
 * rules of their own. A block with neither session nor tail counts as a preset, and a whole state
 * with a damaged tail is refused.
 */
#include "qvstate/StateChunk.h"

#include "ChunkBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

namespace qvstate {
namespace {

using qvstate::testing::kParams;
using testing::ChunkBuilder;

// Stored parameter i holds 0.001 × i; defaults are 100 + i, so a test sees which one a slot took.
std::vector<double> defaults() {
    std::vector<double> d(kParams);
    for (int i = 0; i < kParams; ++i) d[static_cast<std::size_t>(i)] = 100.0 + i;
    return d;
}

// The header's count covers parameters and session words together, because the words are stored as
// further values: 50 parameters and a 9-word block give a count of 59. The reader has to find the
// block to learn how many are parameters. A null session writes parameters only.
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
    // After QVES come the tail's version, the length of its content and the content, here two
    // bytes. The 71 parameters and 11 session words make 82 values, so the whole session block
    // lies beyond the parameter slots.
    storedParams(b, kParams, &session).text("QVES").u32(1).u32(2).text("{}");
    const StoredState s = readStoredState(b.chunk, 0, defaults());
    ASSERT_TRUE(s.hasParamBlock);
    EXPECT_TRUE(s.hasSessionBlock);
    EXPECT_EQ(s.storedParamCount, kParams);
    // Exact equality holds because both sides use the same expression and the double is stored bit
    // for bit.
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
    // 12 header bytes, 59 values of 8 bytes (50 parameters and 9 session words) and a 12-byte tail
    // without content.
    ASSERT_EQ(b.chunk.Size(), 496);
    const StoredState s = readStoredState(b.chunk, 0, defaults());
    EXPECT_EQ(s.storedParamCount, 50);
    EXPECT_EQ(s.values[49], 0.049);
    for (int i = 50; i < kParams; ++i) {
        // Slot 56 gets a fixed 1.0, and slots 58 and 59 both take the session's auto lock. The
        // lock is stored as a float, so the expected value is 0.4f widened, which is not the
        // double 0.4.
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
    // With 58 stored values, slot 58 is the first one missing, so the lock is used. 1.5 becomes 1
    // and -2 becomes 0, but NaN and infinity are not clamped. Both slots then take the default of
    // slot 58, which is 158, so slot 59 does not show its own 159.
    for (const Case& c :
         {Case{1.5f, 1.0}, Case{-2.0f, 0.0}, Case{std::numeric_limits<float>::quiet_NaN(), 158.0},
          Case{std::numeric_limits<float>::infinity(), 158.0}}) {
        const SessionBlock session = sessionWithLock(c.lock);
        ChunkBuilder b;
        storedParams(b, 58, &session).text("QVES").u32(1).u32(0);
        const StoredState s = readStoredState(b.chunk, 0, defaults());
        EXPECT_EQ(s.values[58], c.expected) << c.lock;
        EXPECT_EQ(s.values[59], c.expected) << c.lock;
    }
    // A writer that had parameter 58 keeps its own value; 59 takes its default.
    const SessionBlock session = sessionWithLock(0.4f);
    ChunkBuilder b;
    // One value more than above changes the rule: the lock is used only where slot 58 was not
    // stored, so 0.4 appears in neither slot.
    storedParams(b, 59, &session).text("QVES").u32(1).u32(0);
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
    // Indices 0 to 55 are stored here, so slot 56 is missing. It becomes 1.0, although the
    // defaults passed in say 156.
    storedParams(older, 56, nullptr);
    EXPECT_EQ(readStoredState(older.chunk, 0, defaults()).values[56], 1.0);
}

TEST(ReadStoredState, BlockThatDoesNotDecodeLeavesAllStoredValuesAsParameters) {
    // A hand-made block whose preset name claims 4097 bytes.
    SessionBlock session = sessionWithLock(0.4f);
    session.presetName.clear();
    auto words = encodeSessionBlock(session);
    // Word 4 covers bytes 32 to 39. The mask keeps its low half, the movement depth, and the new
    // length replaces the high half. The trailer is left as it was, so the block is still found
    // and fails only when it is decoded.
    words[4] = (words[4] & 0xFFFFFFFFull) | (4097ull << 32); // name length at byte 36
    ChunkBuilder b;
    b.paramHeader(static_cast<std::uint32_t>(kParams + words.size()));
    b.values(kParams, 0.5);
    for (auto w : words) b.word(w);
    const StoredState s = readStoredState(b.chunk, 0, defaults());
    EXPECT_FALSE(s.hasSessionBlock);
    // The 9 session words are counted as parameters as well, which gives 80. Those past slot 70
    // have no slot, so the 71 real values are unaffected.
    EXPECT_EQ(s.storedParamCount, kParams + static_cast<int>(words.size()));
    EXPECT_EQ(s.values[70], 70.5);
    EXPECT_EQ(s.session.presetName, "");
    // The encoded session had this flag set, so false shows that the failed decode let nothing
    // through.
    EXPECT_FALSE(s.session.sendsPresent);
}

TEST(ReadStoredState, RefusalsAndOtherShapesReportWhereTheyStand) {
    {
        ChunkBuilder b;
        b.values(kParams, 0.5); // the framework's plain list: no block, the caller reads it
        const StoredState s = readStoredState(b.chunk, 0, defaults());
        // Position 0 is the start passed in and means that no block was found. The refused chunk
        // below gives -1, so a caller can tell the two apart.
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
        // Bytes of the host's own before the state.
        ChunkBuilder b;
        b.text("hostdata");
        storedParams(b, kParams, nullptr);
        const StoredState s = readStoredState(b.chunk, 8, defaults());
        // Positions count from the beginning of the chunk: 8 host bytes + 580.
        EXPECT_EQ(s.position, 588);
        EXPECT_TRUE(s.presetChunk);
    }
}

// A tail's magic after the parameter block, or session words inside it, mark a saved whole state,
// which its writer always ends with the tail. Without a readable tail the chunk was cut short or
// damaged: taken as a preset it would keep the previous load's editor state, so it is refused.
TEST(ReadStoredState, AWholeStateWithoutItsTailIsRefusedWhileABlockAloneIsAPreset) {
    const SessionBlock session = sessionWithLock(0.4f);
    struct Case {
        const char* what;
        bool withSession;
        std::vector<std::uint8_t> after; // the bytes after the parameter block
    };
    // Spells the number out lowest byte first, so a row can also give a deliberately short field
    // such as {0, 0, 0}.
    const auto u32 = [](std::uint32_t v) {
        return std::vector<std::uint8_t>{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                         static_cast<std::uint8_t>(v >> 16),
                                         static_cast<std::uint8_t>(v >> 24)};
    };
    const auto join = [](std::initializer_list<std::vector<std::uint8_t>> parts) {
        std::vector<std::uint8_t> out;
        for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    const std::vector<std::uint8_t> magic = {'Q', 'V', 'E', 'S'};
    const Case refused[] = {
        {"session words, nothing after", true, {}},
        {"tail magic alone", false, magic},
        {"tail without its length", true, join({magic, u32(1)})},
        {"tail length one byte short", true, join({magic, u32(1), {0, 0, 0}})},
        {"content cut short", true, join({magic, u32(1), u32(3), {'{', '}'}})},
        {"content cut short after a block alone", false, join({magic, u32(1), u32(3), {'{'}})},
        {"tail of version 0", true, join({magic, u32(0), u32(0)})},
        {"tail over the size limit", false, join({magic, u32(1), u32(kMaxEditorStateBytes + 1)})},
    };
    // The parameter block is complete in each row; only what follows it, or fails to follow it,
    // causes the refusal. A row with session words is refused even with no further bytes, because
    // those words already mark a whole state.
    for (const Case& c : refused) {
        ChunkBuilder b;
        storedParams(b, kParams, c.withSession ? &session : nullptr);
        b.chunk.PutBytes(c.after.data(), static_cast<int>(c.after.size()));
        const StoredState s = readStoredState(b.chunk, 0, defaults());
        EXPECT_EQ(s.position, -1) << c.what;
        EXPECT_FALSE(s.hasParamBlock) << c.what;
        EXPECT_FALSE(s.presetChunk) << c.what;
    }

    // The factory presets' shape, and an older writer's shorter block: parameters alone.
    for (const int params : {kParams, 57}) {
        ChunkBuilder b;
        storedParams(b, params, nullptr);
        const StoredState s = readStoredState(b.chunk, 0, defaults());
        // 71 parameters end at 580 and 57 at 468. Fewer values do not make a block damaged,
        // provided the header's count agrees with them.
        EXPECT_EQ(s.position, 12 + 8 * params) << params;
        EXPECT_TRUE(s.presetChunk) << params;
        EXPECT_EQ(s.values[static_cast<std::size_t>(params - 1)], 0.001 * (params - 1)) << params;
    }
}

} // namespace
} // namespace qvstate
