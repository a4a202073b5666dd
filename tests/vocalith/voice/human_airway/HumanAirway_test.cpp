/*
 * Drives a HumanAirway built by the fixture through commits of articulator positions and checks
 * what reaches the targets, the tube network and the noise sources. A commit computes a frame from
 * the tract, resamples it into pharynx and oral areas, and limits those against the copy taken by
 * save_previous_targets, if there is one. The tests therefore save before a commit whenever they
 * want limiting, and leave the save out when a shape should take effect at once. Expected values
 * are mostly recomputed from the airway's own tract and frame, so they hold without fixed area
 * tables.
 */
#include "voice/human_airway/HumanAirway.h"

#include "AirwayFixture.h"
#include "AllocationCounter.h"
#include "voice/human_airway/SectionSlew.h"
#include "vocalith/VocalithBodies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using vocalith::BodyKind;
using vocalith::BodyPreset;
using vocalith::HumanAirway;
using vocalith::HumanFrame;
using vocalith::HumanVocalTract;
using vocalith::kBodyPresets;
using vocalith::Slot;
namespace fx = vocalith::airway_fixture;

namespace {

using Artic = HumanAirway::Articulators;
using vocalith_test::male;
constexpr double kTick = 128.0 / 96000.0; // 64 output samples at 48 kHz

// What the tract's area function gives for the airway's current frame, before any limiting.
struct Raw {
    // Areas and open areas of the pharynx run (pa, po), then of the oral run (oa, oo), one value
    // per section.
    std::vector<double> pa, po, oa, oo;
};
// Reads the frame the airway holds, so it must follow a regular commit of the same positions; with
// another shape's frame the areas would not belong to it. The frame is cut at branch_position: the
// pharynx takes 0 to that point and the oral run takes the rest up to length.
Raw raw_targets(const HumanAirway& aw, const Artic& a) {
    Raw r{std::vector<double>(aw.pharynx_sections()), std::vector<double>(aw.pharynx_sections()),
          std::vector<double>(aw.oral_sections()), std::vector<double>(aw.oral_sections())};
    const HumanFrame& f = aw.frame();
    aw.tract().resample(f, 0.0, f.branch_position, r.pa.size(), a, r.pa, r.po);
    aw.tract().resample(f, f.branch_position, f.length, r.oa.size(), a, r.oa, r.oo);
    return r;
}

// Spans have no equality operator, and a vector also keeps the values of one commit for comparison
// after the next.
std::vector<double> copy(std::span<const double> v) { return {v.begin(), v.end()}; }

// The negative lip opening brings the raw area of the last oral section to exactly 0, which the
// slew test relies on.
Artic closed_lips() {
    Artic a = fx::neutral();
    a[Slot::lipAp] = -0.4;
    return a;
}

// Tongue tip position that narrows the oral run enough for both a frication and a teeth source.
Artic alveolar_fricative() {
    Artic a = fx::neutral();
    a[Slot::ttX] = 6.1;
    a[Slot::ttY] = 9.2;
    return a;
}

} // namespace

TEST(HumanAirway, ConstructionSizesEveryTargetArray) {
    auto aw = fx::make_airway(male());
    EXPECT_EQ(aw->pharynx_sections(), 18u);
    EXPECT_EQ(aw->oral_sections(), 18u);
    for (auto v : {aw->pharynx_areas(), aw->pharynx_open_areas(), aw->oral_areas(), aw->oral_open_areas(),
                   aw->previous_pharynx_areas(), aw->previous_pharynx_open_areas(), aw->previous_oral_areas(),
                   aw->previous_oral_open_areas()}) {
        ASSERT_EQ(v.size(), 18u);
        // The fixture builds both tubes with area 3·scale², which is 3.0 at scale 1.
        for (double x : v) EXPECT_DOUBLE_EQ(x, 3.0); // the network's build areas until the first commit
    }
    EXPECT_FALSE(aw->has_previous_targets());
    // About 0.376 cm: the shortest segment allowed at the 96 kHz internal rate.
    EXPECT_DOUBLE_EQ(aw->min_segment_length(), 35000.0 / (0.97 * 96000.0));
    EXPECT_DOUBLE_EQ(aw->pharynx_length(), 8.8);
    EXPECT_DOUBLE_EQ(aw->oral_length(), 8.3);
    EXPECT_EQ(aw->scale(), 1.0);
    EXPECT_EQ(aw->network().tube_name(aw->pharynx().index), "pharynx");
    EXPECT_EQ(aw->network().tube_name(aw->oral().index), "oral");
    EXPECT_EQ(aw->network().tube_name(aw->trachea().index), "trachea");
    EXPECT_TRUE(aw->noise_specs().empty());
}

