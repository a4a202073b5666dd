/*
 * Checks an envelope that is advanced one sample at a time through delay, attack, decay, sustain
 * and release until it is idle again. The tests build it with MakeEnvelope, start a note with a
 * delay given in samples and pull levels with Advance, so every expected index follows from rate
 * times seconds. Much of the weight lies on note-offs that come early: these stay pending until a
 * minimum attack or the peak has passed. Zero, negative, oversized and NaN settings must end up as
 * usable values.
 */
#include "exciters/ExciterEnvelope.h"
#include "ExcitersNonFinite.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Orvane::ExciterEnvelope;
using Orvane::ExciterEnvelopeParams;

using exciters_test::kNaN;

// The envelope comes back configured but not started; a test that needs a note calls Start itself.
ExciterEnvelope MakeEnvelope(ExciterEnvelopeParams params, float rate = 48000.0f) {
    ExciterEnvelope envelope;
    envelope.SetSampleRate(rate);
    envelope.SetParams(params);
    return envelope;
}

std::vector<float> Advance(ExciterEnvelope& envelope, std::size_t n) {
    std::vector<float> out(n);
    for (float& x : out) x = envelope.Next();
    return out;
}

TEST(ExciterEnvelopeSetup, RateGivesMinimumAttackAndCoefficients) {
    struct Case {
        float rate;
        // 5 ms in whole samples: 48000 * 0.005 = 240, while 44100 * 0.005 = 220.5 is expected as
        // 221. Unusable rates count as 48 kHz.
        int32_t minAttack;
        float usedRate;
    };
    const Case cases[] = {
        {48000.0f, 240, 48000.0f}, {44100.0f, 221, 44100.0f}, {96000.0f, 480, 96000.0f},
        {0.0f, 240, 48000.0f},     {-1.0f, 240, 48000.0f},    {kNaN, 240, 48000.0f},
    };
    for (const Case& c : cases) {
        auto envelope = MakeEnvelope({0.002f, 0.1f, 1.0f, 0.01f}, c.rate);
        EXPECT_EQ(envelope.sampleRate(), c.usedRate) << c.rate;
        EXPECT_EQ(envelope.minAttackSamples(), c.minAttack) << c.rate;
        EXPECT_FLOAT_EQ(envelope.attackIncrement(), 1.0f / (0.002f * c.usedRate)) << c.rate;
        // 6.9078 is ln(1000), so applying the coefficient once a sample for the whole decay time
        // leaves 1/1000 of the distance, which is 60 dB.
        EXPECT_FLOAT_EQ(envelope.decayCoefficient(), std::exp(-6.9078f / (0.1f * c.usedRate))) << c.rate;
        EXPECT_FLOAT_EQ(envelope.releaseCoefficient(), std::exp(-6.9078f / (0.01f * c.usedRate))) << c.rate;
    }
}

TEST(ExciterEnvelopeSetup, ParamsAreClamped) {
    struct Case {
        // Expected ranges: attack 0.001 to 4 s, decay and release 0.001 to 8 s, sustain 0 to 1.
        // The last row lies inside them and must pass unchanged.
        ExciterEnvelopeParams in, expected;
    };
    const Case cases[] = {
        {{0.0f, 0.0f, -1.0f, 0.0f}, {0.001f, 0.001f, 0.0f, 0.001f}},
        {{10.0f, 20.0f, 2.0f, 30.0f}, {4.0f, 8.0f, 1.0f, 8.0f}},
        {{kNaN, kNaN, kNaN, kNaN}, {4.0f, 8.0f, 1.0f, 8.0f}}, // NaN takes the upper bound
        {{0.5f, 1.0f, 0.25f, 2.0f}, {0.5f, 1.0f, 0.25f, 2.0f}},
    };
    for (const Case& c : cases) {
        auto envelope = MakeEnvelope(c.in);
        EXPECT_EQ(envelope.params().attack, c.expected.attack);
        EXPECT_EQ(envelope.params().decay, c.expected.decay);
        EXPECT_EQ(envelope.params().sustain, c.expected.sustain);
        EXPECT_EQ(envelope.params().release, c.expected.release);
    }
}

