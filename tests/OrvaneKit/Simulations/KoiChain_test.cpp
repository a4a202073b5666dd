// The koi's spine: a straight start, steering the short way round, and the follow pass keeping
// every segment its length and within its bend.
#include "OrvaneKit/Simulations/KoiChain.h"
#include "SimTestValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using OrvaneKit::KoiChain;
using OrvaneKit::KoiChainConfig;
using OrvaneKit::Point2;

namespace {

using SimTestValues::kPi;

using SimTestValues::wrapped;

// Direction from joint i towards the tail, between -pi and pi. It needs i + 1 to be a valid index.
// On a straight fish it equals the heading plus pi, not the heading.
float segmentAngle(const std::vector<Point2>& joints, std::size_t i) {
    return std::atan2(joints[i + 1].y - joints[i].y, joints[i + 1].x - joints[i].x);
}

// The config values are joint count, spacing, bend limit, straightening share and turn rate, in
// that order. Joint k starts k * spacing behind the head: heading pi / 2 from (1, 2) with spacing
// 0.5 gives (1, 1.5) and (1, 1). Zero and negative counts give no joints, while config() still
// returns the count as passed.
TEST(KoiChain, StartsStraightBehindTheHead) {
    const struct {
        KoiChainConfig config;
        Point2 head;
        float heading;
        std::vector<Point2> expected;
    } rows[] = {
        {{4, 0.1f, 0.5f, 0.2f, 2.0f}, {0, 0}, 0.0f, {{0, 0}, {-0.1f, 0}, {-0.2f, 0}, {-0.3f, 0}}},
        {{3, 0.5f, 0.5f, 0.2f, 2.0f}, {1, 2}, kPi / 2, {{1, 2}, {1, 1.5f}, {1, 1}}},
        {{2, 2.0f, 0.5f, 0.2f, 2.0f}, {0, 0}, kPi, {{0, 0}, {2, 0}}},
        {{1, 0.1f, 0.5f, 0.2f, 2.0f}, {3, 4}, 1.0f, {{3, 4}}},
        {{0, 0.1f, 0.5f, 0.2f, 2.0f}, {3, 4}, 1.0f, {}},
        {{-5, 0.1f, 0.5f, 0.2f, 2.0f}, {3, 4}, 1.0f, {}},
    };
    for (const auto& row : rows) {
        const KoiChain chain(row.config, row.head, row.heading);
        EXPECT_EQ(chain.config(), row.config);
        EXPECT_EQ(chain.heading(), row.heading);
        // The sizes must agree before the loop indexes both lists.
        ASSERT_EQ(chain.joints().size(), row.expected.size()) << row.config.spineCount;
        for (std::size_t k = 0; k < row.expected.size(); ++k) {
            EXPECT_NEAR(chain.joints()[k].x, row.expected[k].x, 1e-6f) << k;
            EXPECT_NEAR(chain.joints()[k].y, row.expected[k].y, 1e-6f) << k;
        }
    }
}

// One call turns by at most rate * dt, here 2 * 0.05 = 0.1. From 3.0 towards -3.0 the short way is
// about 0.28 through pi, so the heading goes to 3.1 and then to 3.2 - 2 pi, about -3.0832. A
// target nearer than the limit is reached exactly.
TEST(KoiChain, SteersTheShortWayAtALimitedRate) {
    const struct {
        const char* name;
        float heading, rate, dt;
        std::vector<float> targets;
        std::vector<float> expected;
    } rows[] = {
        {"through pi, not back through 0", 3.0f, 2.0f, 0.05f, {-3.0f, -3.0f}, {3.1f, -3.0831854f}},
        {"reaches the target without overshoot", 0.0f, 10.0f, 1.0f, {1.0f, 1.0f}, {1.0f, 1.0f}},
        {"turns clockwise", 0.0f, 2.0f, 0.05f, {-1.0f, -1.0f}, {-0.1f, -0.2f}},
        {"dt 0 only wraps", 7.0f, 2.0f, 0.0f, {1.0f}, {7.0f - 2.0f * kPi}},
        {"a target of many turns counts modulo a turn", 0.0f, 100.0f, 1.0f, {4.0f * kPi + 0.5f}, {0.5f}},
    };
    for (const auto& row : rows) {
        KoiChain chain({3, 0.1f, 0.5f, 0.2f, row.rate}, {0, 0}, row.heading);
        for (std::size_t i = 0; i < row.targets.size(); ++i) {
            chain.steer(row.targets[i], row.dt);
            EXPECT_NEAR(chain.heading(), row.expected[i], 2e-6f) << row.name << ", call " << i;
        }
    }
}

TEST(KoiChain, FollowPassKeepsSpacingAndBend) {
    // Twelve joints make eleven segments. The turn limit of 3 / 60 = 0.05 per frame is well under
    // the bend limit of 0.35, so a strong bend builds up over several frames.
    const KoiChainConfig config{12, 0.08f, 0.35f, 0.15f, 3.0f};
    KoiChain chain(config, {0.2f, -0.1f}, 0.3f);
    const float targets[] = {2.5f, -1.0f, 3.1f, -3.1f, 0.0f, 1.5f};
    const float speeds[] = {0.4f, 0.0f, 1.3f, 0.05f, 2.0f, 0.0f};
    for (int frame = 0; frame < 240; ++frame) {
        // A target holds for 20 frames and a speed for 7, so turns meet changing speeds,
        // standstill included. Steering comes first because the bend check below measures against
        // the heading that advance() used.
        chain.steer(targets[(frame / 20) % 6], 1.0f / 60.0f);
        chain.advance(speeds[(frame / 7) % 6], 1.0f / 60.0f);
        const auto& joints = chain.joints();
        // Straight back from the head stands in for the segment before the first, so the bend
        // limit binds the head segment to the heading as well.
        float previous = chain.heading() + kPi;
        for (std::size_t i = 0; i + 1 < joints.size(); ++i) {
            const float dx = joints[i + 1].x - joints[i].x;
            const float dy = joints[i + 1].y - joints[i].y;
            ASSERT_NEAR(std::sqrt(dx * dx + dy * dy), config.spacing, 1e-6f)
                << "frame " << frame << " segment " << i;
            const float direction = segmentAngle(joints, i);
            // The difference has to be wrapped before its size is taken: directions 3.1 and -3.1
            // are only about 0.08 apart, though their plain difference is 6.2.
            ASSERT_LE(std::fabs(wrapped(direction - previous)), config.bendLimit + 1e-5f)
                << "frame " << frame << " segment " << i;
            previous = direction;
        }
    }
}

TEST(KoiChain, BodyStraightensByItsShareEvenAtRest) {
    // Turned by one radian at once, then held still: the head segment's offset from straight back
    // shrinks by the straightening share per advance, limited by the bend limit.
    const struct {
        const char* name;
        float straighten, bendLimit;
        std::vector<float> headSegmentOffsets;
    } rows[] = {
        {"half per call", 0.5f, 3.0f, {0.5f, 0.25f, 0.125f}},
        {"all at once", 1.0f, 3.0f, {0.0f, 0.0f}},
        {"kept bent, limited", 0.0f, 0.2f, {0.2f, 0.2f}},
    };
    for (const auto& row : rows) {
        // Turn rate 100 times 0.01 s allows exactly the one radian wanted, so the heading arrives
        // in a single steer() call while the body still points along the old one.
        KoiChain chain({5, 0.1f, row.bendLimit, row.straighten, 100.0f}, {0, 0}, 0.0f);
        chain.steer(1.0f, 0.01f);
        ASSERT_FLOAT_EQ(chain.heading(), 1.0f);
        for (float expected : row.headSegmentOffsets) {
            // Speed 0 keeps the head exactly in place, yet the pass still reshapes the body. With
            // share 0.5 the offset goes from 1 to 0.5, 0.25 and 0.125; with share 0 and limit 0.2
            // it is cut to 0.2 and stays there.
            chain.advance(0.0f, 1.0f / 60.0f);
            EXPECT_EQ(chain.joints()[0], (Point2{0, 0})) << row.name;
            const float offset = wrapped(segmentAngle(chain.joints(), 0) - (1.0f + kPi));
            EXPECT_NEAR(std::fabs(offset), expected, 1e-5f) << row.name;
        }
    }
    // With full straightening the whole body lies on one line behind the head after one advance.
    KoiChain chain({6, 0.1f, 3.0f, 1.0f, 100.0f}, {0, 0}, 0.0f);
    chain.steer(1.0f, 0.01f);
    chain.advance(0.3f, 1.0f / 60.0f);
    // Taken after advance(), since the head has moved by 0.3 / 60 = 0.005 and the body is measured
    // from its new place.
    const Point2 head = chain.joints()[0];
    for (std::size_t k = 1; k < chain.joints().size(); ++k) {
        const float reach = static_cast<float>(k) * 0.1f;
        EXPECT_NEAR(chain.joints()[k].x, head.x + reach * std::cos(1.0f + kPi), 1e-5f) << k;
        EXPECT_NEAR(chain.joints()[k].y, head.y + reach * std::sin(1.0f + kPi), 1e-5f) << k;
    }
}

// A lone joint has no segment to follow, but the head still moves: 2.0 * 0.5 = 1 along +y takes
// (1, 1) to (1, 2).
TEST(KoiChain, HeadMovesAlongTheHeading) {
    KoiChain single({1, 0.1f, 0.5f, 0.2f, 2.0f}, {1, 1}, kPi / 2);
    single.advance(2.0f, 0.5f);
    ASSERT_EQ(single.joints().size(), 1u);
    EXPECT_NEAR(single.joints()[0].x, 1.0f, 1e-6f);
    EXPECT_NEAR(single.joints()[0].y, 2.0f, 1e-6f);

    // With no joints the heading still turns, by 2.0 * 0.1 = 0.2, and advance() has to return
    // without touching a head joint.
    KoiChain empty({0, 0.1f, 0.5f, 0.2f, 2.0f}, {1, 1}, 0.0f);
    empty.steer(1.0f, 0.1f);
    EXPECT_FLOAT_EQ(empty.heading(), 0.2f);
    empty.advance(5.0f, 1.0f);
    EXPECT_TRUE(empty.joints().empty());
}

} // namespace
