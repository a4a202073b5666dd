/*
 * Checks the byte layout of the editor state tail, a 12-byte header of magic, version and length
 * followed by the state bytes, and how its reader and writer treat bad input. The reader takes a
 * position and returns the one after the tail, or the same position when there is no valid tail.
 * The last test chains the pieces as a stored state does: the position returned by the parameter
 * reader is where the tail reader begins.
 */
#include "qvstate/StateChunk.h"

#include "ChunkBuilder.h"

#include <gtest/gtest.h>

#include <vector>

namespace qvstate {
namespace {

using testing::bytesOf;
using testing::ChunkBuilder;

// The expected bytes spell QVES, then version 1 and length 2 as little-endian 32-bit words. Twelve
// header bytes and two of state make 14.
TEST(EditorStateTail, WritesHeaderAndBytesAndReadsThemBack) {
    iplug::IByteChunk chunk;
    const std::uint8_t state[] = {'{', '}'};
    ASSERT_TRUE(writeEditorStateTail(chunk, state, 2));
    EXPECT_EQ(bytesOf(chunk),
              (std::vector<std::uint8_t>{0x51, 0x56, 0x45, 0x53, 1, 0, 0, 0, 2, 0, 0, 0, '{', '}'}));
    // Starts non-empty to show that the reader replaces the contents and doesn't append.
    std::vector<std::uint8_t> read = {9};
    EXPECT_EQ(readEditorStateTail(chunk, 0, read), 14);
    EXPECT_EQ(read, (std::vector<std::uint8_t>{'{', '}'}));
}

// A null pointer is accepted when the length is 0. The returned 12 tells a valid empty tail from a
// missing one, which would return 0 and leave the output alone.
TEST(EditorStateTail, EmptyTailIsTheHeaderAloneAndClearsTheOutput) {
    iplug::IByteChunk chunk;
    ASSERT_TRUE(writeEditorStateTail(chunk, nullptr, 0));
    EXPECT_EQ(chunk.Size(), 12);
    std::vector<std::uint8_t> read = {1, 2, 3};
    EXPECT_EQ(readEditorStateTail(chunk, 0, read), 12);
    EXPECT_TRUE(read.empty());
}

// The limit itself is allowed and one byte more is not. A negative length and a null pointer with
// a length are refused too.
TEST(EditorStateTail, LargestStateRoundTripsAndLargerIsRefused) {
    std::vector<std::uint8_t> big(kMaxEditorStateBytes + 1, 0xAB);
    iplug::IByteChunk chunk;
    EXPECT_FALSE(writeEditorStateTail(chunk, big.data(), static_cast<int>(big.size())));
    EXPECT_EQ(chunk.Size(), 0);
    EXPECT_FALSE(writeEditorStateTail(chunk, big.data(), -1));
    EXPECT_FALSE(writeEditorStateTail(chunk, nullptr, 1));
    ASSERT_TRUE(writeEditorStateTail(chunk, big.data(), static_cast<int>(kMaxEditorStateBytes)));
    std::vector<std::uint8_t> read;
    // Reading from position 0 also shows that the refused writes left nothing in front of this
    // tail.
    EXPECT_EQ(readEditorStateTail(chunk, 0, read), static_cast<int>(12 + kMaxEditorStateBytes));
    EXPECT_EQ(read.size(), kMaxEditorStateBytes);
}

TEST(EditorStateTail, ChunkThatCannotGrowStaysAsItWas) {
    iplug::IByteChunk chunk;
    chunk.Put<std::uint32_t>(5);
    // Leaves room for the four bytes already there, the header and three of the eight state bytes.
    // The write therefore can't fit as a whole, and the size must still be 4 afterwards, with no
    // partial tail.
    chunk.SetSizeLimitForTesting(4 + 12 + 3);
    const std::uint8_t state[8] = {};
    EXPECT_FALSE(writeEditorStateTail(chunk, state, 8));
    EXPECT_EQ(chunk.Size(), 4);
}

TEST(EditorStateTail, InvalidTailsCountAsNoTailAndKeepTheOutput) {
    struct Case {
        const char* name;
        ChunkBuilder bytes;
        int position;
    };
    // Each row breaks one condition. The length 0xFFFFFFFF would be -1 as a signed int, so it must
    // not slip under the upper limit, and the short data row promises five bytes but holds four.
    Case cases[] = {
        {"nothing there", ChunkBuilder(), 0},
        {"header cut short", ChunkBuilder().text("QVES").u32(1), 0},
        {"other magic", ChunkBuilder().text("XXXX").u32(1).u32(0), 0},
        {"version 0", ChunkBuilder().text("QVES").u32(0).u32(0), 0},
        {"length over 1 MiB", ChunkBuilder().text("QVES").u32(1).u32(kMaxEditorStateBytes + 1), 0},
        {"length 0xFFFFFFFF", ChunkBuilder().text("QVES").u32(1).u32(0xFFFFFFFFu), 0},
        {"short data", ChunkBuilder().text("QVES").u32(1).u32(5).text("abcd"), 0},
        {"negative position", ChunkBuilder().text("QVES").u32(1).u32(0), -3},
        {"position past the end", ChunkBuilder().text("QVES").u32(1).u32(0), 100},
    };
    for (Case& c : cases) {
        std::vector<std::uint8_t> kept = {7, 7};
        // The position comes back unchanged even when it lies outside the chunk, as with -3 and
        // 100.
        EXPECT_EQ(readEditorStateTail(c.bytes.chunk, c.position, kept), c.position) << c.name;
        EXPECT_EQ(kept, (std::vector<std::uint8_t>{7, 7})) << c.name;
    }
    // A later version is read.
    ChunkBuilder later;
    later.text("QVES").u32(2).u32(1).text("x");
    std::vector<std::uint8_t> read;
    // Twelve header bytes plus one of data.
    EXPECT_EQ(readEditorStateTail(later.chunk, 0, read), 13);
}

// The whole chunk of a freshly made plug-in, as the host stores it: parameter block with the
// session words, then the tail; 664 + L bytes.
TEST(StateChunk, FreshLayoutReadsBackPieceByPiece) {
    SessionBlock session;
    session.sendsPresent = true;
    session.cloudFreezePresent = true;
    session.presetNamePresent = true;
    session.hostDirtyWords = {0, 0};
    std::vector<double> values(71);
    for (int i = 0; i < 71; ++i) values[static_cast<std::size_t>(i)] = i * 0.01;
    // The session words travel as doubles behind the 71 parameters. This block encodes to nine,
    // which gives the 80 values in the header's count.
    for (auto word : encodeSessionBlock(session)) values.push_back(wordAsValue(word));
    iplug::IByteChunk chunk;
    ASSERT_TRUE(writeVersionedParams(chunk, values.data(), static_cast<int>(values.size())));
    const std::uint8_t state[] = {'{', '}'};
    ASSERT_TRUE(writeEditorStateTail(chunk, state, 2));
    // The 12-byte parameter header and 80 values of 8 bytes end at 652; the tail's header brings
    // that to 664, and the state adds 2.
    ASSERT_EQ(chunk.Size(), 664 + 2);
    EXPECT_EQ(bytesOf(chunk, 0, 12),
              (std::vector<std::uint8_t>{0x51, 0x56, 0x50, 0x48, 1, 0, 0, 0, 80, 0, 0, 0}));
    // The last of the 80 values starts at 12 + 79 * 8 = 644. It closes the session block with the
    // bytes QVSB and the number 9.
    EXPECT_EQ(bytesOf(chunk, 644, 652), (std::vector<std::uint8_t>{0x51, 0x56, 0x53, 0x42, 9, 0, 0, 0}));
    EXPECT_EQ(bytesOf(chunk, 652, 664),
              (std::vector<std::uint8_t>{0x51, 0x56, 0x45, 0x53, 1, 0, 0, 0, 2, 0, 0, 0}));

    // No stored value is negative, so a parameter filled from the defaults would show up in the
    // comparison below.
    std::vector<double> defaults(71, -1.0);
    std::vector<double> read(71);
    std::vector<double> extra;
    int count = 0;
    const int pos = readVersionedParams(chunk, 0, 71, defaults, read, extra, count);
    ASSERT_EQ(pos, 652);
    EXPECT_EQ(count, 80);
    SessionBlock decoded;
    bool hasBlock = false;
    // Separates the session words from the parameters again: 80 values were stored, and 71 remain
    // as parameters.
    EXPECT_EQ(splitStoredParams(read, 71, count, extra, decoded, hasBlock), 71);
    EXPECT_TRUE(hasBlock);
    EXPECT_TRUE(decoded.presetNamePresent);
    // Exact comparison works because the doubles are stored in full, without rounding.
    for (int i = 0; i < 71; ++i) EXPECT_EQ(read[static_cast<std::size_t>(i)], i * 0.01);
    std::vector<std::uint8_t> tail;
    EXPECT_EQ(readEditorStateTail(chunk, pos, tail), chunk.Size());
    EXPECT_EQ(tail, (std::vector<std::uint8_t>{'{', '}'}));
}

} // namespace
} // namespace qvstate
