/*
 * Checks the strum exciter against independent models of its output and its history ring. Strums
 * go into a queue, the next render call turns them into bursts, and each burst replays a stretch
 * of the pushed history or plays generated noise. The helpers fill the ring with a known signal,
 * render in blocks and rebuild the expected burst sample by sample. Tests need init before history
 * or rendering has any effect, and they set the character before computing an expected burst,
 * because lengths and coefficients are read back from the exciter.
 */
#include "exciters/StrumExciter.h"
#include "ExcitersNonFinite.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Orvane::StrumExciter;

using exciters_test::kInf;
using exciters_test::kNaN;

// Heap-allocated and initialised; the character stays at its defaults, which include noise only,
// so tests of history replay must call setCharacter themselves.
std::unique_ptr<StrumExciter> MakeStrum(double sampleRate = 48000.0) {
    auto strum = std::make_unique<StrumExciter>();
    strum->init(sampleRate);
    return strum;
}

// Fills the whole ring (plus `extra` frames, so the write position wraps) with a signal that
// differs at every index, so any misplaced read shows.
std::vector<float> FillHistory(StrumExciter& strum, std::size_t extra) {
    const std::size_t total = strum.historyLength() + extra;
    std::vector<float> written(total);
    for (std::size_t i = 0; i < total; ++i) {
        // The second term scrambles the index through a square and a modulo, so the sum does not
        // settle into a simple period that could hide a wrong offset.
        written[i] = 0.5f * std::sin(0.013f * static_cast<float>(i)) +
                     0.2f * std::sin(0.0007f * static_cast<float>(i * i % 9973));
    }
    // Both channels get the same data, so the mono mix (x + x) * 0.5 equals x and `written` can be
    // compared directly with the ring.
    strum.pushHistory(written.data(), written.data(), static_cast<int32_t>(total));
    return written;
}

// Renders `length` samples in blocks of `block` into a fresh buffer.
std::vector<float> Render(StrumExciter& strum, std::size_t length, std::size_t block = 24,
                          float gain = 1.0f) {
    // Starts at zero, so whatever it holds afterwards came from render alone.
    std::vector<float> out(length, 0.0f);
    for (std::size_t i = 0; i < length; i += block) {
        // The last block shrinks to the remainder: 1704 samples in blocks of 24 divide evenly,
        // while 1700 end with a block of 20.
        const std::size_t n = std::min(block, length - i);
        strum.render(out.data() + i, static_cast<int32_t>(n), gain);
    }
    return out;
}

// What a burst should sound like: the input through the one-pole high-pass, shaped by a linear
// attack, an exponential decay and a linear fade over the last release samples.
std::vector<float> ExpectedBurst(const std::vector<float>& input, float gain, const StrumExciter& strum) {
    // All timing comes from the strum's current settings, so call this only after the last
    // setCharacter, with at least burstLength input samples.
    const std::size_t length = strum.burstLength();
    const float attack = static_cast<float>(strum.attackSamples());
    const float release = static_cast<float>(strum.releaseSamples());
    const float a = strum.highPassCoefficient();
    std::vector<float> out(length);
    // The filter starts from zero for each burst; state carried over from an earlier burst would
    // change the first samples.
    float previousIn = 0.0f, previousOut = 0.0f;
    for (std::size_t i = 0; i < length; ++i) {
        const float y = (previousOut + input[i] - previousIn) * a;
        previousIn = input[i];
        previousOut = y;
        const float t = static_cast<float>(i);
        // The attack runs from 0 at the first sample, and the decay starts from exp(0) = 1 at t ==
        // attack, so the two pieces meet without a step.
        float envelope = t < attack ? t / attack : std::exp(-(t - attack) / strum.decaySamples());
        // The fade multiplies the decay rather than replacing it. With 1680 samples and a release
        // of 144 it starts at sample 1536 with factor 1 and leaves the last sample, 1679, at
        // 1/144.
        if (t >= static_cast<float>(length) - release) envelope *= (static_cast<float>(length) - t) / release;
        out[i] = y * envelope * gain;
    }
    return out;
}

