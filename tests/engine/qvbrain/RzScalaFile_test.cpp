// Scala text and equal temperaments: what becomes of each line, and what gets refused.
#include "RzScalaFile.h"

#include <cmath>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

using rz::tuning::RzScalaError;
using rz::tuning::RzScalaFile;

// About 701.955 cents. It is computed because the rounded figure would miss the 1e-9 tolerance
// used below.
const double kFifthCents = 1200.0 * std::log2(1.5);

TEST(RzScalaFile, LineToCentsReadsRatiosCentsAndWholeRatios) {
    // A decimal point makes a pitch cents, and without one it is a ratio: "2" means 2/1 and gives
    // 1200, "2.0" is two cents. Only the pitch itself decides, so the slash in the remark "near
    // 3/2" does not turn 700.0 into a ratio. Cents may be negative; ratios may not.
    const struct {
        const char* line;
        double cents;
    } cases[] = {
        {"2", 1200.0},
        {"2.0", 2.0},
        {"3/2", kFifthCents},
        {"100.0", 100.0},
        {"-50.5", -50.5},
        {"1/1", 0.0},
        {"4/2", 1200.0},
        {"  3/2  ", kFifthCents},
        {"701.955 ! fifth", 701.955},
        {"700.0 ! near 3/2", 700.0},
        {"3/2 perfect fifth", kFifthCents},
        {"5.", 5.0},
    };
    for (const auto& c : cases) {
        const std::optional<double> cents = RzScalaFile::lineToCents(c.line);
        // Reading an empty optional is undefined, so a refused line has to end the test before the
        // next check.
        ASSERT_TRUE(cents.has_value()) << c.line;
        EXPECT_NEAR(*cents, c.cents, 1e-9) << c.line;
    }
}

TEST(RzScalaFile, LineToCentsRefusesLinesWithoutAFinitePitch) {
    // A ratio needs a logarithm, which zero and negative values do not have, and 1/0 has no finite
    // value. "1e400" lies beyond the range of double, with or without the point that would make it
    // cents. The words "inf" and "nan" count as no pitch even though standard number parsing
    // accepts them.
    for (const char* line : {"0", "1/0", "0/5", "-3/2", "3/-2", "-2", "abc", "", "/2", "3/x", "inf", "nan",
                             "1e400", "1e400.", "99999e999/1", "nan.0", "0.0/1"})
        EXPECT_FALSE(RzScalaFile::lineToCents(line).has_value()) << line;
}

TEST(RzScalaFile, HugeIntegerRatiosStayFinite) {
    // Twenty-nine nines do not fit a 64-bit integer, so the terms have to be read as floating
    // point. The result is about 115603 cents.
    const std::optional<double> cents = RzScalaFile::lineToCents("99999999999999999999999999999/1");
    ASSERT_TRUE(cents.has_value());
    EXPECT_TRUE(std::isfinite(*cents));
    EXPECT_NEAR(*cents, 1200.0 * std::log2(1e29), 1e-6);
    // The quotient would be 1e600, past the largest double. The result stays finite only when the
    // logarithms of the two terms are combined instead of the terms themselves.
    const std::optional<double> wide = RzScalaFile::lineToCents("1e300/1e-300");
    ASSERT_TRUE(wide.has_value());
    EXPECT_TRUE(std::isfinite(*wide));
}

TEST(RzScalaFile, WellFormedTextGivesDegreesAndPeriod) {
    const auto parsed = RzScalaFile::parseScl("! test.scl\nThree notes\n3\n100.0\n3/2\n2/1\n");
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(parsed.scale.noteCount, 3);
    // Degree 0 is implied and never listed in the text, so the first pitch line becomes degree 1.
    EXPECT_EQ(parsed.scale.degreeCents[0], 0.0);
    EXPECT_NEAR(parsed.scale.degreeCents[1], 100.0, 1e-12);
    EXPECT_NEAR(parsed.scale.degreeCents[2], 701.955, 1e-3);
    // The last pitch, 2/1, becomes the period. It is not stored as a degree, so entry 3 keeps its
    // zero.
    EXPECT_EQ(parsed.scale.degreeCents[3], 0.0);
    EXPECT_EQ(parsed.scale.periodCents, 1200.0);
}

TEST(RzScalaFile, LinesPastTheCountOnlyMoveThePeriod) {
    const auto parsed = RzScalaFile::parseScl("! test.scl\nThree notes\n2\n100.0\n3/2\n2/1\n");
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(parsed.scale.noteCount, 2);
    EXPECT_NEAR(parsed.scale.degreeCents[1], 100.0, 1e-12);
    EXPECT_EQ(parsed.scale.degreeCents[2], 0.0);
    EXPECT_EQ(parsed.scale.periodCents, 1200.0);
}

