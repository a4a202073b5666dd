/*
 * Checks mu-law expansion through a 256-entry table together with the encoder that inverts it,
 * first on chosen codes, then over the full range of codes and 16-bit samples.
 */
#include "texture/MuLaw.h"

#include <gtest/gtest.h>

namespace {

TEST(MuLaw, ExpansionTableEndPoints) {
    EXPECT_EQ(texture::lut_ulaw[0], -32124);
    EXPECT_EQ(texture::lut_ulaw[127], 0);
    EXPECT_EQ(texture::lut_ulaw[128], 32124);
    EXPECT_EQ(texture::lut_ulaw[255], 0);
    EXPECT_EQ(texture::lut_ulaw[texture::kMuLawSilence], 0);
}

// Full scale saturates: 32767 and 32124 share code 0x80. Small values are not symmetric, since 1
// goes to the positive zero 0xFF but -1 to 0x7E.
TEST(MuLaw, EncoderKnownCodes) {
    struct Case {
        int16_t sample;
        uint8_t code;
    };
    const Case cases[] = {{0, 0xFF}, {32767, 0x80}, {-32768, 0x00}, {32124, 0x80},
                          {1, 0xFF}, {-1, 0x7E},    {-4, 0x7E},     {100, 0xF2}};
    for (const Case& c : cases) EXPECT_EQ(texture::EncodeMuLaw(c.sample), c.code) << c.sample;
}

// Every code except the negative zero (127) survives expand then encode.
TEST(MuLaw, EncodingAnExpandedCodeGivesTheCodeBack) {
    for (int32_t u = 0; u < 256; ++u) {
        if (u == 127) continue;
        EXPECT_EQ(texture::EncodeMuLaw(texture::lut_ulaw[static_cast<size_t>(u)]), u) << u;
    }
    EXPECT_EQ(texture::EncodeMuLaw(texture::lut_ulaw[127]), 0xFF);
}

// Companding keeps the error within about 1/32 of the value and never reverses the order.
TEST(MuLaw, RoundTripIsMonotonicWithBoundedRelativeError) {
    int32_t previous = -32768;
    // The int32_t counter can pass 32767 and so end the loop. At v = 32767 the decoded value is
    // 32124, an error of 643 against a limit of 32767 / 32 + 16 = 1039.
    for (int32_t v = -32768; v <= 32767; ++v) {
        const int32_t decoded = texture::lut_ulaw[texture::EncodeMuLaw(static_cast<int16_t>(v))];
        const int32_t error = decoded > v ? decoded - v : v - decoded;
        const int32_t magnitude = v < 0 ? -v : v;
        ASSERT_LE(error, magnitude / 32 + 16) << v;
        ASSERT_GE(decoded, previous) << v;
        previous = decoded;
    }
}

} // namespace