// Rebuilds the noise of the first burst after init. The 32-bit state wraps on overflow by design
// and advances before each output, so the initial state itself is never heard.
std::vector<float> NoiseSequence(std::size_t length) {
    uint32_t state = StrumExciter::kInitialNoiseState;
    std::vector<float> noise(length);
    for (float& x : noise) {
        state = state * 1664525u + 1013904223u;
        // Dropping 9 bits leaves 23, which a float holds exactly: 0 to 8388607 divided by 4194304
        // and shifted by one gives the range -1 up to just below 1.
        x = static_cast<float>(state >> 9) / 4194304.0f - 1.0f;
    }
    return noise;
}

// Allows a small absolute error plus a relative one. The actual signal may be longer; callers
// check its tail themselves. A failed ASSERT leaves only this helper, not the calling test.
void ExpectNearSignal(const std::vector<float>& actual, const std::vector<float>& expected) {
    ASSERT_GE(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_NEAR(actual[i], expected[i], 1e-5f + 1e-4f * std::fabs(expected[i])) << "sample " << i;
    }
}

// ---- Setup and derived values ----

TEST(StrumExciterSetup, DefaultsAt48kHz) {
    // At 48 samples per millisecond the defaults come out as a 35 ms burst, 1 ms attack, 3 ms
    // release and 30 ms decay.
    auto strum = MakeStrum(48000.0);
    EXPECT_EQ(strum->historyLength(), 96000u);
    EXPECT_EQ(strum->burstLength(), 1680u);
    EXPECT_EQ(strum->attackSamples(), 48u);
    EXPECT_EQ(strum->releaseSamples(), 144u);
    EXPECT_EQ(strum->decaySamples(), 1440.0f);
    EXPECT_TRUE(strum->noiseOnly());
    EXPECT_EQ(strum->level(), 4.0f);
    // Time constant of a one-pole high-pass at 350 Hz; the coefficient rc / (rc + 1 / rate) is
    // about 0.956 at 48 kHz.
    const double rc = 1.0 / (2.0 * 3.14159265358979 * 350.0);
    EXPECT_NEAR(strum->highPassCoefficient(), rc / (rc + 1.0 / 48000.0), 1e-6);
}

TEST(StrumExciterSetup, HistoryHoldsTwoSecondsAndBadRatesFallBackTo48kHz) {
    struct Case {
        double rate;
        double usedRate;
        std::size_t historyLength;
    };
    const Case cases[] = {
        {44100.0, 44100.0, 88200},
        {96000.0, 96000.0, 192000},
        {500.0, 500.0, 2048}, // never shorter than 2048
        {0.0, 48000.0, 96000},
        {-44100.0, 48000.0, 96000},
        {std::numeric_limits<double>::quiet_NaN(), 48000.0, 96000},
        {std::numeric_limits<double>::infinity(), 48000.0, 96000},
    };
    // Two seconds at 500 Hz would be 1000 samples, so that case shows the minimum length. Zero,
    // negative and non-finite rates must report 48000 as the rate in use.
    for (const Case& c : cases) {
        auto strum = MakeStrum(c.rate);
        EXPECT_EQ(strum->sampleRate(), c.usedRate) << c.rate;
        EXPECT_EQ(strum->historyLength(), c.historyLength) << c.rate;
        EXPECT_EQ(strum->historyWritePosition(), 0u);
    }
}

