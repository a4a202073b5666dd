// The kit tuning against the engine's real tuning.
#include "OrvaneKit/OrvaneTuning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace OrvaneKit;

namespace {
// The engine is null because these tests only read the tuning's own numbers. The one that looks at
// pushed tables makes its own engine.
std::unique_ptr<OrvaneTuning> freshTuning(std::int64_t degreeCount = 14, bool pushes = false) {
    return std::make_unique<OrvaneTuning>(nullptr, degreeCount, pushes);
}
} // namespace

// Results are fractional MIDI notes. Degree 0 is the key itself, 69 until setKey moves it, and in
// the starting scale a degree is one semitone, downwards too.
TEST(KitTuning, DegreesFromTheKey) {
    auto t = freshTuning();
    EXPECT_FLOAT_EQ(t->fractionalMidi(0), 69.0f);
    EXPECT_FLOAT_EQ(t->fractionalMidi(12), 81.0f);
    EXPECT_FLOAT_EQ(t->fractionalMidi(-12), 57.0f);
    t->setKey(60, 261.6256);
    EXPECT_NEAR(t->fractionalMidi(0), 60.0f, 1e-4f);
    EXPECT_NEAR(t->fractionalMidi(7), 67.0f, 1e-4f);
}

// Counts are held to 1 to 63, both in the constructor and in the setter.
TEST(KitTuning, DegreeCountIsLimited) {
    EXPECT_EQ(freshTuning(100)->degreeCount(), 63);
    EXPECT_EQ(freshTuning(0)->degreeCount(), 1);
    auto t = freshTuning();
    t->setDegreeCount(-5);
    EXPECT_EQ(t->degreeCount(), 1);
}

TEST(KitTuning, NoteTables) {
    auto t = freshTuning();
    // 12 degrees: the scale's intervals as degrees, one more entry than span × notes.
    const std::vector<float> major = t->noteTable(48, GlissScale::major, 2);
    // Seven notes over two octaves plus the closing one: 7 * 2 + 1 = 15. The last entry is
    // therefore the first interval raised by 24 degrees.
    ASSERT_EQ(major.size(), 15u);
    EXPECT_FLOAT_EQ(major.back(), t->fractionalMidi(intervals(GlissScale::major).front() + 24));
    EXPECT_EQ(t->noteTable(48, GlissScale::major, 0).size(), 8u); // span 0 counts as 1
    // The span has to be limited before it is multiplied by the notes, as INT64_MAX times twelve
    // would overflow.
    EXPECT_LE(t->noteTable(48, GlissScale::chromatic, INT64_MAX).size(), 128u);

    t->selectEqualTemperament(19);
    EXPECT_EQ(t->degreesPerPeriod(), 19);
    const std::vector<float> nineteen = t->noteTable(48, GlissScale::major, 1);
    // Away from 12 degrees the scale's intervals no longer apply and the table steps through all
    // degrees: 19 + 1 entries across the same 12 semitones.
    ASSERT_EQ(nineteen.size(), 20u);
    EXPECT_NEAR(nineteen.back() - nineteen.front(), 12.0f, 1e-4f);
    EXPECT_EQ(t->noteTable(48, GlissScale::major, INT64_MAX).size(), 64u);
    t->selectEqualTemperament(1);
    EXPECT_EQ(t->degreesPerPeriod(), 1);
}

TEST(KitTuning, DegreeLadders) {
    auto t = freshTuning();
    const std::vector<float> twelve = t->degreeLadder(2);
    // The ladder runs two periods to both sides of zero: 2 * 24 + 1 = 49 entries, relative to the
    // key. With 14 degrees it is 2 * 28 + 1 = 57.
    ASSERT_EQ(twelve.size(), 49u);
    EXPECT_NEAR(twelve.front(), -24.0f, 1e-4f);
    EXPECT_NEAR(twelve.back(), 24.0f, 1e-4f);
    EXPECT_TRUE(std::is_sorted(twelve.begin(), twelve.end()));
    EXPECT_EQ(t->degreeLadder(0), t->degreeLadder(1));
    t->selectEqualTemperament(14);
    EXPECT_EQ(t->degreeLadder(2).size(), 57u);
    // The nearest 64 degrees only, without walking a huge scale (a walk over a billion degrees
    // per period, let alone INT64_MAX periods, would not end).
    t->selectEqualTemperament(1000000000);
    EXPECT_LE(t->degreeLadder(2).size(), 64u);
    EXPECT_LE(t->degreeLadder(INT64_MAX).size(), 64u);
}