TEST(ExciterEnvelopeShape, AttackDecaySustainRelease) {
    auto envelope = MakeEnvelope({0.001f, 0.1f, 0.5f, 0.01f});
    envelope.Start(0);
    // A linear 48-sample attack; summing the step in single precision may take one sample more.
    const auto attack = Advance(envelope, 49);
    // With no delay the first call already returns one step of 1/48, so index i holds (i + 1)/48.
    EXPECT_NEAR(attack[0], 1.0f / 48.0f, 1e-6f);
    EXPECT_NEAR(attack[23], 24.0f / 48.0f, 1e-5f);
    EXPECT_GT(attack[46], 0.97f);
    EXPECT_EQ(envelope.level(), 1.0f);
    // The stage has moved on while the level is still exactly 1; the fall shows from the next
    // sample.
    EXPECT_EQ(envelope.stage(), ExciterEnvelope::kDecay);

    // 60 dB of the distance to the sustain level goes in the decay time.
    Advance(envelope, 4800);
    EXPECT_NEAR(envelope.level() - 0.5f, 0.5f * 0.001f, 0.5f * 0.0001f);
    Advance(envelope, 48000);
    EXPECT_EQ(envelope.stage(), ExciterEnvelope::kSustain);
    // Exact equality: the level has to land on the sustain value, not just creep towards it.
    EXPECT_EQ(envelope.level(), 0.5f);

    envelope.Release();
    EXPECT_EQ(envelope.stage(), ExciterEnvelope::kRelease);
    Advance(envelope, 480);
    EXPECT_NEAR(envelope.level(), 0.5f * 0.001f, 0.5f * 0.0001f);
    // 0.5 falls to 0.00001 (94 dB) in about 1.57 release times.
    Advance(envelope, 260);
    // 480 + 260 = 740 samples are 1.54 release times, just short of the end near sample 752; 30
    // more pass it.
    EXPECT_FALSE(envelope.IsIdle());
    Advance(envelope, 30);
    EXPECT_TRUE(envelope.IsIdle());
    EXPECT_EQ(envelope.Next(), 0.0f);
}

TEST(ExciterEnvelopeRelease, NoteOffEarlyInALongAttackWaitsForTheMinimumAttack) {
    // A 2400-sample attack, ten times the 240-sample minimum, so the release has to begin far
    // below the peak.
    auto envelope = MakeEnvelope({0.05f, 0.1f, 1.0f, 0.01f});
    envelope.Start(0);
    Advance(envelope, 48); // 1 ms
    envelope.Release();
    EXPECT_EQ(envelope.stage(), ExciterEnvelope::kAttack);
    EXPECT_EQ(envelope.releasePending(), ExciterEnvelope::kReleaseAfterMinAttack);
    const auto out = Advance(envelope, 400);
    // Samples 48..239 of the attack keep rising; the release starts at sample 240.
    for (std::size_t i = 1; i < 192; ++i) ASSERT_GT(out[i], out[i - 1]) << "sample " << i + 48;
    // out[0] is attack sample 48, so out[191] is sample 239, the 240th step of 1/2400: a level of
    // 0.1.
    EXPECT_NEAR(out[191], 240.0f / 2400.0f, 1e-4f);
    EXPECT_LT(out[192], out[191]);
    EXPECT_NEAR(out[192], out[191] * envelope.releaseCoefficient(), 1e-6f);
}

TEST(ExciterEnvelopeRelease, NoteOffAfterTheMinimumAttackReleasesAtOnce) {
    auto envelope = MakeEnvelope({0.05f, 0.1f, 1.0f, 0.01f});
    envelope.Start(0);
    // Exactly the minimum count is enough: one sample fewer would leave the release pending.
    Advance(envelope, 240);
    envelope.Release();
    EXPECT_EQ(envelope.stage(), ExciterEnvelope::kRelease);
}

TEST(ExciterEnvelopeRelease, DefaultAttackReleasesWhenItPeaks) {
    auto envelope = MakeEnvelope({0.002f, 0.1f, 1.0f, 0.01f}); // 96-sample attack
    envelope.Start(0);
    Advance(envelope, 10);
    envelope.Release();
    const auto out = Advance(envelope, 150);
    std::size_t peak = 0;
    while (peak < out.size() && out[peak] < 1.0f) ++peak;
    ASSERT_LT(peak, out.size());
    // Ten samples were taken before the note-off, hence the + 10. The tolerance of one allows for
    // rounding in the summed steps.
    EXPECT_NEAR(static_cast<double>(peak + 10), 95.0, 1.0); // the 96th attack sample
    EXPECT_LT(out[peak + 1], 1.0f);                         // straight into release, no sustain
    EXPECT_NEAR(out[peak + 1], envelope.releaseCoefficient(), 1e-6f);
}