TEST(RzScalaFile, LayoutVariantsParseAlike) {
    // The first line that is not a comment is the description, even when it is empty. That is why
    // "2" is the count in the variants starting with a blank line.
    const char* texts[] = {
        "Desc\n2\n150.0\n2/1",                              // no final line feed
        "Desc\r\n 2 notes\r\n\r\n  150.0 cents\r\n2/1\r\n", // CRLF, indentation, remarks, blank lines
        "!a\n! b\nDesc\n!c\n2\n!d\n150.0\n!e\n2/1\n!f",     // comments everywhere
        "\n2\n150.0\n2/1\n",                                // empty description
        "! header\n   \n2\n150.0\n2/1\n",                   // blank description after a comment
    };
    for (const char* text : texts) {
        const auto parsed = RzScalaFile::parseScl(text);
        ASSERT_TRUE(parsed.ok()) << text;
        EXPECT_EQ(parsed.scale.noteCount, 2) << text;
        EXPECT_DOUBLE_EQ(parsed.scale.degreeCents[1], 150.0) << text;
        EXPECT_EQ(parsed.scale.periodCents, 1200.0) << text;
    }
}

TEST(RzScalaFile, TextWithoutPitchesIsOneDegreeAnOctaveApart) {
    for (const char* text : {"", "! only a comment\n", "Just a description", "Desc\n0\n"}) {
        const auto parsed = RzScalaFile::parseScl(text);
        ASSERT_TRUE(parsed.ok()) << text;
        // Text declaring no notes still yields one degree, so a scale loaded from Scala text has
        // something to step through. An equal temperament of 0 keeps its zero instead.
        EXPECT_EQ(parsed.scale.noteCount, 1) << text;
        EXPECT_EQ(parsed.scale.periodCents, 1200.0) << text;
    }
}

TEST(RzScalaFile, MoreThan128DegreesKeepTheFirst128) {
    std::string text = "Big\n200\n";
    // The ".0" makes each line cents; a bare "6" would be the ratio 6/1. The pitches run 6, 12 and
    // so on up to 1200.
    for (int i = 1; i <= 200; ++i) text += std::to_string(i * 6) + ".0\n";
    const auto parsed = RzScalaFile::parseScl(text);
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(parsed.scale.noteCount, 128);
    EXPECT_EQ(parsed.scale.degreeCents[127], 762.0);
    EXPECT_EQ(parsed.scale.periodCents, 1200.0);
}

TEST(RzScalaFile, MalformedTextIsRefusedWithItsReasonAndLine) {
    const struct {
        const char* text;
        RzScalaError error;
        int line;
    } cases[] = {
        {"Desc\ntwelve\n100.0\n", RzScalaError::BadCount, 2},
        {"Desc\n-3\n100.0\n", RzScalaError::BadCount, 2},
        {"Desc\n99999999999999999999\n", RzScalaError::BadCount, 2},
        {"! c\nDesc\n2\n0\n2/1\n", RzScalaError::BadPitch, 4},
        {"Desc\n2\n100.0\n1/0\n", RzScalaError::BadPitch, 4},
        {"Desc\n2\n−3/2\n2/1\n", RzScalaError::BadPitch, 3}, // typographic minus sign
        {"Desc\n2\n-3/2\n2/1\n", RzScalaError::BadPitch, 3},
        {"Desc\n1\nfoo\n", RzScalaError::BadPitch, 3},
        {"Desc\n3\n100.0\n2/1\n", RzScalaError::MissingPitches, 0},
        {"Desc\n5\n", RzScalaError::MissingPitches, 0},
    };
    for (const auto& c : cases) {
        const auto parsed = RzScalaFile::parseScl(c.text);
        EXPECT_FALSE(parsed.ok()) << c.text;
        EXPECT_EQ(parsed.error, c.error) << c.text;
        EXPECT_EQ(parsed.line, c.line) << c.text;
        EXPECT_STRNE(rz::tuning::describe(parsed.error), "");
    }
}

TEST(RzScalaFile, EqualTemperaments) {
    const RzScalaFile twelve = RzScalaFile::equalTemperament(12);
    EXPECT_EQ(twelve.noteCount, 12);
    EXPECT_EQ(twelve.periodCents, 1200.0);
    for (int k = 0; k < 12; ++k) EXPECT_EQ(twelve.degreeCents[static_cast<size_t>(k)], 100.0 * k);

    const RzScalaFile nineteen = RzScalaFile::equalTemperament(19);
    EXPECT_EQ(nineteen.noteCount, 19);
    // 1200 / 19 has no exact double value, so this comparison allows for rounding; the whole-cent
    // steps of twelve degrees are compared exactly.
    EXPECT_DOUBLE_EQ(nineteen.degreeCents[1], 1200.0 / 19);

    const RzScalaFile wide = RzScalaFile::equalTemperament(200);
    EXPECT_EQ(wide.noteCount, 128);
    EXPECT_EQ(wide.degreeCents[1], 6.0);
    EXPECT_EQ(wide.degreeCents[127], 762.0);
    // The step is 1200 / 200 = 6 and 128 degrees are kept, so the period is 128 * 6 = 768. With
    // 1200, the wrap from degree 127 would jump by 438 cents.
    EXPECT_EQ(wide.periodCents, 768.0); // period + one step keeps stepping by 6 cents

    for (int n : {0, -5}) {
        const RzScalaFile none = RzScalaFile::equalTemperament(n);
        // The count is kept as given, zero or negative, so code that divides or wraps by noteCount
        // has to check it first.
        EXPECT_EQ(none.noteCount, n);
        for (double cents : none.degreeCents) EXPECT_EQ(cents, 0.0);
    }
}

} // namespace
