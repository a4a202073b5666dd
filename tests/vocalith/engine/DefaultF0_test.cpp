// Default fundamental per body and the oversampling factor per output rate.
#include "engine/DefaultF0.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vocalith::engine {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A NaN or infinite weight counts as 0 and finite weights are clamped to 0..1, so infinity gives
// 110 Hz but 2.0 gives 205 Hz. The child weight is taken first and the female weight splits what
// remains: 0.5 and 0.5 leave 0.25 each for 110 and 205 Hz and 0.5 for 260 Hz.
TEST(DefaultF0, PureBodiesExactlyAndBlendsGeometrically) {
    const struct {
        double female, child, hz;
    } cases[] = {
        {0.0, 0.0, 110.0},
        {1.0, 0.0, 205.0},
        {0.0, 1.0, 260.0},
        {0.7, 1.0, 260.0}, // a full child weight ignores the other
        {0.5, 0.0, 150.16657417681327},
        {-3.0, 0.0, 110.0},
        {kNaN, 0.0, 110.0},
        {0.0, kNaN, 110.0},
        {kInf, 0.0, 110.0},
        {2.0, 0.0, 205.0},
        {0.5, 0.5, std::exp(0.25 * std::log(110.0) + 0.25 * std::log(205.0) + 0.5 * std::log(260.0))},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(default_f0(c.female, c.child), c.hz, 1e-9) << c.female << "," << c.child;
    // Pure bodies must come out bit-exact, which the 1e-9 tolerance of the loop would not show.
    EXPECT_EQ(default_f0(0.0, 0.0), 110.0);
    EXPECT_EQ(default_f0(1.0, 0.0), 205.0);
    EXPECT_EQ(default_f0(0.3, 1.0), 260.0);
}

// At 22050 Hz a factor of 2 gives only 44100, so 3 is needed for 66150. Exactly 60000 Hz still
// gets 2.
TEST(DefaultF0, OversamplingKeepsTheSimulationAbove60kHz) {
    EXPECT_EQ(oversampling_for(48000.0), 2u);
    EXPECT_EQ(oversampling_for(44100.0), 2u);
    EXPECT_EQ(oversampling_for(32000.0), 2u);
    EXPECT_EQ(oversampling_for(96000.0), 1u);
    EXPECT_EQ(oversampling_for(192000.0), 1u);
    EXPECT_EQ(oversampling_for(22050.0), 3u);
    EXPECT_EQ(oversampling_for(60000.0), 2u);
    EXPECT_EQ(oversampling_for(kNaN), 1u);
    EXPECT_EQ(oversampling_for(-48000.0), 1u);
}

} // namespace
} // namespace vocalith::engine
