/*
 * Checks the packed form of the session block in both directions: encodeSessionBlock turns the
 * struct into 64-bit words and decodeSessionBlock finds and unpacks them. The block is located
 * from its end, where a trailer word holds the magic in its low half and the total word count W in
 * its high half. The helpers turn words into bytes and back, so a test can change one field at a
 * byte offset and seal the result with a new trailer. A failed decode must leave both outputs
 * alone, while a successful one replaces what the struct held before.
 */
#include "qvstate/SessionBlock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace qvstate {
namespace {

// Shifts take the lowest byte first, so the expected bytes hold whatever the byte order of the
// machine running the test.
std::vector<std::uint8_t> bytesOf(const std::vector<std::uint64_t>& words) {
    std::vector<std::uint8_t> bytes;
    for (std::uint64_t w : words)
        for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
    return bytes;
}

// Reverses bytesOf. A length that is not a multiple of 8 is rounded up and the missing high bytes
// stay zero, so 9 bytes give 2 words.
std::vector<std::uint64_t> wordsOf(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint64_t> words((bytes.size() + 7) / 8, 0);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        words[i / 8] |= static_cast<std::uint64_t>(bytes[i]) << (8 * (i % 8));
    return words;
}

// Overwrites four bytes in place. The caller must keep at + 4 within the size, because the vector
// is not grown here.
void putU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Hand-made session region: body bytes (a multiple of 8) and the trailer with their word count.
std::vector<std::uint64_t> withTrailer(std::vector<std::uint8_t> body) {
    body.resize((body.size() + 7) / 8 * 8, 0);
    auto words = wordsOf(body);
    // W counts the trailer itself, hence the + 1: a 64-byte body is 8 words and gets W = 9.
    words.push_back(kSessionBlockMagic | (static_cast<std::uint64_t>(words.size() + 1) << 32));
    return words;
}

// The block a freshly made plug-in captures: sends present, freeze present and off, name present and
// empty, two clean dirty words, no auto shadow, gate or accent.
SessionBlock freshBlock() {
    SessionBlock b;
    b.sendsPresent = true;
    b.cloudFreezePresent = true;
    b.presetNamePresent = true;
    b.hostDirtyWords = {0, 0};
    return b;
}

// Absent fields still take up their place: auto is not flagged, yet its defaults 0.85, 1.0 and
// 0.25 are written. That keeps the name length at byte 36 and, with an empty name, the dirty word
// count at byte 40, the offsets that the malformed cases below edit. The flags value 0x13 sets
// bits 0, 1 and 4.
TEST(EncodeSessionBlock, FreshBlockHasTheDocumentedBytes) {
    const std::vector<std::uint8_t> expected = {
        0x01, 0x00, 0x00, 0x00, 0x13, 0x00, 0x00, 0x00, // version 1, flags: sends, freeze, name
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // sends 0, 0
        0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00, // particles-to-resonator 1.0, auto mode 0
        0x9A, 0x99, 0x59, 0x3F, 0x00, 0x00, 0x80, 0x3F, // auto lock 0.85, probability 1.0
        0x00, 0x00, 0x80, 0x3E, 0x00, 0x00, 0x00, 0x00, // movement depth 0.25, name length 0
        0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // two dirty words
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, //
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, //
        0x51, 0x56, 0x53, 0x42, 0x09, 0x00, 0x00, 0x00, // "QVSB", W = 9
    };
    EXPECT_EQ(bytesOf(encodeSessionBlock(freshBlock())), expected);
}

TEST(EncodeSessionBlock, EveryFieldRoundTrips) {
    SessionBlock b = freshBlock();
    b.toResonatorSend = 0.3f;
    b.toParticlesSend = 2.5f; // out of range values are kept; the plug-in clamps them when it applies
    b.particlesToResonatorSend = 0.4f;
    b.cloudFreeze = true;
    b.autoPresent = true;
    b.autoModeCode = 12;
    b.autoLock = 0.1f;
    b.autoProbability = 0.7f;
    b.autoMovementDepth = 0.5f;
    b.gatePresent = true;
    b.gate = 0.01f;
    b.accentPresent = true;
    b.accent = 100;
    b.presetName = "Night Pad";
    // Bits 3 and 63 show that a dirty word survives at its full width, top bit included.
    b.hostDirtyWords = {1ull << 3, 1ull << 63};

    const auto words = encodeSessionBlock(b);
    // 40 fixed bytes, the 9-byte name padded to 16, 8 for the dirty word count, 16 for the two
    // words and 8 each for gate and accent make 96 bytes. That is 12 words, plus the trailer.
    EXPECT_EQ(words.size(), 13u);
    SessionBlock d;
    int used = 0;
    ASSERT_TRUE(decodeSessionBlock(words, d, used));
    EXPECT_EQ(used, 13);
    EXPECT_TRUE(d.sendsPresent && d.cloudFreezePresent && d.cloudFreeze && d.autoPresent && d.gatePresent &&
                d.accentPresent && d.presetNamePresent);
    EXPECT_EQ(d.toResonatorSend, 0.3f);
    EXPECT_EQ(d.toParticlesSend, 2.5f);
    EXPECT_EQ(d.particlesToResonatorSend, 0.4f);
    EXPECT_EQ(d.autoModeCode, 12);
    EXPECT_EQ(d.autoLock, 0.1f);
    EXPECT_EQ(d.autoProbability, 0.7f);
    EXPECT_EQ(d.autoMovementDepth, 0.5f);
    EXPECT_EQ(d.gate, 0.01f);
    EXPECT_EQ(d.accent, 100);
    EXPECT_EQ(d.presetName, "Night Pad");
    EXPECT_EQ(d.hostDirtyWords, b.hostDirtyWords);
}

// The limit counts bytes, not characters. 4095 letters and the two bytes of é make 4097, so the
// cut moves back to 4095 and leaves no half character. 4092 letters and a four-byte character are
// exactly 4096 and stay whole. A run of 0x80 has no lead byte to move back to, so it is cut at
// 4096 and does not shrink to nothing.
TEST(EncodeSessionBlock, PresetNamesUpTo4096BytesRoundTripAndLongerOnesAreCutAtACharacter) {
    struct Case {
        std::string name;
        std::string expected;
    };
    const std::string a4096(4096, 'a');
    const Case cases[] = {
        {a4096, a4096},
        {a4096 + "b", a4096},
        {std::string(4095, 'a') + "\xC3\xA9", std::string(4095, 'a')},         // é would straddle the limit
        {std::string(4094, 'a') + "\xF0\x9F\x8E\xB5", std::string(4094, 'a')}, // a 4-byte character
        {std::string(4092, 'a') + "\xF0\x9F\x8E\xB5" + "z", std::string(4092, 'a') + "\xF0\x9F\x8E\xB5"},
        {std::string(5000, '\x80'), std::string(4096, '\x80')}, // not UTF-8: cut at the limit
    };
    for (const Case& c : cases) {
        SessionBlock b;
        b.presetNamePresent = true;
        b.presetName = c.name;
        SessionBlock d;
        int used = 0;
        ASSERT_TRUE(decodeSessionBlock(encodeSessionBlock(b), d, used)) << c.name.size();
        EXPECT_EQ(d.presetName, c.expected) << c.name.size();
    }
}

TEST(EncodeSessionBlock, AtMost64DirtyWordsAreWritten) {
    SessionBlock b;
    b.hostDirtyWords.assign(70, 5);
    SessionBlock d;
    int used = 0;
    // The count stored in the block must be the reduced 64, not 70, or the decoder would look for
    // words that were never written.
    ASSERT_TRUE(decodeSessionBlock(encodeSessionBlock(b), d, used));
    EXPECT_EQ(d.hostDirtyWords.size(), 64u);
}

TEST(DecodeSessionBlock, MalformedBlocksFailAndLeaveTheBlockUntouched) {
    const std::vector<std::uint8_t> fresh = bytesOf(encodeSessionBlock(freshBlock()));
    std::vector<std::uint8_t> body(fresh.begin(), fresh.end() - 8); // without the trailer

    // Works on a copy of the good 64-byte body, so each row built with it differs from a readable
    // block in one field.
    auto edited = [&](std::size_t at, std::uint32_t v) {
        std::vector<std::uint8_t> b = body;
        putU32(b, at, v);
        return withTrailer(b);
    };
    std::vector<std::uint8_t> longName(body.begin(), body.begin() + 40);
    putU32(longName, 36, 4097);
    // The 4097 bytes are padded to 4104 and followed by 8 for the count, so the block is complete.
    // What remains to refuse is the length itself, one over the limit.
    longName.resize(40 + 4097 + 7 + 8, 0); // room for the name; K = 0
    std::vector<std::uint8_t> nameTooLong(body.begin(), body.begin() + 40);
    // Claims 100 name bytes in a body that ends right after the length field.
    putU32(nameTooLong, 36, 100);

    struct Case {
        const char* name;
        std::vector<std::uint64_t> words;
    };
    std::vector<Case> cases = {
        {"no words", {}},
        {"no trailer", wordsOf(body)},
        {"W = 1", {kSessionBlockMagic | (1ull << 32)}},
        {"W = 0", {kSessionBlockMagic}},
        {"W beyond the words",
         [&] {
             auto w = withTrailer(body);
             // Only 9 words exist, so counting back 100 from the end would start before the first
             // one.
             w.back() = kSessionBlockMagic | (100ull << 32);
             return w;
         }()},
        {"version 0", edited(0, 0)},
        {"name of 4097 bytes", withTrailer(longName)},
        {"name past the block", withTrailer(nameTooLong)},
        {"65 dirty words", edited(40, 65)},
        {"dirty words missing", edited(40, 3)},
        {"fixed fields cut short", withTrailer(std::vector<std::uint8_t>(body.begin(), body.begin() + 32))},
        {"no dirty word count", withTrailer(std::vector<std::uint8_t>(body.begin(), body.begin() + 40))},
    };
    for (const Case& c : cases) {
        SessionBlock block;
        block.presetName = "untouched";
        int used = -5;
        EXPECT_FALSE(decodeSessionBlock(c.words, block, used)) << c.name;
        EXPECT_EQ(block.presetName, "untouched") << c.name;
        EXPECT_EQ(used, -5) << c.name;
    }
}

TEST(DecodeSessionBlock, GateAndAccentCutShortAreSimplyAbsent) {
    const std::vector<std::uint8_t> fresh = bytesOf(encodeSessionBlock(freshBlock()));
    std::vector<std::uint8_t> body(fresh.begin(), fresh.end() - 8);
    // Gate and accent come last, so a block that stops before them is complete in the rest: their
    // flags are overruled and the defaults 0.6 and 18 stand. Bits 8 to 15 show that unknown flags
    // do not fail the decode.
    putU32(body, 4, 0x13u | (1u << 5) | (1u << 6) | 0xFF00u); // gate and accent flagged, unknown bits set
    SessionBlock d;
    int used = 0;
    ASSERT_TRUE(decodeSessionBlock(withTrailer(body), d, used));
    EXPECT_FALSE(d.gatePresent);
    EXPECT_FALSE(d.accentPresent);
    EXPECT_EQ(d.gate, 0.6f);
    EXPECT_EQ(d.accent, 18);
    EXPECT_TRUE(d.sendsPresent);

    // Gate bytes present, accent flagged but missing.
    std::vector<std::uint8_t> withGate = body;
    const float gate = 0.5f;
    std::uint32_t gateBits;
    std::memcpy(&gateBits, &gate, 4);
    // The gate takes a full 8 bytes, its value and padding. The body now ends at byte 72, where
    // the accent would start, so the accent is absent despite its flag.
    withGate.resize(body.size() + 8, 0);
    putU32(withGate, body.size(), gateBits);
    ASSERT_TRUE(decodeSessionBlock(withTrailer(withGate), d, used));
    EXPECT_TRUE(d.gatePresent);
    EXPECT_EQ(d.gate, 0.5f);
    EXPECT_FALSE(d.accentPresent);
}

TEST(DecodeSessionBlock, TakesTheLastWWordsAndReadsAbsentFieldsAsDefaults) {
    SessionBlock b; // nothing present
    auto words = encodeSessionBlock(b);
    const std::size_t w = words.size();
    // The doubles 1.0 and 2.0 stand before the block. W counts back from the last word, so they
    // are skipped and used is W, not W + 2.
    words.insert(words.begin(), {0x3FF0000000000000ull, 0x4000000000000000ull}); // parameter values first
    SessionBlock d;
    // Set beforehand to show that decoding clears what the struct still held.
    d.gatePresent = true;
    int used = 0;
    ASSERT_TRUE(decodeSessionBlock(words, d, used));
    EXPECT_EQ(used, static_cast<int>(w));
    EXPECT_FALSE(d.sendsPresent || d.cloudFreezePresent || d.autoPresent || d.gatePresent ||
                 d.accentPresent || d.presetNamePresent);
    EXPECT_EQ(d.particlesToResonatorSend, 1.0f);
    EXPECT_EQ(d.autoLock, 0.85f);
    EXPECT_TRUE(d.hostDirtyWords.empty());
}

} // namespace
} // namespace qvstate
