#include "airway/network/AirwayNetwork.h"
#include "airway/network/NoiseSource.h"
#include "sources/glottis/Mulberry32.h"

#include "NetworkFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace vocalith {
namespace {

using network_fixtures::make_line;

// Flow that gives Reynolds number `re` through an open area `a`.
double flow_for_reynolds(double re, double a) {
    return re * std::sqrt(std::numbers::pi * a) * 0.1631578947368421 / 2.0;
}

TEST(NoiseSource, AmplitudeFollowsReynoldsNumber) {
    const double sr = 96000.0;
    NoiseSource n = NoiseSource::from_spec(NoiseSpec{0, 0, 0, 2e-6, 3000.0, 300.0}, sr);
    struct Case {
        double area, re;
        bool sounding;
    };
    const Case cases[] = {{0.1, 1799.0, false},
                          {0.1, 1801.0, true},
                          {0.1, 5000.0, true},
                          {2e-4, 5000.0, false},
                          {0.5, 40000.0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.area << " Re " << c.re);
        for (double sign : {1.0, -1.0}) {
            const double h = n.amplitude(c.area, sign * flow_for_reynolds(c.re, c.area), sr);
            if (!c.sounding) {
                EXPECT_EQ(h, 0.0);
                continue;
            }
            const double x = c.re * c.re - 3240000.0;
            const double expected = std::sqrt(96000.0 / sr) * 2e-6 * x / (x / 1.4076e8 + 1.0);
            EXPECT_NEAR(h, expected, 1e-6 * expected);
        }
    }
}

TEST(NoiseSource, CoefficientsComeFromTheCutoffs) {
    const NoiseSource n = NoiseSource::from_spec(NoiseSpec{1, 2, 3, 0.5, 2600.0, 350.0}, 48000.0);
    EXPECT_NEAR(n.lowpass_coeff, 1.0 - std::exp(-2.0 * std::numbers::pi * 2600.0 / 48000.0), 1e-15);
    EXPECT_NEAR(n.highpass_pole, std::exp(-2.0 * std::numbers::pi * 350.0 / 48000.0), 1e-15);
    EXPECT_EQ(n.last_amplitude, 0.0);
    EXPECT_EQ(n.lowpass2, 0.0);
}

TEST(AirwayNoise, GeneratorRunsRegardlessOfFlow) {
    // One network blows hard through the glottis, the other is silent; both sources see the
    // same seeded white noise, so their filters agree sample for sample.
    auto loud = make_line(96000.0, 12, 5.0, 2.0, 0.05);
    auto quiet = make_line(96000.0, 12, 5.0, 2.0, 0.05);
    const NoiseSpec spec{loud.glottis, loud.tract.first_branch + 1, loud.tract.first_branch, 3.2e-6, 3500.0,
                         300.0};
    loud.net->set_noise_sources(std::span(&spec, 1));
    quiet.net->set_noise_sources(std::span(&spec, 1));
    loud.net->set_pressure(0, 8000.0);
    loud.net->begin_block(1);
    quiet.net->begin_block(1);

    // Reference: the band-pass fed by Mulberry32 seeded 12345.
    Mulberry32 rng;
    rng.state = 12345;
    NoiseSource ref = NoiseSource::from_spec(spec, 96000.0);
    bool heard = false;
    for (int i = 0; i < 400; ++i) {
        loud.net->step();
        quiet.net->step();
        ref.filter((2.0 * rng.uniform() - 1.0) * 1.732);
        heard = heard || loud.net->noise_sources()[0].last_amplitude > 0.0;
        EXPECT_EQ(quiet.net->noise_sources()[0].last_amplitude, 0.0);
    }
    EXPECT_TRUE(heard);
    const NoiseSource& a = loud.net->noise_sources()[0];
    const NoiseSource& b = quiet.net->noise_sources()[0];
    EXPECT_EQ(a.lowpass2, b.lowpass2);
    EXPECT_EQ(a.highpass_state, b.highpass_state);
    EXPECT_DOUBLE_EQ(a.lowpass2, ref.lowpass2);
    EXPECT_DOUBLE_EQ(a.lowpass1, ref.lowpass1);
}

TEST(AirwayNoise, ReplacedSourceKeepsFiltersOnlyForSameBranchAndForward) {
    auto l = make_line(96000.0, 12, 5.0, 2.0, 0.05);
    const std::size_t f = l.tract.first_branch;
    const NoiseSpec first{l.glottis, f + 1, f, 3.2e-6, 3500.0, 300.0};
    l.net->set_noise_sources(std::span(&first, 1));
    l.net->begin_block(1);
    for (int i = 0; i < 50; ++i) l.net->step();
    const NoiseSource before = l.net->noise_sources()[0];
    ASSERT_NE(before.lowpass2, 0.0);

    const NoiseSpec next[] = {
        {l.glottis, f + 1, f + 3, 1e-6, 2000.0, 100.0}, // same branch and forward: keeps its filters
        {l.glottis, f + 2, f, 3.2e-6, 3500.0, 300.0},   // forward moved: starts from rest
    };
    l.net->set_noise_sources(next);
    ASSERT_EQ(l.net->noise_sources().size(), 2u);
    const NoiseSource& kept = l.net->noise_sources()[0];
    EXPECT_EQ(kept.lowpass1, before.lowpass1);
    EXPECT_EQ(kept.lowpass2, before.lowpass2);
    EXPECT_EQ(kept.highpass_state, before.highpass_state);
    EXPECT_EQ(kept.gain, 1e-6);
    EXPECT_EQ(kept.last_amplitude, 0.0);
    const NoiseSource& fresh = l.net->noise_sources()[1];
    EXPECT_EQ(fresh.lowpass1, 0.0);
    EXPECT_EQ(fresh.lowpass2, 0.0);
    EXPECT_EQ(fresh.highpass_state, 0.0);
}

TEST(AirwayNoise, NoiseGoesForwardWithFlowAndBackwardAgainstIt) {
    for (double lung : {8000.0, -8000.0}) {
        SCOPED_TRACE(lung);
        auto l = make_line(96000.0, 12, 5.0, 2.0, 0.05);
        const std::size_t fwd = l.tract.first_branch + 1, bwd = l.tract.first_branch + 4;
        const NoiseSpec spec{l.glottis, fwd, bwd, 3.2e-6, 3500.0, 300.0};
        l.net->set_noise_sources(std::span(&spec, 1));
        l.net->set_pressure(0, lung);
        l.net->begin_block(1);
        for (int i = 0; i < 100; ++i) l.net->step();
        const double u = l.net->flow(l.glottis);
        l.net->step();
        const NoiseSource& n = l.net->noise_sources()[0];
        ASSERT_GT(n.last_amplitude, 0.0);
        const double expected = n.last_amplitude * n.lowpass2;
        if (u >= 0.0) {
            EXPECT_GT(lung, 0.0);
            EXPECT_DOUBLE_EQ(l.net->noise_pressure(fwd), expected);
            EXPECT_EQ(l.net->noise_pressure(bwd), 0.0);
        } else {
            EXPECT_LT(lung, 0.0);
            EXPECT_DOUBLE_EQ(l.net->noise_pressure(bwd), -expected);
            EXPECT_EQ(l.net->noise_pressure(fwd), 0.0);
        }
    }
}

TEST(AirwayNoise, SourcesOnMissingBranchesAreDroppedAndLongListsGrow) {
    auto l = make_line(96000.0, 12, 5.0, 2.0, 0.05);
    std::vector<NoiseSpec> specs(17, NoiseSpec{l.glottis, 2, 1, 1e-6, 3000.0, 300.0});
    specs.push_back(NoiseSpec{l.glottis, 999, 1, 1e-6, 3000.0, 300.0});
    specs.push_back(NoiseSpec{999, 2, 1, 1e-6, 3000.0, 300.0});
    l.net->set_noise_sources(specs);
    EXPECT_EQ(l.net->noise_sources().size(), 17u);
    l.net->set_noise_sources({});
    EXPECT_TRUE(l.net->noise_sources().empty());
}

} // namespace
} // namespace vocalith
