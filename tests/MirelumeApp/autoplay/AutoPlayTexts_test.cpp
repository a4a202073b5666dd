// What the auto-player's small views show and write: the Turing strip's cells from the register
// word, the drift lane from the drift word, the gate fader's binding, and the captions and fader
// mappings of the auto configuration content.
#include "autoplay/model/AutoPlayTexts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using MirelumeApp::AutoConfigTexts;
using MirelumeApp::AutoGate;
using MirelumeApp::DriftLane;
using MirelumeApp::TuringPatternCells;
using OrvaneKit::AutoDivision;
using State = TuringPatternCells::CellState;

// Word layout, from the top: length in bits 24 and up, the generated flag in bit 20, the head in
// bits 16 to 19 and one bit per step in the low 16. Here 0x0C gives 12, 0x13 gives the flag plus
// head 3, and 0x0A5F gives the steps.
TEST(TuringPatternCells, AGeneratedPatternWhileOnShowsItsLength) {
    // Pattern bits 0x0A5F, head 3, generated, length 12.
    const auto t = TuringPatternCells::decode(0x0C130A5Fu, 8, true);
    // Fatal on purpose: the fixed indices below would read past the vector if the size were wrong.
    ASSERT_EQ(t.cells.size(), 12u);
    // Step 0 is the lowest bit: 0x0A5F has bits 0 to 4, 6, 9 and 11 set, which makes eight; bit 5
    // is the silent cell checked below.
    EXPECT_EQ(t.soundingCount(), 8);
    EXPECT_EQ(t.opacity, 1.0);
    // The head field counts from 0 and the cell number from 1, so head 3 is cell number 4.
    for (const auto& c : t.cells) EXPECT_EQ(c.head, c.number == 4) << c.number;
    EXPECT_EQ(t.cells[0].state, State::sounding);
    EXPECT_EQ(t.cells[5].state, State::silent);
    EXPECT_EQ(t.accessibleValue(), "12 steps, 8 sounding");
}

TEST(TuringPatternCells, WhileOffTheConfiguredStepsShowAndCutThePattern) {
    // Same word, but the second argument now sets the count instead of the length field. Only the
    // low byte 0x5F remains, with six bits set.
    const auto t = TuringPatternCells::decode(0x0C130A5Fu, 8, false);
    ASSERT_EQ(t.cells.size(), 8u);
    EXPECT_EQ(t.opacity, 0.45);
    EXPECT_EQ(t.accessibleValue(), "8 steps, 6 sounding");
    // A pattern shorter than the configured steps leaves empty cells after it.
    const auto shorter = TuringPatternCells::decode((4u << 24) | (1u << 20) | 0xFu, 8, false);
    ASSERT_EQ(shorter.cells.size(), 8u);
    EXPECT_EQ(shorter.cells[3].state, State::sounding);
    EXPECT_EQ(shorter.cells[4].state, State::empty);
}

TEST(TuringPatternCells, WithoutAPatternEveryCellIsEmptyWithoutAHead) {
    // The length field still says 12 and the head field 3; with the flag clear both are ignored
    // and the configured 8 steps are used.
    const auto t = TuringPatternCells::decode(0x0C030A5Fu, 8, true); // bit 20 clear
    ASSERT_EQ(t.cells.size(), 8u);
    for (const auto& c : t.cells) {
        EXPECT_EQ(c.state, State::empty);
        EXPECT_FALSE(c.head);
    }
    EXPECT_EQ(t.accessibleValue(), "8 steps, pattern not generated yet");
    EXPECT_EQ(TuringPatternCells::decode(0, 0, true).cells.size(), 1u) << "steps clamp to 1";
    EXPECT_EQ(TuringPatternCells::decode(0, 40, true).cells.size(), 16u) << "and to 16";
}

// The length is clamped to 1 to 16 when decoded, so a damaged register word can't yield zero cells
// or more cells than there are pattern bits.
TEST(TuringPatternCells, LengthFieldAndHeadEdges) {
    struct Case {
        std::uint32_t lengthField;
        std::size_t cells;
    } cases[] = {{0, 1}, {1, 1}, {16, 16}, {17, 16}, {31, 16}};
    for (const auto& c : cases) {
        const auto t = TuringPatternCells::decode((c.lengthField << 24) | (1u << 20) | 0xFFFFu, 8, true);
        EXPECT_EQ(t.cells.size(), c.cells) << c.lengthField;
    }
    // A head at or past the pattern cells marks nothing.
    const auto t = TuringPatternCells::decode((4u << 24) | (1u << 20) | (6u << 16) | 0xFu, 8, false);
    // Head 6 would fall on one of the eight cells drawn, but the pattern has only four, so the
    // limit is the pattern length, not the cell count.
    for (const auto& c : t.cells) EXPECT_FALSE(c.head);
}

