/*
 * Checks the player that turns a recorded tape into a cloud of short, enveloped, panned grains.
 * Each Play call may seed grains, from a trigger, at random or at a fixed spacing, takes idle
 * entries from a pool for them, and mixes the sounding ones into an interleaved stereo block. The
 * random generator is shared global state, so tests that predict its numbers seed it first and
 * then replay the same sequence by hand. Others use a constant tape, on which levels do not depend
 * on where a grain reads, or a silent one, to compare grain states exactly.
 */
#include "texture/GrainPlayer.h"
#include "TextureTestShared.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "TapeTestSupport.h"
#include "dspkit/Random.h"

namespace {

using texture::GrainPlayer;
using texture::GrainQuality;
using texture::Resolution;
using texture_test::TapePair;

constexpr int32_t kRing = 48000;

using texture_test::NextLcg;
float ToUniform(uint32_t word) { return dspkit::Random::WordToFloat(word); }

// Joins a filled tape, a player and an output block. The tape is written for one full ring plus
// 1000 samples, so no unwritten sample is left and the head has wrapped once.
struct Rig {
    TapePair<Resolution::Linear16> tape{kRing};
    GrainPlayer player;
    std::vector<float> out = std::vector<float>(2 * 32);
    explicit Rig(int32_t channels = 2) {
        player.Init(channels);
        // A constant tape, so every grain reads the same value; the write head ends at 1000.
        tape.Write(std::vector<float>(kRing + 1000, 0.5f), std::vector<float>(kRing + 1000, 0.25f));
    }
    // The output is cleared first, so out holds this block alone. A trigger left set in p counts
    // again on the next call: tests that want a single grain must clear it themselves.
    void Play(const texture::Parameters& p, uint64_t n = 32) {
        out.assign(2 * n, 0.0f);
        player.Play(tape.views, p, out.data(), n);
    }
    int32_t ActiveGrains() const {
        int32_t count = 0;
        for (int32_t i = 0; i < GrainPlayer::kGrainPool; ++i) count += player.grain(i).active;
        return count;
    }
};

texture::Parameters Cloud(float overlap) {
    texture::Parameters p;
    p.overlap = overlap;
    p.size = 0.5f;
    p.windowShape = 0.5f;
    p.stereoSpread = 0.5f;
    p.position = 0.3f;
    return p;
}

TEST(GrainPlayer, InitLeavesEveryGrainIdle) {
    Rig rig(1);
    const GrainPlayer& p = rig.player;
    EXPECT_EQ(p.maxGrains(), 32);
    EXPECT_EQ(p.channels(), 1);
    EXPECT_EQ(p.liveGrains(), 0.0f);
    EXPECT_EQ(p.gainNormalization(), 1.0f);
    EXPECT_EQ(p.grainSizeHint(), 1024.0f);
    EXPECT_FALSE(p.beatLocked());
    for (int32_t i = 0; i < GrainPlayer::kGrainPool; ++i) {
        EXPECT_FALSE(p.grain(i).active);
        // Phase 2 is the end of the envelope, so an idle grain looks finished; phase 0 would be
        // the start of a new one.
        EXPECT_EQ(p.grain(i).envelopePhase, 2.0f);
        EXPECT_EQ(p.grain(i).grainBufferSize, 0);
    }
}

TEST(GrainPlayer, ScheduleGrainPlacesSizesAndPansGrains) {
    struct Case {
        float size, pitch, position, jitter, spread;
        int32_t channels;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2},   {1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 2},
        {0.5f, 7.0f, 0.4f, 0.3f, 0.8f, 2},   {1.0f, 24.0f, 0.0f, 0.0f, 0.5f, 2}, // capped by the pitch
        {0.7f, -12.0f, 0.9f, 1.0f, 1.0f, 1}, {0.3f, 0.0f, 0.5f, 0.0f, 0.0f, 1},
    };
    for (const Case& c : cases) {
        Rig rig(c.channels);
        texture::Parameters p;
        p.size = c.size;
        p.pitch = c.pitch;
        p.position = c.position;
        p.jitterSpan = c.jitter;
        p.stereoSpread = c.spread;
        p.windowShape = 0.2f;
        const uint32_t seed = 777;
        dspkit::Random::Seed(seed);
        texture::Grain grain;
        // The head is passed in directly and need not match the fixture's tape, since scheduling
        // only computes where the grain will read.
        const int32_t head = 1234;
        rig.player.ScheduleGrain(grain, p, 5, kRing, head, GrainQuality::Hermite);

        // The order of the two draws matters: the first number jitters the position and the second
        // sets the pan. Swapping them, or drawing a third, would change each later grain.
        const uint32_t w1 = NextLcg(seed), w2 = NextLcg(w1);
        EXPECT_EQ(dspkit::Random::State(), w2);
        const double r1 = ToUniform(w1), r2 = ToUniform(w2);
        const double ratio = std::pow(2.0, c.pitch / 12.0);
        // Sizes run exponentially from 0.0008 * 48000 = 38.4 samples at 0 to 12000 at 1. At pitch
        // 24 the ratio is 4, so the cap is 0.25 * 48000 / 4 = 3000 samples. The width is then cut
        // to an even count, such as 38 for 38.4.
        double size = 0.0008 * kRing * std::pow(312.5, c.size);
        if (ratio > 1.0) size = std::min(size, 0.25 * kRing / ratio);
        EXPECT_EQ(grain.width, static_cast<int32_t>(size) / 2 * 2) << c.size;
        const double q = std::clamp((r1 - 0.5) * c.jitter + c.position, 0.0, 1.0);
        // A grain consumes ratio * size samples of tape, so at q = 0 it starts that far behind the
        // head and does not overtake it. At q = 1 it starts ring - size behind: with size 12000
        // that is 36000, and head 1234 gives start 49234 - 36000 = 13234 after wrapping.
        const double behind = (kRing - ratio * size - size) * q + ratio * size;
        const int32_t expectedStart =
            static_cast<int32_t>(((kRing + head - static_cast<int64_t>(behind)) % kRing + kRing) % kRing);
        EXPECT_NEAR(grain.firstSample, expectedStart, 2) << c.size << " " << c.pitch;
        EXPECT_NEAR(grain.grainIncrement, ratio * 65536.0, 0.02 * ratio * 65536.0 / 100.0 + 1.0);
        // Stereo panning only attenuates the far side, so the centre leaves both gains at 1. A
        // mono tape uses sine and cosine instead, which keeps the summed power constant across the
        // pan range.
        const double pan = (r2 - 0.5) * c.spread + 0.5;
        if (c.channels == 2) {
            EXPECT_NEAR(grain.gainLeft, pan < 0.5 ? 1.0 : 2.0 * (1.0 - pan), 1e-5);
            EXPECT_NEAR(grain.gainRight, pan < 0.5 ? 2.0 * pan : 1.0, 1e-5);
        } else {
            EXPECT_NEAR(grain.gainLeft, std::sin(pan * 1.5707963), 1e-3);
            EXPECT_NEAR(grain.gainRight, std::cos(pan * 1.5707963), 1e-3);
        }
        EXPECT_EQ(grain.preDelay, 5);
        EXPECT_EQ(grain.grainBufferSize, kRing);
        EXPECT_EQ(grain.grainPhase, 0);
        EXPECT_EQ(grain.envelopePhase, 0.0f);
        EXPECT_FLOAT_EQ(grain.envelopeIncrement, 2.0f / static_cast<float>(grain.width));
        EXPECT_EQ(grain.envelopeSmoothness, 0.0f);
        EXPECT_FLOAT_EQ(grain.envelopeSlope, 0.5f / 0.21f);
        EXPECT_TRUE(grain.active);
        EXPECT_EQ(grain.quality, GrainQuality::Hermite);
        // The hint moves a tenth of the way from its initial 1024 to the new size: a 12000-sample
        // grain takes it to 2121.6.
        EXPECT_NEAR(rig.player.grainSizeHint(), 1024.0 + (size - 1024.0) * 0.1, 0.01);
    }
}