TEST(ExciterEnvelopeRelease, NoteOffDuringTheDelayPlaysTheFullAttack) {
    // The attack must exceed the 240-sample minimum here; otherwise this case could not be told
    // from a release after the minimum attack, which would turn round at level 0.5.
    auto envelope = MakeEnvelope({0.01f, 0.1f, 1.0f, 0.01f}); // 480-sample attack, longer than 5 ms
    envelope.Start(100);
    Advance(envelope, 50);
    envelope.Release();
    EXPECT_EQ(envelope.releasePending(), ExciterEnvelope::kReleaseAtPeak);
    const auto out = Advance(envelope, 700);
    for (std::size_t i = 0; i < 50; ++i) ASSERT_EQ(out[i], 0.0f) << i;
    std::size_t peak = 0;
    while (peak < out.size() && out[peak] < 1.0f) ++peak;
    ASSERT_LT(peak, out.size());
    // 50 samples of delay were left, then the 480th attack step has index 479.
    EXPECT_NEAR(static_cast<double>(peak), 50.0 + 479.0, 1.0);
    EXPECT_NEAR(out[peak + 1], envelope.releaseCoefficient(), 1e-6f);
}

TEST(ExciterEnvelopeRelease, ReleaseByStage) {
    struct Case {
        const char* name;
        std::size_t samplesBefore;
        int32_t stageBefore, stageAfter;
    };
    // 1 ms attack, 10 ms decay to 0.5: sample 48 peaks, the decay reaches the sustain by 2000.
    const Case cases[] = {
        {"decay", 100, ExciterEnvelope::kDecay, ExciterEnvelope::kRelease},
        {"sustain", 3000, ExciterEnvelope::kSustain, ExciterEnvelope::kRelease},
    };
    for (const Case& c : cases) {
        auto envelope = MakeEnvelope({0.001f, 0.01f, 0.5f, 0.01f});
        envelope.Start(0);
        Advance(envelope, c.samplesBefore);
        ASSERT_EQ(envelope.stage(), c.stageBefore) << c.name;
        envelope.Release();
        EXPECT_EQ(envelope.stage(), c.stageAfter) << c.name;
    }
    // A note-off without a note must not start a release.
    ExciterEnvelope idle = MakeEnvelope({});
    idle.Release();
    EXPECT_TRUE(idle.IsIdle());
}

TEST(ExciterEnvelopeDelay, WholeBlocksInsideTheDelayAreSkipped) {
    auto envelope = MakeEnvelope({});
    envelope.Start(48);
    EXPECT_EQ(envelope.stage(), ExciterEnvelope::kDelay);
    EXPECT_EQ(envelope.delaySamples(), 48);
    EXPECT_TRUE(envelope.SkipDelay(24));
    EXPECT_EQ(envelope.delayCounter(), 24);
    // The delay ends exactly at the block's end: the block still counts as skipped, and the attack
    // starts with the next one.
    EXPECT_TRUE(envelope.SkipDelay(24));
    EXPECT_EQ(envelope.stage(), ExciterEnvelope::kAttack);
    EXPECT_FALSE(envelope.SkipDelay(24)); // not delaying any more

    envelope.Start(30);
    EXPECT_TRUE(envelope.SkipDelay(24));
    EXPECT_FALSE(envelope.SkipDelay(24)); // ends inside this block: rendered sample by sample
    // A refused skip leaves the counter alone, so the 6 remaining samples are still counted down
    // by the per-sample path.
    EXPECT_EQ(envelope.delayCounter(), 6);

    envelope.Start(0);
    EXPECT_EQ(envelope.stage(), ExciterEnvelope::kAttack);
    envelope.Start(-5);
    EXPECT_EQ(envelope.stage(), ExciterEnvelope::kAttack);
}

TEST(ExciterEnvelopeParams, ARunningReleaseTakesNewTimesFromItsLevel) {
    auto envelope = MakeEnvelope({0.001f, 0.1f, 1.0f, 0.01f});
    envelope.Start(0);
    Advance(envelope, 100);
    envelope.Release();
    Advance(envelope, 50);
    const float before = envelope.level();
    envelope.SetParams({0.001f, 0.1f, 1.0f, 1.0f}); // 100 times slower release
    const float next = envelope.Next();
    // One step at the new rate lowers the level by about 0.00007; the old 10 ms coefficient would
    // take off 0.007, far outside the tolerance.
    EXPECT_NEAR(next, before * std::exp(-6.9078f / 48000.0f), 1e-6f);
}

TEST(ExciterEnvelopeReset, ResetReturnsToIdleAtOnce) {
    auto envelope = MakeEnvelope({});
    envelope.Start(10);
    // A note-off during the delay leaves a release pending; Reset has to clear that too, or it
    // could cut short the next note.
    envelope.Release();
    envelope.Reset();
    EXPECT_TRUE(envelope.IsIdle());
    EXPECT_EQ(envelope.level(), 0.0f);
    EXPECT_EQ(envelope.releasePending(), 0);
    EXPECT_EQ(envelope.delayCounter(), 0);
    EXPECT_EQ(envelope.Next(), 0.0f);
}

} // namespace
