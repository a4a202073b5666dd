// The fractal tree's segments: pre-order, the budget, the fading outermost level and the guards.
#include "OrvaneKit/Simulations/FractalTree.h"
#include "SimTestValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <numbers>
#include <vector>

using OrvaneKit::FractalTreeParams;
using OrvaneKit::FractalTreeSegment;
using OrvaneKit::Point2;
namespace Geometry = OrvaneKit::FractalTreeGeometry;

namespace {

using SimTestValues::kInf;
using SimTestValues::kNaN;
using SimTestValues::kPi;
// Adding one to this value would overflow, so the row that uses it as maxDepth also shows that the
// bound comes from the effective depth instead.
constexpr std::int64_t kHuge = std::numeric_limits<std::int64_t>::max();

// Both children turn by 0.4 and shrink to 0.7 of their parent, and the last field, which shifts
// both turns alike, is zero. That makes the tree symmetric about its upright trunk.
const FractalTreeParams kEven{kPi / 2, 0.4f, 0.4f, 0.7f, 0.7f, 0.0f};

// The defaults keep the other limits out of a row's way. Depth 12 stops growth before the
// effective depth of 20, its 8191 segments fit the cap of 100000, and its shortest length, 0.7^12
// or about 0.014, stays above minLength. A row therefore changes just what it is about.
struct Build {
    FractalTreeParams params = kEven;
    float trunk = 1.0f;
    float minLength = 0.001f;
    std::int64_t maxDepth = 12;
    std::int64_t cap = 100000;
    float depthF = 20.0f;

