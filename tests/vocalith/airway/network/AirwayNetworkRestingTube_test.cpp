// A side tube at rest (a nose behind a shut velum) is passed by in the bulk passes. Whatever
// reaches it must bring it back in the same sample, so that the network gives the same bits as
// one that steps every tube: here such networks run side by side through each way in, with the
// passes four lanes wide and two, and every pressure, wall, flow, port and output sample is
// compared bit for bit.
#include "airway/network/AirwayNetwork.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <numbers>
#include <span>
#include <string>
#include <vector>

namespace vocalith {
namespace {

constexpr double kTubeRate = 96000.0;
constexpr std::size_t kTubeBlock = 128;

PortSpec orifice(double area, double depth) {
    PortSpec p;
    p.area = area;
    p.depth = depth;
    p.bernoulli = 0.4;
    p.expansion = 1.0;
    p.with_segments = true;
    return p;
}

TubeSpec tube(const char* name, std::size_t segments, double length, double area, double wall_radiation) {
    TubeSpec t;
    t.name = name;
    t.segments = segments;
    t.length = length;
    t.area = area;
    t.wall = WallSpec{1.5, 1600.0, 300000.0};
    t.wall_radiation = wall_radiation;
    return t;
}

// Lungs, a glottis into a moving tract that radiates at its end, and behind a velum from its
// middle a nose (radiating too) with a one-segment sinus off its side. The counts leave every
// pass a few segments or junctions beyond its last whole four-lane step.
struct Airway {
    AirwayNetwork net{kTubeRate};
    Tube lungs, tract, nose, sinus;
    std::size_t glottis = 0, velum = 0, neck = 0;
    std::size_t branch_segment = 10; // where the velum leaves the tract
    bool voiced = true;

    Airway() {
        TubeSpec l;
        l.name = "lungs";
        l.area = 50.0;
        l.segments = 1;
        l.length = 1.0;
        lungs = net.add_tube(l);
        tract = net.add_tube(tube("tract", 22, 16.0, 3.0, 0.25));
        nose = net.add_tube(tube("nose", 15, 11.0, 2.0, 0.0));
        TubeSpec s;
        s.name = "sinus";
        s.area = 3.0;
        s.segments = 1;
        s.length = 2.0;
        s.wall = WallSpec{2.0, 2000.0, 500000.0};
        sinus = net.add_tube(s);
        glottis = net.push_branch(lungs.first_segment, tract.first_segment, 1, orifice(0.0, 0.3));
        velum =
            net.push_branch(tract.first_segment + branch_segment, nose.first_segment, 1, orifice(0.0, 1.0));
        neck = net.push_branch(nose.first_segment + 6, sinus.first_segment, 1, orifice(0.12, 0.5));
        net.push_fixed(lungs.first_segment);
        net.push_port(tract.first_segment + tract.segments - 1);
        net.push_port(nose.first_segment + nose.segments - 1);
        net.finalize();
        net.set_pressure(lungs.first_segment, 8000.0);
    }

    // A new tract shape every block: the middle narrows and widens, the end opens and closes.
    void shape_tract(std::size_t block, double narrowest = 0.5) {
        std::vector<double> areas(tract.segments);
        for (std::size_t i = 0; i < areas.size(); ++i)
            areas[i] = 1.5 + std::sin(0.3 * static_cast<double>(block) + 0.4 * static_cast<double>(i));
        areas[branch_segment + 4] = narrowest + 0.2 * std::sin(0.7 * static_cast<double>(block));
        net.set_tube_targets(tract, areas, areas, 16.0 + 0.3 * std::sin(0.2 * static_cast<double>(block)));
    }

