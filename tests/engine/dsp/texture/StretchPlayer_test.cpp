/*
 * Tests the player that reads a tape through two overlapping windows and lines them up by
 * comparing sign bits. Play places a window when one is due, which also sets the target of the
 * next search; LoadCorrelator then packs the sign bits for that search and RunSearchSlice advances
 * it. A StretchVoice holds the player, the correlator and the bit memory, and Init must bind them
 * before use. Several tests call Play with no frames, to take over the parameters and place a
 * window without rendering, and then inspect the player's state.
 */
#include "texture/StretchPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "TapeTestSupport.h"
#include "texture/StretchVoice.h"

namespace {

using texture::Parameters;
using texture::Resolution;
using texture::StretchPlayer;
using texture::StretchVoice;
using Tape = texture_test::TapePair<Resolution::Linear16>;

Parameters Stretch(float position, float size, float pitch) {
    Parameters p;
    p.position = position;
    p.size = size;
    p.pitch = pitch;
    return p;
}

// What the engine does per 32-frame sub-block.
template <Resolution kResolution>
std::vector<float> Render(StretchVoice& voice, const texture_test::TapePair<kResolution>& tape,
                          const Parameters& p, int32_t blocks) {
    // 32 frames of two interleaved channels take 64 floats, also for a mono tape.
    std::vector<float> out(static_cast<size_t>(blocks) * 64);
    for (int32_t b = 0; b < blocks; ++b) {
        // The order matters: a window placed by Play in one sub-block gets its search loaded at
        // the start of the next, and the search then moves on by one slice per sub-block.
        voice.player.LoadCorrelator(tape.views);
        voice.player.RunSearchSlice();
        voice.player.Play(tape.views, p, out.data() + b * 64, 32);
    }
    return out;
}

// Period in samples from the rising zero crossings of one channel of interleaved frames.
float MeasuredPeriod(const std::vector<float>& frames, size_t firstFrame) {
    std::vector<double> crossings;
    for (size_t i = firstFrame + 1; i < frames.size() / 2; ++i) {
        const float a = frames[2 * (i - 1)], b = frames[2 * i];
        // Places the crossing between the samples by a straight line. With a = -0.25 and b = 0.75
        // it lies -0.25 / -1.0 = 0.25 samples after the earlier one.
        if (a < 0.0f && b >= 0.0f) crossings.push_back(static_cast<double>(i - 1) + a / (a - b));
    }
    if (crossings.size() < 2) return 0.0f;
    // Averaging over the whole span divides the error of the first and last crossing by the number
    // of periods between them.
    return static_cast<float>((crossings.back() - crossings.front()) /
                              static_cast<double>(crossings.size() - 1));
}

float Rms(const std::vector<float>& frames, size_t firstFrame, int32_t channel) {
    double sum = 0.0;
    size_t count = 0;
    for (size_t i = firstFrame; i < frames.size() / 2; ++i, ++count) {
        sum += static_cast<double>(frames[2 * i + static_cast<size_t>(channel)]) *
               frames[2 * i + static_cast<size_t>(channel)];
    }
    // firstFrame must lie before the end of the frames; otherwise count is 0 and the result is
    // NaN.
    return static_cast<float>(std::sqrt(sum / static_cast<double>(count)));
}

TEST(StretchVoice, FitsItsMemoryBudgetAndInitBindsItsParts) {
    EXPECT_LE(sizeof(StretchVoice), static_cast<size_t>(texture::kStretchVoiceBytes));
    EXPECT_EQ(texture::kStretchVoiceBytes, 1736);
    EXPECT_EQ(StretchPlayer::kMaxWindowSize, 4096);
    StretchVoice voice;
    // Starts with every bit set, so the check below fails for a word that Init does not clear.
    voice.bits.fill(0xFFFFFFFFu);
    voice.Init(1);
    for (uint32_t word : voice.bits) ASSERT_EQ(word, 0u);
    EXPECT_EQ(voice.correlator.source(), voice.bits.data());
    EXPECT_EQ(voice.correlator.destination(), voice.bits.data() + texture::kCorrelatorSourceWords);
    EXPECT_EQ(voice.player.correlator(), &voice.correlator);
    EXPECT_EQ(voice.player.channels(), 1);
    EXPECT_EQ(voice.player.windowSize(), 2048);
    EXPECT_EQ(voice.player.pitchRatio(), 1.0f);
    // Counts as loaded although no search has run: no window is waiting for one, so LoadCorrelator
    // does nothing until Play places a window.
    EXPECT_TRUE(voice.player.correlatorLoaded());
    EXPECT_TRUE(voice.player.window(0).done);
    EXPECT_TRUE(voice.player.window(1).done);
}

// After a reset both windows are finished, so the first Play places window 0 at once; no search
// has run, so it is centred on ring index 0. The first block reads half-way towards the oldest end.
TEST(StretchPlayer, FirstPlayAfterResetSchedulesWindowZeroAroundIndexZero) {
    Tape tape(48000);
    StretchVoice voice;
    voice.Init(2);
    std::vector<float> out(2);
    voice.player.Play(tape.views, Stretch(0.2f, 0.8f, 0.0f), out.data(), 1);
    // The window is 2048 samples long and centred on 0, so it starts at -1024, which wraps to
    // 46976 in the ring.
    EXPECT_EQ(voice.player.window(0).firstSample, 48000 - 1024);
    EXPECT_FALSE(voice.player.window(0).done);
    EXPECT_TRUE(voice.player.window(1).regenerated);
    EXPECT_FALSE(voice.player.correlatorLoaded());
    // The 0.8 is 1 - position and not the size. The first call reads at 0.2 + 0.8 / 2 = 0.6, and
    // the next has already arrived at 0.2.
    EXPECT_FLOAT_EQ(voice.player.effectivePosition(), 0.8f * 0.5f + 0.2f);
    voice.player.Play(tape.views, Stretch(0.2f, 0.8f, 0.0f), out.data(), 1);
    EXPECT_FLOAT_EQ(voice.player.effectivePosition(), 0.2f);
}

TEST(StretchPlayer, WindowSizeApproachesItsTargetAndSettlesWithin64Samples) {
    struct Case {
        float size;
        int32_t target;
    };
    // The targets follow 128 * 2^(5 * size): 0.5 gives 128 * 5.657 = 724 and 0.8 gives 128 * 16 =
    // 2048.
    const Case cases[] = {{0.0f, 128}, {0.5f, 724}, {0.8f, 2048}, {1.0f, 4096}};
    for (const Case& c : cases) {
        Tape tape(48000);
        StretchVoice voice;
        voice.Init(2);
        std::vector<float> out(2);
        voice.player.Play(tape.views, Stretch(0.5f, c.size, 0.0f), out.data(), 0);
        texture::Window scratch;
        int32_t previous = voice.player.windowSize();
        for (int32_t i = 0; i < 300; ++i) {
            // Scheduling into a scratch window steps the size without having to play whole windows
            // through.
            voice.player.ScheduleAlignedWindow(tape.views, scratch);
            const int32_t size = voice.player.windowSize();
            ASSERT_EQ(size % 4, 0);
            ASSERT_LE(size, StretchPlayer::kMaxWindowSize);
            // Monotonic, by at most 1/32 of the remaining distance (plus rounding to 4).
            ASSERT_LE(std::abs(size - previous), std::abs(c.target - previous) / 32 + 4);
            previous = size;
        }
        // From above the size settles within 64 samples. From below, steps of less than 4 samples
        // round away to nothing, so it settles within 128.
        const int32_t settleRange = c.target < StretchPlayer::kInitialWindowSize ? 64 : 128;
        EXPECT_LE(std::abs(voice.player.windowSize() - c.target), settleRange) << c.size;
        const int32_t settled = voice.player.windowSize();
        voice.player.ScheduleAlignedWindow(tape.views, scratch);
        // One more step must change nothing, which shows a resting size and not one that is still
        // creeping or swinging around the target.
        EXPECT_EQ(voice.player.windowSize(), settled);
    }
}

TEST(StretchPlayer, WindowSizeStepsByAThirtySecondOfTheDistance) {
    Tape tape(48000);
    StretchVoice voice;
    voice.Init(2);
    std::vector<float> out(2);
    voice.player.Play(tape.views, Stretch(0.5f, 0.5f, 0.0f), out.data(), 0); // first schedule: 2048 -> 2004
    // The envelope runs from 0 to 2 over the window, up and down again. The increment still
    // belongs to 2048 samples, since the size moves on after the window has been placed.
    EXPECT_EQ(voice.player.window(0).envelopeIncrement, 2.0f / 2048.0f);
    EXPECT_EQ(voice.player.windowSize(), 2004); // 2048 + (-1324 >> 5) = 2006, down to a multiple of 4
}

TEST(StretchPlayer, PitchSlewsTwelveSemitonesPerWindow) {
    Tape tape(48000);
    StretchVoice voice;
    voice.Init(2);
    std::vector<float> out(2);
    voice.player.Play(tape.views, Stretch(0.5f, 0.8f, 24.0f), out.data(), 0);
    // The window keeps the ratio in force when it was placed; the ratio then moves on.
    EXPECT_EQ(voice.player.window(0).windowIncrement, 65536);
    EXPECT_EQ(voice.player.currentPitch(), 12.0f);
    EXPECT_FLOAT_EQ(voice.player.pitchRatio(), 2.0f);
    texture::Window next;
    voice.player.ScheduleAlignedWindow(tape.views, next);
    EXPECT_EQ(next.windowIncrement, 131072);
    EXPECT_EQ(voice.player.currentPitch(), 24.0f);
    voice.player.ScheduleAlignedWindow(tape.views, next);
    EXPECT_EQ(next.windowIncrement, 262144);
    EXPECT_EQ(voice.player.currentPitch(), 24.0f);
}

TEST(StretchPlayer, SearchLimitLeavesRoomForTheWindowsAndShortTapesFollowTheHead) {
    struct Case {
        int32_t ringSize;
        float pitch;
        int32_t limit;
    };
    // Limit = ring - (2 * window / ratio + 2 * window), with the 2048-sample window.
    const Case cases[] = {{48000, 0.0f, 48000 - 8192}, {48000, -12.0f, 48000 - 12288}, {4096, 0.0f, 0}};
    for (const Case& c : cases) {
        Tape tape(c.ringSize);
        // Writing 100 samples puts the write head at index 100, the point from which the search
        // target is counted back.
        tape.Write(std::vector<float>(100, 0.0f), std::vector<float>(100, 0.0f));
        StretchVoice voice;
        voice.Init(2);
        std::vector<float> out(2);
        voice.player.Play(tape.views, Stretch(1.0f, 0.8f, c.pitch), out.data(), 0);
        voice.player.Play(tape.views, Stretch(1.0f, 0.8f, c.pitch), out.data(), 0); // ramp done
        texture::Window next;
        voice.player.ScheduleAlignedWindow(tape.views, next);
        // At -12 semitones the ratio is 0.5, so 4096 / 0.5 + 4096 = 12288 samples are kept free. A
        // ring of 4096 samples is smaller than the 8192 needed at ratio 1, and the limit stops at
        // 0 instead of going negative.
        EXPECT_EQ(voice.player.searchLimit(), c.limit) << c.ringSize << " " << c.pitch;
        // Position 1 uses the full limit, with one window length on top. The target is not
        // wrapped: for the first case it is 100 - 41856 = -41756.
        EXPECT_EQ(voice.player.searchTarget(), 100 - (c.limit + 2048)) << c.ringSize << " " << c.pitch;
    }
}

TEST(StretchPlayer, LoadCorrelatorStartsOneSearchPerScheduledWindow) {
    Tape tape(48000);
    tape.Write(texture_test::Sine(48000, 0.013f), texture_test::Sine(48000, 0.013f));
    StretchVoice voice;
    voice.Init(2);
    voice.player.LoadCorrelator(tape.views); // nothing placed yet: no search
    EXPECT_TRUE(voice.correlator.done());

    std::vector<float> out(2);
    voice.player.Play(tape.views, Stretch(0.5f, 0.8f, 0.0f), out.data(), 0);
    // Fills the memory with ones so that padding left unwritten by LoadCorrelator would be seen.
    std::fill(voice.bits.begin(), voice.bits.end(), 0xFFFFFFFFu);
    voice.player.LoadCorrelator(tape.views);
    // 2048 samples at one bit per 1.25 samples: 1639 bits, searched as 1664.
    EXPECT_EQ(voice.correlator.size(), 1664);
    // 1.25 samples per bit in 16.16 fixed point: 1.25 * 65536 = 81920.
    EXPECT_EQ(voice.correlator.increment(), 81920);
    EXPECT_EQ(voice.correlator.offset(), voice.player.searchTarget() - 1024);
    EXPECT_FALSE(voice.correlator.done());
    EXPECT_TRUE(voice.player.correlatorLoaded());
    // The source's padding bits and the destination word past the loaded bits are zero.
    EXPECT_EQ(voice.bits[51] & 0x1FFFFFFu, 0u);
    EXPECT_EQ(voice.bits[texture::kCorrelatorSourceWords + 103], 0u);

    voice.player.RunSearchSlice();
    // One slice goes through a quarter of the size plus 16 candidates, here 416 + 16 = 432. The
    // same number after the second load shows that a running search is not restarted.
    EXPECT_EQ(voice.correlator.candidate(), 1664 / 4 + 16);
    voice.player.LoadCorrelator(tape.views); // already loaded: the search goes on
    EXPECT_EQ(voice.correlator.candidate(), 1664 / 4 + 16);
}

TEST(StretchPlayer, SignBitsPackMostSignificantFirstAndSumStereo) {
    Tape tape(1024);
    std::vector<float> left(1024), right(1024);
    for (int32_t i = 0; i < 1024; ++i) {
        left[static_cast<size_t>(i)] = (i / 32) % 2 == 0 ? 0.5f : -0.5f;
        // Where the right channel is -0.75 the sum with the left is -0.25 or -1.25, negative in
        // both cases.
        right[static_cast<size_t>(i)] = i < 64 ? -0.75f : 0.0f; // outweighs the left over 0..63
    }
    tape.Write(left, right);
    for (const int32_t channels : {1, 2}) {
        StretchVoice voice;
        voice.Init(channels);
        uint32_t words[4] = {1, 1, 1, 1};
        // Reading starts at sample 64, where the left channel alone decides: 32 positive samples,
        // 32 negative, then 8 positive. The 72 bits are padded to three words, so 96 is returned
        // and the fourth word keeps its 1.
        EXPECT_EQ(voice.player.ReadSignBits(tape.views, 65536, 64, 72, words, 4), 96);
        EXPECT_EQ(words[0], 0xFFFFFFFFu) << channels;
        EXPECT_EQ(words[1], 0u) << channels;
        EXPECT_EQ(words[2], 0xFF000000u) << channels; // 8 bits, then padding
        EXPECT_EQ(words[3], 1u);

        // Two samples per bit; in stereo the right channel pulls the first word negative.
        EXPECT_EQ(voice.player.ReadSignBits(tape.views, 131072, 0, 64, words, 4), 32);
        EXPECT_EQ(words[0], channels == 1 ? 0xFFFF0000u : 0u) << channels;
        // Never more than the room given.
        EXPECT_EQ(voice.player.ReadSignBits(tape.views, 65536, 0, 1000, words, 2), 64);
        EXPECT_EQ(words[3], 1u);
    }
}

// A steady sine on the tape comes out as the same sine: the windows are aligned in phase by the
// correlator and their triangles sum to one. Pitch +12 doubles the frequency.
TEST(StretchPlayer, PlaysASteadySineInPhaseAtItsPitch) {
    struct Case {
        float pitch;
        float period;
    };
    const Case cases[] = {{0.0f, 100.0f}, {12.0f, 50.0f}, {-7.0f, 100.0f * 1.4983071f}};
    for (const Case& c : cases) {
        Tape tape(48000);
        const std::vector<float> sine = texture_test::Sine(48000, 0.01f, 0.5f);
        std::vector<float> half(sine);
        // The right channel gets half the level, so swapped or mixed channels would break the
        // ratio checked below.
        for (float& x : half) x *= 0.5f;
        tape.Write(sine, half);
        StretchVoice voice;
        voice.Init(2);
        // The counter is shared by the whole program, so it is cleared before the run to count
        // just the reads made here.
        texture::NegativeReadCount.store(0);
        const std::vector<float> out = Render(voice, tape, Stretch(0.4f, 0.8f, c.pitch), 400);
        // The first 4096 frames are left out because the first windows are placed before a search
        // result exists.
        const size_t settled = 4096;
        EXPECT_NEAR(MeasuredPeriod(out, settled), c.period, c.period * 0.01f) << c.pitch;
        // A sine of amplitude 0.5 has an RMS of 0.354. Windows overlapping out of phase would
        // partly cancel and pull it down.
        EXPECT_NEAR(Rms(out, settled, 0), 0.5f / std::sqrt(2.0f), 0.03f) << c.pitch;
        for (size_t i = settled; i < out.size() / 2; ++i) {
            ASSERT_NEAR(out[2 * i + 1], 0.5f * out[2 * i], 1e-4f) << i; // each channel quantised on its own
        }
        EXPECT_EQ(texture::NegativeReadCount.load(), 0u);
    }
}

TEST(StretchPlayer, MonoTapeGivesTheSameValueInBothChannels) {
    texture_test::TapePair<Resolution::MuLaw8> tape(48000);
    // The right channel holds a constant 0.9 that a mono voice must not read; the upper bound of
    // 0.6 on the peak would catch it.
    tape.Write(texture_test::Sine(48000, 0.01f, 0.5f), std::vector<float>(48000, 0.9f));
    StretchVoice voice;
    voice.Init(1);
    const std::vector<float> out = Render(voice, tape, Stretch(0.4f, 0.5f, 3.0f), 200);
    float peak = 0.0f;
    for (size_t i = 0; i < out.size() / 2; ++i) {
        ASSERT_EQ(out[2 * i], out[2 * i + 1]);
        peak = std::max(peak, std::fabs(out[2 * i]));
    }
    EXPECT_GT(peak, 0.3f);
    EXPECT_LT(peak, 0.6f);
}

TEST(StretchPlayer, NonFiniteParametersAreIgnored) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const float bad : {nan, inf, -inf}) {
        Tape tape(48000);
        tape.Write(texture_test::Sine(48000, 0.0123f), texture_test::Sine(48000, 0.0071f));
        StretchVoice reference, voice;
        reference.Init(2);
        voice.Init(2);
        const Parameters good = Stretch(0.3f, 0.6f, 4.0f);
        Render(reference, tape, good, 4);
        // Both voices first play the same good blocks, so the player has valid values to hold on
        // to when the broken ones arrive.
        Render(voice, tape, good, 4);
        Parameters broken = good;
        broken.position = bad;
        broken.size = bad;
        broken.pitch = bad;
        // The comparison is exact over 200 blocks: with the bad values dropped, both voices must
        // take the same windows and searches.
        EXPECT_EQ(Render(voice, tape, broken, 200), Render(reference, tape, good, 200)) << bad;
        EXPECT_EQ(voice.player.currentPitch(), 4.0f);
    }
}

TEST(StretchPlayer, OutOfRangeSizeAndPitchStayWithinTheBitMemory) {
    Tape tape(48000);
    tape.Write(texture_test::Sine(48000, 0.0123f), texture_test::Sine(48000, 0.0071f));
    for (const float pitch : {-200.0f, -48.0f, 48.0f, 200.0f}) {
        StretchVoice voice;
        voice.Init(2);
        const std::vector<float> out = Render(voice, tape, Stretch(2.0f, 5.0f, pitch), 300);
        EXPECT_LE(voice.player.windowSize(), StretchPlayer::kMaxWindowSize);
        // The source bits have room for this many and the destination follows directly behind
        // them, so a larger search would run into the destination words.
        EXPECT_LE(voice.correlator.size(), texture::kCorrelatorSourceWords * 32);
        for (float x : out) ASSERT_TRUE(std::isfinite(x));
    }
}

} // namespace