TEST(StrumExciterSetup, CharacterFloorsAndBurstBounds) {
    struct Case {
        const char* name;
        float attack, decay, release, highPass, burst, level;
        std::size_t burstLength, attackSamples, releaseSamples;
        float decaySamples, usedLevel;
    };
    const Case cases[] = {
        {"below every floor", 0, 0, 0, 0, 0, -1, 192, 2, 24, 48, 0},
        {"not-a-number takes the floors", kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, 192, 2, 24, 48, 0},
        {"short burst lengthened to attack + release + 8", 10, 30, 5, 350, 4, 4, 728, 480, 240, 1440, 4},
        {"long burst held inside the ring", 1, 30, 3, 350, 5000, 1, 95999, 48, 144, 1440, 1},
        {"attack and release longer than the ring", 3000, 30, 3000, 350, 35, 1, 95999, 144000, 144000, 1440,
         1},
        {"infinite values saturate", kInf, 30, 3, 350, kInf, kInf, 95999, 1000000000000, 144, 1440, 0},
    };
    // Traces at 48 samples per millisecond: a 4 ms burst gives 192, too short for 480 + 240 + 8 =
    // 728; a 5000 ms burst gives 240000 and is held to one less than the ring, 95999. Attack and
    // release are not held to the ring, hence 144000 for 3000 ms. An infinite level becomes 0
    // instead of a large number.
    for (const Case& c : cases) {
        auto strum = MakeStrum();
        strum->setCharacter(c.attack, c.decay, c.release, c.highPass, c.burst, c.level, false);
        EXPECT_EQ(strum->burstLength(), c.burstLength) << c.name;
        EXPECT_EQ(strum->attackSamples(), c.attackSamples) << c.name;
        EXPECT_EQ(strum->releaseSamples(), c.releaseSamples) << c.name;
        EXPECT_EQ(strum->decaySamples(), c.decaySamples) << c.name;
        EXPECT_EQ(strum->level(), c.usedLevel) << c.name;
        EXPECT_FALSE(strum->noiseOnly());
        // Covers the rows with a zero or not-a-number cutoff, where an unguarded time constant
        // would divide by zero or spread the bad value.
        EXPECT_TRUE(std::isfinite(strum->highPassCoefficient())) << c.name;
    }
}

TEST(StrumExciterSetup, HighPassFloorIs20Hz) {
    auto strum = MakeStrum();
    // The requested 5 Hz would give a coefficient near 0.9993; the 20 Hz floor gives about 0.9974,
    // far enough apart for the tolerance to tell them.
    strum->setCharacter(1, 30, 3, 5, 35, 4, true);
    const double rc = 1.0 / (2.0 * 3.14159265358979 * 20.0);
    EXPECT_NEAR(strum->highPassCoefficient(), rc / (rc + 1.0 / 48000.0), 1e-6);
}

TEST(StrumExciterSetup, InitClearsQueueBurstsAndHistory) {
    auto strum = MakeStrum();
    FillHistory(*strum, 10);
    // The first strum becomes a running burst through the render call and the second stays queued,
    // so init has both kinds of state to clear.
    strum->queueStrum(0.5f, 1.0f);
    Render(*strum, 24);
    strum->queueStrum(0.5f, 1.0f);
    strum->init(48000.0);
    EXPECT_EQ(strum->pendingStrums(), 0u);
    EXPECT_EQ(strum->activeBurstCount(), 0u);
    EXPECT_EQ(strum->historyWritePosition(), 0u);
    EXPECT_EQ(strum->historySample(5), 0.0f);
    const auto out = Render(*strum, 48);
    for (float x : out) EXPECT_EQ(x, 0.0f);
}

// ---- Strum queue ----

TEST(StrumExciterQueue, EighthStrumWithoutABlockIsDropped) {
    auto strum = MakeStrum();
    // Nothing renders in between, so all strums pile up in the queue; seven fit and each further
    // call returns false without disturbing them.
    for (int i = 0; i < 7; ++i) EXPECT_TRUE(strum->queueStrum(0.1f * i, 1.0f)) << i;
    EXPECT_FALSE(strum->queueStrum(0.9f, 1.0f));
    EXPECT_FALSE(strum->queueStrum(0.9f, 1.0f)); // the ninth as well
    EXPECT_EQ(strum->pendingStrums(), 7u);

    Render(*strum, 24);
    EXPECT_EQ(strum->pendingStrums(), 0u);
    // One render call takes the whole queue, giving each strum its own burst slot.
    EXPECT_EQ(strum->activeBurstCount(), 7u);
    EXPECT_TRUE(strum->queueStrum(0.5f, 1.0f)); // a block frees the ring
}

