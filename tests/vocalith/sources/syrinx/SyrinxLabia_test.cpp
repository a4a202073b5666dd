/*
 * Checks the table-driven syrinx oscillator by running next and looking at its output, its
 * smoothed gain and its state x and y. Controls are public fields read while it runs, and all
 * instances are built on syrinx_table(). The tests first establish pitch, output range and gain
 * smoothing, then feed controls and states that are out of range or not finite. Depending on the
 * input, the oscillator must clamp it, hold still or restart from a fixed point, and it must do
 * its work without allocating.
 */
#include "sources/syrinx/SyrinxLabia.h"

#include "AllocationCounter.h"
#include "vocalith/VocalithTestValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vocalith {
namespace {

constexpr double kRate = 48000.0;
using vocalith_test::kInf;
using vocalith_test::kNaN;

// Frequency of the output measured from its rising crossings of the mid level, interpolated
// between samples, after the start-up has settled.
double measured_frequency(SyrinxLabia& labia, int settle, int count) {
    for (int n = 0; n < settle; ++n) labia.next();
    std::vector<double> out(static_cast<std::size_t>(count));
    double lo = 1e9, hi = -1e9;
    for (auto& v : out) {
        v = labia.next().output;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    // The mid level is taken from the measured range, so the result does not depend on the gain,
    // which is still at its default here.
    const double mid = 0.5 * (lo + hi);
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (std::size_t n = 1; n < out.size(); ++n) {
        if (out[n - 1] < mid && out[n] >= mid) {
            // Linear interpolation: with samples 0.2 and 0.6 around a mid level of 0.5 the
            // crossing lies 0.75 of the way to the later one.
            const double t = double(n - 1) + (mid - out[n - 1]) / (out[n] - out[n - 1]);
            if (crossings == 0) first = t;
            last = t;
            ++crossings;
        }
    }
    // A silent or stuck oscillator reports 0 Hz, which fails the caller's check instead of
    // dividing by zero.
    if (crossings < 2) return 0.0;
    // N crossings enclose N - 1 periods.
    return kRate * double(crossings - 1) / (last - first);
}

TEST(SyrinxLabia, OscillatesAtTheRequestedPitch) {
    // pressure 1 and tension 0 or 1 land on grid nodes, where the table period is the cycle's own.
    // The high pitches take many substeps per sample (H up to 0.72 model units).
    struct Case {
        double tension, f0;
    } cases[] = {{1.0, 150.0}, {1.0, 2000.0}, {1.0, 8000.0}, {0.0, 440.0}, {0.0, 6000.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "tension " << c.tension << " f0 " << c.f0);
        SyrinxLabia labia(syrinx_table(), 0.2, 0.0, kRate);
        labia.pressure = 1.0;
        labia.tension = c.tension;
        labia.f0 = c.f0;
        // Half a second to settle, then two seconds of measurement; even 150 Hz gives about 300
        // periods, enough for a tolerance of 2 parts in 10000.
        const double f = measured_frequency(labia, 24000, 96000);
        EXPECT_NEAR(f / c.f0, 1.0, 2e-4);
    }
}

TEST(SyrinxLabia, OutputFollowsTheSquaredOpeningWithinTheGain) {
    SyrinxLabia labia(syrinx_table(), 0.25, 0.0, kRate);
    labia.pressure = 0.7;
    labia.tension = 0.4;
    labia.f0 = 900.0;
    labia.gain = 0.8;
    double peak = 0.0, trough = 1.0;
    for (int n = 0; n < 48000; ++n) {
        const SyrinxLabia::Output o = labia.next();
        ASSERT_GE(o.output, 0.0);
        // The limit is the smoothed gain of the same sample, not the gain field, because the
        // smoothed value is still climbing at the start.
        ASSERT_LE(o.output, o.smoothed_gain);
        EXPECT_EQ(o.output, labia.last_output());
        EXPECT_EQ(o.smoothed_gain, labia.smoothed_gain());
        if (n > 24000) {
            peak = std::max(peak, o.output / o.smoothed_gain);
            trough = std::min(trough, o.output / o.smoothed_gain);
        }
    }
    // Off the grid nodes the interpolated extremes are close to, not exactly, the cycle's own.
    EXPECT_GT(peak, 0.9);
    EXPECT_LT(trough, 0.02);
}

TEST(SyrinxLabia, GainStepReaches63PercentAfter500Samples) {
    SyrinxLabia labia(syrinx_table(), 0.2, 0.0, kRate);
    labia.gain = 2.0;
    SyrinxLabia::Output o;
    for (int n = 0; n < 500; ++n) o = labia.next();
    // Each sample closes 0.002 of the remaining distance from 0, and 0.998^500 is about 0.3675,
    // which leaves 0.6325 reached. Dividing by 2 shows the curve does not depend on the size of
    // the step.
    EXPECT_NEAR(o.smoothed_gain / 2.0, 1.0 - std::pow(0.998, 500.0), 1e-12);
    EXPECT_NEAR(o.smoothed_gain / 2.0, 0.632, 0.001);
}

TEST(SyrinxLabia, ControlsOutsideTheirRangeAreClamped) {
    // Out-of-range and non-finite controls behave exactly like their clamped values.
    struct Case {
        double pressure, tension, as_pressure, as_tension;
    } cases[] = {
        {-1.0, 3.0, 0.0, 1.0}, {7.0, -2.0, 1.0, 0.0}, {kNaN, kInf, 0.0, 0.0}, {kInf, kNaN, 0.0, 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.pressure << "," << c.tension);
        SyrinxLabia a(syrinx_table(), 0.2, 0.0, kRate);
        SyrinxLabia b(syrinx_table(), 0.2, 0.0, kRate);
        a.pressure = c.pressure;
        a.tension = c.tension;
        b.pressure = c.as_pressure;
        b.tension = c.as_tension;
        for (int n = 0; n < 2000; ++n) {
            const auto oa = a.next();
            const auto ob = b.next();
            // Exact equality is required, since both instances must take the same path from the
            // first sample on.
            ASSERT_EQ(oa.output, ob.output) << n;
        }
        // Equal state as well as equal output shows that the two would also stay together later.
        EXPECT_EQ(a.x, b.x);
        EXPECT_EQ(a.y, b.y);
    }
}

TEST(SyrinxLabia, RunawayRestartsTheOscillator) {
    struct Case {
        double x, y, f0;
    } cases[] = {{20.0, 0.0, 1000.0},
                 {-11.0, 0.0, 1000.0},
                 {kNaN, 0.0, 1000.0},
                 {0.1, kInf, 1000.0},
                 {15.0, 0.0, kNaN}}; // restarts even when nothing moves
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << "," << c.f0);
        SyrinxLabia labia(syrinx_table(), c.x, c.y, kRate);
        labia.f0 = c.f0;
        const auto o = labia.next();
        // The restart point is fixed at x = 0.2 and y = 0, whichever value ran away, and a single
        // call is enough to reach it.
        EXPECT_EQ(labia.x, 0.2);
        EXPECT_EQ(labia.y, 0.0);
        EXPECT_TRUE(std::isfinite(o.output));
    }
}