TEST(DriftLane, CellsUpToThirtySixThenATrackWithAMarker) {
    // Position in the low byte, span in the next, valid flag in bit 16. Positions run from 0 to
    // the span inclusive, so span 7 needs 8 cells.
    const auto cells = DriftLane::decode(0x00010703u);
    EXPECT_TRUE(cells.showsCells());
    EXPECT_EQ(cells.cellCount(), 8);
    EXPECT_EQ(cells.position, 3) << "the fourth cell";
    EXPECT_EQ(DriftLane::decode(0x00012300u).cellCount(), 36); // span 35
    for (std::uint32_t span : {36u, 255u}) {
        const auto d = DriftLane::decode(0x00010000u | (span << 8));
        EXPECT_TRUE(d.showsTrack()) << span;
        EXPECT_EQ(d.cellCount(), 0);
    }
    // Span is 0x24 = 36 and the marker travels 197 of the 200 units: 18 / 36 * 197 = 98.5.
    struct Case {
        std::uint32_t position;
        double x;
    } cases[] = {{18, 98.5}, {0, 0.0}, {36, 197.0}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(DriftLane::decode(0x00012400u | c.position).markerX(200), c.x) << c.position;
    EXPECT_FALSE(DriftLane::decode(0x00000703u).valid) << "bit 16 clear";
    EXPECT_FALSE(DriftLane::decode(0x00010003u).valid) << "span 0";
}

TEST(AutoGate, PositionsMapOntoTheGateFraction) {
    OrvaneKit::AutoConfig config;
    // The fader covers 0.05 to 1.0. The expected value is the float 0.05f widened, since the
    // double 0.05 differs from it and the comparison is exact.
    EXPECT_EQ(AutoGate::withPosition(config, 0.0f).gateFraction, static_cast<double>(0.05f));
    EXPECT_EQ(AutoGate::format(0.0f), "5%");
    EXPECT_EQ(AutoGate::withPosition(config, 1.0f).gateFraction, 1.0);
    EXPECT_EQ(AutoGate::format(1.0f), "100%");
    EXPECT_EQ(AutoGate::format(AutoGate::kDefaultPosition), "60%");
    config.gateFraction = 0.6;
    // Inverse mapping: (0.6 - 0.05) / 0.95 = 0.5789474.
    EXPECT_FLOAT_EQ(AutoGate::position(config), 0.5789474f);
    config.gateFraction = 0.0;
    EXPECT_LT(AutoGate::position(config), 0.0f) << "not clamped";
    // Writing does clamp, unlike reading: NaN lands on the lower end and 2.0 on the upper.
    EXPECT_EQ(AutoGate::withPosition(config, std::nanf("")).gateFraction, static_cast<double>(0.05f));
    EXPECT_EQ(AutoGate::withPosition(config, 2.0f).gateFraction, 1.0);
}

// 0.257 gives 25.7 and is cut to 25. The 0.29f case depends on float arithmetic: times 100 it
// rounds to exactly 29, while the same product in double stays just below and would be cut to 28.
TEST(AutoConfigTexts, PercentCaptionsCutTowardZeroInSinglePrecision) {
    struct Case {
        float depth;
        const char* text;
    } depths[] = {{0.25f, "DEPTH \u00b7 25%"},
                  {0.257f, "DEPTH \u00b7 25%"},
                  {0.29f, "DEPTH \u00b7 29%"},
                  {1.0f, "DEPTH \u00b7 100%"},
                  {0.0f, "DEPTH \u00b7 0%"}};
    for (const auto& c : depths) EXPECT_EQ(AutoConfigTexts::depthCaption(c.depth), c.text) << c.depth;
    // The words replace the number from 0.999 for loop and 0.995 for probability; just below,
    // cutting leaves 99%, so neither caption shows 100%.
    EXPECT_EQ(AutoConfigTexts::loopCaption(0.999f), "LOOP \u00b7 LOCKED");
    EXPECT_EQ(AutoConfigTexts::loopCaption(0.9989f), "LOOP \u00b7 99% held");
    EXPECT_EQ(AutoConfigTexts::probabilityCaption(0.995f), "PROB \u00b7 every note");
    EXPECT_EQ(AutoConfigTexts::probabilityCaption(0.994f), "PROB \u00b7 99%");
    // Infinity, NaN and values too large for an integer give "0", as converting them to an integer
    // would be undefined behaviour.
    EXPECT_EQ(AutoConfigTexts::percent(std::numeric_limits<float>::infinity()), "0");
    EXPECT_EQ(AutoConfigTexts::percent(std::nanf("")), "0");
    EXPECT_EQ(AutoConfigTexts::percent(1e30f), "0");
}

TEST(AutoConfigTexts, RateCaptionsAndFaders) {
    // One quarter lasts 60 / 120 = 0.5 s. Four bars count as 16 quarters, so at tempo 20 they last
    // 16 * 3 = 48 s.
    EXPECT_EQ(AutoConfigTexts::syncedRateCaption(AutoDivision::quarter, 120),
              "RATE \u00b7 1/4 \u00b7 every 0.5 s");
    EXPECT_NE(AutoConfigTexts::syncedRateCaption(AutoDivision::fourBars, 20).find("every 48 s"),
              std::string::npos);
    EXPECT_NE(AutoConfigTexts::syncedRateCaption(AutoDivision::thirtySecond, 300).find("every 0.025 s"),
              std::string::npos);
    // Without a usable tempo the caption keeps the division and drops the duration.
    EXPECT_EQ(AutoConfigTexts::syncedRateCaption(AutoDivision::quarter, 0), "RATE \u00b7 1/4");
    EXPECT_EQ(AutoConfigTexts::syncedRateCaption(AutoDivision::quarter, std::nan("")), "RATE \u00b7 1/4");
    EXPECT_EQ(AutoConfigTexts::freeRateCaption(0.75), "RATE \u00b7 every 0.75 s");
    EXPECT_EQ(AutoConfigTexts::freeRateReadout(0.75), "0.75 s");
    EXPECT_EQ(AutoConfigTexts::freeRateCaption(4), "RATE \u00b7 every 4 s");

    // The fader is logarithmic from 0.25 to 4 s, a factor of 16: 0.75 s is three times the
    // minimum, so its position is log 3 / log 16 = 0.396. Zero and negative times have no
    // logarithm and return an empty optional.
    EXPECT_DOUBLE_EQ(AutoConfigTexts::freeRateSeconds(0.0f), 0.25);
    EXPECT_DOUBLE_EQ(AutoConfigTexts::freeRateSeconds(1.0f), 4.0);
    EXPECT_NEAR(*AutoConfigTexts::freeRatePosition(0.75), 0.39624062, 1e-6);
    EXPECT_FALSE(AutoConfigTexts::freeRatePosition(0.0)) << "drawn at the left end, nothing written";
    EXPECT_FALSE(AutoConfigTexts::freeRatePosition(-1.0));

    // Position times 15 is rounded to an index: 0.5 gives 7.5, which becomes 8, the quarter.
    EXPECT_EQ(AutoConfigTexts::division(0.5f), AutoDivision::quarter);
    EXPECT_EQ(AutoConfigTexts::division(0.0f), AutoDivision::thirtySecond);
    EXPECT_EQ(AutoConfigTexts::division(1.0f), AutoDivision::fourBars);
    // Out-of-range and NaN positions fall back to the dotted quarter instead of being clamped to
    // an end.
    EXPECT_EQ(AutoConfigTexts::division(2.0f), AutoDivision::quarterDotted);
    EXPECT_EQ(AutoConfigTexts::division(std::nanf("")), AutoDivision::quarterDotted);
    // Round trip over the enum's listed values: rounding must bring each position back to its own
    // division, or a redraw could change the setting.
    for (auto d : OrvaneKit::EnumCases<AutoDivision>::values)
        EXPECT_EQ(AutoConfigTexts::division(AutoConfigTexts::divisionPosition(d)), d);
    // Index 8 of 0 to 15: 8 / 15 = 0.5333. Reordering or adding divisions moves this value.
    EXPECT_FLOAT_EQ(AutoConfigTexts::divisionPosition(AutoDivision::quarter), 0.53333336f);
}

} // namespace