    std::vector<FractalTreeSegment> run() const {
        return Geometry::build(params, {0, 0}, trunk, minLength, maxDepth, cap, depthF);
    }
};

// Segments per depth and the alpha each depth carries (all of a depth share it).
struct Level {
    std::size_t count;
    float alpha;
};

// A level's index in a row is its depth. A depth's alpha is the effective depth minus that depth,
// limited to 1: with 6.25, depth 5 gets 1 and depth 6 gets 0.25. A depth whose share is zero or as
// tiny as 0.0005 produces no segments at all.
TEST(FractalTreeGeometry, DepthsCountsAndEdgeAlpha) {
    auto with = [](auto change) {
        Build b;
        change(b);
        return b;
    };
    const struct {
        const char* name;
        Build build;
        std::vector<Level> levels;
    } rows[] = {
        {"maxDepth 0 is the trunk", with([](Build& b) { b.maxDepth = 0; }), {{1, 1}}},
        {"depth 0.5 is a half-grown trunk", with([](Build& b) { b.depthF = 0.5f; }), {{1, 0.5f}}},
        {"cap 1 is the trunk", with([](Build& b) { b.cap = 1; }), {{1, 1}}},
        {"trunk no longer than the minimum is nothing", with([](Build& b) { b.minLength = 1.0f; }), {}},
        {"depth 6.25 fades depth 6 in at 0.25",
         with([](Build& b) { b.depthF = 6.25f; }),
         {{1, 1}, {2, 1}, {4, 1}, {8, 1}, {16, 1}, {32, 1}, {64, 0.25f}}},
        {"depth 6.0005 leaves depth 6 out",
         with([](Build& b) { b.depthF = 6.0005f; }),
         {{1, 1}, {2, 1}, {4, 1}, {8, 1}, {16, 1}, {32, 1}}},
        {"whole depth 3 stops before depth 3",
         with([](Build& b) { b.depthF = 3.0f; }),
         {{1, 1}, {2, 1}, {4, 1}}},
        {"maxDepth stops a deep effective depth",
         with([](Build& b) { b.maxDepth = 2; }),
         {{1, 1}, {2, 1}, {4, 1}}},
        {"a huge effective depth means maxDepth",
         with([](Build& b) {
             b.maxDepth = 3;
             // This value is far beyond the range of a 64-bit integer, so it can't simply be
             // converted to a whole depth. The expected result is the full tree down to maxDepth.
             b.depthF = 1e30f;
         }),
         {{1, 1}, {2, 1}, {4, 1}, {8, 1}}},
        {"an infinite effective depth means maxDepth",
         with([](Build& b) {
             b.maxDepth = 1;
             b.depthF = kInf;
         }),
         {{1, 1}, {2, 1}}},
        {"a huge maxDepth is bounded by the effective depth",
         with([](Build& b) {
             b.maxDepth = kHuge;
             b.depthF = 2.5f;
         }),
         {{1, 1}, {2, 1}, {4, 0.5f}}},
        {"negative maxDepth", with([](Build& b) { b.maxDepth = -1; }), {}},
        {"no budget", with([](Build& b) { b.cap = 0; }), {}},
        {"depth 0", with([](Build& b) { b.depthF = 0.0f; }), {}},
        {"NaN depth", with([](Build& b) { b.depthF = kNaN; }), {}},
        {"NaN trunk", with([](Build& b) { b.trunk = kNaN; }), {}},
        {"short children are left out with their subtrees, siblings stay",
         with([](Build& b) {
             b.params.ratioA = 0.5f;
             b.params.ratioB = 0.9f;
             // Child A is dropped at every depth, the first time at 0.5. The B chain runs 1, 0.9,
             // 0.81, 0.729, 0.656, 0.590 and ends because 0.531 is below the minimum, which leaves
             // six depths of one segment each.
             b.minLength = 0.55f;
         }),
         {{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}}},
    };
    for (const auto& row : rows) {
        const auto segments = row.build.run();
        std::map<std::int64_t, Level> seen;
        for (const auto& s : segments) {
            auto& level = seen[s.depth];
            // A new map entry starts with a count of zero, so the first segment of a depth sets
            // the alpha that the rest of that depth is compared with.
            if (level.count++ == 0) {
                level.alpha = s.edgeAlpha;
            }
            EXPECT_FLOAT_EQ(s.edgeAlpha, level.alpha) << row.name << " depth " << s.depth;
        }
        ASSERT_EQ(seen.size(), row.levels.size()) << row.name;
        for (std::size_t d = 0; d < row.levels.size(); ++d) {
            // Indexing adds an empty entry if a depth was skipped, so a gap in the depths shows up
            // as a count of 0 in the next check.
            const auto& level = seen[static_cast<std::int64_t>(d)];
            EXPECT_EQ(level.count, row.levels[d].count) << row.name << " depth " << d;
            EXPECT_NEAR(level.alpha, row.levels[d].alpha, 1e-6f) << row.name << " depth " << d;
        }
    }
}

TEST(FractalTreeGeometry, SegmentsInPreOrder) {
    // Child A turns by +0.3 + 0.1 and B by -0.5 + 0.1, with length ratios 0.5 and 0.25. From the
    // trunk's angle 1.0 and length 4, A gets 1.4 and 2, and B gets 0.6 and 1. Unequal values make
    // swapped children or a wrong sign visible.
    const FractalTreeParams params{1.0f, 0.3f, 0.5f, 0.5f, 0.25f, 0.1f};
    const auto segments = Geometry::build(params, {2, 3}, 4.0f, 0.1f, 2, 100, 10.0f);
    ASSERT_EQ(segments.size(), 7u);
    // (start angle, length) of each segment in pre-order: trunk, A, AA, AB, B, BA, BB.
    const struct {
        float angle, length;
        std::int64_t depth;
        // Index of the parent in the same list. Pre-order puts a parent before its children, so
        // its end is already known when a child is checked.
        std::size_t parent;
    } expected[] = {
        {1.0f, 4.0f, 0, 0}, {1.4f, 2.0f, 1, 0}, {1.8f, 1.0f, 2, 1},  {1.0f, 0.5f, 2, 1},
        {0.6f, 1.0f, 1, 0}, {1.0f, 0.5f, 2, 4}, {0.2f, 0.25f, 2, 4},
    };
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const auto& s = segments[i];
        const auto& e = expected[i];
        const Point2 start = i == 0 ? Point2{2, 3} : segments[e.parent].end;
        // Compared exactly, because a child has to start at the very point where its parent ends,
        // without a rounding gap.
        EXPECT_EQ(s.start, start) << i;
        EXPECT_EQ(s.depth, e.depth) << i;
        EXPECT_FLOAT_EQ(s.edgeAlpha, 1.0f) << i;
        EXPECT_NEAR(s.dirUnit.x, std::cos(e.angle), 1e-6f) << i;
        EXPECT_NEAR(s.dirUnit.y, std::sin(e.angle), 1e-6f) << i;
        EXPECT_NEAR(s.end.x, start.x + e.length * std::cos(e.angle), 1e-5f) << i;
        EXPECT_NEAR(s.end.y, start.y + e.length * std::sin(e.angle), 1e-5f) << i;
    }
}

