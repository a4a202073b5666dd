// The choice widgets' rules without Qt: choosing through the binding, the selector's segment spans
// and dividers, the chip grid's columns and lazy rows, the metrics table and label fitting.
#include "kit/model/ChipGridLayout.h"
#include "kit/model/ChoiceMetrics.h"
#include "kit/model/OrvaneOption.h"
#include "kit/model/SelectorLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace MirelumeApp;

// The test below offers options for free and sync but none for midi, which gives it a selection
// that matches nothing.
enum class Clock { free, sync, midi };

TEST(ChoiceList, ChosenIsReadAfreshAndChoosingWritesEvenTheSameValue) {
    // Starts on the second option. The three valid choices below then write false, false and true;
    // the repeated false shows that choosing doesn't compare with the current value first.
    bool selection = true;
    std::vector<bool> writes;
    auto choices = makeChoices<bool>({[&] { return selection; },
                                      [&](bool v) {
                                          writes.push_back(v);
                                          selection = v;
                                      }},
                                     {{"FREE", false}, {"SYNC", true}});
    ASSERT_EQ(choices->size(), 2u);
    EXPECT_EQ(choices->label(0), "FREE");
    EXPECT_FALSE(choices->chosen(0));
    EXPECT_TRUE(choices->chosen(1));
    choices->choose(0);
    EXPECT_TRUE(choices->chosen(0)); // no cached state
    choices->choose(0);
    choices->choose(1);
    EXPECT_EQ(writes, (std::vector<bool>{false, false, true}));
    choices->choose(7); // out of range: nothing
    EXPECT_EQ(writes.size(), 3u);
}

TEST(ChoiceList, ASelectionMatchingNoOptionChoosesNone) {
    Clock selection = Clock::midi;
    auto choices = makeChoices<Clock>({[&] { return selection; }, [&](Clock v) { selection = v; }},
                                      {{"FREE", Clock::free}, {"SYNC", Clock::sync}});
    EXPECT_FALSE(choices->chosen(0));
    EXPECT_FALSE(choices->chosen(1));
}

