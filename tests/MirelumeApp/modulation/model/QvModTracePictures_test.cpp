// The trace pictures as exact geometry: the mapping, the trace line (plain and stepped), the head,
// the waveform, the phase marker and the Euclidean bars.
#include "modulation/model/QvModTracePictures.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

using namespace MirelumeApp;
using PathKind = QvModPathPoint::Kind;
using Point = OrvaneKit::OrvaneModPreview::Point;

// Compares the trace pictures with geometry worked out by hand, without an engine or a window. The
// value mapping comes first, since the trace line and the head place their samples by it. The
// waveform, phase marker and Euclidean bars follow, each computed from its own input and a size.
// Values point upwards while y grows downwards, so 1 lies at the top edge and 0 in the middle.
// This helper makes a ring exactly as large as its samples, with the last one as the newest.
QvRing ringOf(std::vector<float> oldestFirst) {
    QvRing ring(oldestFirst.size());
    for (float v : oldestFirst) ring.push(v);
    return ring;
}

TEST(QvModTraceMapping, StretchesAUnipolarValueOnlyInTheMiniature) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Only the unipolar miniature stretches, by 2 × value - 1, so 0.5 lands on 0 and 0 on -1. The
    // limit to -1 and 1 comes after the stretch. NaN ends at 0, the middle, even in the unipolar
    // miniature, where an ordinary 0 would land at the bottom.
    const struct {
        QvModTraceMapping mapping;
        float value;
        bool bipolar;
        float y;
    } cases[] = {
        {QvModTraceMapping::miniature, 0.5f, false, 0.0f}, {QvModTraceMapping::detail, 0.5f, false, 0.5f},
        {QvModTraceMapping::miniature, 0.5f, true, 0.5f},  {QvModTraceMapping::detail, 0.5f, true, 0.5f},
        {QvModTraceMapping::miniature, 1.0f, false, 1.0f}, {QvModTraceMapping::miniature, 0.0f, false, -1.0f},
        {QvModTraceMapping::detail, 3.0f, true, 1.0f},     {QvModTraceMapping::miniature, 3.0f, false, 1.0f},
        {QvModTraceMapping::detail, -3.0f, false, -1.0f},  {QvModTraceMapping::miniature, -3.0f, true, -1.0f},
        {QvModTraceMapping::detail, nan, true, 0.0f},      {QvModTraceMapping::miniature, nan, false, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(traceY(c.mapping, c.value, c.bipolar), c.y)
            << static_cast<int>(c.mapping) << " " << c.value << " " << c.bipolar;
}

TEST(QvModTraceShape, PlainAndSteppedLinesOldestAtTheLeft) {
    const QvRing two = ringOf({0.0f, 1.0f});
    // At height 10 the value 0 lies at y 5 and 1 at y 0. The stepped line first runs right at the
    // old height and then jumps, as a held value does. The plain one goes straight to the new
    // sample.
    EXPECT_EQ((QvModTraceShape{two, true, QvModTraceMapping::detail, true}.path({0, 0, 10, 10})),
              (QvModPath{{PathKind::move, 0, 5}, {PathKind::line, 10, 5}, {PathKind::line, 10, 0}}));
    EXPECT_EQ((QvModTraceShape{two, false, QvModTraceMapping::detail, true}.path({0, 0, 10, 10})),
              (QvModPath{{PathKind::move, 0, 5}, {PathKind::line, 10, 0}}));

    // Three samples in a ring whose head has wrapped, in an offset rectangle, miniature unipolar.
    QvRing three(3);
    for (float v : {9.0f, 0.0f, 0.5f, 1.0f}) three.push(v); // 9 falls out; head wrapped to 1
    // The samples 0, 0.5 and 1 stretch to -1, 0 and 1. The rectangle is 8 high from y 4, so its
    // middle is 8 and half its height is 4, giving y 12, 8 and 4. Two gaps share the width of 20,
    // so x is 2, 12 and 22.
    EXPECT_EQ((QvModTraceShape{three, false, QvModTraceMapping::miniature, false}.path({2, 4, 20, 8})),
              (QvModPath{{PathKind::move, 2, 12}, {PathKind::line, 12, 8}, {PathKind::line, 22, 4}}));
    EXPECT_EQ((QvModTraceShape{three, true, QvModTraceMapping::miniature, false}.path({2, 4, 20, 8})),
              (QvModPath{{PathKind::move, 2, 12},
                         {PathKind::line, 12, 12},
                         {PathKind::line, 12, 8},
                         {PathKind::line, 22, 8},
                         {PathKind::line, 22, 4}}));

    // Fewer than two samples make no line. The spacing divides the width by the count less one,
    // which would be zero for a single sample.
    for (std::size_t capacity : {0u, 1u}) {
        QvRing small(capacity);
        EXPECT_TRUE(
            (QvModTraceShape{small, true, QvModTraceMapping::detail, true}.path({0, 0, 10, 10}).empty()));
    }
    const QvRing sixty(60);
    EXPECT_EQ((QvModTraceShape{sixty, true, QvModTraceMapping::detail, true}.path({0, 0, 59, 10}).size()),
              119u)
        << "a move and 118 lines when stepped";
}

TEST(QvModTraceHead, SitsOnTheNewestSampleAtTheRightEnd) {
    const QvRing ring = ringOf({-1.0f, 0.25f, 0.5f});
    // The centre sits half a diameter inside the right edge, 100 - 2.5 = 97.5, so the circle is
    // not cut off there. The newest value 0.5 lies at 20 - 0.5 × 20 = 10.
    const auto head = QvModTraceHead{ring, QvModTraceMapping::detail, true, 5.0}.circle(100, 40);
    ASSERT_TRUE(head);
    EXPECT_EQ(*head, (QvModCircle{97.5, 10.0, 5.0, OvTheme::inkPrimary}));
    // The same value sits in the middle here, y 11 of 22, because the unipolar miniature stretches
    // 0.5 to 0. The head has to share the line's mapping or it would float beside its end.
    const auto mini = QvModTraceHead{ring, QvModTraceMapping::miniature, false, 3.0}.circle(54, 22);
    ASSERT_TRUE(mini);
    EXPECT_EQ(*mini, (QvModCircle{52.5, 11.0, 3.0, OvTheme::inkPrimary}));

    const QvRing empty(0);
    EXPECT_FALSE((QvModTraceHead{empty, QvModTraceMapping::detail, true, 5.0}.circle(100, 40)))
        << "an empty ring draws nothing instead of reading outside it";
}

TEST(QvModWaveformShape, PlacesPointsWithoutClampingOrMapping) {
    // The -2 is deliberate: with a middle of 10 and half a height of 10 it lands at y 30, below
    // the rectangle's bottom at 20. Whoever passes the points has to keep them in range.
    const std::vector<Point> points{{0, 0}, {0.5, 1}, {1, -2}};
    EXPECT_EQ(QvModWaveformShape{points}.path({10, 0, 100, 20}),
              (QvModPath{{PathKind::move, 10, 10}, {PathKind::line, 60, 0}, {PathKind::line, 110, 30}}));
    const std::vector<Point> none;
    EXPECT_TRUE(QvModWaveformShape{none}.path({0, 0, 10, 10}).empty());
}

TEST(QvModPhaseMarker, OnePointWideAtTheClampedPhase) {
    // The phase is limited to 0 to 1 before it is scaled, so 1.5 gives the same x as 1, and NaN
    // counts as 0.
    const struct {
        float phase;
        double x;
    } cases[] = {{0.25f, 13.5},
                 {1.5f, 54.0},
                 {1.0f, 54.0},
                 {-0.2f, 0.0},
                 {std::numeric_limits<float>::quiet_NaN(), 0.0}};
    for (const auto& c : cases)
        EXPECT_EQ(QvModPhaseMarker{c.phase}.fill(54, 22),
                  (QvModFill{{c.x, 0, 1, 22}, OvTheme::inkPrimary, 0.7}))
            << c.phase;
}

TEST(QvModEuclidBars, BarsShareTheWidthWithTheirGaps) {
    const std::vector<bool> steps{true, false, false, true, false, true, true, false};
    const auto fills = QvModEuclidBars{steps}.fills(54, 22);
    ASSERT_EQ(fills.size(), 8u);
    // Each bar is 54 / 8 - 1 = 5.75 wide. Eight bars take up 46, and the remaining 8 is shared by
    // the seven gaps between them.
    const double gap = 8.0 / 7.0;
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_DOUBLE_EQ(fills[i].rect.width, 5.75);
        EXPECT_DOUBLE_EQ(fills[i].rect.height, 22.0);
        EXPECT_NEAR(fills[i].rect.x, static_cast<double>(i) * (5.75 + gap), 1e-12);
        EXPECT_EQ(fills[i].colour, steps[i] ? OvTheme::accent : OvTheme::inkDim);
        EXPECT_EQ(fills[i].opacity, steps[i] ? 1.0 : 0.25);
    }
    EXPECT_NEAR(fills.back().rect.maxX(), 54.0, 1e-12) << "the last bar ends at the right edge";

    // No steps count as one step that is a rest, which avoids dividing by zero: 54 / 1 - 1 = 53.
    const std::vector<bool> none;
    EXPECT_EQ(QvModEuclidBars{none}.fills(54, 22),
              (std::vector<QvModFill>{{{0, 0, 53, 22}, OvTheme::inkDim, 0.25}}))
        << "an empty pattern is one dim bar";
    // 54 / 64 - 1 would be negative, so the width stops at 1.
    const std::vector<bool> many(64, true);
    for (const auto& f : QvModEuclidBars{many}.fills(54, 22))
        EXPECT_EQ(f.rect.width, 1.0) << "never thinner than 1";
}

