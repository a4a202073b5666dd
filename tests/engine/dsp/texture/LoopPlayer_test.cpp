/*
 * Checks how a tape loop player turns position, size and pitch into a read delay and a frozen
 * loop. The tests fill a 4096-sample ring, send parameters through Play block by block, and
 * compare the interleaved output or the state the player exposes. The ring is not written between
 * blocks, so the write head stays put and changes in the output come from the player alone. Player
 * state carries over from one Play call to the next, so the order and length of the calls decide
 * what a test sees.
 */
#include "texture/LoopPlayer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "TapeTestSupport.h"

namespace {

using texture::LoopPlayer;
using texture::Parameters;
using texture::Resolution;
using Tape = texture_test::TapePair<Resolution::Linear16>;

constexpr int32_t kLoopTapeSize = 4096;
// With a guard of 64 samples this is 4096 - 64 = 4032, the unit in which the expected delays and
// loop lengths are given.
constexpr float kLongest = kLoopTapeSize - LoopPlayer::kGuardSamples; // E

Parameters Recording(float position) {
    Parameters p;
    p.position = position;
    return p;
}

Parameters Frozen(float position, float size, float pitch) {
    Parameters p;
    p.position = position;
    p.size = size;
    p.pitch = pitch;
    p.freeze = true;
    return p;
}

// A ring whose last 1000 samples (just behind the write head) hold `recent` and the rest `old`;
// the right channel holds half of each.
template <Resolution kResolution>
void FillTwoRegions(texture_test::TapePair<kResolution>& tape, float recent, float old) {
    std::vector<float> left(kLoopTapeSize, old), right(kLoopTapeSize, old * 0.5f);
    // Writing a whole ring puts the highest indices last in time, so 3096 to 4095 end up nearest
    // the write head.
    for (int32_t i = kLoopTapeSize - 1000; i < kLoopTapeSize; ++i) {
        left[static_cast<size_t>(i)] = recent;
        right[static_cast<size_t>(i)] = recent * 0.5f;
    }
    tape.Write(left, right);
    // One full ring length must bring the head back to 0. ASSERT_EQ returns only from this void
    // helper, so the calling test goes on even after a failure here.
    ASSERT_EQ(tape.views[0].writeHead(), 0);
}

// A ramp of 1/4096 per sample (exact in 16 bits): the frozen loop's playback speed is its slope.
void FillRamp(Tape& tape) {
    std::vector<float> ramp(kLoopTapeSize);
    for (int32_t i = 0; i < kLoopTapeSize; ++i)
        ramp[static_cast<size_t>(i)] = static_cast<float>(i - 2048) / 4096.0f;
    tape.Write(ramp, ramp);
}

// Frame n sits at 2n (left) and 2n + 1 (right). Each call is one block, so the tests use its
// length to place a parameter change at an exact frame.
std::vector<float> Play(LoopPlayer& player, const Tape& tape, const Parameters& p, int32_t frames) {
    std::vector<float> out(static_cast<size_t>(2 * frames));
    player.Play(tape.views, p, out.data(), static_cast<uint64_t>(frames));
    return out;
}

// With no earlier delay to leave, a fresh player must neither glide nor fade. One frame shows it:
// a glide from 0 would cover only 0.00005 of the way.
TEST(LoopPlayer, TheFirstBlockAfterInitJumpsStraightToTheTarget) {
    for (const bool fade : {false, true}) {
        Tape tape(kLoopTapeSize);
        LoopPlayer player;
        player.Init(2, fade);
        Play(player, tape, Recording(0.5f), 1);
        EXPECT_FLOAT_EQ(player.currentDelay(), 0.5f * kLongest) << fade;
        EXPECT_FALSE(player.crossfading());
    }
}

// Tape behaviour: the delay glides by 0.00005 of the distance per sample, covering 1 - e^-2.4 of a
// step in one second at 48 kHz.
TEST(LoopPlayer, TapeBehaviourGlidesNinetyOnePercentInOneSecond) {
    Tape tape(kLoopTapeSize);
    LoopPlayer player;
    player.Init(2, false);
    Play(player, tape, Recording(0.0f), 32);
    ASSERT_EQ(player.currentDelay(), 0.0f);
    // 1500 blocks of 32 frames make 48000 samples, and 48000 * 0.00005 = 2.4 gives the exponent;
    // the expected share is about 0.909.
    for (int32_t block = 0; block < 48000 / 32; ++block) Play(player, tape, Recording(1.0f), 32);
    EXPECT_NEAR(player.currentDelay() / kLongest, 1.0f - std::exp(-2.4f), 0.002f);
    EXPECT_FALSE(player.crossfading());
}

// Fade behaviour: a jump becomes a 480-frame equal-power crossfade between the two delays.
TEST(LoopPlayer, FadeBehaviourCrossfadesAJumpOver480Frames) {
    Tape tape(kLoopTapeSize);
    const float recent = 0.25f, old = -0.5f;
    FillTwoRegions(tape, recent, old);
    LoopPlayer player;
    player.Init(2, true);
    const std::vector<float> before = Play(player, tape, Recording(0.0f), 32);
    EXPECT_FLOAT_EQ(before[62], recent);
    EXPECT_FLOAT_EQ(before[63], recent * 0.5f);

    std::vector<float> out;
    // 16 blocks give 512 frames, 32 more than the fade, so the end shows the new delay playing
    // alone. Both regions are constant, which makes the expected mix independent of the exact read
    // position inside them.
    for (int32_t block = 0; block < 16; ++block) {
        const std::vector<float> part = Play(player, tape, Recording(1.0f), 32);
        out.insert(out.end(), part.begin(), part.end());
        if (block == 0) {
            EXPECT_TRUE(player.crossfading());
            EXPECT_EQ(player.fadeFrom(), 0.0f);
            EXPECT_EQ(player.fadeTo(), kLongest);
        }
    }
    for (int32_t k = 1; k <= 512; ++k) {
        // Counting k from 1 means that frame 480 already plays only the new delay. Halfway, at k =
        // 240, both gains are 0.7071 and the left channel should be 0.7071 * (0.25 - 0.5) =
        // -0.177.
        const float g = std::min(1.0f, static_cast<float>(k) / 480.0f);
        const float expected = recent * std::cos(g * 1.5707963f) + old * std::sin(g * 1.5707963f);
        ASSERT_NEAR(out[static_cast<size_t>(2 * (k - 1))], expected, 1e-5f) << k;
        ASSERT_NEAR(out[static_cast<size_t>(2 * (k - 1) + 1)], expected * 0.5f, 1e-5f) << k;
    }
    EXPECT_FALSE(player.crossfading());
    EXPECT_EQ(player.currentDelay(), kLongest);

    // A step of at most 0.1 % of E applies at once.
    Play(player, tape, Recording(0.9991f), 1);
    // From 1.0 to 0.9991 is 0.09 % of E, about 3.6 samples, just under the limit of about 4.0.
    EXPECT_FALSE(player.crossfading());
    EXPECT_FLOAT_EQ(player.currentDelay(), 0.9991f * kLongest);
}

// A new target must not bend the running fade: that one finishes at its own end, and only then
// does the difference to the latest target start another.
TEST(LoopPlayer, ATargetThatMovesDuringAFadeGetsAFreshFadeRightAfter) {
    Tape tape(kLoopTapeSize);
    LoopPlayer player;
    player.Init(2, true);
    Play(player, tape, Recording(0.0f), 32);
    Play(player, tape, Recording(1.0f), 100);
    Play(player, tape, Recording(0.5f), 380); // the first fade ends on the last frame
    EXPECT_EQ(player.currentDelay(), kLongest);
    EXPECT_TRUE(player.crossfading());
    EXPECT_EQ(player.fadeFrom(), kLongest);
    EXPECT_FLOAT_EQ(player.fadeTo(), 0.5f * kLongest);
    EXPECT_EQ(player.fadeCount(), 0);
}

TEST(LoopPlayer, SwitchingTheJumpBehaviourDropsAFadeInProgress) {
    Tape tape(kLoopTapeSize);
    LoopPlayer player;
    player.Init(2, true);
    Play(player, tape, Recording(0.0f), 32);
    Play(player, tape, Recording(1.0f), 32);
    ASSERT_TRUE(player.crossfading());
    player.SetFadeOnJump(false);      // as the editor thread does
    EXPECT_TRUE(player.fadeOnJump()); // taken over at the next block
    Play(player, tape, Recording(1.0f), 32);
    EXPECT_FALSE(player.fadeOnJump());
    EXPECT_FALSE(player.crossfading());
    EXPECT_GT(player.currentDelay(), 0.0f); // gliding now
    // 32 samples of glide from 0 cover about 32 * 0.00005 = 0.16 % of E, well below this bound of
    // 1 %; a jump to the target would break it.
    EXPECT_LT(player.currentDelay(), 0.01f * kLongest);
}

// The right ring holds 0.125, so finding 0.25 in the right output shows that a one-channel player
// takes both sides from the left ring.
TEST(LoopPlayer, MonoCopiesTheLeftViewToBothOutputs) {
    Tape tape(kLoopTapeSize);
    FillTwoRegions(tape, 0.25f, -0.5f);
    LoopPlayer player;
    player.Init(1, false);
    const std::vector<float> out = Play(player, tape, Recording(0.0f), 8);
    for (int32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(out[static_cast<size_t>(2 * i)], 0.25f);
        EXPECT_EQ(out[static_cast<size_t>(2 * i + 1)], 0.25f);
    }
}

TEST(LoopPlayer, MuLawTapePlaysDecodedSamples) {
    texture_test::TapePair<Resolution::MuLaw8> tape(kLoopTapeSize);
    FillTwoRegions(tape, 0.25f, -0.5f);
    LoopPlayer player;
    player.Init(2, false);
    std::vector<float> out(64);
    player.Play(tape.views, Recording(0.0f), out.data(), 32);
    EXPECT_NEAR(out[62], 0.25f, 0.25f / 32.0f);
    EXPECT_NEAR(out[63], 0.125f, 0.125f / 32.0f);
    // A fresh player jumps to its first target. The one above would glide, and after 32 frames it
    // would still be playing the recent region.
    LoopPlayer longest;
    longest.Init(2, false);
    longest.Play(tape.views, Recording(1.0f), out.data(), 32);
    EXPECT_NEAR(out[62], -0.5f, 0.5f / 32.0f);
}

TEST(LoopPlayer, FrozenLoopLengthAndPlacementFollowSizeAndPosition) {
    struct Case {
        float position;
        float size;
        float loopPoint;
        float loopDuration;
    };
    // The expected values follow length = (0.01 + 0.99 * size^3) * E and start = position * E *
    // 15/16 + 64, pulled back where the loop would run past E. For position 1 and size 0.5 the
    // length is 0.13375 * 4032 = 539.28; a start of 3844 would overshoot, so the loop begins at
    // 4032 - 539.28 = 3492.72.
    const Case cases[] = {
        {0.0f, 0.0f, 64.0f, 0.01f * kLongest},
        {0.5f, 0.0f, 0.5f * kLongest * 15.0f / 16.0f + 64.0f, 0.01f * kLongest},
        {0.0f, 1.0f, 0.0f, kLongest}, // the whole usable ring, ending at E
        {1.0f, 0.5f, kLongest - (0.01f + 0.99f * 0.125f) * kLongest, (0.01f + 0.99f * 0.125f) * kLongest},
    };
    for (const Case& c : cases) {
        Tape tape(kLoopTapeSize);
        LoopPlayer player;
        player.Init(2, false);
        Play(player, tape, Frozen(c.position, c.size, 0.0f), 1);
        EXPECT_NEAR(player.loopPoint(), c.loopPoint, 0.01f) << c.position << " " << c.size;
        EXPECT_NEAR(player.loopDuration(), c.loopDuration, 0.01f) << c.position << " " << c.size;
        EXPECT_LE(player.loopPoint() + player.loopDuration(), kLongest + 0.01f);
    }
}

TEST(LoopPlayer, FrozenParameterChangesWaitForTheNextPass) {
    Tape tape(kLoopTapeSize);
    LoopPlayer player;
    player.Init(2, false);
    Play(player, tape, Frozen(0.0f, 0.0f, 0.0f), 10); // a 40.32-sample loop
    const float duration = player.loopDuration();
    Play(player, tape, Frozen(0.0f, 1.0f, 0.0f), 20);
    // Only 30 of the 40.32 samples have been played at ratio 1, so the old loop still stands; 20
    // more frames cross its end and let the new size in.
    EXPECT_EQ(player.loopDuration(), duration);
    Play(player, tape, Frozen(0.0f, 1.0f, 0.0f), 20); // the pass ends during this block
    EXPECT_EQ(player.loopDuration(), kLongest);
}

// Loops play forward at 2^(pitch / 12); the seam crossfade lasts min(64 * ratio, 64) samples of
// loop, i.e. 32 frames at +12 and 64 frames at 0 and -12.
TEST(LoopPlayer, FrozenPitchSetsSpeedAndSeamLength) {
    struct Case {
        float pitch;
        float ratio;
        float tailDuration;
        int32_t seamFrames;
    };
    const Case cases[] = {{12.0f, 2.0f, 64.0f, 32}, {0.0f, 1.0f, 64.0f, 64}, {-12.0f, 0.5f, 32.0f, 64}};
    for (const Case& c : cases) {
        Tape tape(kLoopTapeSize);
        FillRamp(tape);
        LoopPlayer player;
        player.Init(2, false);
        // A loop long enough for the seam and some steady playing in one pass.
        const Parameters p = Frozen(0.0f, 0.4f, c.pitch);
        // Size 0.4 gives (0.01 + 0.99 * 0.064) * 4032, about 296 samples. The fastest case uses
        // about 200 of them in 100 frames, so no second seam disturbs the slope.
        const std::vector<float> out = Play(player, tape, p, 100);
        EXPECT_EQ(player.tailDuration(), c.tailDuration) << c.pitch;
        const float slope = c.ratio / 4096.0f;
        for (int32_t i = c.seamFrames; i + 1 < 100; ++i) {
            ASSERT_NEAR(out[static_cast<size_t>(2 * (i + 1))] - out[static_cast<size_t>(2 * i)], slope, 1e-5f)
                << c.pitch << " frame " << i;
        }
        // Still inside the seam the output is a mix with the outgoing tail, not the steady ramp.
        const size_t last = static_cast<size_t>(2 * (c.seamFrames - 2));
        EXPECT_GT(std::fabs(out[last + 2] - out[last] - slope), 1e-4f) << c.pitch;
    }
}

TEST(LoopPlayer, NonFiniteParametersAreIgnored) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const bool freeze : {false, true}) {
        for (const float bad : {nan, inf, -inf}) {
            Tape tape(kLoopTapeSize);
            FillRamp(tape);
            LoopPlayer reference, player;
            reference.Init(2, true);
            player.Init(2, true);
            Parameters good = freeze ? Frozen(0.3f, 0.2f, 5.0f) : Recording(0.3f);
            Play(reference, tape, good, 32);
            Play(player, tape, good, 32);
            Parameters broken = good;
            broken.position = bad;
            broken.size = bad;
            broken.pitch = bad;
            texture::NegativeReadCount.store(0);
            // Both players share the same history, so equal output means the last good values
            // stayed in force. The frozen loop is about 72 samples, or 54 frames at ratio 1.335,
            // so 200 frames pass several loop starts, where new parameters would be taken over.
            const std::vector<float> expected = Play(reference, tape, good, 200);
            const std::vector<float> actual = Play(player, tape, broken, 200);
            EXPECT_EQ(actual, expected) << freeze << " " << bad;
            EXPECT_EQ(texture::NegativeReadCount.load(), 0u);
        }
    }
}