TEST(StrumExciterQueue, StrumValuesAreClampedToUnitRange) {
    struct Case {
        float position, amplitude;
        float expectedGain; // level 4 times (amplitude * 0.7 + 0.3)
        bool replaysOldest; // position 1 rather than 0
    };
    const Case cases[] = {
        {-3.0f, -2.0f, 4.0f * 0.3f, false},
        {5.0f, 9.0f, 4.0f, true},
        {kNaN, kNaN, 4.0f, true}, // not-a-number takes the upper bound
    };
    for (const Case& c : cases) {
        auto strum = MakeStrum();
        FillHistory(*strum, 100);
        ASSERT_TRUE(strum->queueStrum(c.position, c.amplitude));
        // A call with no frames still turns queued strums into bursts, so gain and start can be
        // read before any sample is played.
        strum->render(nullptr, 0, 1.0f);
        const auto& burst = strum->burst(0);
        ASSERT_TRUE(burst.active);
        // Amplitude clamped to 0 gives 4 * 0.3 = 1.2, and amplitude clamped to 1 gives 4 * (0.7 +
        // 0.3) = 4.
        EXPECT_FLOAT_EQ(burst.gain, c.expectedGain);
        const std::size_t newest =
            (strum->historyLength() + 100 - strum->burstLength()) % strum->historyLength();
        // The write position is 100 here. The newest stretch starts 1680 samples before it, at
        // 94420 after wrapping; the oldest starts one past it, at 101.
        EXPECT_EQ(burst.start, c.replaysOldest ? 101u : newest);
    }
}

// ---- Bursts ----

TEST(StrumExciterBursts, ReplaysTheStretchChosenByPosition) {
    auto strum = MakeStrum();
    strum->setCharacter(1, 30, 3, 350, 35, 2, false);
    const std::size_t extra = 1000; // the write position has wrapped to 1000
    const auto written = FillHistory(*strum, extra);
    const std::size_t length = strum->historyLength();
    const std::size_t burst = strum->burstLength();
    // How far back a start can move from the newest stretch. The extra 1 makes position 1 land
    // just past the write position: 95320 - 94319 = 1001.
    const std::size_t span = length - 1 - burst;
    // Ring index k holds the last value written there.
    auto ring = [&](std::size_t k) { return written[k < extra ? length + k : k]; };

    struct Case {
        float position;
        std::size_t start;
    };
    const Case cases[] = {
        {0.0f, extra - burst + length}, // the newest stretch
        {1.0f, extra + 1},              // the oldest stretch
        {0.5f, extra - burst + length - static_cast<std::size_t>(0.5 * static_cast<double>(span))},
    };
    // Starts here are 95320, 1001 and 48161; the last is 95320 minus 47159, the halved span with
    // its fraction cut off. The first stretch runs over the end of the ring and stops just before
    // index 1000.
    for (const Case& c : cases) {
        auto fresh = MakeStrum();
        fresh->setCharacter(1, 30, 3, 350, 35, 2, false);
        // Filled exactly like the first strum, so `written` and the ring lookup describe this ring
        // too.
        FillHistory(*fresh, extra);
        ASSERT_TRUE(fresh->queueStrum(c.position, 0.5f));
        const auto out = Render(*fresh, burst + 48);
        EXPECT_FALSE(fresh->burst(0).useNoise);
        std::vector<float> input(burst);
        for (std::size_t i = 0; i < burst; ++i) input[i] = ring((c.start + i) % length);
        SCOPED_TRACE(c.position);
        // Amplitude 0.5 at level 2 gives a gain of 0.65 * 2 = 1.3.
        ExpectNearSignal(out, ExpectedBurst(input, (0.5f * 0.7f + 0.3f) * 2.0f, *fresh));
        for (std::size_t i = burst; i < out.size(); ++i) ASSERT_EQ(out[i], 0.0f) << "after the burst, " << i;
    }
}

TEST(StrumExciterBursts, NoiseBurstUsesItsOwnGenerator) {
    auto strum = MakeStrum();
    // The default character is noise only, so no history is needed and the position has no effect
    // on the sound.
    ASSERT_TRUE(strum->queueStrum(0.3f, 1.0f));
    const auto out = Render(*strum, strum->burstLength() + 24);
    EXPECT_TRUE(strum->burst(0).useNoise);
    ExpectNearSignal(out, ExpectedBurst(NoiseSequence(strum->burstLength()), 4.0f, *strum));
}