TEST(GrainPlayer, MonoPanAtTheCentreGivesEqualPowerGains) {
    Rig rig(1);
    texture::Parameters p;
    // Zero spread cancels the random pan term, so the result is exactly the centre and no seed is
    // needed.
    p.stereoSpread = 0.0f;
    texture::Grain grain;
    rig.player.ScheduleGrain(grain, p, 0, kRing, 0, GrainQuality::Linear);
    EXPECT_NEAR(grain.gainLeft, 0.70710678f, 1e-6f);
    EXPECT_NEAR(grain.gainRight, 0.70710678f, 1e-6f);
}

TEST(GrainPlayer, TinyGrainsEndAtOnceInsteadOfDividingByZero) {
    // A 2048-sample ring at size 0 gives 1.6-sample grains: width 0.
    Rig rig;
    texture::Parameters p;
    texture::Grain grain;
    rig.player.ScheduleGrain(grain, p, 0, 2048, 0, GrainQuality::Linear);
    // 0.0008 * 2048 = 1.6384 truncates to 1, and the cut to an even count leaves 0. A plain 2 /
    // width would then be infinite.
    EXPECT_EQ(grain.width, 0);
    EXPECT_TRUE(std::isfinite(grain.envelopeIncrement));
    std::vector<float> out(64, 0.0f), envelope(32);
    grain.OverlapAdd<2, GrainQuality::Linear>(rig.tape.views, out.data(), envelope.data(), 32);
    EXPECT_FALSE(grain.active);
    for (float v : out) ASSERT_EQ(v, 0.0f);
}

