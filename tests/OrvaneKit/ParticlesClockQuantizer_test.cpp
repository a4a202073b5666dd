// The synced particle clock's divisions: which division a knob selects, how it is fitted to the
// tape, where it puts the knob, and the positions the engine's snap tables are built from.
#include "OrvaneKit/ParticlesClockQuantizer.h"
#include "OrvaneKit/ParticlesClockTuning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

using namespace OrvaneKit;
using namespace OrvaneKit::ParticlesClockQuantizer;

namespace {

// At 120 bpm a beat lasts 0.5 s, so "1/4" is 0.5 s and "2/1" is 4 s. The times expected below rest
// on this and on the 6 s tape.
Context context(double bufferSeconds = 6.0, double sampleRate = 48000.0) {
    return Context{120.0, bufferSeconds, sampleRate, 0.0f, 0.0f, false};
}

// Seconds get an absolute tolerance, while the knob must match to within a few float steps.
void expectQuantized(const Quantized& q, const std::string& label, double seconds, bool clamped, float knob) {
    EXPECT_EQ(q.label, label);
    EXPECT_NEAR(q.seconds, seconds, 1e-6);
    EXPECT_EQ(q.clamped, clamped);
    EXPECT_FLOAT_EQ(q.knob, knob);
}

} // namespace

TEST(ParticlesClock, StoredIntegersAndRawValues) {
    EXPECT_EQ(particlesClockFromStored(1), ParticlesClock::sync);
    // 4294967297 is 2^32 + 1, which cut down to 32 bits would become 1 and read as sync. Stored
    // values fall back to free, whereas fromRaw reports an unknown value as empty.
    for (std::int64_t stored : {0LL, 2LL, -1LL, 4294967297LL}) {
        EXPECT_EQ(particlesClockFromStored(stored), ParticlesClock::free);
    }
    EXPECT_EQ(fromRaw<ParticlesClock>(1), ParticlesClock::sync);
    EXPECT_EQ(fromRaw<ParticlesClock>(2), std::nullopt);
}

TEST(ParticlesClockQuantizer, ContextFallsBackOnUnusableValues) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Context bad{nan, -1.0, std::numeric_limits<double>::infinity(), 0.0f, 0.0f, false};
    EXPECT_EQ(bad.safeBpm(), 120.0);
    EXPECT_EQ(bad.safeBufferSeconds(), 6.0);
    EXPECT_EQ(bad.safeSampleRate(), 48000.0);
    // The longest delay is the tape less 64 samples: 6 - 64 / 48000 = 5.998667 s.
    EXPECT_NEAR(context().maxDelaySeconds(), 5.998667, 1e-6);
    EXPECT_NEAR(context().spectralHopSeconds(), 0.0213333, 1e-6);
    // A tape of 0.1 ms is shorter than those 64 samples, about 1.33 ms, so the result would be
    // negative; it is held at one microsecond to keep later divisions valid.
    EXPECT_EQ(context(0.0001).maxDelaySeconds(), 0.000001);
}

TEST(ParticlesClockQuantizer, LadderIndexAndFit) {
    // Sixteen divisions span the knob, so 0.5 * 15 = 7.5 rounds up to 8. The flag reverses the
    // direction, and non-finite knobs select index 0, even positive infinity.
    EXPECT_EQ(rawIndex(0.5f, false), 8);
    EXPECT_EQ(rawIndex(0.0f, true), 15);
    EXPECT_EQ(rawIndex(1.0f, true), 0);
    EXPECT_EQ(rawIndex(-0.1f, false), 0);
    EXPECT_EQ(rawIndex(3.0f, false), 15);
    EXPECT_EQ(rawIndex(std::numeric_limits<float>::quiet_NaN(), false), 0);
    EXPECT_EQ(rawIndex(std::numeric_limits<float>::infinity(), false), 0);
    // Index 0 is too long for 5.998667 s, so the 4 s division at index 1 is the longest that fits.
    // The shortest is 0.0625 s, so 0.05 s has no answer.
    EXPECT_EQ(longestFittingIndex(5.998667, 120.0), 1);
    EXPECT_EQ(longestFittingIndex(0.05, 120.0), std::nullopt);
    EXPECT_EQ(longestFittingIndex(0.0, 120.0), std::nullopt);
    EXPECT_EQ(longestFittingIndex(std::numeric_limits<double>::infinity(), 120.0), std::nullopt);
    EXPECT_EQ(label(AutoDivision::half, true, false), "1/2 \u00B7 min");
}