TEST(StrumExciterBursts, QuietStretchFallsBackToNoise) {
    struct Case {
        const char* name;
        float historyValue; // whole ring
        bool noiseOnly;
        bool expectNoise;
    };
    const Case cases[] = {
        {"silent history", 0.0f, false, true},
        {"history below the energy threshold", 0.001f, false, true}, // 16 probes: 1.6e-5
        {"audible history", 0.1f, false, false},
        {"noise only ignores the history", 0.1f, true, true},
    };
    for (const Case& c : cases) {
        auto strum = MakeStrum();
        strum->setCharacter(1, 30, 3, 350, 35, 4, c.noiseOnly);
        // A constant history makes the result independent of where the probes fall: 0.1 gives 16 *
        // 0.01 = 0.16 in energy, far above the 0.001 case.
        std::vector<float> frames(strum->historyLength(), c.historyValue);
        strum->pushHistory(frames.data(), frames.data(), static_cast<int32_t>(frames.size()));
        ASSERT_TRUE(strum->queueStrum(0.0f, 1.0f));
        const auto out = Render(*strum, 480);
        EXPECT_EQ(strum->burst(0).useNoise, c.expectNoise) << c.name;
        // Even the constant history is audible, because the high-pass sees its start as a step
        // from zero and lets a decaying transient through.
        float peak = 0.0f;
        for (float x : out) peak = std::max(peak, std::fabs(x));
        EXPECT_GT(peak, 0.0f) << c.name; // a strum on silence still sounds
    }
}

TEST(StrumExciterBursts, OnlyTheChosenStretchDecidesNoise) {
    auto strum = MakeStrum();
    strum->setCharacter(1, 30, 3, 350, 35, 4, false);
    // Sound in the oldest half of the ring, silence in the newest.
    std::vector<float> frames(strum->historyLength(), 0.0f);
    // Exactly one ring is pushed, so the write position is back at 0: the oldest stretch starts at
    // index 1, in the sound, and the newest ends at the last index, in the silence.
    for (std::size_t i = 0; i < frames.size() / 2; ++i) frames[i] = 0.3f;
    strum->pushHistory(frames.data(), frames.data(), static_cast<int32_t>(frames.size()));
    // Slots are filled in queue order, so burst 0 is the newest stretch and burst 1 the oldest.
    strum->queueStrum(0.0f, 1.0f);
    strum->queueStrum(1.0f, 1.0f);
    strum->render(nullptr, 0, 1.0f);
    EXPECT_TRUE(strum->burst(0).useNoise);
    EXPECT_FALSE(strum->burst(1).useNoise);
}