TEST(GrainPlayer, ZeroOverlapSeedsOnlyOnTriggers) {
    Rig rig;
    texture::Parameters p = Cloud(0.0f);
    for (int block = 0; block < 50; ++block) rig.Play(p);
    EXPECT_EQ(rig.ActiveGrains(), 0);
    for (float v : rig.out) ASSERT_EQ(v, 0.0f);
    p.trigger = true;
    rig.Play(p);
    EXPECT_EQ(rig.ActiveGrains(), 1);
    const texture::Grain& grain = rig.player.grain(31); // the last entry of the free list
    EXPECT_TRUE(grain.active);
    // Seeded at frame 0 and played for the whole block.
    EXPECT_NEAR(grain.envelopePhase, 32.0f * grain.envelopeIncrement, 1e-6f);
}

TEST(GrainPlayer, DeterministicSeedingStartsAGrainEverySpacing) {
    // Sizes just under 1024 keep the spacing hint / 32 between 31 and 32 frames: one grain every 32.
    Rig rig;
    texture::Parameters p = Cloud(1.0f);
    p.useDeterministicSeed = true;
    // Solves the size curve for 1000 samples. The hint then falls from 1024 towards 1000, to about
    // 1008 after ten grains, so the spacing stays between 31.25 and 32 frames.
    p.size = std::log(1000.0f / (0.0008f * kRing)) / std::log(312.5f);
    for (int block = 1; block <= 10; ++block) {
        rig.Play(p);
        ASSERT_EQ(rig.ActiveGrains(), block);
        // The newest grain started at frame 31 of this block, so it has played one frame.
        const texture::Grain& newest = rig.player.grain(32 - block);
        EXPECT_EQ(newest.preDelay, 0);
        EXPECT_FLOAT_EQ(newest.envelopePhase, newest.envelopeIncrement) << block;
    }
    EXPECT_LT(rig.player.grainSizeHint(), 1024.0f);
    EXPECT_GT(rig.player.grainSizeHint() / 32.0f, 31.0f);
}