TEST(HumanAirway, FirstCommitSendsTheAreaFunctionUnlimited) {
    auto aw = fx::make_airway(male());
    Artic a = fx::neutral();
    a[Slot::velum] = 0.8;
    aw->commit(a, 0.0);
    ASSERT_TRUE(aw->last_commit_regular());
    const HumanFrame& f = aw->frame();
    EXPECT_EQ(f.samples.size(), 49u);
    // No targets were saved before this commit, so the raw values must arrive unchanged and exact
    // equality is justified.
    const Raw r = raw_targets(*aw, a);
    EXPECT_EQ(copy(aw->pharynx_areas()), r.pa);
    EXPECT_EQ(copy(aw->pharynx_open_areas()), r.po);
    EXPECT_EQ(copy(aw->oral_areas()), r.oa);
    EXPECT_EQ(copy(aw->oral_open_areas()), r.oo);
    EXPECT_DOUBLE_EQ(aw->pharynx_length(), f.branch_position);
    EXPECT_DOUBLE_EQ(aw->oral_length(), f.length - f.branch_position);

    const auto& net = aw->network();
    for (std::size_t i = 0; i < 18; ++i) {
        EXPECT_DOUBLE_EQ(net.area_target(aw->pharynx().first_segment + i), r.pa[i]);
        // The open area sent to the network is capped by the section's area, so the smaller of the
        // two is expected.
        EXPECT_DOUBLE_EQ(net.open_target(aw->oral().first_segment + i), std::min(r.oa[i], r.oo[i]));
    }
    // The network holds lengths per segment, hence the run length divided by the 18 segments.
    EXPECT_DOUBLE_EQ(net.length_target(aw->pharynx().first_segment), f.branch_position / 18.0);
    EXPECT_DOUBLE_EQ(net.length_target(aw->oral().first_segment), (f.length - f.branch_position) / 18.0);
    EXPECT_DOUBLE_EQ(net.orifice_target(aw->velum_orifice()), 0.8);
    EXPECT_DOUBLE_EQ(aw->port_area(), 0.8);

    // The same shape one tick later leaves every target where it was.
    const auto before = copy(aw->oral_areas());
    // With the current targets saved, the shape's distance from them is zero, so the limit has
    // nothing to hold back.
    aw->save_previous_targets();
    aw->commit(a, kTick);
    EXPECT_EQ(copy(aw->oral_areas()), before);
    EXPECT_EQ(copy(aw->pharynx_open_areas()), r.po);
}

TEST(HumanAirway, EachTickIsLimitedAgainstTheSavedTargets) {
    auto aw = fx::make_airway(male());
    aw->commit(fx::neutral(), 0.0);
    aw->save_previous_targets();
    ASSERT_TRUE(aw->has_previous_targets());
    // Taken before the next commit, because these saved values are the base from which the
    // expected result is worked out.
    const auto prev_area = copy(aw->previous_oral_areas());
    const auto prev_open = copy(aw->previous_oral_open_areas());
    const Artic shut = closed_lips();
    aw->commit(shut, kTick);
    const Raw r = raw_targets(*aw, shut);
    ASSERT_EQ(r.oa.back(), 0.0); // the lips close the last section at once in the geometry...
    // Area and open area are each limited against their own saved value; the open area is then
    // capped by the already limited area, not by the raw one, and kept from going below 0.
    for (std::size_t i = 0; i < 18; ++i) {
        const double area = vocalith::limit_section_slew(r.oa[i], prev_area[i], kTick, 1.0);
        const double open =
            std::max(0.0, std::min(area, vocalith::limit_section_slew(r.oo[i], prev_open[i], kTick, 1.0)));
        EXPECT_DOUBLE_EQ(aw->oral_areas()[i], area) << i;
        EXPECT_DOUBLE_EQ(aw->oral_open_areas()[i], open) << i;
    }
    EXPECT_GT(aw->oral_areas().back(), 0.0); // ...but the targets only move at the closing rate

    // A second commit in the same tick replaces the first: both are limited against one copy.
    auto twice = fx::make_airway(male());
    twice->commit(fx::neutral(), 0.0);
    twice->save_previous_targets();
    // A wide shape comes first so that limiting the second commit against the first one's result,
    // instead of the saved copy, would leave different areas from those of the airway that only
    // closed its lips.
    Artic wide = fx::neutral();
    wide[Slot::lipAp] = 2.4;
    wide[Slot::jaw] = 2.0;
    twice->commit(wide, kTick);
    twice->commit(shut, kTick);
    EXPECT_EQ(copy(twice->oral_areas()), copy(aw->oral_areas()));
    EXPECT_EQ(copy(twice->pharynx_open_areas()), copy(aw->pharynx_open_areas()));
}

