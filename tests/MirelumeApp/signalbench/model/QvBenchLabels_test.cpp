// The label tables and formatters (rounding halves away from zero in single precision, clamping
// before indexing, U+2212 minus, U+2014 dash, U+221E infinity), the stage names and the LFO shape
// names.
#include "signalbench/model/QvBenchLabels.h"
#include "signalbench/model/QvBenchStageNames.h"
#include "AppTestNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace MirelumeApp;
using namespace MirelumeApp::QvBenchLabels;

const std::string M = "\u2212";
const std::string kDash = "\u2014";
// A dash followed by infinity stands for a level too low or not finite; the plain dash is the
// fallback of the formatters that do not show levels.
const std::string kNoLevel = "\u2014\u221E";
using app_test::kInf;

// The table-backed formatters turn a value into a rounded, clamped index. Clamping must happen
// while the value is still a float, since 1e30 would not fit an integer.
TEST(BenchLabels, FormattersClampRoundAndLookUp) {
    struct Case {
        const char* what;
        std::function<std::string(float)> format;
        float x;
        std::string expected;
    };
    auto t = [](float x) { return tenths(x); };
    auto s2 = [](float x) { return signed2(x); };
    auto u2 = [](float x) { return unit2(x); };
    // A value that rounds to zero loses its minus: -0.04 is -0.4 tenths and prints 0.0, while
    // -0.06 rounds to one tenth below. Infinity is not clamped to 300 but treated like NaN.
    const Case cases[] = {
        {"tenths", t, -0.04f, "0.0"},
        {"tenths", t, -0.06f, M + "0.1"},
        {"tenths", t, 301.0f, "300.0"},
        {"tenths", t, -500.0f, M + "120.0"},
        {"tenths", t, std::nanf(""), kDash},
        {"tenths", t, kInf, kDash},
        {"tenths", t, 1e30f, "300.0"},
        {"tenths", t, 12.25f, "12.3"},
        {"signed2", s2, 0.0f, "+0.00"},
        {"signed2", s2, -0.004f, "+0.00"},
        {"signed2", s2, 12.0f, "+9.99"},
        {"signed2", s2, -0.016f, M + "0.02"},
        {"signed2", s2, -1e30f, M + "9.99"},
        {"signed2", s2, std::nanf(""), kDash},
        {"unit2", u2, -0.3f, "0.00"},
        {"unit2", u2, 0.999f, "1.00"},
        {"unit2", u2, 7.0f, "1.00"},
        {"unit2", u2, 0.5f, "0.50"},
        {"dbLabel", dbLabel, 0.04f, "0.0"},
        {"dbLabel", dbLabel, 0.05f, "+0.1"},
        {"dbLabel", dbLabel, -100.0f, M + "100.0"},
        {"dbLabel", dbLabel, -100.5f, kNoLevel},
        {"dbLabel", dbLabel, kInf, kNoLevel},
        {"dbLabel", dbLabel, std::nanf(""), kNoLevel},
        {"fmtDb", fmtDb, 0.0f, "+0.0"},
        {"fmtDb", fmtDb, -3.26f, M + "3.3"},
        {"fmtDb", fmtDb, -101.0f, kNoLevel},
        {"fmtDb", fmtDb, 6.04f, "+6.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " of " + std::to_string(c.x));
        EXPECT_EQ(c.format(c.x), c.expected);
    }
    // Whole numbers share the range of the tenths, -120 to 300, and stop at its ends.
    EXPECT_EQ(intLabel(-500), M + "120");
    EXPECT_EQ(intLabel(1000), "300");
    EXPECT_EQ(intLabel(-7), M + "7");
}

TEST(BenchLabels, TablesHoldEveryValueOnce) {
    struct Row {
        // A reference avoids copying tables of up to 4201 strings into the rows.
        const std::vector<std::string>& table;
        std::size_t size;
        std::size_t index;
        std::string expected;
    };
    // The index is the distance from the table's lowest value in its own steps: -0.1 in tenths is
    // (-0.1 + 120) * 10 = 1199. Signed hundredths run from -999 to 999, so zero sits at 999. Note
    // 61 is 5 * 12 + 1, the C sharp of octave 5 - 1 = 4.
    const Row rows[] = {
        {intLabels(), 421, 0, M + "120"},       {intLabels(), 421, 120, "0"},
        {intLabels(), 421, 420, "300"},         {tenthsLabels(), 4201, 1199, M + "0.1"},
        {tenthsLabels(), 4201, 1200, "0.0"},    {tenthsLabels(), 4201, 4200, "300.0"},
        {signed2Labels(), 1999, 0, M + "9.99"}, {signed2Labels(), 1999, 999, "+0.00"},
        {signed2Labels(), 1999, 1998, "+9.99"}, {unit2Labels(), 101, 7, "0.07"},
        {unit2Labels(), 101, 100, "1.00"},      {noteNames(), 128, 0, "C-1"},
        {noteNames(), 128, 61, "C#4"},          {noteNames(), 128, 127, "G9"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.expected);
        // The size is asserted first so that a short table ends the test before the index reads
        // past it.
        ASSERT_EQ(r.table.size(), r.size);
        EXPECT_EQ(r.table[r.index], r.expected);
    }
    // The sum 421 + 4201 + 1999 + 101 + 128 pins the total number of prepared strings.
    EXPECT_EQ(intLabels().size() + tenthsLabels().size() + signed2Labels().size() + unit2Labels().size() +
                  noteNames().size(),
              6850u);
}

TEST(BenchLabels, StagesAndShapesHaveTheirNames) {
    // The order has to follow benchIndex, since the stage's index picks the expected name. A stage
    // added without an entry here would read past the end of this list.
    const std::vector<std::string> cards{
        "INPUT",      "EXC IN",  "RES A", "RES B \u00B7 DRONE", "VOICES \u00B7 DRY", "CLOUD", "DELAY",
        "REVERB WET", "LIMITER", "OUTPUT"};
    for (QvBenchStage stage : kBenchAllStages)
        EXPECT_EQ(QvBenchStageNames::cardName(stage), cards[benchIndex(stage)]);
    EXPECT_STREQ(QvBenchStageNames::sourceDescription(QvBenchStage::delay), "no tap yet (Tier 1)");
    EXPECT_STREQ(QvBenchStageNames::sourceDescription(QvBenchStage::limiter),
                 "mirrors OUT until the Tier 1 pre-limit tap");
    EXPECT_STREQ(QvBenchStageNames::fullName(QvBenchStage::exciter),
                 "Exciter input \u2014 bloom, strum and external input only");
    EXPECT_STREQ(QvBenchStageNames::sourceDescription(QvBenchStage::input),
                 "qv_get_input_level (reads \u2014\u221E in instrument mode)");
    const std::vector<std::string> shapes{"SINE", "TRI", "SAW", "SQUARE", "RANDOM", "S&H"};
    // A shape's position is its number, so reordering the names would mislabel the shapes even
    // with the same six texts.
    for (std::size_t i = 0; i < shapes.size(); ++i) EXPECT_EQ(QvModShapes::names[i], shapes[i]);
}

} // namespace