TEST(FractalTreeGeometry, CappedTreeKeepsTheFirstSegments) {
    const FractalTreeParams params{kPi / 2, 0.5f, 0.3f, 0.8f, 0.6f, 0.05f};
    const auto full = Geometry::build(params, {0, 0}, 1.0f, 0.0f, 12, 1 << 20, 13.0f);
    // Depths 0 to 12 give 2^13 - 1 = 8191 segments. A minimum length of 0 drops none of them, and
    // the effective depth of 13 leaves the last depth at full alpha.
    ASSERT_EQ(full.size(), 8191u);
    // The caps cut at different places: 13 ends right after the first chain of A children from
    // depth 0 to 12, and 8190 loses just the last segment.
    for (std::int64_t cap : {1, 2, 13, 100, 4096, 8190}) {
        const auto capped = Geometry::build(params, {0, 0}, 1.0f, 0.0f, 12, cap, 13.0f);
        ASSERT_EQ(capped.size(), static_cast<std::size_t>(cap));
        EXPECT_TRUE(std::equal(capped.begin(), capped.end(), full.begin())) << cap;
    }
}

TEST(FractalTreeGeometry, EvenTreeIsMirrorSymmetric) {
    // The effective depth of 6.5 draws depth 6 at half alpha, so the mirror check covers the
    // fading level too. Seven depths make 2^7 - 1 = 127 segments.
    const auto segments = Geometry::build(kEven, {5, 0}, 1.0f, 0.01f, 6, 1000, 6.5f);
    ASSERT_EQ(segments.size(), 127u);
    for (const auto& s : segments) {
        bool found = false;
        for (const auto& m : segments) {
            // The trunk stands at x = 5, so a point's mirror image lies at 10 - x with the same y.
            // The trunk is its own image.
            if (m.depth == s.depth && std::fabs((10 - m.start.x) - s.start.x) < 1e-5f &&
                std::fabs(m.start.y - s.start.y) < 1e-5f && std::fabs((10 - m.end.x) - s.end.x) < 1e-5f &&
                std::fabs(m.end.y - s.end.y) < 1e-5f && m.edgeAlpha == s.edgeAlpha) {
                found = true;
                break;
            }
        }
        EXPECT_TRUE(found) << "no mirror image of a segment of depth " << s.depth;
    }
}

TEST(FractalTreeParams, Lerp) {
    const FractalTreeParams a{0, 1, 2, 0.5f, 0.25f, -1};
    const FractalTreeParams b{1, 3, 2, 0.7f, 0.75f, 1};
    EXPECT_EQ(FractalTreeParams::lerp(a, b, 0), a);
    EXPECT_EQ(FractalTreeParams::lerp(a, b, 0.5f), (FractalTreeParams{0.5f, 2, 2, 0.6f, 0.5f, 0}));
    // The factor isn't clamped: 2 goes as far beyond b as b is from a, for example 0.5 + 2 * 0.2 =
    // 0.9.
    EXPECT_EQ(FractalTreeParams::lerp(a, b, 2), (FractalTreeParams{2, 5, 2, 0.9f, 1.25f, 3}));
}

} // namespace
