// The named scale table: shape of every list, a few lists in full, fallback for bad values.
#include "GlissScale.h"

#include <algorithm>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using qvbrain::GlissScale;
using qvbrain::intervals;

// Checks the interval lists that intervals() returns: first the shape of each list, then some in
// full, then the fallback for values outside the enum. The function returns references, so the
// later tests compare addresses to show that callers share one stored table.
TEST(GlissScale, EveryListStartsAtTheRootAndClimbsWithinTheOctave) {
    // Indexed by the numeric value of the scale. A scale added without a size here would expect 0
    // and fail.
    const int sizes[qvbrain::kGlissScaleCount] = {5, 5, 7, 7, 12, 7, 7, 7, 7, 7, 7, 7,
                                                  6, 6, 6, 8, 6,  5, 5, 5, 5, 7, 7};
    for (int s = 0; s < qvbrain::kGlissScaleCount; ++s) {
        const std::vector<int>& steps = intervals(static_cast<GlissScale>(s));
        SCOPED_TRACE(s);
        EXPECT_EQ(static_cast<int>(steps.size()), sizes[s]);
        ASSERT_FALSE(steps.empty());
        EXPECT_EQ(steps.front(), 0);
        EXPECT_LT(steps.back(), 12);
        // Searches for a neighbour pair that does not rise; finding none means strictly ascending,
        // so a repeated step fails too.
        EXPECT_TRUE(std::adjacent_find(steps.begin(), steps.end(), std::greater_equal<int>()) == steps.end());
    }
}

TEST(GlissScale, ListsMatchTheirNames) {
    EXPECT_EQ(intervals(GlissScale::PentaMinor), (std::vector<int>{0, 3, 5, 7, 10}));
    EXPECT_EQ(intervals(GlissScale::Dorian), (std::vector<int>{0, 2, 3, 5, 7, 9, 10}));
    EXPECT_EQ(intervals(GlissScale::Diminished), (std::vector<int>{0, 2, 3, 5, 6, 8, 9, 11}));
    EXPECT_EQ(intervals(GlissScale::Iwato), (std::vector<int>{0, 1, 5, 6, 10}));
    EXPECT_EQ(intervals(GlissScale::PhrygianDominant), (std::vector<int>{0, 1, 4, 5, 7, 8, 10}));
}

TEST(GlissScale, ValuesOutsideTheTableGiveMajor) {
    const std::vector<int>& major = intervals(GlissScale::Major);
    EXPECT_EQ(major, (std::vector<int>{0, 2, 4, 5, 7, 9, 11}));
    // 23 is the first value past the table. Equal addresses mean the major list itself is
    // returned, not a copy.
    EXPECT_EQ(&intervals(static_cast<GlissScale>(23)), &major);
    EXPECT_EQ(&intervals(static_cast<GlissScale>(-1)), &major);
    EXPECT_EQ(&intervals(static_cast<GlissScale>(INT32_MIN)), &major);
}

TEST(GlissScale, ConcurrentFirstUseSeesOneTable) {
    // Sized before the threads start, so each writes its own element and nothing is reallocated;
    // the results are read only after all have been joined.
    std::vector<const std::vector<int>*> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &intervals(GlissScale::Lydian); });
    for (std::thread& t : threads) t.join();
    for (const auto* list : seen) EXPECT_EQ(list, seen.front());
    EXPECT_EQ(*seen.front(), (std::vector<int>{0, 2, 4, 6, 7, 9, 11}));
}

} // namespace
