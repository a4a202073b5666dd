/*
 * Pins down the byte layout of the versioned parameter block and what its writer, reader and
 * splitter do with good, short and damaged input. The write tests compare raw chunk bytes. The
 * read tests go through Read, which prefills the outputs before it calls readVersionedParams, so a
 * stray write shows up. The reader's result tells three outcomes apart: the position after the
 * block, the unchanged start when no block is there, and -1 when a block is there but refused. The
 * split tests then treat stored doubles as 64-bit words and look for a session block at their end.
 */
#include "qvstate/StateChunk.h"

#include "ChunkBuilder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace qvstate {
namespace {

using qvstate::testing::kParams;
using testing::bytesOf;
using testing::ChunkBuilder;

TEST(WriteVersionedParams, WritesMagicVersionCountAndLittleEndianDoubles) {
    iplug::IByteChunk chunk;
    const double values[] = {1.0, -0.5};
    ASSERT_TRUE(writeVersionedParams(chunk, values, 2));
    const std::vector<std::uint8_t> expected = {0x51, 0x56, 0x50, 0x48, 0x01, 0x00, 0x00, 0x00,
                                                0x02, 0x00, 0x00, 0x00, // "QVPH", 1, 2
                                                0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F,  // 1.0
                                                0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0xBF}; // -0.5
    EXPECT_EQ(bytesOf(chunk), expected);
}

// The block is 12 header bytes (magic, version, count) plus 71 × 8, which makes 580, and the 4
// bytes put in first must survive in front of it. The magic is therefore read at offset 4, and Get
// returns the position after what it read, 8.
TEST(WriteVersionedParams, PresetOf71ValuesIs580BytesAndAppendsAfterExistingBytes) {
    iplug::IByteChunk chunk;
    ASSERT_GE(chunk.Put<std::uint32_t>(7), 0);
    std::vector<double> values(71, 0.25);
    ASSERT_TRUE(writeVersionedParams(chunk, values.data(), 71));
    EXPECT_EQ(chunk.Size(), 4 + 580);
    std::uint32_t magic = 0;
    EXPECT_EQ(chunk.Get(&magic, 4), 8);
    EXPECT_EQ(magic, kParamBlockMagic);
}

// A refused write must be all or nothing, or the chunk would keep half a block behind its earlier
// bytes. The limit allows 32 bytes while three values need 4 + 12 + 24 = 40, so the header and two
// values would fit before the failure.
TEST(WriteVersionedParams, RefusalsLeaveTheChunkAsItWas) {
    iplug::IByteChunk chunk;
    ASSERT_GE(chunk.Put<std::uint32_t>(7), 0);
    const auto before = bytesOf(chunk);
    const double values[] = {1.0, 2.0, 3.0};
    EXPECT_FALSE(writeVersionedParams(chunk, values, -1));
    EXPECT_FALSE(writeVersionedParams(chunk, nullptr, 3));
    chunk.SetSizeLimitForTesting(4 + 12 + 16); // room for the header and two of the three values
    EXPECT_FALSE(writeVersionedParams(chunk, values, 3));
    EXPECT_EQ(bytesOf(chunk), before);
    chunk.SetSizeLimitForTesting(-1);
    // A null pointer is fine when the count is 0, because there is no value to read. The result is
    // a bare 12-byte header.
    EXPECT_TRUE(writeVersionedParams(chunk, nullptr, 0));
    EXPECT_EQ(chunk.Size(), 4 + 12);
}

// A reader with 71 slots prefilled with a sentinel, and defaults 1000 + i.
struct Read {
    explicit Read(const iplug::IByteChunk& chunk, int start = 0) {
        values.fill(-7.0);
        for (int i = 0; i < kParams; ++i) defaults[static_cast<std::size_t>(i)] = 1000.0 + i;
        // Three old entries show that the reader clears extra. It ends up empty even when no block
        // is found or the block is refused, while values keep their sentinel.
        extra.assign(3, 9.0);
        result = readVersionedParams(chunk, start, kParams, defaults, values, extra, count);
    }
    // Exact comparison works here: -7.0 has an exact double form and no test stores it.
    bool valuesUntouched() const {
        for (double v : values)
            if (v != -7.0) return false;
        return true;
    }
    std::array<double, kParams> defaults{};
    std::array<double, kParams> values{};
    std::vector<double> extra;
    int count = -99;
    int result = 0;
};

// A missing block is not an error, so the caller gets its own start back and can read another
// format from there. A header alone is 12 bytes, so start 13 lies past its end. The plain list
// begins with the double 0.5, whose low four bytes are zero and so cannot match the magic.
TEST(ReadVersionedParams, NoBlockReturnsTheStartAndChangesNothing) {
    struct Case {
        const char* name;
        ChunkBuilder bytes;
        int start;
    };
    Case cases[] = {
        {"empty chunk", ChunkBuilder(), 0},
        {"three bytes", ChunkBuilder().text("QVP"), 0},
        {"other magic", ChunkBuilder().text("XXXX").u32(1).u32(0), 0},
        {"negative start", ChunkBuilder().paramHeader(0), -1},
        {"start past the end", ChunkBuilder().paramHeader(0), 13},
        {"plain parameter list", ChunkBuilder().values(71, 0.5), 0},
    };
    for (Case& c : cases) {
        const Read read(c.bytes.chunk, c.start);
        EXPECT_EQ(read.result, c.start) << c.name;
        EXPECT_TRUE(read.valuesUntouched()) << c.name;
        EXPECT_TRUE(read.extra.empty()) << c.name;
    }
}

// Once the magic matches, a problem gives -1 instead of the start. The large counts aim at 32-bit
// arithmetic: 0x80000001 × 8 would wrap to 8 bytes and seem to fit, and 0xFFFFFFFF is -1 as a
// signed int. After the values the chunk must end or go on with QVES, so even a second well-formed
// block is refused.
TEST(ReadVersionedParams, UnusableBlockIsRefusedWithoutChangingAnything) {
    struct Case {
        const char* name;
        ChunkBuilder bytes;
    };
    Case cases[] = {
        {"only the magic", ChunkBuilder().text("QVPH")},
        {"no count", ChunkBuilder().text("QVPH").u32(1)},
        {"version 2", ChunkBuilder().paramHeader(71, 2).values(71)},
        {"version 0", ChunkBuilder().paramHeader(71, 0).values(71)},
        {"count 0x7FFFFFFF", ChunkBuilder().paramHeader(0x7FFFFFFF).values(71)},
        {"count with the top bit set", ChunkBuilder().paramHeader(0x80000001u).values(71)},
        {"count 0xFFFFFFFF", ChunkBuilder().paramHeader(0xFFFFFFFFu).values(71)},
        {"one byte short", ChunkBuilder().paramHeader(71).values(71).dropLast(1)},
        {"XXXX where the tail starts", ChunkBuilder().paramHeader(71).values(71).text("XXXX").u32(1).u32(0)},
        {"three stray bytes after", ChunkBuilder().paramHeader(71).values(71).text("QVE")},
        {"a second block after", ChunkBuilder().paramHeader(1).values(1).paramHeader(0)},
    };
    for (Case& c : cases) {
        const Read read(c.bytes.chunk);
        EXPECT_EQ(read.result, -1) << c.name;
        EXPECT_TRUE(read.valuesUntouched()) << c.name;
        EXPECT_TRUE(read.extra.empty()) << c.name;
    }
}

TEST(ReadVersionedParams, ShapesOfTheStoredValues) {
    {
        SCOPED_TRACE("a preset: 71 values and nothing after");
        ChunkBuilder b;
        b.paramHeader(71).values(71, 0.5);
        const Read read(b.chunk);
        EXPECT_EQ(read.result, 580);
        EXPECT_EQ(read.count, 71);
        EXPECT_EQ(read.values[0], 0.5);
        // The builder stores its base plus the index, so slot 70 holds 0.5 + 70.
        EXPECT_EQ(read.values[70], 70.5);
        EXPECT_TRUE(read.extra.empty());
    }
    {
        SCOPED_TRACE("fewer values: the rest take the defaults");
        ChunkBuilder b;
        b.paramHeader(57).values(57).text("QVES");
        const Read read(b.chunk);
        // The position stops at byte 468, before the tail's magic, so that a later step can read
        // the tail from there.
        EXPECT_EQ(read.result, 12 + 57 * 8);
        EXPECT_EQ(read.count, 57);
        EXPECT_EQ(read.values[56], 56.0);
        EXPECT_EQ(read.values[57], 1057.0);
        EXPECT_EQ(read.values[70], 1070.0);
    }
    {
        SCOPED_TRACE("more values: the rest go to extra");
        ChunkBuilder b;
        b.paramHeader(80).values(80).text("QVES").u32(1).u32(0);
        const Read read(b.chunk);
        EXPECT_EQ(read.result, 652);
        EXPECT_EQ(read.count, 80);
        // The nine values past slot 70 replace the old contents of extra; they are not appended to
        // them.
        EXPECT_EQ(read.extra, (std::vector<double>{71, 72, 73, 74, 75, 76, 77, 78, 79}));
    }
    {
        SCOPED_TRACE("no values, after bytes of the host's own");
        ChunkBuilder b;
        b.text("host").paramHeader(0);
        const Read read(b.chunk, 4);
        // The result is a position in the chunk, not a length: 4 host bytes + 12 header bytes.
        EXPECT_EQ(read.result, 16);
        EXPECT_EQ(read.count, 0);
        EXPECT_EQ(read.values[0], 1000.0);
    }
}

TEST(ReadVersionedParams, NonFiniteAndOddBitPatternsPassThroughUnchanged) {
    ChunkBuilder b;
    // Session words travel as doubles, so the reader has to carry bits and not compute with them.
    // The third pattern is a signalling NaN; arithmetic on it would set the quiet bit and change
    // the word.
    b.paramHeader(3).f64(std::numeric_limits<double>::quiet_NaN()).f64(-0.0).word(0x7FF0000000000001ull);
    const Read read(b.chunk);
    ASSERT_EQ(read.result, 36);
    EXPECT_TRUE(std::isnan(read.values[0]));
    EXPECT_TRUE(std::signbit(read.values[1]));
    EXPECT_EQ(valueAsWord(read.values[2]), 0x7FF0000000000001ull);
}

TEST(SplitStoredParams, FindsTheSessionBlockAtTheEndOfTheStoredValues) {
    SessionBlock written;
    written.presetNamePresent = true;
    written.presetName = "Night Pad";
    written.hostDirtyWords = {8, 0};
    const auto words = encodeSessionBlock(written);
    const int w = static_cast<int>(words.size());

    // With 71 parameters the first list is full and the block lies wholly in extra. With 50 or 0
    // it lies in the first list and extra is empty.
    for (const int params : {71, 50, 0}) {
        std::vector<double> stored(static_cast<std::size_t>(params), 0.25);
        for (auto word : words) stored.push_back(wordAsValue(word));
        const int n = static_cast<int>(stored.size());
        const std::span<const double> first(stored.data(), static_cast<std::size_t>(std::min(n, kParams)));
        const std::span<const double> extra(stored.data() + first.size(), stored.size() - first.size());
        SessionBlock block;
        bool hasBlock = false;
        // The result is the number of true parameters, the stored count less the block's words, so
        // it equals params again.
        EXPECT_EQ(splitStoredParams(first, kParams, n, extra, block, hasBlock), n - w) << params;
        EXPECT_TRUE(hasBlock);
        EXPECT_EQ(block.presetName, "Night Pad");
        EXPECT_EQ(block.hostDirtyWords, (std::vector<std::uint64_t>{8, 0}));
    }
}

TEST(SplitStoredParams, WithoutABlockAllStoredValuesAreParameters) {
    SessionBlock block;
    block.presetName = "untouched";
    // Starts as true so that the test sees the flag being cleared, not just left alone.
    bool hasBlock = true;
    const std::vector<double> stored(57, 0.5);
    EXPECT_EQ(splitStoredParams(stored, kParams, 57, {}, block, hasBlock), 57);
    EXPECT_FALSE(hasBlock);
    EXPECT_EQ(block.presetName, "untouched");
    EXPECT_EQ(splitStoredParams({}, kParams, 0, {}, block, hasBlock), 0);
    EXPECT_FALSE(hasBlock);
    // A count larger than the lists hold is not trusted.
    EXPECT_EQ(splitStoredParams(stored, kParams, 1000, {}, block, hasBlock), 1000);
    EXPECT_FALSE(hasBlock);
}

} // namespace
} // namespace qvstate
