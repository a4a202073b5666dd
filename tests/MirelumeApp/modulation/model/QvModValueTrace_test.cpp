// The live value trace: sample-and-hold writes on a 15 Hz grid from irregular redraws, the carry,
// the restarts, and an advance that allocates nothing.
#include "modulation/model/QvModValueTrace.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using MirelumeApp::QvModValueTrace;

// The ring oldest first.
std::vector<float> oldestFirst(const QvModValueTrace& t) {
    std::vector<float> out;
    // Goes through the ring's own ordering and not its storage, because the oldest sample can lie
    // at any position once the head has moved.
    for (std::size_t i = 0; i < t.ring.capacity(); ++i) out.push_back(t.ring.oldestFirst(i));
    return out;
}

TEST(QvModValueTrace, StartsEmptyAndTheFirstAdvanceFillsTheRing) {
    QvModValueTrace t;
    EXPECT_EQ(t.ring.capacity(), 60u);
    EXPECT_EQ(t.rate, 15.0);
    EXPECT_EQ(t.maxGap, 1.0);
    EXPECT_FALSE(t.lastTime);
    EXPECT_FALSE(t.key);

    t.advance(100.0, 0.5f, 3);
    // With no earlier time there is no gap to measure, so the whole ring takes the value. The
    // trace then starts as a flat line and not as a jump from zero.
    EXPECT_EQ(oldestFirst(t), std::vector<float>(60, 0.5f));
    EXPECT_EQ(t.ring.pushCount, 0u) << "a fill writes no sample";
    EXPECT_EQ(t.ring.head, 0u);
    EXPECT_EQ(t.due, 0.0);
    EXPECT_EQ(t.lastTime, 100.0);
    EXPECT_EQ(t.key, 3);

    // No time has passed and no carry is left, so no sample is due and the 0.9 is not recorded.
    t.advance(100.0, 0.9f, 3);
    EXPECT_EQ(t.ring.pushCount, 0u) << "the same time owes only the carry";
    EXPECT_EQ(t.due, 0.0);
}

TEST(QvModValueTrace, IrregularAdvancesWriteOnTheGridAndCarryTheFraction) {
    QvModValueTrace t;
    t.advance(0.0, 0.0f, 1);
    // 0.25 s at 15 samples a second are 3.75 samples: three are written and 0.75 is carried over.
    // The next 0.25 s make 3.75 + 0.75 = 4.5, so four are written and 0.5 remains. Without the
    // carry the second step would write only three, and the trace would lag behind the clock.
    t.advance(0.25, 1.0f, 1);
    EXPECT_EQ(t.ring.pushCount, 3u);
    EXPECT_DOUBLE_EQ(t.due, 0.75);
    t.advance(0.5, -1.0f, 1);
    EXPECT_EQ(t.ring.pushCount, 7u);
    EXPECT_DOUBLE_EQ(t.due, 0.5);
    t.advance(0.5, 0.3f, 1);
    EXPECT_EQ(t.ring.pushCount, 7u);
    EXPECT_DOUBLE_EQ(t.due, 0.5) << "a second advance at the same time keeps the carry";

    // Newest last: 3 × 1, then 4 × −1, every sample of one advance the same value.
    const auto samples = oldestFirst(t);
    EXPECT_EQ(std::vector<float>(samples.end() - 7, samples.end()),
              (std::vector<float>{1, 1, 1, -1, -1, -1, -1}));
    // Seven samples have been written into 60 places, so the oldest one still comes from the first
    // fill.
    EXPECT_EQ(samples.front(), 0.0f);
}

TEST(QvModValueTrace, APauseOfExactlyMaxGapIsBridgedALongerOneRefills) {
    QvModValueTrace t;
    t.advance(0.0, 0.0f, 1);
    t.advance(0.25, 0.0f, 1); // due 0.75
    // The gap is exactly 1.0 s, which still counts as bridged: 15 + 0.75 samples are due, so 15
    // are written and 0.75 stays.
    t.advance(1.25, 0.5f, 1);
    EXPECT_EQ(t.ring.pushCount, 3u + 15u) << "15 samples, the carry below one";
    EXPECT_DOUBLE_EQ(t.due, 0.75);

    const auto head = t.ring.head;
    // 1.0625 s is just over the limit and is held exactly in binary, so rounding cannot pull it
    // back to the limit.
    t.advance(1.25 + 1.0625, 0.8f, 1);
    EXPECT_EQ(oldestFirst(t), std::vector<float>(60, 0.8f)) << "a longer pause refills";
    EXPECT_EQ(t.ring.pushCount, 18u);
    EXPECT_EQ(t.ring.head, head);
    EXPECT_EQ(t.due, 0.0);
}

TEST(QvModValueTrace, AnEarlierTimeOrAnotherKeyRefillsKeepingHeadAndPushCount) {
    // Each case breaks one condition: 0.2 lies before the last time of 0.7 under the same key,
    // while 1.0 is a normal step forward under another key.
    const struct {
        double time;
        std::int64_t key;
    } cases[] = {{0.2, 1}, {1.0, 2}};
    for (const auto& c : cases) {
        QvModValueTrace t;
        t.advance(0.0, 0.0f, 1);
        t.advance(0.5, 0.25f, 1);
        // Leaves samples written and a carry of about a half, so that the checks below can tell a
        // reset carry from one that was already zero.
        t.advance(0.7, 0.25f, 1);
        const auto head = t.ring.head;
        const auto pushes = t.ring.pushCount;
        ASSERT_GT(pushes, 0u);
        t.advance(c.time, -0.5f, c.key);
        EXPECT_EQ(oldestFirst(t), std::vector<float>(60, -0.5f));
        EXPECT_EQ(t.ring.head, head);
        EXPECT_EQ(t.ring.pushCount, pushes);
        EXPECT_EQ(t.key, c.key);
        EXPECT_EQ(t.lastTime, c.time);
        EXPECT_EQ(t.due, 0.0);
    }
}

TEST(QvModValueTrace, ValuesThatAreNotFiniteRecordZero) {
    for (const float v : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN()}) {
        QvModValueTrace t;
        t.advance(0.0, v, 0);
        EXPECT_EQ(oldestFirst(t), std::vector<float>(60, 0.0f));
        // The first advance tests the fill, this one the ordinary write of about three samples.
        // Both have to replace the value before it reaches the ring.
        t.advance(0.2, v, 0);
        EXPECT_EQ(t.ring.storage[t.ring.head], 0.0f);
    }
}

TEST(QvModValueTrace, AnAdvanceAllocatesNothing) {
    QvModValueTrace t;
    // Opened after the trace exists, so the memory the ring takes when it is built is not counted.
    testing_support::AllocationScope scope;
    double time = 0.0;
    for (int i = 0; i < 200; ++i) {
        time += (i % 3 == 0) ? 0.1 : 0.04;
        // The key changes halfway, so the run includes a refill besides the ordinary writes, and
        // neither may allocate.
        t.advance(time, std::sin(static_cast<float>(i)), i < 100 ? 1 : 2);
    }
    EXPECT_EQ(scope.Count(), 0);
    // The steps add up to about 12 s, or nearly 180 samples. This shows that the loop really wrote
    // and did not pass merely by refilling each time.
    EXPECT_GT(t.ring.pushCount, 100u);
}

} // namespace