TEST(StrumExciterBursts, GainFollowsAmplitudeLevelAndRenderGain) {
    auto reference = MakeStrum();
    reference->queueStrum(0.5f, 1.0f);
    // 1700 samples cover the whole 1680-sample burst and a short silent tail.
    const auto full = Render(*reference, 1700);

    struct Case {
        const char* name;
        float amplitude, level, renderGain, ratio;
    };
    const Case cases[] = {
        {"zero amplitude keeps 30 %", 0.0f, 4.0f, 1.0f, 0.3f},
        {"half amplitude", 0.5f, 4.0f, 1.0f, 0.65f},
        {"half level", 1.0f, 2.0f, 1.0f, 0.5f},
        {"ducked render", 1.0f, 4.0f, 0.25f, 0.25f},
        {"level zero is silent", 1.0f, 0.0f, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        auto strum = MakeStrum();
        strum->setCharacter(1, 30, 3, 350, 35, c.level, true);
        // Each fresh exciter starts its noise from the same state, so the outputs differ only by
        // gain: amplitude 0.5 gives 0.5 * 0.7 + 0.3 = 0.65 of the reference.
        strum->queueStrum(0.5f, c.amplitude);
        const auto out = Render(*strum, 1700, 24, c.renderGain);
        for (std::size_t i = 0; i < out.size(); ++i) {
            ASSERT_NEAR(out[i], full[i] * c.ratio, 1e-5f) << c.name << ", sample " << i;
        }
    }
}

TEST(StrumExciterBursts, BlockSizeDoesNotChangeTheSound) {
    auto whole = MakeStrum();
    whole->queueStrum(0.2f, 0.8f);
    std::vector<float> one(1800, 0.0f);
    whole->render(one.data(), 1800, 1.0f);

    auto pieces = MakeStrum();
    pieces->queueStrum(0.2f, 0.8f);
    std::vector<float> split(1800, 0.0f);
    std::size_t at = 0;
    // The sizes add up to 1800, and the burst ends at sample 1680, inside the last piece.
    for (std::size_t n : {1u, 7u, 24u, 100u, 1000u, 668u}) {
        pieces->render(split.data() + at, static_cast<int32_t>(n), 1.0f);
        at += n;
    }
    ASSERT_EQ(at, split.size());
    // Compared bit for bit: filter, envelope and noise state must carry over block borders without
    // any rounding difference.
    EXPECT_EQ(one, split);
}

TEST(StrumExciterBursts, BurstStopsAfterExactlyItsLength) {
    auto strum = MakeStrum();
    strum->queueStrum(0.0f, 1.0f);
    const std::size_t length = strum->burstLength();
    std::vector<float> out(length + 10, 0.0f);
    strum->render(out.data(), static_cast<int32_t>(length), 1.0f);
    // After its last sample the burst has played its full length, and its slot can still be read.
    EXPECT_EQ(strum->burst(0).playedSamples, length);
    EXPECT_EQ(out[0], 0.0f); // the attack starts from zero
    // The fade reaches 1/144 on the last sample, not zero, so a burst cut one sample short would
    // show here.
    EXPECT_NE(out[length - 1], 0.0f);
    strum->render(out.data() + length, 10, 1.0f);
    for (std::size_t i = length; i < out.size(); ++i) EXPECT_EQ(out[i], 0.0f);
    EXPECT_EQ(strum->activeBurstCount(), 0u);
}

TEST(StrumExciterBursts, EightBurstsOverlapAndANinthRestartsTheFirstSlot) {
    auto strum = MakeStrum();
    // Seven is the most the queue takes between blocks, so filling all eight slots needs a second
    // round.
    for (int i = 0; i < 7; ++i) strum->queueStrum(0.5f, 1.0f);
    Render(*strum, 48);
    strum->queueStrum(0.5f, 1.0f); // takes the eighth slot
    // Amplitude 0 marks this strum: its gain of 1.2 in slot 0 proves the restart, where the
    // earlier strums had 4.
    strum->queueStrum(0.5f, 0.0f); // all busy: slot 0 starts again
    Render(*strum, 1);
    EXPECT_EQ(strum->activeBurstCount(), 8u);
    EXPECT_EQ(strum->burst(0).playedSamples, 1u);
    EXPECT_FLOAT_EQ(strum->burst(0).gain, 4.0f * 0.3f);
    // 48 samples from the first render plus 1 from the second, so the restart of slot 0 left its
    // neighbour running.
    EXPECT_EQ(strum->burst(1).playedSamples, 49u);
    EXPECT_EQ(strum->burst(7).playedSamples, 1u);
}

TEST(StrumExciterBursts, WithoutFramesStrumsAreTakenButNothingIsAdded) {
    for (int32_t n : {0, -5}) {
        auto strum = MakeStrum();
        strum->queueStrum(0.5f, 1.0f);
        // A value render must leave alone; an implementation that clears or writes the buffer
        // without frames would change it.
        float sentinel = 0.25f;
        EXPECT_EQ(strum->render(&sentinel, n, 1.0f), 0.0f);
        EXPECT_EQ(sentinel, 0.25f);
        EXPECT_EQ(strum->pendingStrums(), 0u);
        EXPECT_EQ(strum->activeBurstCount(), 1u);
        EXPECT_EQ(strum->burst(0).playedSamples, 0u);
    }
}

TEST(StrumExciterBursts, CharacterChangeReachesRunningBursts) {
    auto strum = MakeStrum();
    strum->queueStrum(0.5f, 1.0f);
    Render(*strum, 100);
    strum->setCharacter(1, 30, 3, 350, 4, 4, true); // 200-sample bursts (48 + 144 + 8) from now on
    // The burst had played 100 samples and now ends at 200, so index 99 is its last sample and
    // index 100 the first silent one.
    const auto out = Render(*strum, 200);
    EXPECT_EQ(strum->activeBurstCount(), 0u);
    EXPECT_NE(out[99], 0.0f);
    for (std::size_t i = 100; i < out.size(); ++i) EXPECT_EQ(out[i], 0.0f) << i;
}

TEST(StrumExciterBursts, ReleaseLongerThanTheBurstFadesFromTheStart) {
    auto strum = MakeStrum();
    strum->setCharacter(3000, 30, 3000, 350, 35, 4, true); // release 144000 > burst 95999
    // Length minus release is negative here, so the fade applies from the first sample, starting
    // at 95999 / 144000, about 0.67, instead of 1. The attack is also longer than the burst and
    // never completes.
    strum->queueStrum(0.5f, 1.0f);
    const auto out = Render(*strum, strum->burstLength() + 24, 4096);
    float peak = 0.0f;
    for (float x : out) {
        ASSERT_TRUE(std::isfinite(x));
        peak = std::max(peak, std::fabs(x));
    }
    EXPECT_GT(peak, 0.0f);
    EXPECT_EQ(out[strum->burstLength()], 0.0f);
    EXPECT_EQ(strum->activeBurstCount(), 0u);
}

TEST(StrumExciterBursts, RenderReturnsThePeakItAdded) {
    auto strum = MakeStrum();
    strum->queueStrum(0.5f, 1.0f);
    std::vector<float> out(480, 0.0f);
    // Rendered in one call because the returned peak belongs to that call; with a zeroed buffer it
    // must equal the largest absolute sample.
    const float peak = strum->render(out.data(), 480, 1.0f);
    float measured = 0.0f;
    for (float x : out) measured = std::max(measured, std::fabs(x));
    EXPECT_EQ(peak, measured);
    EXPECT_GT(peak, 0.0f);
}

// ---- History ----

TEST(StrumExciterHistory, StoresTheMonoMixAndWraps) {
    auto strum = MakeStrum(500.0); // 2048-sample ring
    // Three frames more than the ring holds, so frames 2048 to 2050 overwrite indices 0 to 2 and
    // index 3 still holds frame 3.
    std::vector<float> left(2051), right(2051);
    for (std::size_t i = 0; i < left.size(); ++i) {
        left[i] = static_cast<float>(i);
        right[i] = 1.0f;
    }
    strum->pushHistory(left.data(), right.data(), 2051);
    EXPECT_EQ(strum->historyWritePosition(), 3u);
    EXPECT_EQ(strum->historySample(2), (2050.0f + 1.0f) * 0.5f);
    EXPECT_EQ(strum->historySample(3), (3.0f + 1.0f) * 0.5f);
    // Overwrites index 3, which held 2, with the mix of left[0] = 0 and a silent right channel.
    strum->pushHistory(left.data(), nullptr, 1); // a missing channel counts as silence
    EXPECT_EQ(strum->historySample(3), 0.0f);
    EXPECT_EQ(strum->historyWritePosition(), 4u);
}

// ---- Faults that must stay silent ----

TEST(StrumExciterSafety, NothingHappensBeforeInit) {
    StrumExciter strum;
    EXPECT_FALSE(strum.initialised());
    EXPECT_EQ(strum.burstLength(), 1680u); // derived values are ready for the default rate
    float frames[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    strum.pushHistory(frames, frames, 4);
    // The queue accepts strums even before init, but render must neither play them nor touch the
    // buffer.
    EXPECT_TRUE(strum.queueStrum(0.5f, 1.0f));
    float out[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    EXPECT_EQ(strum.render(out, 4, 1.0f), 0.0f);
    for (float x : out) EXPECT_EQ(x, 0.5f);
    EXPECT_EQ(strum.historyWritePosition(), 0u);
}

TEST(StrumExciterSafety, NonFiniteHistoryIsStoredAsSilence) {
    auto strum = MakeStrum();
    strum->setCharacter(1, 30, 3, 350, 35, 4, false);
    std::vector<float> frames(strum->historyLength(), 0.2f);
    // Ring index equals frame index, since the push starts at 0. Both bad frames lie in the newest
    // stretch, which position 0 replays; one reaching the high-pass would stay in its feedback and
    // spoil every later sample.
    frames[frames.size() - 10] = kNaN;
    frames[frames.size() - 11] = kInf;
    strum->pushHistory(frames.data(), frames.data(), static_cast<int32_t>(frames.size()));
    EXPECT_EQ(strum->historySample(frames.size() - 10), 0.0f);
    EXPECT_EQ(strum->historySample(frames.size() - 11), 0.0f);
    strum->queueStrum(0.0f, 1.0f);
    const auto out = Render(*strum, 1700);
    EXPECT_FALSE(strum->burst(0).useNoise);
    for (float x : out) ASSERT_TRUE(std::isfinite(x));
}

TEST(StrumExciterSafety, OverflowingValuesNeverReachTheOutput) {
    auto strum = MakeStrum();
    strum->setCharacter(1, 30, 3, 350, 35, 3.0e38f, false);
    std::vector<float> frames(strum->historyLength(), 3.0e38f);
    // Adding two channels of 3.0e38 already exceeds the float range, and the sign flips make the
    // high-pass differences overflow as well.
    for (std::size_t i = 0; i < frames.size(); i += 2) frames[i] = -3.0e38f;
    strum->pushHistory(frames.data(), frames.data(), static_cast<int32_t>(frames.size()));
    strum->queueStrum(0.0f, 1.0f);
    // A second burst over the same stretch, so the sum of overlapping bursts is tested along with
    // each burst's own gain.
    strum->queueStrum(0.0f, 1.0f);
    const auto out = Render(*strum, 1700);
    for (float x : out) ASSERT_TRUE(std::isfinite(x));
}

TEST(StrumExciterSafety, NonFiniteRenderGainAddsNothing) {
    for (float gain : {kNaN, kInf, -kInf}) {
        auto strum = MakeStrum();
        strum->queueStrum(0.5f, 1.0f);
        const auto out = Render(*strum, 480, 24, gain);
        for (float x : out) ASSERT_EQ(x, 0.0f);
        // The burst must advance through the muted blocks; otherwise it would resume late once the
        // gain is finite again.
        EXPECT_EQ(strum->burst(0).playedSamples, 480u); // time still passes
    }
}

// Silence pushed into a history that holds only silence moves the write position without storing;
// the history must read as pushing every sample would leave it, across sound, long silence
// (longer than the ring) and sound again, in blocks of odd sizes.
TEST(StrumExciter, SilenceOverASilentHistoryLeavesWhatStoringWould) {
    auto strum = MakeStrum();
    const std::size_t length = strum->historyLength();
    // A plain ring that stores every sample, with no shortcut for silence, as the reference.
    std::vector<float> model(length, 0.0f);
    std::size_t position = 0;
    auto push = [&](float value, std::size_t frames, std::size_t block) {
        std::vector<float> in(block, value);
        for (std::size_t done = 0; done < frames; done += block) {
            const std::size_t n = std::min(block, frames - done);
            strum->pushHistory(in.data(), in.data(), static_cast<int32_t>(n));
            for (std::size_t i = 0; i < n; ++i) model[(position + i) % length] = value;
            position = (position + n) % length;
        }
        // The position must advance even when nothing is stored, or the next sound would land at
        // the wrong index.
        ASSERT_EQ(strum->historyWritePosition(), position);
        for (std::size_t i = 0; i < length; ++i) ASSERT_EQ(strum->historySample(i), model[i]) << i;
    };
    push(0.0f, length / 2, 37);  // a fresh history is silent already
    push(0.25f, 100, 13);        // sound
    // Starts at index 48100 and reaches the sound at 48000 to 48099 last, so those samples must
    // really be overwritten before storing may be skipped. The position ends at 48150.
    push(0.0f, length + 50, 61); // a ring of silence, and more over the silent ring
    push(0.5f, 70, 7);           // sound again, wherever the position got to
    push(0.0f, 20, 20);
}

} // namespace
