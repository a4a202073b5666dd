/*
 * Drives the glottal source sample by sample through next, which takes the pressure drop and
 * returns the opening area, and checks the area together with the state it leaves behind.
 * Parameters are public fields that a test may change between calls. Smoothed abduction, closure
 * and voicing decide how much pulse rides on the rest area, while period and amplitude factors are
 * redrawn when the phase wraps. Several tests run a reference model of the same recurrence beside
 * the source, so the order of updates and random draws matters. Most runs discard a first stretch
 * so that the smoothing has settled.
 */
#include "sources/glottis/ParametricGlottis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace vocalith {
namespace {

constexpr double kFs = 48000.0;
constexpr double kT = ParametricGlottis::kHumanThreshold;

// A glottis with the random perturbations switched off, for exact period-level checks.
ParametricGlottis steady(double fs = kFs) {
    ParametricGlottis g(fs);
    // With these three at zero the frequency stays at exactly f0 and the period and amplitude
    // factors come only from diplophonia and chaos, which lets the tests below predict them.
    g.jitter = 0.0;
    g.shimmer = 0.0;
    g.drift = 0.0;
    return g;
}

TEST(ParametricGlottis, StartsFromItsDefaults) {
    ParametricGlottis g(kFs);
    EXPECT_EQ(g.f0, 110.0);
    EXPECT_EQ(g.amplitude, 0.16);
    EXPECT_EQ(g.leak, 0.006);
    EXPECT_EQ(g.open_quotient, 0.62);
    EXPECT_EQ(g.tension, 0.7);
    EXPECT_EQ(g.drift, 6.0);
    EXPECT_EQ(g.threshold(), kT);
    EXPECT_EQ(g.frequency(), 110.0);
    EXPECT_EQ(g.voicing(), 0.0);
    EXPECT_EQ(g.last_area(), 0.0);
    EXPECT_EQ(g.sample_rate(), kFs);
}

TEST(ParametricGlottis, BelowThresholdOnlyTheRestAreaRemains) {
    struct Case {
        double rest, leak, closure;
    } cases[] = {{0.0, 0.006, 0.0}, {0.05, 0.006, 0.0}, {0.02, 0.01, 1.0}, {0.1, 0.0, 0.5}};
    // Smoothing step for a time constant of 4 ms: 0.004 * 48000 = 192 samples, so k is about
    // 0.0052.
    const double k = 1.0 - std::exp(-1.0 / (0.004 * kFs));
    for (const auto& c : cases) {
        ParametricGlottis g(kFs);
        g.rest_area = c.rest;
        g.leak = c.leak;
        g.closure = c.closure;
        double abd = 0.0, clo = 0.0;
        for (int i = 0; i < 20000; ++i) {
            // Voicing begins to rise at 0.8 times the threshold, so 0.79 keeps it at exactly zero
            // and no pulse can add to the area.
            const double area = g.next(0.79 * kT);
            // Both smoothers start at 0 and are advanced before the area is formed; comparing
            // first and advancing afterwards would be one sample late.
            clo += (c.closure - clo) * k;
            abd += (c.rest + c.leak - abd) * k;
            ASSERT_NEAR(area, (1.0 - 0.92 * clo) * abd, 1e-15) << c.rest << " sample " << i;
            ASSERT_EQ(g.voicing(), 0.0);
        }
        // After 20000 samples, over 100 time constants, the smoothers have arrived. For the third
        // case that is 0.08 * (0.02 + 0.01) = 0.0024.
        EXPECT_NEAR(g.last_area(), (1.0 - 0.92 * c.closure) * (c.rest + c.leak), 1e-9);
    }
}

TEST(ParametricGlottis, FirstCallRunsTheControlUpdateThenEvery32Calls) {
    ParametricGlottis g(kFs);
    // Reference drift: three AR(1) processes from the drift generator, each starting at 0.
    Mulberry32 rng{ParametricGlottis::kDriftSeed};
    double d[3] = {0, 0, 0};
    const double hz[3] = {0.3, 0.9, 2.7};
    auto update = [&] {
        // The draws must be taken in this order, slowest process first, because all three share
        // one generator.
        for (int i = 0; i < 3; ++i) {
            const double a = std::exp(-2.0 * std::numbers::pi * hz[i] * 32.0 / kFs);
            // Weighting the new draw by sqrt(1 - a * a) keeps each process at unit variance once
            // it has settled, whatever its corner frequency.
            d[i] = rng.gaussian() * std::sqrt(1.0 - a * a) + a * d[i];
        }
        const double dsum = (d[2] / 3.0 + d[0] + 0.5 * d[1]) / 1.4;
        // The drift of 6 is in cents, 1200 to the octave: a sum of 1 would raise 110 Hz to about
        // 110.38 Hz.
        return 110.0 * std::exp2(6.0 * dsum / 1200.0);
    };
    const double first = update();
    g.next(0.0);
    EXPECT_NE(g.pitch_multiplier(), 1.0);
    EXPECT_DOUBLE_EQ(g.frequency(), first);
    // Calls 2 to 32 must reuse the value from call 1 exactly; call 33 is the next to draw.
    for (int i = 2; i <= 32; ++i) {
        g.next(0.0);
        ASSERT_EQ(g.frequency(), first) << i;
    }
    const double second = update();
    g.next(0.0);
    // Makes sure the second comparison can tell a fresh update from a held value.
    EXPECT_NE(second, first);
    EXPECT_DOUBLE_EQ(g.frequency(), second);
}

TEST(ParametricGlottis, VoicedPulsesAtTheFundamental) {
    ParametricGlottis g = steady();
    double peak = 0.0, low = 1.0;
    for (int i = 0; i < 48000; ++i) {
        const double a = g.next(2.0 * kT);
        // Skips the first half second, in which abduction and voicing are still settling and would
        // distort the extremes.
        if (i > 24000) {
            peak = std::max(peak, a);
            low = std::min(low, a);
        }
    }
    EXPECT_NEAR(g.voicing(), 1.0, 1e-9);
    EXPECT_EQ(g.frequency(), 110.0);
    // 110 Hz for one second: 110 wraps, give or take the partial period at the end.
    EXPECT_NEAR(static_cast<double>(g.period_count()), 110.0, 1.0);
    // Closed phase returns to the leak; the pulse top is amplitude·(0.75·tension + 0.45) above it.
    EXPECT_NEAR(low, 0.006, 1e-9);
    // 0.75 * 0.7 + 0.45 = 0.975, so the top is 0.006 + 0.16 * 0.975 = 0.162. The tolerance allows
    // for the sample grid missing the exact peak.
    EXPECT_NEAR(peak, 0.006 + 0.16 * (0.75 * 0.7 + 0.45), 1e-3);
}

TEST(ParametricGlottis, VoicingFollowsPressureAbductionAndClosure) {
    ParametricGlottis g = steady();
    for (int i = 0; i < 9600; ++i) g.next(2.0 * kT);
    EXPECT_GT(g.voicing(), 0.99);
    // Between 0.8·T and 1.6·T the target is the smoothstep of the position.
    for (int i = 0; i < 24000; ++i) g.next(1.2 * kT);
    // 1.2 lies halfway between 0.8 and 1.6, and the smoothstep of 0.5 is 0.5.
    EXPECT_NEAR(g.voicing(), 0.5, 1e-6);

    // Folds held apart: voicing is gone once the abduction reaches 0.22 cm² above the leak.
    for (int i = 0; i < 24000; ++i) g.rest_area = 0.22, g.next(2.0 * kT);
    EXPECT_LT(g.voicing(), 1e-6);
    // Bringing the folds together again must restore voicing, so abduction leaves no lasting
    // effect.
    g.rest_area = 0.0;
    for (int i = 0; i < 24000; ++i) g.next(2.0 * kT);
    EXPECT_GT(g.voicing(), 0.99);

    // Full adduction silences the pulses and leaves 8 % of the rest area.
    g.closure = 1.0;
    double maxArea = 0.0;
    for (int i = 0; i < 48000; ++i) {
        const double a = g.next(2.0 * kT);
        if (i > 24000) maxArea = std::max(maxArea, a);
    }
    EXPECT_LT(g.voicing(), 1e-6);
    // Full closure removes 92 percent: 0.08 * 0.006 = 0.00048.
    EXPECT_NEAR(maxArea, 0.08 * 0.006, 1e-7);
}

TEST(ParametricGlottis, OwnerThresholdDecidesWhereVoicingStarts) {
    ParametricGlottis human(kFs);
    ParametricGlottis elephant(kFs, ParametricGlottis::kElephantThreshold);
    for (int i = 0; i < 24000; ++i) {
        // The same pressure goes to both. With voicing rising between 0.8 and 1.6 thresholds,
        // exactly zero means a human threshold of at least 2375, and more than half means an
        // elephant threshold below about 1583.
        human.next(1900.0);
        elephant.next(1900.0);
    }
    EXPECT_EQ(human.voicing(), 0.0);
    EXPECT_GT(elephant.voicing(), 0.5);
}

TEST(ParametricGlottis, CreakLowersPitchAndOpenQuotientAndAddsASecondPulse) {
    // Creak moves the frequency in a straight line from f0 towards 48 Hz: at 0.5 the result is
    // (110 + 48) / 2 = 79. An f0 already below 48 stays put, as 40 does, because creak may lower
    // the pitch but not raise it.
    struct Case {
        double f0, creak, f;
    } freqs[] = {{110.0, 1.0, 48.0}, {40.0, 1.0, 40.0}, {110.0, 0.5, 79.0}, {110.0, 0.0, 110.0}};
    for (const auto& c : freqs) {
        ParametricGlottis g = steady();
        g.f0 = c.f0;
        g.creak = c.creak;
        g.next(0.0);
        EXPECT_DOUBLE_EQ(g.frequency(), c.f) << c.f0 << " " << c.creak;
    }

    ParametricGlottis g = steady();
    g.creak = 1.0;
    g.leak = 0.0; // the area is then the pulse alone
    for (int i = 0; i < 24000; ++i) g.next(2.0 * kT);
    // Over whole periods: open for 0.28, closed until 0.38, then a second pulse 0.8 as wide.
    double first = 0.0, second = 0.0;
    // Creak has brought the pitch to 48 Hz, or 1000 samples a period, so this covers four periods.
    for (int i = 0; i < 4000; ++i) {
        const double a = g.next(2.0 * kT);
        const double ph = g.phase();
        // The second pulse runs from 0.38 to 0.38 + 0.8 * 0.28 = 0.604; outside the two windows
        // the area must be exactly zero.
        if (ph < 0.28)
            first = std::max(first, a);
        else if (ph <= 0.38 || ph >= 0.38 + 0.8 * 0.28)
            ASSERT_EQ(a, 0.0) << ph;
        else
            second = std::max(second, a);
    }
    EXPECT_GT(first, 0.1);
    EXPECT_NEAR(second / first, 0.55, 0.01);
}

TEST(ParametricGlottis, DiplophoniaAlternatesPeriodsAndStrengths) {
    ParametricGlottis g = steady();
    g.diplophonia = 1.0;
    std::uint64_t seen = 0;
    for (int i = 0; i < 48000; ++i) {
        g.next(2.0 * kT);
        // The factors are chosen when a period begins and hold until the next wrap, so only
        // samples with a new count are compared.
        if (g.period_count() == seen) continue;
        seen = g.period_count();
        const bool evenPeriod = (seen - 1) % 2 == 0; // the count before this period began
        // The first wrap sets the count to 1, so seen - 1 is 0 and the period is even: long and
        // weak. The next is short and strong, and 1.08 + 0.92 = 2 keeps the mean period unchanged.
        EXPECT_DOUBLE_EQ(g.period_factor(), evenPeriod ? 1.08 : 0.92) << seen;
        EXPECT_DOUBLE_EQ(g.amplitude_factor(), evenPeriod ? 0.65 : 1.0) << seen;
    }
    EXPECT_GT(seen, 100u);
}

TEST(ParametricGlottis, ChaosDrivesTheLogisticMap) {
    for (double chaos : {0.5, 1.0, 2.0}) {
        ParametricGlottis g = steady();
        g.chaos = chaos;
        // The growth rate rises from 2.9 and meets its cap at chaos 1, where 2.9 + 1.1 = 4; beyond
        // 4 the map would leave the range 0 to 1. Chaos 0.5 gives 3.45.
        const double r = chaos > 1.0 ? 4.0 : 2.9 + 1.1 * chaos;
        double y = 0.37;
        std::uint64_t seen = 0;
        for (int i = 0; i < 48000; ++i) {
            g.next(2.0 * kT);
            if (g.period_count() == seen) continue;
            seen = g.period_count();
            // At chaos 1 the first step is 4 * 0.37 * 0.63 = 0.9324, so c = 0.4324, the period
            // factor is about 1.195 and the amplitude factor about 1.476.
            y = r * y * (1.0 - y);
            // From exactly 0 or 1 the map would give 0 for good, so it starts again from its first
            // value.
            if (!(y > 0.0 && y < 1.0)) y = 0.37;
            const double c = y - 0.5;
            ASSERT_DOUBLE_EQ(g.period_factor(), std::clamp(1.0 + 0.45 * chaos * c, 0.55, 1.8)) << chaos;
            // The floor matters at chaos 2: with y near 0 the formula gives 1 - 1.1 = -0.1, which
            // would turn the pulse upside down.
            ASSERT_DOUBLE_EQ(g.amplitude_factor(), std::max(0.12, 1.0 + 1.1 * chaos * c)) << chaos;
        }
        EXPECT_GT(seen, 50u);
    }
}

TEST(ParametricGlottis, JitterAndShimmerSetThePerPeriodSpread) {
    ParametricGlottis g(kFs);
    // A high pitch gives many periods to average over: 200000 / 48 is about 4170.
    g.f0 = 1000.0;
    g.drift = 0.0;
    g.jitter = 0.01;
    g.shimmer = 0.05;
    std::uint64_t seen = 0;
    double p1 = 0, p2 = 0, a1 = 0, a2 = 0;
    int n = 0;
    for (int i = 0; i < 200000; ++i) {
        g.next(2.0 * kT);
        if (g.period_count() == seen) continue;
        seen = g.period_count();
        p1 += g.period_factor() - 1.0;
        p2 += (g.period_factor() - 1.0) * (g.period_factor() - 1.0);
        a1 += g.amplitude_factor() - 1.0;
        a2 += (g.amplitude_factor() - 1.0) * (g.amplitude_factor() - 1.0);
        ++n;
    }
    ASSERT_GT(n, 3000);
    EXPECT_NEAR(p1 / n, 0.0, 0.001);
    // The root mean square around 1 serves as the standard deviation because the mean was just
    // shown to be close to 1.
    EXPECT_NEAR(std::sqrt(p2 / n), 0.01, 0.001);
    EXPECT_NEAR(a1 / n, 0.0, 0.005);
    EXPECT_NEAR(std::sqrt(a2 / n), 0.05, 0.005);
}

TEST(ParametricGlottis, VibratoSwingsByItsDepth) {
    ParametricGlottis g = steady();
    g.vibrato_depth = 100.0;
    double lo = 1e9, hi = 0.0;
    for (int i = 0; i < 48000; ++i) {
        // Zero pressure is enough, since the pitch is tracked whether or not the folds vibrate.
        g.next(0.0);
        lo = std::min(lo, g.frequency());
        hi = std::max(hi, g.frequency());
    }
    // A depth of 100 cents is one semitone each way, from about 103.83 to 116.54 Hz. The first two
    // checks forbid overshoot and the last two require that the extremes are nearly reached.
    const double semitone = std::exp2(1.0 / 12.0);
    EXPECT_LE(hi, 110.0 * semitone + 1e-9);
    EXPECT_GE(lo, 110.0 / semitone - 1e-9);
    EXPECT_GT(hi, 110.0 * semitone * 0.999);
    EXPECT_LT(lo, 110.0 / semitone * 1.001);
}

TEST(ParametricGlottis, SameSeedsAndInputsGiveIdenticalAreas) {
    // a and b take the default seeds, while other gets two explicit ones, so any difference in its
    // output comes from the random draws alone.
    ParametricGlottis a(kFs), b(kFs), other(kFs, kT, 4243, 777);
    for (auto* g : {&a, &b, &other}) {
        g->vibrato_depth = 30.0;
        g->chaos = 0.3;
        g->diplophonia = 0.4;
        g->creak = 0.4;
    }
    int differ = 0;
    for (int i = 0; i < 20000; ++i) {
        // The pressure swings between 1.8 and 2.2 thresholds, which stays above the 1.6 where
        // voicing is full.
        const double drop = 2.0 * kT * (1.0 + 0.1 * std::sin(0.001 * i));
        const double x = a.next(drop);
        ASSERT_EQ(x, b.next(drop)) << i;
        differ += x != other.next(drop);
    }
    EXPECT_GT(differ, 1000);
}

TEST(ParametricGlottis, NonFiniteParametersActAsTheirDefaults) {
    // Pointers to members let one loop spoil each parameter in turn on an otherwise untouched
    // source.
    double ParametricGlottis::*fields[] = {&ParametricGlottis::f0,
                                           &ParametricGlottis::amplitude,
                                           &ParametricGlottis::rest_area,
                                           &ParametricGlottis::leak,
                                           &ParametricGlottis::open_quotient,
                                           &ParametricGlottis::speed_quotient,
                                           &ParametricGlottis::closing_shape,
                                           &ParametricGlottis::tension,
                                           &ParametricGlottis::jitter,
                                           &ParametricGlottis::shimmer,
                                           &ParametricGlottis::vibrato_depth,
                                           &ParametricGlottis::vibrato_rate,
                                           &ParametricGlottis::drift,
                                           &ParametricGlottis::creak,
                                           &ParametricGlottis::diplophonia,
                                           &ParametricGlottis::closure,
                                           &ParametricGlottis::chaos};
    int index = 0;
    for (auto field : fields) {
        ParametricGlottis clean(kFs), dirty(kFs);
        // Even positions get minus infinity and odd ones NaN, so f0 receives the infinity and
        // amplitude the NaN.
        dirty.*field = index % 2 ? NAN : -INFINITY;
        for (int i = 0; i < 5000; ++i)
            ASSERT_EQ(clean.next(2.0 * kT), dirty.next(2.0 * kT)) << index << " " << i;
        ++index;
    }
}

TEST(ParametricGlottis, NonFinitePressureIsIgnoredAndCannotPoisonTheSource) {
    ParametricGlottis g(kFs);
    for (int i = 0; i < 9600; ++i) g.next(2.0 * kT);
    const double before = g.voicing();
    for (double bad : {NAN, INFINITY, -INFINITY}) {
        // One bad value would stay in a recursive smoother for good, so the finite run below is as
        // important as this call.
        const double a = g.next(bad);
        EXPECT_TRUE(std::isfinite(a));
        EXPECT_GE(a, 0.0);
    }
    EXPECT_NEAR(g.voicing(), before, 1e-3);
    for (int i = 0; i < 9600; ++i) ASSERT_TRUE(std::isfinite(g.next(2.0 * kT)));
    EXPECT_GT(g.voicing(), 0.99);
}

TEST(ParametricGlottis, AreaIsNeverNegativeAndPhaseStaysInOnePeriod) {
    ParametricGlottis g(kFs);
    g.rest_area = -0.5; // nonsense from an owner still gives a usable area
    // About 20.8 periods pass in each sample, so taking a single period off the phase would not
    // bring it back below 1.
    g.f0 = 1e6;         // far above the sample rate
    for (int i = 0; i < 1000; ++i) {
        ASSERT_GE(g.next(2.0 * kT), 0.0);
        ASSERT_GE(g.phase(), 0.0);
        ASSERT_LT(g.phase(), 1.0);
    }
    g.f0 = -50.0;
    // This is call 1001, between the control updates at calls 993 and 1025, so a change of f0 acts
    // on the very next sample. A negative pitch counts as 0.
    g.next(2.0 * kT);
    EXPECT_EQ(g.frequency(), 0.0);
}

} // namespace
} // namespace vocalith
