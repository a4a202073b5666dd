// Scope windows: trigger alignment on the first rising crossing and whole-group decimation.
#include <gtest/gtest.h>

#include <vector>

#include "visualizers/VizScopeWindow.h"

using namespace MirelumeApp;

TEST(VizScopeWindow, StereoWindowStartsAfterTheRisingCrossingAndAveragesWholeGroups) {
    std::vector<VizFloatPair> points(2048);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const float left = i <= 10 ? -1.0f : static_cast<float>(i % 6);
        points[i] = {left, 2.0f};
    }
    const auto window = stereoScopeWindow(points);
    // start 11, m = 2037, step 2037 / 320 = 6, 2037 / 6 = 339 whole groups.
    ASSERT_EQ(window.size(), 339u);
    // The first group is samples 11..16: 5, 0, 1, 2, 3, 4.
    EXPECT_FLOAT_EQ(window.front().first, 15.0f / 6.0f);
    EXPECT_FLOAT_EQ(window.front().second, 2.0f);
}

TEST(VizScopeWindow, ShortSilentAndUnalignedInputs) {
    EXPECT_TRUE(stereoScopeWindow(std::vector<VizFloatPair>(8)).empty());
    EXPECT_TRUE(monoScopeWindow(std::vector<float>(8)).empty());

    // No crossing: start 0; 9 values stay one per entry.
    const auto nine = monoScopeWindow(std::vector<float>(9, 0.25f));
    EXPECT_EQ(nine.size(), 9u);

    // A crossing only in the second half is not used.
    std::vector<float> late(1024, -1.0f);
    for (std::size_t i = 700; i < late.size(); ++i) late[i] = 1.0f;
    const auto mono = monoScopeWindow(late);
    EXPECT_EQ(mono.size(), 256u); // step 4 from index 0
    EXPECT_FLOAT_EQ(mono.front(), -1.0f);

    // Just above the target the step stays 1; at twice the target it becomes 2.
    EXPECT_EQ(monoScopeWindow(std::vector<float>(511, 0.0f)).size(), 511u);
    EXPECT_EQ(monoScopeWindow(std::vector<float>(512, 0.0f)).size(), 256u);
}