TEST(GrainPlayer, GrainsStartAtTheirFrameAndTheHeadOfThatFrame) {
    Rig rig;
    texture::Parameters p = Cloud(1.0f);
    p.useDeterministicSeed = true;
    p.position = 0.0f;
    p.size = 0.0f; // 38.4-sample grains, no pitch: they start 38 samples behind their frame's head
    rig.Play(p);
    const texture::Grain& grain = rig.player.grain(31);
    ASSERT_TRUE(grain.active);
    // Seeded at frame 31 of a block that ended with the write head at 1000.
    const int32_t headAtFrame = 1000 - 32 + 31;
    // The expected start is 999 - 38 = 961. Using the head at the end of the block, 1000, would
    // place the grain one sample late.
    EXPECT_EQ(grain.firstSample, headAtFrame - static_cast<int32_t>(0.0008f * kRing));
}

TEST(GrainPlayer, TwentyLiveGrainsSettleTheGainNearOneOverRootNineteen) {
    struct Case {
        float overlap, windowShape;
        bool beatLocked;
        float windowFactor;
    };
    // Beat lock keeps random seeding off so that the overlap only scales the window make-up gain.
    const Case cases[] = {{0.0f, 0.5f, false, 1.0f}, {0.5f, 0.25f, true, 1.25f}, {1.0f, 1.0f, true, 2.0f}};
    // The unlocked case has overlap 0, which seeds nothing at random, so in each case the 20
    // triggers are the only source of grains.
    for (const Case& c : cases) {
        Rig rig;
        rig.player.SetBeatLocked(c.beatLocked);
        texture::Parameters p = Cloud(c.overlap);
        p.windowShape = c.windowShape;
        p.size = 1.0f; // 12000-frame grains outlive the test
        p.trigger = true;
        for (int i = 0; i < 20; ++i) rig.Play(p);
        p.trigger = false;
        // The live count and the gain are smoothed, so they need these further blocks to settle.
        // The 120 blocks cover 3840 frames, well short of a grain's 12000.
        for (int i = 0; i < 100; ++i) rig.Play(p);
        ASSERT_EQ(rig.ActiveGrains(), 20);
        EXPECT_NEAR(rig.player.liveGrains(), 20.0f, 1e-3f);
        // With 20 grains the base gain is 1 / sqrt(19), about 0.229; a window factor of 2 doubles
        // it to about 0.459. The tolerance scales with the factor.
        EXPECT_NEAR(rig.player.gainNormalization(), c.windowFactor / std::sqrt(19.0f),
                    0.003f * c.windowFactor)
            << c.overlap;
    }
}

TEST(GrainPlayer, BeatLockSeedsOneGrainPerTriggerAndDrawsNoSeedingNumbers) {
    Rig rig;
    rig.player.SetBeatLocked(true);
    texture::Parameters p = Cloud(1.0f);
    dspkit::Random::Seed(5);
    // Full overlap would seed freely without the lock. The unchanged generator state shows that no
    // draw is made at all, not merely that no grain came of it.
    rig.Play(p);
    EXPECT_EQ(dspkit::Random::State(), 5u);
    EXPECT_EQ(rig.ActiveGrains(), 0);
    p.trigger = true;
    rig.Play(p);
    EXPECT_EQ(rig.ActiveGrains(), 1);
    EXPECT_EQ(dspkit::Random::State(), NextLcg(NextLcg(5))); // the grain's own two numbers
}

TEST(GrainPlayer, FreeRunningSeedingDrawsOneNumberPerFramePlusTwoPerGrain) {
    Rig rig;
    texture::Parameters p = Cloud(0.0f); // no seeds, but the draws still happen
    dspkit::Random::Seed(11);
    rig.Play(p, 32);
    uint32_t state = 11;
    // One draw per frame even at zero overlap keeps the random sequence independent of the overlap
    // setting as long as no grain starts.
    for (int i = 0; i < 32; ++i) state = NextLcg(state);
    EXPECT_EQ(dspkit::Random::State(), state);
}