TEST(LoopPlayer, AShrunkenRingClampsTheState) {
    Tape tape(kLoopTapeSize);
    LoopPlayer player;
    player.Init(2, false);
    Play(player, tape, Frozen(1.0f, 1.0f, 0.0f), 10);
    Play(player, tape, Recording(1.0f), 32);
    ASSERT_EQ(player.currentDelay(), kLongest);
    tape.views[0].Resize(1024);
    tape.views[1].Resize(1024);
    Play(player, tape, Recording(1.0f), 32);
    // The delay must be clamped at once to 960; a glide would have moved it only about 5 samples
    // down from 4032. The stored loop length has to follow too, although this block is not frozen.
    EXPECT_EQ(player.currentDelay(), 1024.0f - 64.0f);
    EXPECT_LE(player.loopDuration(), 1024.0f - 64.0f);
}

// The longest delay would be 48 - 64 = -16, so it has to be held at 0; position and size then have
// nothing left to scale, frozen or not.
TEST(LoopPlayer, RingsShorterThanTheGuardCollapseEveryDelayToZero) {
    Tape tape(48);
    tape.Write(texture_test::Sine(48, 0.1f), texture_test::Sine(48, 0.1f));
    LoopPlayer player;
    player.Init(2, true);
    texture::NegativeReadCount.store(0);
    for (const Parameters& p : {Recording(0.7f), Frozen(0.7f, 0.9f, 7.0f), Recording(0.2f)}) {
        const std::vector<float> out = Play(player, tape, p, 128); // a block longer than the ring
        for (float x : out) ASSERT_TRUE(std::isfinite(x));
        EXPECT_EQ(player.currentDelay(), 0.0f);
        EXPECT_EQ(player.loopDuration(), 0.0f);
    }
    EXPECT_EQ(texture::NegativeReadCount.load(), 0u);
}

} // namespace