TEST(QvModEuclidGateBars, HitsRiseRestsMarkOrHang) {
    const std::vector<float> unipolar{1, 0};
    // The order of the fills is part of the result: first a dim cell for each step, then the
    // midline, then the bars that belong on top. Cells are 100 / 2 - 1 = 49 wide and start at 0
    // and 50. A hit rises from the midline at 32 to the top, while a unipolar rest has no height
    // and is kept visible as a mark of 1.
    EXPECT_EQ(QvModEuclidGateBars{unipolar}.fills(100, 64),
              (std::vector<QvModFill>{{{0, 0, 49, 64}, OvTheme::inkDim, 0.12},
                                      {{50, 0, 49, 64}, OvTheme::inkDim, 0.12},
                                      {{0, 32, 100, 1}, OvTheme::inkDim, 0.35},
                                      {{0, 0, 49, 32}, OvTheme::accent, 1.0},
                                      {{50, 32, 49, 1}, OvTheme::accent, 1.0}}));
    const std::vector<float> bipolar{1, -1};
    const auto fills = QvModEuclidGateBars{bipolar}.fills(100, 64);
    // The value -1 reaches as far down as a hit reaches up: the bar starts at the midline and is
    // 32 high.
    EXPECT_EQ(fills.back(), (QvModFill{{50, 32, 49, 32}, OvTheme::accent, 1.0}))
        << "a rest hangs to the bottom";
    // The cells fall back to a single one, 100 - 1 = 99 wide, but no bar is drawn, since there is
    // no value to show.
    const std::vector<float> none;
    EXPECT_EQ(QvModEuclidGateBars{none}.fills(100, 64),
              (std::vector<QvModFill>{{{0, 0, 99, 64}, OvTheme::inkDim, 0.12},
                                      {{0, 32, 100, 1}, OvTheme::inkDim, 0.35}}))
        << "no steps: one empty cell and the midline";
}

} // namespace