TEST(GrainPlayer, FullPoolDropsSeedsAndLosesTheTrigger) {
    Rig rig;
    rig.player.SetBeatLocked(true);
    texture::Parameters p = Cloud(0.0f);
    p.size = 1.0f;
    p.trigger = true;
    for (int i = 0; i < 32; ++i) rig.Play(p);
    ASSERT_EQ(rig.ActiveGrains(), 32);
    const uint32_t before = dspkit::Random::State();
    // The 33rd trigger finds no idle entry. An unchanged state proves that the grain was never
    // scheduled, since scheduling would have drawn two numbers.
    rig.Play(p);
    EXPECT_EQ(rig.ActiveGrains(), 32);
    EXPECT_EQ(dspkit::Random::State(), before);
    for (int32_t i = 32; i < GrainPlayer::kGrainPool; ++i) EXPECT_FALSE(rig.player.grain(i).active);
}

TEST(GrainPlayer, DenseCloudsFallBackToLinearReads) {
    Rig rig;
    rig.player.SetBeatLocked(true);
    texture::Parameters p = Cloud(0.0f);
    p.size = 1.0f;
    p.trigger = true;
    for (int i = 0; i < 10; ++i) rig.Play(p);
    // Grains come from the end of the free list: the first eight start with 32..25 idle.
    for (int32_t n = 0; n < 10; ++n) {
        // Grain n is seeded with 32 - n entries idle, so n = 7 sees 25 and still gets Hermite,
        // while n = 8 sees 24 and gets Linear. Quality is fixed at the start: the early grains
        // keep theirs as the cloud thickens.
        const GrainQuality expected = n < 8 ? GrainQuality::Hermite : GrainQuality::Linear;
        EXPECT_EQ(rig.player.grain(31 - n).quality, expected) << n;
    }
}

TEST(GrainPlayer, GrainsBecomeIdleWhenTheirEnvelopeEndsAndAreReused) {
    Rig rig;
    rig.player.SetBeatLocked(true);
    texture::Parameters p = Cloud(0.0f);
    p.size = 0.0f; // 38-frame grains
    p.trigger = true;
    rig.Play(p);
    p.trigger = false;
    // The first block plays 32 of the 38 frames and this one the remaining 6, so the grain ends in
    // mid-block and its entry becomes free again.
    rig.Play(p);
    EXPECT_EQ(rig.ActiveGrains(), 0);
    EXPECT_GE(rig.player.grain(31).envelopePhase, 2.0f);
    p.trigger = true;
    rig.Play(p);
    EXPECT_TRUE(rig.player.grain(31).active);
}

TEST(GrainPlayer, MonoTapeSendsTheSameSignalToBothSidesAtCentre) {
    Rig rig(1);
    rig.player.SetBeatLocked(true);
    texture::Parameters p = Cloud(0.0f);
    p.stereoSpread = 0.0f;
    p.size = 1.0f;
    p.trigger = true;
    rig.Play(p);
    p.trigger = false;
    for (int i = 0; i < 4; ++i) rig.Play(p);
    float peak = 0.0f;
    for (size_t i = 0; i < rig.out.size(); i += 2) {
        ASSERT_FLOAT_EQ(rig.out[i], rig.out[i + 1]);
        peak = std::max(peak, rig.out[i]);
    }
    // Without this check two silent channels would also pass as equal.
    EXPECT_GT(peak, 0.0f);
}