TEST(ParticlesClockQuantizer, LoopTimeAndLength) {
    // Knob 0 asks for the longest division, which the tape cannot hold, so it clamps to 4 s. The
    // returned knob is 1 - 4 / 5.998667 = 0.333185: longer times sit lower on it.
    expectQuantized(loopTime(0.0f, context()), "2/1 \u00B7 max", 4.0, true, 0.33318517f);
    expectQuantized(loopTime(1.0f, context()), "1/32", 0.0625, false, 0.989581f);
    expectQuantized(loopTime(0.5f, context()), "1/8D", 0.375, false, 0.9374861f);
    EXPECT_EQ(loopTime(0.5f, context()).division, AutoDivision::eighthDotted);
    for (float knob : {0.0f, 0.4f, 1.0f}) {
        // A 0.05 s tape leaves 0.048667 s, less than the shortest division. Every knob then gives
        // that whole length, labelled with the shortest division and marked as clamped.
        const Quantized q = loopTime(knob, context(0.05));
        EXPECT_EQ(q.label, "1/32 \u00B7 max");
        EXPECT_NEAR(q.seconds, 0.048667, 1e-6);
        EXPECT_TRUE(q.clamped);
    }
    // A loop cannot be shorter than 1% of the usable tape. With 20 s that is 0.199987 s, so 1/32
    // at 0.0625 s is raised to it.
    expectQuantized(loopLength(0.0f, context(20.0)), "1/32 \u00B7 min", 0.199987, true, 0.0f);
    const Quantized longest = loopLength(1.0f, context());
    EXPECT_EQ(longest.label, "2/1 \u00B7 max");
    // Undoes the cubic length curve, in which a knob k gives 0.01 + 0.99 * k^3 of the usable tape.
    // Unlike loop time, a higher knob means a longer loop.
    EXPECT_NEAR(longest.knob, std::cbrt((4.0 / 5.998667 - 0.01) / 0.99), 1e-6);
}

TEST(ParticlesClockQuantizer, GrainSizeAndSpectralRate) {
    // Grain size stops at 1.5 s although the tape could hold 4 s, so grains have a limit of their
    // own.
    expectQuantized(grainSize(1.0f, context()), "1/2D \u00B7 max", 1.5, true, 1.0f);
    expectQuantized(grainSize(0.0f, context()), "1/32", 0.0625, false, 0.44677585f);
    EXPECT_FLOAT_EQ(spectralRate(0.0f, context()).knob, 0.8995829f);
    const Quantized top = spectralRate(1.0f, context());
    EXPECT_EQ(top.label, "1/16 \u00B7 max");
    EXPECT_FLOAT_EQ(top.knob, 0.9950235f);
    EXPECT_FLOAT_EQ(spectralRate(1.0f, context(6.0, 44100.0)).knob, 0.98591137f);
    // Sweeps the knob at low, common and high sample rates, since the spectral hop, and with it
    // the knob, depends on the rate.
    for (int i = 0; i <= 40; ++i) {
        for (double rate : {8000.0, 44100.0, 192000.0}) {
            EXPECT_GE(spectralRate(static_cast<float>(i) / 40.0f, context(6.0, rate)).knob, 0.4949495f);
        }
    }
}