// Each case gives the option values and the expected spans. Filling shares the offered width, less
// 1 for each divider, equally: two in 200 get (200 - 1) / 2 = 99.5 each, and the second starts at
// 100.5. Hugging ignores the offered width and pads each label on both sides: 30 + 2 * 15 = 60 and
// 12.5 + 30 = 42.5, with the divider 103.5 in all. When the dividers alone exceed the offer,
// segments shrink to 0 and the total width is that of the dividers.
TEST(SelectorLayout, SpansAndDividers) {
    struct Case {
        const char* name;
        std::vector<int> values;
        double offered;
        bool hugs;
        std::vector<double> labels;
        std::vector<SegmentSpan> segments;
        std::vector<double> dividers;
        double width;
    };
    const std::vector<Case> cases = {
        {"two filling 200", {0, 1}, 200, false, {}, {{0, 99.5}, {100.5, 99.5}}, {99.5}, 200},
        {"three filling 100",
         {0, 1, 2},
         100,
         false,
         {},
         {{0, 98.0 / 3}, {98.0 / 3 + 1, 98.0 / 3}, {2 * 98.0 / 3 + 2, 98.0 / 3}},
         {98.0 / 3, 2 * 98.0 / 3 + 1},
         100},
        {"one option", {4}, 120, false, {}, {{0, 120}}, {}, 120},
        {"none", {}, 120, false, {}, {}, {}, 0},
        {"narrower than its dividers", {0, 1, 2}, 1, false, {}, {{0, 0}, {1, 0}, {2, 0}}, {0, 1}, 2},
        {"hugging", {0, 1}, 500, true, {30, 12.5}, {{0, 60}, {61, 42.5}}, {60}, 103.5},
        {"compact hugging pads 11", {0, 1}, 0, true, {10, 10}, {{0, 32}, {33, 32}}, {32}, 65},
        // A value equal to the last one's is followed by no divider.
        {"repeated last value",
         {1, 0, 1},
         100,
         false,
         {},
         {{0, 99.0 / 3}, {99.0 / 3, 99.0 / 3}, {2 * 99.0 / 3 + 1, 99.0 / 3}},
         {2 * 99.0 / 3},
         100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int selection = -1;
        std::vector<OrvaneOption<int>> options;
        for (int v : c.values) options.push_back({std::to_string(v), v});
        auto choices = makeChoices<int>({[&] { return selection; }, [&](int v) { selection = v; }}, options);
        // The padding hangs on the case's name: one containing "compact" is laid out with 11, the
        // others with 15. Renaming a case can therefore change its expected numbers.
        const double pad = std::string(c.name).find("compact") != std::string::npos ? 11 : 15;
        const SelectorGeometry g =
            layoutSelector(selectorDividers(*choices), c.offered, c.hugs, c.labels, pad);
        // Stops the test on a wrong count, since the loop below would otherwise index past the end
        // of the result.
        ASSERT_EQ(g.segments.size(), c.segments.size());
        for (std::size_t i = 0; i < c.segments.size(); ++i) {
            EXPECT_NEAR(g.segments[i].x, c.segments[i].x, 1e-9) << i;
            EXPECT_NEAR(g.segments[i].width, c.segments[i].width, 1e-9) << i;
        }
        ASSERT_EQ(g.dividers.size(), c.dividers.size());
        for (std::size_t i = 0; i < c.dividers.size(); ++i) EXPECT_NEAR(g.dividers[i], c.dividers[i], 1e-9);
        EXPECT_NEAR(g.width, c.width, 1e-9);
    }
}

TEST(SelectorLayout, HitsLandOnSegmentsNotDividers) {
    // The flags say, for each option, whether a divider follows it. The segments cover 0 to 99.5
    // and 100.5 to 200 with the divider between; a segment includes its left edge and excludes its
    // right one, so 100.5 hits segment 1 and 200 hits nothing.
    const SelectorGeometry g = layoutSelector({true, false}, 200, false, {}, 15);
    EXPECT_EQ(segmentAt(g, 0), 0);
    EXPECT_EQ(segmentAt(g, 99.4), 0);
    EXPECT_EQ(segmentAt(g, 100), -1);
    EXPECT_EQ(segmentAt(g, 100.5), 1);
    EXPECT_EQ(segmentAt(g, 199.9), 1);
    EXPECT_EQ(segmentAt(g, 200), -1);
    EXPECT_EQ(segmentAt(g, -1), -1);
}

// The expected columns follow from a gap of 6: as many as fit at the minimum width, then stretched
// to fill. For 200 and 40 that is 206 / 46, so 4 columns of (200 - 3 * 6) / 4 = 45.5. At 86 two
// fit exactly, at 85.9 one takes the whole width. A width that is too small, negative or not a
// number still gives one column at the minimum, and the count stops at 4096 when the minimum is 0.
TEST(ChipGridLayout, ColumnRule) {
    struct Case {
        double width;
        double minimum;
        int columns;
        double columnWidth;
    };
    const std::vector<Case> cases = {
        {200, 40, 4, 45.5},
        {30, 40, 1, 40},
        {40, 40, 1, 40},
        {86, 40, 2, 40},
        {85.9, 40, 1, 85.9},
        {0, 40, 1, 40},
        {-10, 40, 1, 40},
        {std::numeric_limits<double>::quiet_NaN(), 40, 1, 40},
        {1e9, 0, 4096, (1e9 - 6 * 4095) / 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " / " << c.minimum);
        const ChipGridLayout g = chipGridLayout(c.width, c.minimum);
        EXPECT_EQ(g.columns, c.columns);
        EXPECT_NEAR(g.columnWidth, c.columnWidth, 1e-9);
    }
}

TEST(ChipGridLayout, CellsFillRowByRowCentredInTheWidth) {
    const ChipGridLayout g = chipGridLayout(200, 40);
    EXPECT_DOUBLE_EQ(g.originX(), 0);
    // The second argument is the row height. Index 4 with 4 columns is the first cell of row 1, at
    // y = 28 + 6 = 34; index 1 starts after one column and one gap, at 45.5 + 6 = 51.5.
    const GridCell fifth = g.cell(4, 28);
    EXPECT_DOUBLE_EQ(fifth.x, 0);
    EXPECT_DOUBLE_EQ(fifth.y, 34);
    const GridCell second = g.cell(1, 28);
    EXPECT_DOUBLE_EQ(second.x, 51.5);
    EXPECT_DOUBLE_EQ(second.width, 45.5);
    EXPECT_EQ(g.rowCount(0), 0);
    EXPECT_EQ(g.rowCount(9), 3);
    EXPECT_DOUBLE_EQ(g.height(9, 28), 3 * 28 + 2 * 6);
    EXPECT_DOUBLE_EQ(g.height(0, 28), 0);
    // Narrower than one column: the column overhangs both sides equally.
    const ChipGridLayout narrow = chipGridLayout(30, 40);
    // Half of the missing 10 on each side: (30 - 40) / 2 = -5.
    EXPECT_DOUBLE_EQ(narrow.originX(), -5);
}

// The range is half open and is clipped to the rows that exist. For the band 340 to 440, row 10
// starts at 340 and row 12 at 408, while row 13 starts at 442, outside the band; with one spare
// row on each side that gives 9 up to but not including 14. With 200 options there are 50 rows, so
// the last band can't add a row at its end.
TEST(ChipGridLayout, RowsForAVisibleBandWithOneRowEitherSide) {
    const ChipGridLayout g = chipGridLayout(200, 40); // 4 columns, rows every 34 points
    struct Case {
        double top, bottom;
        std::size_t options;
        int first, end;
    };
    const std::vector<Case> cases = {
        {0, 100, 200, 0, 4},       // rows 0..2 visible, row 3 about to scroll in
        {340, 440, 200, 9, 14},    // rows 10..12 visible
        {1600, 1800, 200, 46, 50}, // the end of 50 rows
        {0, 100, 3, 0, 1},         {0, 100, 0, 0, 0}, {100, 100, 200, 0, 0}, // nothing visible
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.top << ".." << c.bottom);
        const RowRange r = g.rowsFor(c.top, c.bottom, 28, c.options);
        EXPECT_EQ(r.first, c.first);
        EXPECT_EQ(r.end, c.end);
    }
}