    // The glottis opens and shuts at 140 Hz.
    void step(std::size_t sample) {
        const double phase = std::fmod(static_cast<double>(sample) * 140.0 / kTubeRate, 1.0);
        const double open = phase < 0.6 ? 0.18 * std::sin(std::numbers::pi * phase / 0.6) : 0.0;
        net.set_orifice_area(glottis, voiced ? open : 0.0);
        net.step();
    }
};

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// The first difference between the two networks' states, or an empty string.
std::string first_difference(const AirwayNetwork& a, const AirwayNetwork& b) {
    for (std::size_t s = 0; s < a.segment_count(); ++s) {
        if (bits(a.pressure(s)) != bits(b.pressure(s))) return "pressure of segment " + std::to_string(s);
        if (bits(a.wall_displacement(s)) != bits(b.wall_displacement(s)) ||
            bits(a.wall_velocity(s)) != bits(b.wall_velocity(s)))
            return "wall of segment " + std::to_string(s);
    }
    for (std::size_t k = 0; k < a.branch_count(); ++k)
        if (bits(a.flow(k)) != bits(b.flow(k)) || bits(a.noise_pressure(k)) != bits(b.noise_pressure(k)))
            return "branch " + std::to_string(k);
    for (std::size_t p = 0; p < a.port_count(); ++p)
        if (bits(a.inductor_flow(p)) != bits(b.inductor_flow(p)) ||
            bits(a.radiated_flow(p)) != bits(b.radiated_flow(p)))
            return "port " + std::to_string(p);
    if (bits(a.last_output()) != bits(b.last_output())) return "output";
    return {};
}

struct Case {
    const char* name;
    // What happens to the airway at the start of block b (before its targets are set), and at
    // sample j of the block (between steps).
    std::function<void(Airway&, std::size_t b)> at_block;
    std::function<void(Airway&, std::size_t b, std::size_t j)> at_sample;
    std::size_t blocks = 40;
};

TEST(AirwayNetworkRestingTube, SkippingTheRestingNoseGivesTheSameBitsEveryWayIn) {
    const Case cases[] = {
        {"velum shut throughout", {}, {}},
        {"velum opens within a block and shuts again",
         [](Airway& w, std::size_t b) { w.net.set_orifice_target(w.velum, b >= 20 && b < 30 ? 0.4 : 0.0); },
         {}},
        {"turbulence driven into the nose's junctions",
         [](Airway& w, std::size_t b) {
             const std::size_t into = w.nose.first_branch + 3;
             const NoiseSpec n{w.glottis, into, into, 2e-3, 4000.0, 300.0};
             if (b == 15) w.net.set_noise_sources(std::span<const NoiseSpec>(&n, 1));
             if (b == 25) w.net.set_noise_sources({});
         },
         {}},
        {"the nose changes shape",
         [](Airway& w, std::size_t b) {
             if (b != 18) return;
             const std::vector<double> areas(w.nose.segments, 1.6);
             w.net.set_tube_targets(w.nose, areas, areas, 10.5);
         },
         {}},
        {"a pressure written into the nose between steps",
         {},
         [](Airway& w, std::size_t b, std::size_t j) {
             if (b == 22 && j == 50) w.net.set_pressure(w.nose.first_segment + 4, 3.0);
         }},
        {"wall flow of the narrowing tract shared into the nose",
         [](Airway& w, std::size_t b) {
             if (b < 16) return;
             std::vector<double> areas(w.tract.segments, 2.0);
             areas[w.branch_segment] = 0.02 + 0.05 * static_cast<double>(b % 3);
             w.net.set_tube_targets(w.tract, areas, areas, 16.0);
         },
         {}},
        {"the tract closes completely",
         [](Airway& w, std::size_t b) {
             if (b < 12) return;
             std::vector<double> areas(w.tract.segments, 2.0);
             areas[5] = b % 4 == 0 ? 0.0 : 0.8;
             w.net.set_tube_targets(w.tract, areas, areas, 16.0);
         },
         {}},
        {"the nose sounds, the airway falls silent and is flushed, then sings with the velum shut",
         [](Airway& w, std::size_t b) {
             w.voiced = b < 6 || b >= 560;
             w.net.set_pressure(w.lungs.first_segment, w.voiced ? 8000.0 : 0.0);
             w.net.set_orifice_target(w.velum, b < 6 ? 0.4 : 0.0);
             if (b >= 6 && b < 560) {
                 const std::vector<double> areas(w.tract.segments, 2.0);
                 w.net.set_tube_targets(w.tract, areas, areas, 16.0);
             }
         },
         {},
         590},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reference steps every tube two lanes at a time; the others skip, four lanes wide
        // (where the processor has them) and two.
        auto stepping = std::make_unique<Airway>();
        stepping->net.set_resting_skips(false);
        stepping->net.set_four_lanes(false);
        auto skipping = std::make_unique<Airway>();
        auto narrow = std::make_unique<Airway>();
        narrow->net.set_four_lanes(false);
        Airway* const all[] = {stepping.get(), skipping.get(), narrow.get()};
        std::size_t skipped = 0, sample = 0;
        for (std::size_t b = 0; b < c.blocks; ++b) {
            for (Airway* w : all) {
                w->shape_tract(b);
                if (c.at_block) c.at_block(*w, b);
                w->net.begin_block(kTubeBlock);
            }
            for (std::size_t j = 0; j < kTubeBlock; ++j, ++sample) {
                for (Airway* w : all) {
                    if (c.at_sample) c.at_sample(*w, b, j);
                    w->step(sample);
                }
                skipped += skipping->net.tubes_skipped();
                ASSERT_EQ(stepping->net.tubes_skipped(), 0u);
                ASSERT_EQ(narrow->net.tubes_skipped(), skipping->net.tubes_skipped());
                for (const Airway* w : {skipping.get(), narrow.get()}) {
                    const std::string diff = first_difference(w->net, stepping->net);
                    ASSERT_TRUE(diff.empty()) << diff << " differs at block " << b << ", sample " << j << " ("
                                              << (w->net.four_lanes() ? "four" : "two") << " lanes)";
                }
            }
        }
        EXPECT_GT(skipped, 10 * kTubeBlock) << "the nose was never passed by";
        EXPECT_GT(std::abs(stepping->net.pressure(stepping->tract.first_segment + 3)), 1.0)
            << "the tract sounds";
    }
}

// Skipping needs every value of the tube at exactly +0: a −0 left by a cancellation would become
// +0 in a sum, so a tube holding one is stepped.
TEST(AirwayNetworkRestingTube, ANegativeZeroKeepsTheTubeStepped) {
    Airway w;
    for (std::size_t b = 0; b < 4; ++b) {
        w.shape_tract(b);
        w.net.begin_block(kTubeBlock);
        for (std::size_t j = 0; j < kTubeBlock; ++j) w.step(b * kTubeBlock + j);
    }
    EXPECT_EQ(w.net.tubes_skipped(), 1u) << "the nose rests behind the shut velum";
    w.net.set_pressure(w.nose.first_segment + 2, -0.0);
    w.shape_tract(4);
    w.net.begin_block(kTubeBlock);
    w.step(4 * kTubeBlock);
    EXPECT_EQ(w.net.tubes_skipped(), 0u);
}

} // namespace
} // namespace vocalith