TEST(ParticlesClockQuantizer, HeadTapRatios) {
    Context c = context();
    // 4/15 lands exactly on ladder index 4.
    c.mainPositionKnob = 4.0f / 15.0f; // "1/2", 1 s
    struct Case {
        float knob;
        std::string label;
        float expectedKnob;
        double seconds;
    };
    // The knob picks a ratio of 1 + 3 * knob. The result is 1 - (ratio - 1) * main / longest: for
    // 2x that is 1 - 1 / 5.998667 = 0.833296. At 3x the 3 s match no division, so the label
    // carries the ratio alone.
    for (const Case& k : std::vector<Case>{{0.0f, "1x \u00B7 1/2", 1.0f, 1.0},
                                           {1.0f / 3.0f, "2x \u00B7 1/1", 0.8332963f, 2.0},
                                           {2.0f / 3.0f, "3x", 0.6665926f, 3.0},
                                           {1.0f, "4x \u00B7 2/1", 0.49988887f, 4.0}}) {
        SCOPED_TRACE(k.label);
        expectQuantized(headTapRatio(k.knob, c), k.label, k.seconds, false, k.expectedKnob);
    }
    Context frozen = c;
    frozen.frozen = true;
    frozen.loopLengthKnob = 14.0f / 15.0f; // a 4 s loop
    EXPECT_EQ(headTapRatio(1.0f / 3.0f, frozen).label, "2x \u00B7 1/1");
    EXPECT_EQ(headTapRatio(2.0f / 3.0f, frozen).label, "3x \u00B7 max");
    EXPECT_EQ(headTapRatio(1.0f, frozen).label, "4x \u00B7 max");
    // The "max" in a label and the clamped flag are separate: here the label says max while the
    // flag stays false.
    EXPECT_FALSE(headTapRatio(1.0f, frozen).clamped);

    Context longMain = context(); // main loop clamped to 4 s: only one whole multiple fits
    // 5.998667 / 4 is 1.4997, and the ratio is rounded down so that the tap stays on the tape.
    EXPECT_EQ(maxTapRatio(4.0, longMain), 1);
    expectQuantized(headTapRatio(0.0f, longMain), "1x", 4.0, false, 1.0f);
    for (float knob : {1.0f / 3.0f, 2.0f / 3.0f, 1.0f}) {
        expectQuantized(headTapRatio(knob, longMain), "1x \u00B7 max", 4.0, true, 1.0f);
    }
    // Beyond 32 bits: a tiny loop in a long tape.
    EXPECT_EQ(maxTapRatio(0.000000002, context(32.0)),
              static_cast<std::int64_t>(std::floor((32.0 - 64.0 / 48000.0) / 0.000000002)));
    // A zero or NaN loop cannot be divided by, so the ratio falls back to 1.
    EXPECT_EQ(maxTapRatio(0.0, context()), 1);
    EXPECT_EQ(maxTapRatio(std::numeric_limits<double>::quiet_NaN(), context()), 1);
}

