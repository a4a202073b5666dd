// The playheads' division and ratio ladders, the section's visibility switches and the two shared
// stores of the particles section.
#include "OrvaneKit/CloudHeadDivisionLadder.h"
#include "OrvaneKit/CloudHeadRatioLadder.h"
#include "OrvaneKit/CloudModesDistribution.h"
#include "OrvaneKit/CloudSharedSizeStore.h"
#include "OrvaneKit/StretchHeadsLockStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace OrvaneKit;
using Division = CloudHeadDivisionLadder;

// The knob has its still point at 0.5 and nine rungs on each side. Index is the distance from the
// centre times 18, rounded: 0.1 lies 0.4 away, 7.2 becomes 7, and the left side makes the
// direction -1.
TEST(CloudLadders, DivisionKnobPositions) {
    struct Case {
        float knob;
        int index;
        int direction;
        float beats;
        std::string label;
        std::string speed;
        float snap;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Case& c : std::vector<Case>{
             {0.5f, 0, 1, 0.0f, "STILL", "STILL", 0.5f},
             {0.5556f, 1, 1, 64.0f, "\u25B616 bar", "\u25B6/16", 0.5f + 0.5f / 9.0f},
             {0.0f, 9, -1, -0.25f, "\u25C01/16", "\u25C0\u00D716", 0.0f},
             {1.0f, 9, 1, 0.25f, "\u25B61/16", "\u25B6\u00D716", 1.0f},
             {0.75f, 5, 1, 4.0f, "\u25B61 bar", "\u25B6\u00D71", 0.5f + 0.5f * 5.0f / 9.0f},
             {0.1f, 7, -1, -1.0f, "\u25C01/4", "\u25C0\u00D74", 0.5f - 0.5f * 7.0f / 9.0f},
             {-3.0f, 9, -1, -0.25f, "\u25C01/16", "\u25C0\u00D716", 0.0f},
             {nan, 0, 1, 0.0f, "STILL", "STILL", 0.5f}, // not a number: the centre
         }) {
        SCOPED_TRACE(c.knob);
        // The outer parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ(Division::indexDir(c.knob), (Division::Position{c.index, c.direction}));
        EXPECT_EQ(Division::beatsSigned(c.knob), c.beats);
        EXPECT_EQ(Division::label(c.knob), c.label);
        EXPECT_EQ(Division::speedLabel(c.knob), c.speed);
        EXPECT_FLOAT_EQ(Division::snap(c.knob), c.snap);
    }
    EXPECT_FLOAT_EQ(Division::knob(4.0f), 0.7777778f);
    EXPECT_EQ(Division::knob(-0.25f), 0.0f);
    // Beats off the ladder go to the nearest value: 0.1 is closer to 0 than to 0.25, so the knob
    // rests at the centre. 100 falls back to 64, the longest.
    EXPECT_EQ(Division::knob(0.1f), 0.5f);
    EXPECT_FLOAT_EQ(Division::knob(100.0f), 0.5555556f);
    EXPECT_FLOAT_EQ(Division::knob(-64.0f), 0.44444445f);
    // knob inverts beatsSigned on every ladder value.
    for (int i = 0; i <= 9; ++i) {
        // At index 0 the negative sign makes -0.0, which compares equal to 0.0, so both signs pass
        // there.
        for (float sign : {-1.0f, 1.0f}) {
            const float k = Division::knob(sign * Division::beats[static_cast<std::size_t>(i)]);
            EXPECT_EQ(Division::beatsSigned(k), sign * Division::beats[static_cast<std::size_t>(i)]);
        }
    }
}

TEST(CloudLadders, RatioKnobPositions) {
    // Four ratios sit on rungs 0 to 3: 0.5 * 3 = 1.5 rounds to rung 2, which is ratio 3 and snaps
    // to 2/3.
    EXPECT_EQ(CloudHeadRatioLadder::index(0.5f), 2);
    EXPECT_EQ(CloudHeadRatioLadder::ratio(0.5f), 3);
    EXPECT_FLOAT_EQ(CloudHeadRatioLadder::snap(0.5f), 2.0f / 3.0f);
    EXPECT_EQ(CloudHeadRatioLadder::ratio(std::numeric_limits<float>::infinity()), 1);
    EXPECT_EQ(CloudHeadRatioLadder::ratio(7.0f), 4);
    EXPECT_EQ(CloudHeadRatioLadder::knob(0), 0.0f);
    EXPECT_EQ(CloudHeadRatioLadder::knob(9), 1.0f);
    // The input must be limited before one is taken off it; the lowest 64-bit value less one would
    // overflow.
    EXPECT_EQ(CloudHeadRatioLadder::knob(std::numeric_limits<std::int64_t>::min()), 0.0f);
}

TEST(CloudLadders, EverySurfaceIsVisibleOnTheDesktop) {
    for (auto surface : allCases<CloudModesDistribution::Surface>()) {
        EXPECT_TRUE(CloudModesDistribution::isVisible(surface)) << rawValue(surface);
    }
    // Chips are off for the iOS release and still visible in the loop above, so the two answers
    // are separate.
    EXPECT_FALSE(CloudModesDistribution::enabledInIOSRelease(CloudModesDistribution::Surface::chips));
    EXPECT_FALSE(CloudModesDistribution::resolve(false, false, false));
    EXPECT_TRUE(CloudModesDistribution::chipsVisible() && CloudModesDistribution::clockVisible());
}

TEST(CloudStores, PublishOnlyChanges) {
    CloudSharedSizeStore sizes;
    // Declared before the subscription whose callback writes to it, so it is destroyed after it.
    std::vector<float> published;
    auto sub = sizes.size.subscribe([&](float v) { published.push_back(v); }, {1});
    // 1.7 is clamped to 1 and published, the second 1.0 changes nothing, NaN is stored as 0, and
    // reseed brings the preset's 0.85.
    sizes.set(1.7f);
    sizes.set(1.0f);
    sizes.set(std::nanf(""));
    OrvanePresetParams p;
    sizes.reseed(p);
    EXPECT_EQ(published, (std::vector<float>{1.0f, 0.0f, 0.85f}));
    EXPECT_EQ(CloudSharedSizeStore(-2.0f).size.get(), 0.0f);
    // True picks the third argument, false the second.
    EXPECT_EQ(CloudSharedSizeStore::displayKnob(true, 0.2f, 0.7f), 0.7f);
    EXPECT_EQ(CloudSharedSizeStore::displayKnob(false, 0.2f, 0.7f), 0.2f);

    StretchHeadsLockStore lock;
    std::vector<bool> flags;
    auto lockSub = lock.locked.subscribe([&](bool v) { flags.push_back(v); }, {1});
    // The store starts locked, so setting true publishes nothing. Only the change to false is
    // seen, and the reseed with false repeats it silently.
    lock.set(true);
    lock.set(false);
    p.stretchHeadsLocked = false;
    lock.reseed(p);
    EXPECT_EQ(flags, std::vector<bool>{false});
}
