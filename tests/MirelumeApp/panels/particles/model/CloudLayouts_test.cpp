// The particles panel's four containers as arithmetic: line breaking, bottom-aligned lines, bands
// peeled off the front and stretched, the head grids at the widths where their column counts
// change, and a width that is not a number.
#include "panels/particles/model/CloudLayouts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace MirelumeApp::CloudLayouts;

constexpr double kNaNDouble = std::numeric_limits<double>::quiet_NaN();

TEST(KnobFlowLayout, WrapsAtTheExactWidth) {
    const KnobFlow flow{10, 8};
    const std::vector<Size> knobs{{50, 60}, {50, 60}, {50, 60}};
    // 50 + 10 + 50 = 110 fits exactly; one point less wraps the second knob.
    EXPECT_EQ(flow.lineBreaks(110, knobs), (Lines{{0, 1}, {2}}));
    EXPECT_EQ(flow.lineBreaks(109, knobs), (Lines{{0}, {1}, {2}}));
    EXPECT_EQ(flow.sizeThatFits(110.0, knobs), (Size{110, 128}));
    EXPECT_EQ(flow.sizeThatFits(std::nullopt, knobs), (Size{170, 60}));
    EXPECT_EQ(flow.sizeThatFits(kNaNDouble, knobs), (Size{170, 60}));
    EXPECT_EQ(flow.sizeThatFits(100.0, {}), (Size{0, 0}));
}

TEST(KnobFlowLayout, ShorterKnobsShareTheLinesBottom) {
    const KnobFlow flow{10, 8};
    const std::vector<Size> knobs{{50, 60}, {54, 40}, {200, 30}};
    const auto placed = flow.place({5, 7, 120, 300}, knobs);
    EXPECT_EQ(placed[0], (Placement{5, 7, {50, 60}}));
    EXPECT_EQ(placed[1], (Placement{65, 27, {54, 40}}));
    // Wider than the bounds: a line of its own at its full width.
    EXPECT_EQ(placed[2], (Placement{5, 7 + 60 + 8, {200, 30}}));
    // A width that is not a number places everything on one line at real coordinates.
    for (const Placement& p : flow.place({0, 0, kNaNDouble, 10}, knobs))
        EXPECT_FALSE(std::isnan(p.x) || std::isnan(p.y));
}

TEST(BandFlowLayout, PeelsFromTheFrontAndStretchesLoneBands) {
    const BandFlow flow{16, 10};
    const std::vector<Size> bands{{100, 80}, {120, 90}, {130, 70}};
    const ConstrainedHeight tall = [](std::size_t i, double) { return i == 0 ? 150.0 : 999.0; };
    // A and B would fit together at 270, but the rest is peeled from the front: [A], [B, C].
    EXPECT_EQ(flow.lineBreaks(270, bands), (Lines{{0}, {1, 2}}));
    EXPECT_EQ(flow.lineBreaks(200, bands), (Lines{{0}, {1}, {2}}));
    EXPECT_EQ(flow.sizeThatFits(270.0, bands, tall), (Size{270, 150 + 10 + 90}));
    const auto placed = flow.place({0, 0, 270, 400}, bands, tall);
    EXPECT_EQ(placed[0], (Placement{0, 0, {270, 150}}));
    EXPECT_EQ(placed[1], (Placement{0, 160, {120, 90}}));
    EXPECT_EQ(placed[2], (Placement{136, 160, {130, 70}}));
    EXPECT_EQ(flow.sizeThatFits(std::nullopt, bands, tall), (Size{382, 90}));
    EXPECT_EQ(flow.sizeThatFits(kNaNDouble, bands, tall), (Size{382, 90}));
}

TEST(BandFlowLayout, OneBandKeepsItsIdealSize) {
    const BandFlow flow{16, 10};
    const std::vector<Size> band{{100, 80}};
    const ConstrainedHeight tall = [](std::size_t, double) { return 500.0; };
    EXPECT_EQ(flow.sizeThatFits(600.0, band, tall), (Size{100, 80}));
    EXPECT_EQ(flow.place({0, 0, 600, 400}, band, tall)[0], (Placement{0, 0, {100, 80}}));
}

TEST(HeadGrids, DesktopColumns) {
    const DesktopHeadKnobLayout grid{5};
    const std::vector<Size> knobs(4, Size{40, 70});
    auto placed = grid.place({0, 0, 240, 200}, knobs);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(placed[i], (Placement{i * 61.25, 0, {56.25, 70}}));
    placed = grid.place({0, 0, 200, 200}, knobs);
    EXPECT_EQ(placed[1], (Placement{102.5, 0, {97.5, 70}}));
    EXPECT_EQ(placed[2], (Placement{0, 78, {97.5, 70}}));
    EXPECT_EQ(grid.sizeThatFits(200.0, knobs), (Size{200, 148}));
    EXPECT_EQ(grid.sizeThatFits(80.0, knobs), (Size{113, 148}));
    EXPECT_EQ(grid.place({0, 0, 80, 200}, knobs)[3], (Placement{59, 78, {54, 70}}));
    EXPECT_EQ(grid.sizeThatFits(300.0, {}), (Size{300, 0}));
    EXPECT_EQ(grid.sizeThatFits(std::nullopt, {}), (Size{54, 0}));
    EXPECT_EQ(grid.sizeThatFits(kNaNDouble, knobs), (Size{231, 70}));
}

TEST(HeadGrids, IPadStudioColumns) {
    const IPadStudioHeadKnobLayout grid{8};
    const std::vector<Size> three(3, Size{40, 20});
    const auto placed = grid.place({0, 0, 100, 100}, three);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(placed[i], (Placement{0, i * 28.0, {100, 20}}));
    EXPECT_EQ(grid.sizeThatFits(100.0, three), (Size{100, 76}));
    EXPECT_EQ(grid.sizeThatFits(100.0, {}), (Size{0, 0}));
    EXPECT_TRUE(grid.place({0, 0, 100, 100}, {}).empty());
    // Two minimum cells fit: two columns.
    EXPECT_EQ(grid.metrics(three, 128.0).columns, 2u);
}

} // namespace
