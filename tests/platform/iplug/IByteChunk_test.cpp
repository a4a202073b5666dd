/*
 * Exercises a byte buffer that is written at its end and read at explicit positions. Writes return
 * the new size and reads return the position after the data, so a record is read by feeding each
 * result into the next call. Failures return -1 and leave both the chunk and the destination
 * unchanged, which the tests check after each kind of refusal.
 */
#include <climits>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "iplug/IByteChunk.h"

using iplug::IByteChunk;

TEST(IByteChunk, PutsLittleEndianAndReadsBackWithBoundsChecks) {
    IByteChunk c;
    EXPECT_EQ(c.Put<std::uint32_t>(0x48505651u), 4);
    ASSERT_EQ(c.Size(), 4);
    const std::uint8_t* d = c.GetData();
    EXPECT_EQ(d[0], 0x51);
    EXPECT_EQ(d[1], 0x56);
    EXPECT_EQ(d[2], 0x50);
    EXPECT_EQ(d[3], 0x48); // "QVPH"

    std::uint32_t v = 0;
    EXPECT_EQ(c.Get(&v, 0), 4);
    EXPECT_EQ(v, 0x48505651u);
    v = 7;
    EXPECT_EQ(c.Get(&v, 1), -1);
    EXPECT_EQ(v, 7u) << "a failed read leaves the destination alone";

    std::uint8_t buf[8] = {};
    EXPECT_EQ(c.GetBytes(buf, 4, -1), -1);
    EXPECT_EQ(c.GetBytes(buf, -1, 0), -1);
    // Starts at 1, so four bytes would end at 5, one past the size of 4.
    EXPECT_EQ(c.GetBytes(buf, 4, c.Size() - 3), -1);
    EXPECT_EQ(c.GetBytes(buf, 4, INT_MAX), -1) << "start + size must not wrap";
    EXPECT_EQ(c.GetBytes(buf, INT_MAX, 1), -1);
    EXPECT_EQ(c.GetBytes(buf, 0, 4), 4) << "an empty read at the end is fine";
    EXPECT_EQ(c.GetBytes(buf, 2, 2), 4);
    EXPECT_EQ(buf[0], 0x50);
}

TEST(IByteChunk, RoundTripsRealsAndMixedRecords) {
    IByteChunk c;
    c.Put<double>(-0.1234567890123);
    c.Put<std::int32_t>(-5);
    c.Put<float>(3.5f);
    const char text[] = "abc";
    // PutBytes returns the whole size, 19, and not the 3 bytes just added.
    EXPECT_EQ(c.PutBytes(text, 3), 8 + 4 + 4 + 3);

    double dv = 0;
    std::int32_t iv = 0;
    float fv = 0;
    char t[3] = {};
    int pos = c.Get(&dv, 0);
    pos = c.Get(&iv, pos);
    pos = c.Get(&fv, pos);
    pos = c.GetBytes(t, 3, pos);
    EXPECT_EQ(pos, c.Size());
    EXPECT_EQ(dv, -0.1234567890123);
    EXPECT_EQ(iv, -5);
    EXPECT_EQ(fv, 3.5f);
    EXPECT_EQ(std::string(t, 3), "abc");
}

TEST(IByteChunk, FailedGrowthLeavesTheChunkAsItWas) {
    IByteChunk c;
    // With a limit of 6 and 4 bytes stored, four more (8) or three more (7) are refused, while two
    // more reach the limit exactly and fit.
    c.SetSizeLimitForTesting(6);
    EXPECT_EQ(c.Put<std::uint32_t>(1), 4);
    EXPECT_EQ(c.Put<std::uint32_t>(2), -1);
    EXPECT_EQ(c.Size(), 4);
    EXPECT_EQ(c.PutBytes("xyz", 3), -1);
    EXPECT_EQ(c.Size(), 4);
    EXPECT_EQ(c.Resize(7), -1);
    EXPECT_EQ(c.Size(), 4);
    EXPECT_EQ(c.PutBytes("xy", 2), 6);
    EXPECT_EQ(c.PutBytes(nullptr, 1), -1);
    // A null pointer is accepted only with a zero count, and the unchanged size comes back.
    EXPECT_EQ(c.PutBytes(nullptr, 0), 6);
    EXPECT_EQ(c.PutBytes("x", -1), -1);
}

TEST(IByteChunk, ResizeZeroFillsAndClearEmpties) {
    IByteChunk c;
    c.Put<std::uint16_t>(0xBEEF);
    // Growing from 2 to 5 keeps the stored bytes and sets bytes 2 to 4 to zero.
    EXPECT_EQ(c.Resize(5), 5);
    EXPECT_EQ(c.GetData()[0], 0xEF);
    EXPECT_EQ(c.GetData()[4], 0);
    EXPECT_EQ(c.Resize(-1), -1);
    EXPECT_EQ(c.Resize(1), 1);
    EXPECT_EQ(c.GetData()[0], 0xEF);
    c.Clear();
    EXPECT_EQ(c.Size(), 0);
    std::uint8_t b = 0;
    EXPECT_EQ(c.Get(&b, 0), -1);
}
