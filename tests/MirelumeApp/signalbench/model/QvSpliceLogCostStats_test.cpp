// The splice log (64 newest, kept 2.5 s) and the block costs' order statistics: the heap sort
// against the standard sort and the nearest-rank index.
#include "signalbench/model/QvCostStats.h"
#include "signalbench/model/QvSpliceLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using namespace MirelumeApp;

// Seventy events, 0.1 s apart, overfill the log by six, so event 6 becomes the first entry. The
// times compare exactly because both sides are the same product of an integer and 0.1.
TEST(QvSpliceLog, KeepsTheNewest64ForTwoAndAHalfSeconds) {
    QvSpliceLog log;
    for (int i = 0; i < 70; ++i) log.append({i * 0.1, 0.5f, 0.25f, i % 3});
    ASSERT_EQ(log.count, 64);
    EXPECT_EQ(log.buffer[0].t, 6 * 0.1) << "the six oldest went";
    EXPECT_EQ(log.buffer[63].t, 69 * 0.1);

    // Of events 6 to 69, those from 44 on survive, which makes 26; an event exactly 2.5 s old is
    // kept.
    log.prune(6.9);
    // Events at 4.4 s and later stay (4.4 >= 6.9 - 2.5).
    ASSERT_EQ(log.count, 26);
    EXPECT_DOUBLE_EQ(log.buffer[0].t, 4.4);
    EXPECT_EQ(log.buffer[0].head, 44 % 3);
    log.prune(100.0);
    EXPECT_EQ(log.count, 0);
    // Pruning an already empty log must leave the count at 0.
    log.prune(100.0);
    EXPECT_EQ(log.count, 0);
}

TEST(QvCostStats, Ranks) {
    struct Case {
        int n;
        double q;
        int rank;
    };
    // The index is the share of n rounded up, less one: 0.99 x 60 = 59.4 gives rank 60, index 59.
    // A q of 0 is held at index 0 and one above 1 at n - 1; n = 0 also gives 0, which is no valid
    // index into an empty list.
    for (const Case& c : std::vector<Case>{{600, 0.5, 299},
                                           {600, 0.99, 593},
                                           {1, 0.5, 0},
                                           {1, 0.99, 0},
                                           {60, 0.5, 29},
                                           {60, 0.99, 59},
                                           {10, 0.0, 0},
                                           {10, 1.0, 9},
                                           {10, 2.0, 9},
                                           {0, 0.5, 0}})
        EXPECT_EQ(QvCostStats::rank(c.n, c.q), c.rank) << c.n << " " << c.q;
}

TEST(QvCostStats, HeapSortMatchesTheStandardSort) {
    std::vector<float> none;
    QvCostStats::heapSort(none);
    std::vector<float> one{3.0f};
    QvCostStats::heapSort(one);
    EXPECT_EQ(one, std::vector<float>{3.0f});

    // The fixed seed repeats the same inputs, so a failing run number can be reproduced.
    std::mt19937 random(1234);
    std::uniform_int_distribution<int> length(2, 700);
    std::uniform_real_distribution<float> cost(0.0f, 3000.0f);
    for (int run = 0; run < 1000; ++run) {
        std::vector<float> values(static_cast<std::size_t>(length(random)));
        // Every fourth run has many equal values, as whole microseconds do.
        for (float& v : values)
            v = run % 4 == 0 ? static_cast<float>(static_cast<int>(cost(random)) % 7) : cost(random);
        std::vector<float> expected = values;
        std::sort(expected.begin(), expected.end());
        QvCostStats::heapSort(values);
        ASSERT_EQ(values, expected) << "run " << run;
    }
}

} // namespace