TEST(SyrinxLabia, UndefinedPitchOrRateHoldsTheOscillator) {
    struct Case {
        double f0, rate;
    } cases[] = {{kNaN, kRate}, {kInf, kRate}, {-500.0, kRate}, {1000.0, 0.0}, {1000.0, kNaN}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.f0 << "," << c.rate);
        SyrinxLabia labia(syrinx_table(), 0.3, -0.1, c.rate);
        labia.f0 = c.f0;
        for (int n = 0; n < 10; ++n) {
            const auto o = labia.next();
            EXPECT_TRUE(std::isfinite(o.output));
        }
        // Holding means that the state stays bit for bit the same; it is neither restarted nor
        // nudged, and output is still produced from it.
        EXPECT_EQ(labia.x, 0.3);
        EXPECT_EQ(labia.y, -0.1);
    }
}

TEST(SyrinxLabia, NonFiniteGainLeavesTheSmoothedGainAlone) {
    SyrinxLabia labia(syrinx_table(), 0.2, 0.0, kRate);
    labia.gain = 1.0;
    for (int n = 0; n < 100; ++n) labia.next();
    const double before = labia.smoothed_gain();
    for (double g : {kNaN, kInf, -kInf}) {
        labia.gain = g;
        const auto o = labia.next();
        // One infinite or NaN gain taken into the smoother would stay there, so the step is left
        // out and the last good value is kept.
        EXPECT_EQ(o.smoothed_gain, before);
        EXPECT_TRUE(std::isfinite(o.output));
    }
}

TEST(SyrinxLabia, AbsurdPitchIsBoundedAndStaysFinite) {
    SyrinxLabia labia(syrinx_table(), 0.2, 0.0, kRate);
    labia.f0 = 1e12;
    for (int n = 0; n < 100; ++n) {
        const auto o = labia.next();
        ASSERT_TRUE(std::isfinite(o.output));
        ASSERT_TRUE(std::isfinite(labia.x));
        // Larger excursions trigger the restart tested above, so x stays within 10 however high
        // the pitch is set.
        ASSERT_LE(std::fabs(labia.x), 10.0);
    }
}

TEST(SyrinxLabia, RunningAllocatesNothing) {
    SyrinxLabia labia(syrinx_table(), 0.2, 0.0, kRate);
    labia.f0 = 3000.0;
    // Opened after the oscillator and its table exist, so that only allocations made while running
    // are counted.
    testing_support::AllocationScope scope;
    for (int n = 0; n < 1000; ++n) {
        // Sweeps the pressure from 0 to 0.999 so that the table is read at many different places,
        // not just one.
        labia.pressure = n * 0.001;
        labia.next();
    }
    EXPECT_EQ(scope.Count(), 0);
}

} // namespace
} // namespace vocalith