TEST(KitTuning, ScalaDegreesFollowWhatTheTuningTook) {
    auto t = freshTuning();
    t->selectEqualTemperament(19);
    // No pitch lines: the tuning refuses it and keeps its 19 degrees.
    t->loadScala("! comment\nMy scale\n 7 ! seven notes");
    // The text announces 7 notes, so trusting its count line alone would give 7 here while the
    // tuning still plays 19.
    EXPECT_EQ(t->degreesPerPeriod(), 19);
    t->loadScala("x\n3\n100.0\n3/2\n2/1\n");
    // Pitch lines may be cents or ratios: 100.0 cents is one semitone, 3/2 is 12 * log2(1.5) =
    // 7.01955, and 2/1 closes the period at 12.
    EXPECT_EQ(t->degreesPerPeriod(), 3);
    t->setKey(60, 261.6256);
    EXPECT_NEAR(t->fractionalMidi(1), 61.0f, 1e-4f);
    EXPECT_NEAR(t->fractionalMidi(2), 67.01955f, 1e-4f);
    EXPECT_NEAR(t->fractionalMidi(3), 72.0f, 1e-4f);
}

// The count is the first piece of the line after the description, with comments and blank lines
// passed over. No value means it could not be read as a number. A negative count is returned as it
// stands, so limiting it is left to the caller.
TEST(KitTuning, ScalaCountLine) {
    const struct {
        const char* text;
        std::optional<std::int64_t> count;
    } cases[] = {
        {"! comment\nMy scale\n 7 ! seven notes", 7},
        {"\xEF\xBB\xBF! comment\nMy scale\n 7 ! seven notes", 7},
        {"My scale", std::nullopt},
        {"My scale\nseven 7\n", std::nullopt},
        {"My scale\r\n+12\r\n", 12},
        {"My scale\xE2\x80\xA8-3", -3},
        {"My scale\xC2\x85\t19\t", 19},
        {"\n\n!a\n   \nd\n12345678901234567890\n", std::nullopt}, // beyond 64 bits
        {"d\n+-3\n", std::nullopt},
        {"d\n7x\n", std::nullopt},
        {"d\n7\xC2\xA0notes\n", 7}, // a no-break space ends the piece too
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OrvaneTuning::sclDegreeCount(c.text), c.count) << c.text;
    }
}

TEST(KitTuning, ScalaBytesAsText) {
    const std::vector<std::uint8_t> latin1{0x43, 0x61, 0x66, 0xE9};
    // The last byte alone is not valid UTF-8, so the bytes are read as Latin-1 and that character
    // becomes two bytes. Valid UTF-8 passes through unchanged.
    EXPECT_EQ(OrvaneTuning::sclText(latin1), "Caf\xC3\xA9");
    const std::vector<std::uint8_t> utf8{0x43, 0x61, 0x66, 0xC3, 0xA9};
    EXPECT_EQ(OrvaneTuning::sclText(utf8), "Caf\xC3\xA9");
    EXPECT_EQ(OrvaneTuning::sclText({}), "");
}

TEST(KitTuning, PushesDegreesToTheAutoPlayerOnlyWhenAsked) {
    auto engine = std::make_shared<OrvaneKit::OrvaneEngine>(48000, 512);
    OrvaneTuning quiet(engine, 14, false);
    quiet.setKey(60, 261.6256);
    EXPECT_TRUE(quiet.lastPushedTable().empty());
    OrvaneTuning pushing(engine, 14, true);
    // Construction alone already pushes, with one entry more than the degree count. The first
    // entry is the default 69 and not the 60 set on the other tuning, although both share the
    // engine.
    ASSERT_EQ(pushing.lastPushedTable().size(), 15u);
    EXPECT_FLOAT_EQ(pushing.lastPushedTable().front(), 69.0f);
    pushing.setDegreeCount(3);
    EXPECT_EQ(pushing.lastPushedTable().size(), 4u);
}
