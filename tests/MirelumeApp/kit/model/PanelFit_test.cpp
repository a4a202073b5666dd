// Fit-to-height: the scale function, and the fitted layout size over a synthetic flow content
// (cells wrapping at the laid-out width) — the search, the refinement, the floor at half size, the
// empty slot, the cache and the measurement budget.
#include "kit/model/PanelFit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using MirelumeApp::FitRect;
using MirelumeApp::fitScale;
using MirelumeApp::FitSize;
using MirelumeApp::QvPanelFitLayout;

// N cells of CW × CH, as many per row as fit the width (at least one).
struct Flow {
    int cells = 12;
    double cellWidth = 100;
    double cellHeight = 100;
    mutable std::vector<double> measuredWidths;

    double heightAt(double width) const {
        measuredWidths.push_back(width);
        const int perRow = std::max(1, static_cast<int>(std::floor(width / cellWidth)));
        return std::ceil(static_cast<double>(cells) / perRow) * cellHeight;
    }
    QvPanelFitLayout::HeightAtWidth measure() const {
        return [this](double w) { return heightAt(w); };
    }
};

TEST(FitScale, OuterOverInnerKeptBetweenOneThousandthAndOne) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double outer, inner, scale;
    };
    for (const Case& c : std::vector<Case>{{400, 800, 0.5},
                                           {400, 300, 1},
                                           {400, 400, 1},
                                           {0, 300, 1},
                                           {400, 0, 1},
                                           {-5, 300, 1},
                                           {inf, 300, 1},
                                           {400, inf, 1},
                                           {400, nan, 1},
                                           {nan, 300, 1},
                                           {1, 1e6, 0.001},
                                           {1, 1e9, 0.001}})
        EXPECT_DOUBLE_EQ(fitScale(c.outer, c.inner), c.scale) << c.outer << " / " << c.inner;
}

TEST(PanelFit, AnOpenProposalCountsAsTenPoints) {
    EXPECT_EQ(QvPanelFitLayout::sizeThatFits(std::nullopt, std::nullopt), (FitSize{10, 10}));
    EXPECT_EQ(QvPanelFitLayout::sizeThatFits(320, std::nullopt), (FitSize{320, 10}));
    EXPECT_EQ(QvPanelFitLayout::sizeThatFits(std::nullopt, 90), (FitSize{10, 90}));
    EXPECT_EQ(QvPanelFitLayout::sizeThatFits(320, 90), (FitSize{320, 90}));
}

// A 400-wide slot around 12 cells of 100 × 100 (300 high at 400).
TEST(PanelFit, TwelveCellsInSlotsOfSeveralHeights) {
    struct Case {
        double slotHeight;
        double width, height, scale, scaledHeight;
        std::size_t measurements;
    };
    const std::vector<Case> cases{
        // Fits at once (probe and the first step): laid out at the slot width, not scaled.
        {300, 400, 300, 1.0, 300, 2},
        {1000, 400, 300, 1.0, 300, 2},
        // The search stops at 0.83 (300 × 0.83 ≤ 250); the exact scale 250 / 300 still fits at 480.
        {250, 480, 300, 250.0 / 300.0, 250, 1 + 18 + 1},
        // Never fits: the search ends at half size, 800 wide, and the content stays taller than the
        // slot. The exact scale (0.4) is below 0.5, so no refinement.
        {80, 800, 200, 0.5, 100, 1 + 51},
        // Nothing to fit into.
        {0, 0, 0, 1.0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slotHeight);
        Flow flow;
        QvPanelFitLayout layout;
        const FitSize size = layout.fittedSize(flow.measure(), 400, c.slotHeight);
        EXPECT_DOUBLE_EQ(size.width, c.width);
        EXPECT_DOUBLE_EQ(size.height, c.height);
        const double scale = fitScale(400, size.width);
        EXPECT_NEAR(scale, c.scale, 1e-12);
        EXPECT_NEAR(size.height * scale, c.scaledHeight, 1e-9);
        EXPECT_EQ(flow.measuredWidths.size(), c.measurements);
        EXPECT_LE(flow.measuredWidths.size(),
                  static_cast<std::size_t>(QvPanelFitLayout::kMaximumMeasurements));
        // The probe is at the slot width.
        ASSERT_FALSE(flow.measuredWidths.empty());
        EXPECT_DOUBLE_EQ(flow.measuredWidths.front(), 400);
    }
}