TEST(GrainPlayer, LongBlocksAndHostileSettingsStayFiniteAndInRange) {
    // The counter is global and other tests may have moved it, so only its change across this test
    // is compared.
    const uint32_t negativeReads = texture::NegativeReadCount.load();
    Rig rig;
    texture::Parameters p = Cloud(1.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    p.size = nan;
    p.pitch = nan;
    p.position = nan;
    p.jitterSpan = nan;
    // Taken literally, a spread of 5 would pan from -2 to 3, far outside the 0 to 1 range the
    // gains are built for.
    p.stereoSpread = 5.0f;
    p.windowShape = nan;
    p.overlap = nan;
    for (int block = 0; block < 20; ++block) {
        rig.Play(p, 100); // longer than the 32-frame scratch
        for (float v : rig.out) ASSERT_TRUE(std::isfinite(v));
    }
    texture::Parameters q = Cloud(1.0f);
    // Two to the power 1e9 / 12 overflows a float, so the pitch ratio has to be limited before it
    // reaches the size cap or the read increment.
    q.pitch = 1e9f;
    q.size = 1.0f;
    for (int block = 0; block < 20; ++block) {
        rig.Play(q);
        for (float v : rig.out) {
            ASSERT_TRUE(std::isfinite(v));
            ASSERT_LE(std::fabs(v), 4.0f);
        }
    }
    EXPECT_EQ(texture::NegativeReadCount.load(), negativeReads);
}

} // namespace

// Over a tape that reads as silence the grains are only moved on, many frames at a time, instead of
// reading zeros: every grain must stand exactly where reading the tape leaves it (envelope phase, read
// position, delay, whether it still sounds) after every block, through grains that start, end and
// last from a few frames to several blocks, in blocks of many sizes.
TEST(GrainPlayer, OverASilentTapeGrainsMoveOnExactlyAsWhenReading) {
    // The defaulted comparison is exact, floats included: skipping must give the same rounding as
    // stepping frame by frame, not just a close value.
    struct State {
        float envelopePhase;
        int64_t grainPhase;
        int32_t preDelay;
        bool active;
        bool operator==(const State&) const = default;
    };
    using Snapshot = std::vector<State>;
    // One round is 832 frames. The 511-frame block spans many 38-frame grains, while a 678-frame
    // grain, from size 0.5, outlasts any single block here.
    const uint64_t blocks[] = {32, 13, 1, 200, 64, 7, 511, 4};
    auto run = [&](bool skip, float size, float windowShape) {
        // Reseeding gives both runs the same grains at the same frames, so a difference can only
        // come from the skipping.
        dspkit::Random::Seed(4242);
        TapePair<Resolution::Linear16> tape(kRing);
        tape.Write(std::vector<float>(kRing, 0.0f), std::vector<float>(kRing, 0.0f));
        GrainPlayer player;
        player.Init(2);
        player.SetSkipSilence(skip);
        texture::Parameters p = Cloud(0.9f);
        p.size = size;
        p.windowShape = windowShape;
        std::vector<Snapshot> snapshots;
        std::vector<float> out;
        for (int round = 0; round < 6; ++round) {
            for (const uint64_t n : blocks) {
                out.assign(2 * n, 0.0f);
                player.Play(tape.views, p, out.data(), n);
                for (float v : out) EXPECT_EQ(v, 0.0f);
                Snapshot s;
                for (int32_t i = 0; i < GrainPlayer::kGrainPool; ++i) {
                    const texture::Grain& g = player.grain(i);
                    s.push_back({g.envelopePhase, g.grainPhase, g.preDelay, g.active});
                }
                // The gain is stored in the phase field of an extra entry, so that the smoothed
                // gain is compared block by block along with the grains.
                s.push_back({player.gainNormalization(), 0, 0, false});
                snapshots.push_back(s);
            }
        }
        // Confirms that the tape counts as silent; otherwise both runs would read it and the
        // comparison would prove nothing.
        EXPECT_TRUE(tape.views[0].Silent());
        return snapshots;
    };
    // The two window shapes lie on either side of 0.5, where the envelope changes from a steeper
    // slope to a smoothed curve.
    for (const float size : {0.0f, 0.1f, 0.5f})
        for (const float windowShape : {0.2f, 0.8f}) {
            const std::vector<Snapshot> reading = run(false, size, windowShape);
            const std::vector<Snapshot> skipping = run(true, size, windowShape);
            ASSERT_EQ(reading.size(), skipping.size());
            for (size_t b = 0; b < reading.size(); ++b)
                ASSERT_TRUE(reading[b] == skipping[b])
                    << "size " << size << " window " << windowShape << " block " << b;
        }
}
