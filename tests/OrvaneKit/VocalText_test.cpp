/*
 * Checks how lyrics are split into words, how a frame of floats becomes a reading of the sung
 * syllable, and how a modulation slot is packed into its fixed-size C record. The decoder gets its
 * word lookup as a function, so the tests pass in a simple one of their own. The cases centre on
 * odd input: invalid bytes, short frames, infinite values and numbers too wide for their field.
 */
#include "OrvaneKit/OrvaneKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace OrvaneKit;
using KitEngine = OrvaneKit::OrvaneEngine;
using Words = std::vector<std::string>;

TEST(VocalWords, FollowTheVoicesLyricReader) {
    const struct {
        const char* text;
        Words words;
    } cases[] = {
        {"well-known rock-and-roll", {"well-known", "rock-and-roll"}},
        {"don't stop, 2 go", {"don't", "stop", "go"}},
        {"Hello, world! It's 2 late", {"Hello", "world", "It's", "late"}},
        {"la ~ la", {"la", "la", "la"}},            // the mark extends the first word
        {"~ la", {"la"}},                           // a leading mark is ignored
        {"la~la", {"la", "la"}},                    // a tilde touching letters separates
        {"la-", {"la"}},                            // the trailing hyphen is no part of the shown word
        {"don\xE2\x80\x99t", {"don\xE2\x80\x99t"}}, // curly apostrophe inside the word
        {"\xEC\x82\xAC\xEB\x9E\x91 la", {"\xEC\x82\xAC\xEB\x9E\x91", "la"}},
        {"\xFF\xFEla", {"la"}}, // invalid bytes separate
        {"", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vocalWordsOf(c.text), c.words) << c.text;
    }
}

namespace {
std::vector<float> frame(std::size_t size = VocalBoardReading::frameSize) {
    return std::vector<float>(size, 0.0f);
}
// Multiplying by ten makes a looked-up word differ from its syllable number, so a skipped lookup
// shows.
std::int64_t wordOfTimesTen(std::int64_t syllable) { return syllable * 10; }
} // namespace

TEST(VocalBoardReading, DecodesTheSungSyllable) {
    // A frame that is too short gives the default reading, with nothing read from it.
    EXPECT_EQ(VocalBoardReading::decode(frame(335), true, 0, wordOfTimesTen), VocalBoardReading{});

    auto f = frame();
    f[10] = 3;
    EXPECT_EQ(VocalBoardReading::decode(f, true, 0, wordOfTimesTen).sungText, "SO");
    f[10] = 20;
    // 20 names no syllable in entry 10, so the text comes from entry 11 instead. Infinity takes
    // the same way and must be caught before it is turned into an integer.
    f[11] = 7;
    EXPECT_EQ(VocalBoardReading::decode(f, true, 0, wordOfTimesTen).sungText, "OH");
    f[10] = std::numeric_limits<float>::infinity();
    f[11] = 0;
    EXPECT_EQ(VocalBoardReading::decode(f, true, 0, wordOfTimesTen).sungText, "AH");
    // From 1000 up the entry means a lyric syllable: 1002 is syllable 2, which the lookup turns
    // into word 20. This holds only while entry 9 is set.
    f[10] = 1002;
    f[9] = 1;
    const auto lyric = VocalBoardReading::decode(f, true, 0, wordOfTimesTen);
    EXPECT_EQ(lyric.sungWord, 20);
    EXPECT_EQ(lyric.sungText, "");
    f[9] = 0;
    EXPECT_EQ(VocalBoardReading::decode(f, true, 0, wordOfTimesTen).sungWord, -1);
}

TEST(VocalBoardReading, ActivityNeedsTheFlagAndPhraseModeNeedsWords) {
    auto f = frame();
    f[0] = 1;
    // A negative serial becomes 0, as converting it straight to an unsigned number would be
    // undefined. 7.9 is cut to 7.
    f[12] = -5;
    const auto notOk = VocalBoardReading::decode(f, false, 4, wordOfTimesTen);
    EXPECT_FALSE(notOk.active);
    EXPECT_FALSE(notOk.phraseMode);
    EXPECT_EQ(notOk.noteSerial, 0u);
    EXPECT_EQ(notOk.sungText, "LA");
    EXPECT_EQ(notOk.sungWord, -1);
    f[12] = 7.9f;
    const auto ok = VocalBoardReading::decode(f, true, 4, wordOfTimesTen);
    EXPECT_TRUE(ok.active);
    EXPECT_TRUE(ok.phraseMode);
    EXPECT_EQ(ok.noteSerial, 7u);
    EXPECT_FALSE(VocalBoardReading::decode(f, true, 0, wordOfTimesTen).phraseMode);
}

TEST(ModSlotRecord, FillsEmptyRoutesAndClampsWideIntegers) {
    OrvaneModSlot slot;
    slot.type = OrvaneModSlot::Kind::lfo;
    slot.routes = {{OrvaneModTarget::reverbMix, 0.3f}, {OrvaneModTarget::head3Div, 0.9f}};
    // Plain narrowing would keep the low 32 bits, which are all zero for 2^40, so the value has to
    // be clamped.
    slot.euSteps = std::int64_t{1} << 40;
    slot.euRotation = -(std::int64_t{1} << 40);
    auto c = slot.cStruct();
    EXPECT_EQ(c.routeCount, 2);
    EXPECT_EQ(c.targets[0], 7);
    EXPECT_EQ(c.targets[1], 51);
    EXPECT_EQ(c.targets[2], -1);
    EXPECT_EQ(c.targets[3], -1);
    EXPECT_EQ(c.depths[1], 0.9f);
    EXPECT_EQ(c.depths[2], 0.0f);
    EXPECT_EQ(c.euSteps, INT32_MAX);
    EXPECT_EQ(c.euRotation, INT32_MIN);
    EXPECT_TRUE(slot.isActive());

    slot.routes.assign(6, {OrvaneModTarget::cloudTone, 1.0f});
    // The record has room for four routes. Packing leaves out the rest, and the slot itself keeps
    // all six.
    EXPECT_EQ(slot.cStruct().routeCount, 4);
    EXPECT_EQ(slot.routes.size(), 6u);
    EXPECT_FALSE(OrvaneModSlot{}.isActive());
}