// A commit repeating the last positions, whose targets the slew limit left alone, is skipped:
// the network keeps whatever targets it has (here, ones planted to show it). A commit the limit
// held back, or one with other positions, runs in full.
TEST(HumanAirway, ARepeatedSettledCommitIsSkipped) {
    auto aw = fx::make_airway(male());
    const vocalith::Tube oral = aw->oral();
    vocalith::AirwayNetwork& net = aw->network();
    const std::vector<double> planted(oral.segments, 0.5);
    // Overwrites the oral targets in the network behind the airway's back. A commit that runs
    // sends its own areas and wipes out the 0.5 values, while a skipped one leaves them, which
    // makes the skip visible.
    auto plant = [&] { net.set_tube_targets(oral, planted, planted, 9.0); };
    auto oral_targets = [&] {
        std::vector<double> t;
        for (std::size_t i = 0; i < oral.segments; ++i) t.push_back(net.area_target(oral.first_segment + i));
        return t;
    };

    // The first commit is unlimited, so it counts as settled and its repeat may be skipped.
    aw->commit(fx::neutral(), 0.0);
    plant();
    aw->save_previous_targets();
    aw->commit(fx::neutral(), kTick);
    EXPECT_EQ(oral_targets(), planted) << "skipped";
    Artic moved = fx::neutral();
    // Even a change of 1e-9 in one position must run the commit: positions are not compared with a
    // tolerance wide enough to swallow it.
    moved[Slot::jaw] += 1e-9;
    aw->commit(moved, kTick);
    EXPECT_NE(oral_targets(), planted) << "other positions run";

    // Closing the lips is held back by the slew limit for several ticks: every repeat moves on.
    auto closing = fx::make_airway(male());
    closing->commit(fx::neutral(), 0.0);
    const Artic shut = closed_lips();
    std::vector<double> before = copy(closing->oral_areas());
    for (int tick = 0; tick < 4; ++tick) {
        // Saving on each tick moves the base along, so every commit can go one step further
        // towards closed lips. If repeats were skipped on equal positions alone, the closure would
        // stop after its first step.
        closing->save_previous_targets();
        closing->commit(shut, kTick);
        const std::vector<double> now = copy(closing->oral_areas());
        EXPECT_NE(now, before) << tick;
        before = now;
    }
}

TEST(HumanAirway, WithoutSavedTargetsNothingIsLimited) {
    auto aw = fx::make_airway(male());
    aw->commit(fx::neutral(), 0.0);
    const Artic shut = closed_lips();
    // Passing a tick length is not enough to bring in the limit; without a saved copy the lips
    // close in a single commit.
    aw->commit(shut, kTick);
    EXPECT_EQ(copy(aw->oral_areas()), raw_targets(*aw, shut).oa);
}

TEST(HumanAirway, ShortRunsAreFlooredForTheNetworkOnly) {
    fx::Counts counts;
    counts.pharynx = 40; // 40·dmin ≈ 15 cm, far longer than the 8.83 cm pharynx run
    auto aw = fx::make_airway(male(), 96000.0, counts);
    aw->commit(fx::neutral(), 0.0);
    const double dmin = aw->min_segment_length();
    // The airway still reports the true length of the run, while the network gets the floored one:
    // 40 segments of 0.376 cm, about 15.03 cm, or exactly the minimum per segment.
    EXPECT_NEAR(aw->pharynx_length(), 8.83, 0.005);
    EXPECT_DOUBLE_EQ(aw->network().nominal_length(aw->pharynx().index), 40 * dmin);
    EXPECT_DOUBLE_EQ(aw->network().length_target(aw->pharynx().first_segment), 40 * dmin / 40.0);
    // The oral run has only 18 segments, needing about 6.77 cm, so its length passes through
    // unchanged.
    EXPECT_DOUBLE_EQ(aw->network().nominal_length(aw->oral().index), aw->oral_length());
}

