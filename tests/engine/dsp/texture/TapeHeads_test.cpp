/*
 * Checks, by tables of cases, how a set of enabled heads is turned into shared timing and level,
 * and how a pitch is moved onto a ladder of allowed values. Both functions are called directly
 * with plain values, so no tape or engine is set up. The cases are independent of each other, and
 * a new rule can be covered by adding a row.
 */
#include "texture/TapeHeads.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using Orvane::HeadLayout;
using Orvane::LayoutHeads;
using Orvane::SnapToLadder;

// Disabled heads expect offset 0, and enabled ones their rank divided by the count: with heads 0
// and 2 on, head 2 ranks second and gets 1/2, not 2/3. The level is 1 / sqrt(count), except that
// no heads gives 1 instead of a division by zero.
struct LayoutCase {
    std::array<bool, 3> enabled;
    int32_t count;
    std::array<float, 3> offsets;
    float normalization;
};

TEST(TapeHeads, EnabledHeadsShareTheBeatAndTheLevel) {
    const float third = 1.0f / 3.0f;
    const LayoutCase cases[] = {
        {{false, false, false}, 0, {0, 0, 0}, 1.0f},
        {{true, false, false}, 1, {0, 0, 0}, 1.0f},
        {{false, false, true}, 1, {0, 0, 0}, 1.0f},
        {{true, false, true}, 2, {0, 0, 0.5f}, 1.0f / std::sqrt(2.0f)},
        {{false, true, true}, 2, {0, 0, 0.5f}, 1.0f / std::sqrt(2.0f)},
        {{true, true, true}, 3, {0, third, 2 * third}, 1.0f / std::sqrt(3.0f)},
    };
    for (const LayoutCase& c : cases) {
        const HeadLayout layout = LayoutHeads(c.enabled);
        EXPECT_EQ(layout.enabledCount, c.count);
        for (int h = 0; h < 3; ++h)
            EXPECT_FLOAT_EQ(layout.beatOffset[static_cast<size_t>(h)], c.offsets[static_cast<size_t>(h)]);
        EXPECT_FLOAT_EQ(layout.normalization, c.normalization);
    }
}

struct SnapCase {
    float pitch;
    std::vector<float> ladder;
    float expected;
};

TEST(TapeHeads, PitchSnapsItsIntegerPartToTheNearestRung) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const SnapCase cases[] = {
        {2.6f, {0, 2, 4}, 1.6f},          // r = 3: 2 and 4 tie, the first wins
        {1.2f, {-1.5f, 0, 1.5f}, 1.7f},   // r = 1 -> 1.5
        {-0.4f, {-1.5f, 0, 1.5f}, -0.4f}, // r = 0 -> 0
        {0.5f, {-1.5f, 0, 1.5f}, 1.0f},   // halves round away from zero
        {-2.5f, {-3, 0}, -2.5f},          // r = -3 stays
        {0.49999997f, {0, 1}, 0.49999997f},
        {7.25f, {}, 7.25f},     // no ladder
        {2.0f, {nan, 5}, 5.0f}, // non-finite rungs are skipped
        {2.0f, {nan}, 2.0f},
    };
    for (const SnapCase& c : cases) {
        EXPECT_NEAR(SnapToLadder(c.pitch, c.ladder.empty() ? nullptr : c.ladder.data(),
                                 static_cast<int32_t>(c.ladder.size())),
                    c.expected, 1e-6f)
            << "pitch " << c.pitch;
    }
}

} // namespace