TEST(PanelFit, TheRefinementTakesTheExactScale) {
    Flow flow;
    QvPanelFitLayout layout;
    layout.fittedSize(flow.measure(), 400, 250);
    // Probe, the steps 1.00 … 0.83, then W / (250 / 300).
    ASSERT_EQ(flow.measuredWidths.size(), 20u);
    EXPECT_NEAR(flow.measuredWidths[18], 400 / 0.83, 1e-9);
    EXPECT_DOUBLE_EQ(flow.measuredWidths[19], 480);
}

TEST(PanelFit, AScaleBetweenStepsIsRefinedOnlyWhenItStillFits) {
    // Content 100 high at any width up to 500 and 1000 high beyond: in a slot 87.3 high the search
    // stops at 0.87; the exact scale 0.873 lays it out at 458, where it still fits.
    auto measure = [](double w) { return w <= 500 ? 100.0 : 1000.0; };
    QvPanelFitLayout layout;
    FitSize size = layout.fittedSize(measure, 400, 87.3);
    EXPECT_NEAR(size.width, 400 / 0.873, 1e-9);
    EXPECT_DOUBLE_EQ(size.height, 100);

    // A content taller at the exact scale's (narrower) width keeps the step's answer.
    auto tallerWhenNarrow = [](double w) { return w < 459 ? 120.0 : 100.0; };
    QvPanelFitLayout other;
    size = other.fittedSize(tallerWhenNarrow, 400, 87.3);
    EXPECT_NEAR(size.width, 400 / 0.87, 1e-9);
    EXPECT_DOUBLE_EQ(size.height, 100);
}

TEST(PanelFit, AContentLowerThanOnePoint) {
    // h < 1: the exact scale is the slot height itself when that is below 1, else 1.
    auto flat = [](double) { return 0.5; };
    QvPanelFitLayout layout;
    EXPECT_EQ(layout.fittedSize(flat, 400, 0.6), (FitSize{400, 0.5}));
    QvPanelFitLayout other;
    EXPECT_EQ(other.fittedSize(flat, 400, 30), (FitSize{400, 0.5}));
}

TEST(PanelFit, TheCacheHoldsWithinHalfAPoint) {
    Flow flow;
    QvPanelFitLayout layout;
    const FitSize first = layout.fittedSize(flow.measure(), 400, 250);
    EXPECT_EQ(layout.cache().bounds, (FitSize{400, 250}));
    EXPECT_DOUBLE_EQ(layout.cache().probeHeight, 300);
    EXPECT_EQ(layout.cache().fitted, first);

    struct Case {
        double width, height;
        bool reused;
    };
    for (const Case& c : std::vector<Case>{{400, 250.4, true},
                                           {400.4, 249.6, true},
                                           {400, 250.5, true},
                                           {400, 250.6, false},
                                           {399.4, 250, false}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        QvPanelFitLayout copy = layout;
        flow.measuredWidths.clear();
        copy.fittedSize(flow.measure(), c.width, c.height);
        // A reused answer costs only the probe.
        EXPECT_EQ(flow.measuredWidths.size() == 1, c.reused);
    }

    // The content's natural height changing more than half a point is a change too.
    Flow taller;
    taller.cells = 13;
    taller.measuredWidths.clear();
    QvPanelFitLayout copy = layout;
    const FitSize after = copy.fittedSize(taller.measure(), 400, 250);
    EXPECT_GT(taller.measuredWidths.size(), 1u);
    EXPECT_DOUBLE_EQ(copy.cache().probeHeight, 400);
    EXPECT_EQ(copy.cache().fitted, after);
}

TEST(PanelFit, AZeroSlotIsCachedToo) {
    Flow flow;
    QvPanelFitLayout layout;
    EXPECT_EQ(layout.fittedSize(flow.measure(), 400, 0), (FitSize{0, 0}));
    EXPECT_EQ(layout.fittedSize(flow.measure(), 0, 300), (FitSize{0, 0}));
    EXPECT_EQ(layout.fittedSize(flow.measure(), -3, 300), (FitSize{0, 0}));
    EXPECT_EQ(layout.cache().bounds, (FitSize{-3, 300}));
}

TEST(PanelFit, PlacedAtTheTopCentreOfTheBounds) {
    Flow flow;
    QvPanelFitLayout layout;
    const FitRect r = layout.place(flow.measure(), {20, 30, 400, 250});
    EXPECT_DOUBLE_EQ(r.width, 480);
    EXPECT_DOUBLE_EQ(r.height, 300);
    EXPECT_DOUBLE_EQ(r.x + r.width / 2, 20 + 200); // centred
    EXPECT_DOUBLE_EQ(r.y, 30);                     // top edge
}

} // namespace