TEST(HumanAirway, NoiseSourcesFollowTheShape) {
    auto aw = fx::make_airway(male());
    struct Case {
        const char* what;
        Artic shape;
        std::size_t count;
    } cases[] = {
        {"open vowel: aspiration only", fx::neutral(), 1},
        {"tip near the ridge: frication and teeth", alveolar_fricative(), 3},
        {"closed lips: the narrowing behind them rubs", closed_lips(), 2},
    };
    for (const auto& c : cases) {
        // Nothing is saved between cases, so each shape applies in full and the sources do not
        // depend on the order of the table.
        aw->commit(c.shape, 0.0);
        ASSERT_EQ(aw->noise_specs().size(), c.count) << c.what;
        // The specs kept by the airway and the sources live in the network must agree in number
        // and order.
        const auto live = aw->network().noise_sources();
        ASSERT_EQ(live.size(), c.count) << c.what;
        for (std::size_t i = 0; i < c.count; ++i) {
            EXPECT_EQ(live[i].branch, aw->noise_specs()[i].branch);
            EXPECT_EQ(live[i].forward, aw->noise_specs()[i].forward);
        }
        // Aspiration holds the first slot whatever else is placed, so the entry at index 0 belongs
        // to the glottis.
        EXPECT_EQ(aw->noise_specs()[0].branch, aw->glottis_branch());
    }
}

TEST(HumanAirway, CommitsNeverAllocate) {
    auto aw = fx::make_airway(male());
    aw->commit(fx::neutral(), 0.0);
    // Construction and the first commit stay outside the scope, so only the repeated work of a
    // running voice is counted.
    testing_support::AllocationScope scope;
    // The first saved copy included: its storage exists from construction on.
    for (const Artic& a : {alveolar_fricative(), closed_lips(), fx::neutral()}) {
        aw->save_previous_targets();
        aw->commit(a, kTick);
        // The same shape again in the same tick, covering a commit that repeats the last positions
        // as well as one that changes them.
        aw->commit(a, kTick);
    }
    EXPECT_EQ(scope.Count(), 0);
}

TEST(HumanAirway, DegenerateGeometryKeepsTheLastState) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const BodyPreset broken{"broken", 1.0, nan, 2.25, 4.6}; // finds too few lines for a frame
    HumanFrame probe;
    // Confirms that the NaN in the preset really makes the frame computation fail; otherwise the
    // checks below would prove nothing.
    ASSERT_FALSE(HumanVocalTract(broken).compute(fx::neutral(), probe));

    // Never a regular frame: the network's build areas and lengths stay.
    auto aw = fx::make_airway(male());
    // Swapping the tract on a finished airway leaves the network intact and makes only the
    // geometry fail.
    aw->tract() = HumanVocalTract(broken);
    {
        // The block ends the allocation count before the assertions that follow; the failing path
        // must not allocate either.
        testing_support::AllocationScope scope;
        aw->commit(fx::neutral(), 0.0);
        EXPECT_EQ(scope.Count(), 0);
    }
    EXPECT_FALSE(aw->last_commit_regular());
    for (double x : aw->oral_areas()) EXPECT_DOUBLE_EQ(x, 3.0);
    EXPECT_DOUBLE_EQ(aw->network().area_target(aw->pharynx().first_segment), 3.0);
    EXPECT_DOUBLE_EQ(aw->pharynx_length(), 8.8);
    EXPECT_TRUE(aw->frame().samples.empty());
    EXPECT_TRUE(aw->noise_specs().empty());

    // After a regular commit, a degenerate one holds the previous targets, frame and sources.
    auto held = fx::make_airway(male());
    // Starts from the fricative so that there are frication and teeth sources to lose, not just
    // the aspiration.
    held->commit(alveolar_fricative(), 0.0);
    const auto areas = copy(held->oral_areas());
    const double length = held->frame().length;
    const std::size_t sources = held->noise_specs().size();
    held->tract() = HumanVocalTract(broken);
    held->save_previous_targets();
    // Uses other positions than the last commit, so it cannot pass as a skipped repeat and has to
    // meet the failing geometry.
    held->commit(fx::neutral(), kTick);
    EXPECT_FALSE(held->last_commit_regular());
    EXPECT_EQ(copy(held->oral_areas()), areas);
    // The failed computation must not leave a half-written frame: length and samples are still
    // those of the last regular commit.
    EXPECT_EQ(held->frame().length, length);
    EXPECT_EQ(held->frame().samples.size(), 49u);
    EXPECT_EQ(held->noise_specs().size(), sources);
    EXPECT_DOUBLE_EQ(held->network().area_target(held->oral().first_segment + 17), areas[17]);
}