TEST(ParticlesClockQuantizer, HeadRatioKnobFromAbsolutePosition) {
    Context c = context();
    c.mainPositionKnob = 4.0f / 15.0f; // e = 1 / 5.998667
    // (2/6) / e is 1.9996, which rounds to ratio 2, and the knob is (2 - 1) / 3. Position 0 rounds
    // to ratio 0 and is raised to 1, giving knob 0.
    EXPECT_FLOAT_EQ(headRatioKnob(2.0f / 6.0f, c), 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(headRatioKnob(0.0f, c), 0.0f);
    EXPECT_FLOAT_EQ(headRatioKnob(1.0f, c), 1.0f); // 6 capped at 4 ... and limited to the knob
    // The ratio must be limited before it becomes an integer, because a value this large does not
    // fit one.
    EXPECT_FLOAT_EQ(headRatioKnob(1.0e30f, c), 1.0f);
    EXPECT_FLOAT_EQ(headRatioKnob(std::numeric_limits<float>::quiet_NaN(), c), 0.0f);
    EXPECT_FLOAT_EQ(headRatioKnob(0.9f, context()), 0.0f); // main loop 4 s: only ratio 1 fits
}

TEST(ParticlesClockQuantizer, PairLists) {
    const Pairs divs = allowedDivPairs();
    // Nineteen entries at steps of 1/18 put the neutral value 0 at index 9, exactly on knob 0.5.
    ASSERT_EQ(divs.size(), 19u);
    EXPECT_EQ(divs.front(), (Pair{0.0f, -0.25f}));
    EXPECT_EQ(divs[1], (Pair{0.055555556f, -0.5f}));
    EXPECT_EQ(divs[9], (Pair{0.5f, 0.0f}));
    EXPECT_EQ(divs.back(), (Pair{1.0f, 0.25f}));

    const Pairs position = ladderPairs({Control::position, Mode::loopingDelay}, context());
    // Sixteen divisions give 15 pairs: the longest does not fit and clamps onto the same knob as
    // the next, and duplicates are merged.
    ASSERT_EQ(position.size(), 15u);
    EXPECT_FLOAT_EQ(position.front().knob, 0.33318517f);
    const Pairs size = ladderPairs({Control::size, Mode::granular}, context());
    ASSERT_EQ(size.size(), 13u);
    EXPECT_EQ(size.back().knob, 1.0f);
    const Pairs density = ladderPairs({Control::density, Mode::spectral}, context());
    ASSERT_EQ(density.size(), 3u);
    EXPECT_FLOAT_EQ(density[0].knob, 0.8995829f);
    EXPECT_FLOAT_EQ(density[1].knob, 0.9452684f);
    EXPECT_FLOAT_EQ(density[2].knob, 0.9950235f);
    for (const Pairs* list : {&position, &size, &density}) {
        for (std::size_t i = 0; i < list->size(); ++i) {
            // In these lists the knob and its value are the same number, and the knobs strictly
            // rise, so no position appears twice.
            EXPECT_EQ((*list)[i].knob, (*list)[i].value);
            if (i > 0) {
                EXPECT_LT((*list)[i - 1].knob, (*list)[i].knob);
            }
        }
    }
    // Every division clamps to the same floor: one pair.
    EXPECT_EQ(ladderPairs({Control::position, Mode::loopingDelay}, context(0.05)).size(), 1u);

    EXPECT_EQ(allowedPairs({Control::headPosition, Mode::loopingDelay}, context()),
              headTapRatioPairs(context()));
    EXPECT_EQ(headTapRatioPairs(context()), (Pairs{{1.0f, 1.0f}})); // main loop 4 s: only 1x
    // An unsynced seat gives no list at all, which callers can tell from a list that is empty.
    EXPECT_EQ(allowedPairs({Control::position, Mode::granular}, context()), std::nullopt);
    EXPECT_EQ(allowedPairs({Control::density, Mode::granular}, context()), std::nullopt);
}

TEST(ParticlesClockQuantizer, QuantizeOnlyTheFiveSeats) {
    const Context c = context();
    EXPECT_TRUE(quantize(0.3f, {Control::position, Mode::loopingDelay}, c));
    EXPECT_TRUE(quantize(0.3f, {Control::size, Mode::loopingDelay}, c));
    EXPECT_TRUE(quantize(0.3f, {Control::size, Mode::granular}, c));
    EXPECT_TRUE(quantize(0.3f, {Control::density, Mode::spectral}, c));
    EXPECT_TRUE(quantize(0.3f, {Control::headPosition, Mode::loopingDelay}, c));
    EXPECT_FALSE(quantize(0.3f, {Control::size, Mode::stretch}, c));
    EXPECT_FALSE(quantize(0.3f, {Control::density, Mode::granular}, c));
    const Seat seat{Control::position, Mode::loopingDelay};
    // A free clock returns the knob untouched, even where sync would move it to 0.333185.
    EXPECT_EQ(effectiveKnob(0.0f, seat, ParticlesClock::free, c), 0.0f);
    EXPECT_FLOAT_EQ(effectiveKnob(0.0f, seat, ParticlesClock::sync, c), 0.33318517f);
    // A control with no divisions keeps its knob under sync as well.
    EXPECT_EQ(effectiveKnob(0.3f, {Control::tone, Mode::loopingDelay}, ParticlesClock::sync, c), 0.3f);
    // The synced clock switches head sync on even when its own setting is off.
    EXPECT_TRUE(effectiveHeadSync(false, ParticlesClock::sync));
    EXPECT_FALSE(effectiveBufferSync(false, ParticlesClock::free));

    // Each pair of control and mode must stay distinct. If equality ignored either field, seats
    // would merge and the count would fall below 60.
    std::unordered_set<Seat> seats;
    for (Control control : allCases<Control>()) {
        for (Mode mode : allCases<Mode>()) seats.insert({control, mode});
    }
    EXPECT_EQ(seats.size(), 60u);
}

TEST(ParticlesClockTuning, LaddersSnapAndDegrees) {
    using namespace OrvaneKit::ParticlesClockTuning;
    const std::vector<float> chromatic = scaleLadder(GlissScale::chromatic, 2);
    // Two octaves each way with zero counted once: 2 * 24 + 1 = 49.
    ASSERT_EQ(chromatic.size(), 49u);
    EXPECT_EQ(chromatic.front(), -24.0f);
    EXPECT_EQ(chromatic.back(), 24.0f);
    EXPECT_TRUE(scaleLadder(GlissScale::chromatic, 0).empty());
    const std::vector<float> major = scaleLadder(GlissScale::major, 2);
    // The flag decides whether the given list is used in place of the scale. Under a free clock
    // with neither, the ladder is empty.
    EXPECT_EQ(ladder(ParticlesClock::sync, false, {1.5f}, GlissScale::major), major);
    EXPECT_EQ(ladder(ParticlesClock::sync, true, {1.5f}, GlissScale::major), std::vector<float>{1.5f});
    EXPECT_EQ(ladder(ParticlesClock::free, false, {}, GlissScale::major), std::vector<float>{});

    // Only the whole part snaps and the fraction is kept: 2.4 splits into 2 and 0.4, 2 moves to 3,
    // and the result is 3.4.
    EXPECT_FLOAT_EQ(snap(2.4f, {0.0f, 3.0f, 7.0f}), 3.4f);
    EXPECT_EQ(snap(2.4f, {}), 2.4f);
    EXPECT_TRUE(std::isnan(snap(std::numeric_limits<float>::quiet_NaN(), major)));
    EXPECT_TRUE(std::isinf(snap(std::numeric_limits<float>::infinity(), major)));

    EXPECT_EQ(degreeLabel(12, {}, 12), "+12");
    EXPECT_EQ(degreeLabel(0, {}, 12), "0");
    EXPECT_EQ(degreeLabel(-5, {}, 12), "-5");
    EXPECT_EQ(degreeLabel(12, chromatic, 12), "8ve");
    EXPECT_EQ(degreeLabel(0, chromatic, 12), "R");
    // Negative degrees wrap up into the octave, so -1 counts as 11 and is named a seventh.
    EXPECT_EQ(degreeLabel(-1, chromatic, 12), "7th");
    // 3 is not in the major scale and lies midway between 2 and 4; the lower one gives the name.
    EXPECT_EQ(degreeLabel(3, major, 12), "2nd");
    EXPECT_EQ(degreeLabel(1, chromatic, 12), "\u266D"
                                             "2");
    const std::vector<float> fiveTone{-10.0f, -5.0f, 0.0f, 5.0f, 10.0f};
    // Names count ladder steps from the root, modulo the period of 2. 5 is one step up, giving d1,
    // and 10 is two, giving d0. -5 is one step down and must wrap to 1, where a plain C++
    // remainder would give -1.
    EXPECT_EQ(degreeLabel(5, fiveTone, 2), "d1");
    EXPECT_EQ(degreeLabel(10, fiveTone, 2), "d0");
    EXPECT_EQ(degreeLabel(-5, fiveTone, 2), "d1");
    EXPECT_EQ(degreeLabel(5, fiveTone, 0), "d0"); // fewer than one degree per period reads as one
}