TEST(ChoiceMetrics, RegularAndCompactTable) {
    const ChoiceMetrics r = choiceMetrics(false);
    const ChoiceMetrics c = choiceMetrics(true);
    const std::vector<std::pair<double, double>> pairs = {
        {r.fontPixelSize, 11},  {r.tracking, 0},        {r.cornerRadius, 12}, {r.chipPaddingH, 10},
        {r.chipPaddingV, 7},    {r.segmentPaddingV, 9}, {r.hugPaddingH, 15},  {c.fontPixelSize, 9},
        {c.tracking, 0.5},      {c.cornerRadius, 7},    {c.chipPaddingH, 9},  {c.chipPaddingV, 4},
        {c.segmentPaddingV, 5}, {c.hugPaddingH, 11},
    };
    for (std::size_t i = 0; i < pairs.size(); ++i) EXPECT_EQ(pairs[i].first, pairs[i].second) << i;
    EXPECT_FALSE(r.monospaced);
    EXPECT_TRUE(c.monospaced);
    EXPECT_EQ(r.weight, 600);
    EXPECT_EQ(c.weight, 600);
    // The strip heights with the bundled fonts' line heights.
    EXPECT_EQ(paddedLineHeight(13.312, r.segmentPaddingV), 32);
    EXPECT_EQ(paddedLineHeight(11.891, c.segmentPaddingV), 22);
    EXPECT_EQ(paddedLineHeight(13.312, r.chipPaddingV), 28);
    EXPECT_EQ(paddedLineHeight(11.891, c.chipPaddingV), 20);
}

// The scale is available over natural width, held between 0.7 and 1. A label of 50 in 35 lands
// exactly on 0.7 and still fits; in 30 it would need 0.6, so it stays at 0.7 and is cut. A natural
// width of 0 must give scale 1 and not 0 / 0.
TEST(ChoiceMetrics, LabelsShrinkToSeventyPercentThenAreCut) {
    struct Case {
        double natural, available, scale;
        bool truncated;
    };
    const std::vector<Case> cases = {
        {50, 60, 1, false},  {50, 50, 1, false}, {50, 40, 0.8, false}, {50, 35, 0.7, false},
        {50, 30, 0.7, true}, {50, 0, 0.7, true}, {0, 0, 1, false},
    };
    for (const Case& c : cases) {
        const LabelFit fit = fitLabel(c.natural, c.available);
        EXPECT_NEAR(fit.scale, c.scale, 1e-12) << c.natural << " in " << c.available;
        EXPECT_EQ(fit.truncated, c.truncated) << c.natural << " in " << c.available;
    }
}

} // namespace
