#include "NetworkFixtures.h"
#include "airway/network/AirwayNetwork.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <utility>
#include <numbers>
#include <vector>

namespace vocalith {
namespace {

using network_fixtures::make_line;

constexpr std::size_t kBlock = 128;

// A tract whose shape waves block by block, with the lungs silent: all it radiates is the air its
// moving walls push out. Returns every output sample; `stride` moves the shapes every n-th
// sample. After each block every segment must stand on its target.
std::vector<double> sing_with_moving_walls(unsigned stride, int blocks) {
    auto line = make_line();
    AirwayNetwork& net = *line.net;
    net.set_geometry_stride(stride);
    std::vector<double> out, areas(line.tract.segments);
    for (int b = 0; b < blocks; ++b) {
        for (std::size_t i = 0; i < areas.size(); ++i)
            areas[i] = 2.0 + std::sin(2.0 * std::numbers::pi * b / 20.0 + 0.1 * static_cast<double>(i));
        net.set_tube_targets(line.tract, areas, areas, 17.5);
        net.begin_block(kBlock);
        for (std::size_t k = 0; k < kBlock; ++k) {
            net.set_pressure(line.lung.first_segment, 0.0);
            out.push_back(net.step());
        }
        for (std::size_t i = 0; i < areas.size(); ++i)
            EXPECT_NEAR(net.area(line.tract.first_segment + i), areas[i], 1e-12)
                << "stride " << stride << ", block " << b << ", segment " << i;
    }
    return out;
}

// What the voice keeps of the network's output: its audible band. A 16-sample running mean
// (nulls at every multiple of 6 kHz at 96 kHz) takes out the pattern that moves repeating every
// few samples leave far above it.
std::vector<double> audible(const std::vector<double>& x) {
    constexpr std::size_t kSpan = 16;
    std::vector<double> y;
    double sum = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sum += x[i];
        if (i >= kSpan) sum -= x[i - kSpan];
        if (i + 1 >= kSpan) y.push_back(sum / kSpan);
    }
    return y;
}

double rms(const std::vector<double>& x) {
    double sum = 0.0;
    for (double v : x) sum += v * v;
    return std::sqrt(sum / static_cast<double>(x.size()));
}

// Moving the shapes every few samples, by as many samples' steps, keeps the air they push out:
// in the audible band the radiated sound stays that of shapes moving every sample, its level
// the same and the difference far below it.
TEST(AirwayGeometryStride, ShapesMovedEveryFewSamplesPushOutTheSameAir) {
    struct Case {
        unsigned stride;
        double most_difference_db;
    };
    const Case cases[] = {{2, -40.0}, {4, -30.0}};
    constexpr int kBlocks = 40;
    const std::vector<double> every = audible(sing_with_moving_walls(1, kBlocks));
    ASSERT_GT(rms(every), 0.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stride);
        const std::vector<double> strided = audible(sing_with_moving_walls(c.stride, kBlocks));
        ASSERT_EQ(strided.size(), every.size());
        std::vector<double> diff(every.size());
        for (std::size_t i = 0; i < every.size(); ++i) diff[i] = strided[i] - every[i];
        const double level_db = 20.0 * std::log10(rms(strided) / rms(every));
        const double difference_db = 20.0 * std::log10(rms(diff) / rms(every));
        std::printf("stride %u: level %+.4f dB, difference %.2f dB\n", c.stride, level_db, difference_db);
        EXPECT_LE(std::fabs(level_db), 0.1);
        EXPECT_LE(difference_db, c.most_difference_db);
    }
}

// A stride of 1 is the network as it always ran, and any stride is held to 1 … 16.
TEST(AirwayGeometryStride, StrideOfOneChangesNothingAndStridesStayInRange) {
    const std::vector<double> plain = [] {
        auto line = make_line();
        std::vector<double> out, areas(line.tract.segments, 1.0);
        line.net->set_tube_targets(line.tract, areas, areas, 17.5);
        line.net->begin_block(kBlock);
        for (std::size_t k = 0; k < kBlock; ++k) out.push_back(line.net->step());
        return out;
    }();
    auto line = make_line();
    line.net->set_geometry_stride(1);
    std::vector<double> areas(line.tract.segments, 1.0);
    line.net->set_tube_targets(line.tract, areas, areas, 17.5);
    line.net->begin_block(kBlock);
    for (std::size_t k = 0; k < kBlock; ++k) ASSERT_EQ(line.net->step(), plain[k]) << k;

    for (auto [asked, held] :
         {std::pair{0u, 1u}, std::pair{3u, 3u}, std::pair{17u, 16u}, std::pair{~0u, 16u}}) {
        line.net->set_geometry_stride(asked);
        EXPECT_EQ(line.net->geometry_stride(), held) << asked;
    }
}

} // namespace
} // namespace vocalith
