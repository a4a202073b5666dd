#include "qvstate/ParamBlock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace qvstate {
namespace {

std::vector<std::uint8_t> bytesOf(const iplug::IByteChunk& chunk) {
    return std::vector<std::uint8_t>(chunk.GetData(), chunk.GetData() + chunk.Size());
}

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
    EXPECT_TRUE(writeVersionedParams(chunk, nullptr, 0));
    EXPECT_EQ(chunk.Size(), 4 + 12);
}

} // namespace
} // namespace qvstate
