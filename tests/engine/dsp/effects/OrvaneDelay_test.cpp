/*
 * Checks a stereo delay by feeding it impulses, tones and noise and comparing the output with
 * hand-worked samples, a second delay or a plain model. In most tests settings go through
 * updateBlock, which clamps them and picks the target delay time, and then process overwrites the
 * block in place. The lines, the current delay time and a running crossfade live on between
 * blocks, so what a test sees depends on every block before it. The first update after init jumps
 * straight to its time, while later ones glide or crossfade. That is why many tests spend one
 * update on 5 ms before the change they care about.
 */
#include "effects/OrvaneDelay.h"
#include "EffectsTestStereo.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "AllocationCounter.h"

namespace {

constexpr double kRate = 48000.0;
constexpr int32_t kFiveMs = 240; // the shortest delay (time position 0) at 48 kHz

// Sets the three values nearly every test varies. Sync, tempo, ping-pong and tone keep the
// defaults of BlockSettings until a test overwrites them on the returned copy.
OrvaneDelay::BlockSettings Settings(float mix, float feedback, float timePosition) {
    OrvaneDelay::BlockSettings s;
    s.mix = mix;
    s.feedback = feedback;
    s.timePosition = timePosition;
    return s;
}

using effects_test::Stereo;

// Runs the update and, when it asks for it, the block, as the renderer does.
void RunBlock(OrvaneDelay& delay, const OrvaneDelay::BlockSettings& s, Stereo& io) {
    // A false return means the mix is at or below the audible gate. The block then stays as it was
    // and the lines do not advance.
    if (delay.updateBlock(s)) delay.process(io.l.data(), io.r.data(), static_cast<int32_t>(io.l.size()));
}

// 8.3 s at 48 kHz is 398400 samples, and the line holds four more. Before init the length is zero.
TEST(OrvaneDelay, InitSizesLinesForEightPointThreeSeconds) {
    OrvaneDelay delay;
    EXPECT_EQ(delay.lineLength(), 0);
    delay.init(kRate);
    EXPECT_EQ(delay.lineLength(), 398404);
    EXPECT_FLOAT_EQ(delay.currentDelaySamples(), 500.0f * 48.0f); // 500 ms until the first update
}

// Covers two ways of having nothing to do: lines that init has not sized yet, and a frame count of
// zero. At mix 1 a processed block would lose its dry impulse, so the 1.0 still at frame 0 shows
// that nothing ran.
TEST(OrvaneDelay, ProcessBeforeInitOrWithoutFramesLeavesTheBlock) {
    OrvaneDelay delay;
    delay.updateBlock(Settings(1.0f, 0.0f, 0.0f));
    Stereo io(8);
    io.l[0] = 1.0f;
    delay.process(io.l.data(), io.r.data(), 8);
    EXPECT_EQ(io.l[0], 1.0f);
    delay.init(kRate);
    delay.updateBlock(Settings(1.0f, 0.0f, 0.0f));
    delay.process(io.l.data(), io.r.data(), 0);
    EXPECT_EQ(io.l[0], 1.0f);
}

// The delay is exactly 240 whole samples, so the echo must come back bit-exact, hence EXPECT_EQ at
// that frame. The different right value would expose swapped or mixed channels.
TEST(OrvaneDelay, ImpulseAtMixOneComesOutExactlyTheShortestDelayLater) {
    OrvaneDelay delay;
    delay.init(kRate);
    Stereo io(1024);
    io.l[0] = 1.0f;
    io.r[0] = -0.5f;
    RunBlock(delay, Settings(1.0f, 0.0f, 0.0f), io);
    for (size_t i = 0; i < io.l.size(); ++i) {
        if (i == kFiveMs) {
            EXPECT_EQ(io.l[i], 1.0f);
            EXPECT_EQ(io.r[i], -0.5f);
        } else {
            EXPECT_NEAR(io.l[i], 0.0f, 1e-12f) << i; // cos(pi/2) leaves ~1e-17 of dry
            EXPECT_NEAR(io.r[i], 0.0f, 1e-12f) << i;
        }
    }
}

TEST(OrvaneDelay, HalfMixGivesDryAndWetAtEqualPower) {
    OrvaneDelay delay;
    delay.init(kRate);
    Stereo io(512);
    io.l[0] = 1.0f;
    RunBlock(delay, Settings(0.5f, 0.0f, 0.0f), io);
    // At mix 0.5 both gains are cos(pi/4), about 0.7071, and their squares add up to 1. Frame 0
    // shows the dry gain and frame 240 the wet one.
    const float half = static_cast<float>(std::cos(M_PI / 4.0));
    EXPECT_FLOAT_EQ(io.l[0], half);
    EXPECT_FLOAT_EQ(io.l[kFiveMs], half);
}

// Without sync the time is 5 ms * 546^position: 0.5 gives 5 * 23.367 = 116.833 ms and 1 gives 2730
// ms. With sync the position picks a row of note lengths on a scale of fifteenths, and the tempo
// turns it into milliseconds.
struct TimeCase {
    const char* name;
    bool sync;
    float position;
    float tempo;
    float expectedMs;
};

class OrvaneDelayTime : public ::testing::TestWithParam<TimeCase> {};

TEST_P(OrvaneDelayTime, PositionMapsToTime) {
    const TimeCase& c = GetParam();
    OrvaneDelay delay;
    delay.init(kRate);
    OrvaneDelay::BlockSettings s = Settings(0.5f, 0.0f, c.position);
    s.sync = c.sync;
    s.tempoBpm = c.tempo;
    delay.updateBlock(s);
    // The tolerances match: 0.01 ms is 0.48 samples at 48 kHz, just inside the half sample allowed
    // below.
    EXPECT_NEAR(delay.timeMs(), c.expectedMs, 0.01f);
    EXPECT_NEAR(delay.targetDelaySamples(), c.expectedMs * 48.0f, 0.5f);
}

// At 120 BPM a four-beat bar lasts 2000 ms, so row 0, a 1/64 note, is 31.25 ms and four bars are
// 8000 ms. At 60 BPM four bars would take 16000 ms and are held at 8000. Tempos below 20, and NaN,
// count as 20 BPM: a 12000 ms bar / 64 = 187.5 ms.
INSTANTIATE_TEST_SUITE_P(
    Cases, OrvaneDelayTime,
    ::testing::Values(TimeCase{"FreeZero", false, 0.0f, 120.0f, 5.0f},
                      TimeCase{"FreeHalf", false, 0.5f, 120.0f, 116.833f},
                      TimeCase{"FreeOne", false, 1.0f, 120.0f, 2730.0f},
                      TimeCase{"FreeAboveOne", false, 3.0f, 120.0f, 2730.0f},
                      TimeCase{"FreeNegative", false, -0.4f, 120.0f, 5.0f},
                      TimeCase{"SyncDottedQuarter", true, 0.5f, 120.0f, 666.667f},
                      TimeCase{"SyncThreeEighths", true, 9.0f / 15.0f, 120.0f, 750.0f},
                      TimeCase{"SyncFourBars", true, 1.0f, 120.0f, 8000.0f},
                      TimeCase{"SyncFourBarsClampedAt60", true, 1.0f, 60.0f, 8000.0f},
                      TimeCase{"SyncSlowTempoCountsAs20", true, 0.0f, 5.0f, 187.5f},
                      TimeCase{"SyncNanTempoCountsAs20", true, 0.0f, NAN, 187.5f},
                      TimeCase{"SyncNanPositionIsFirstRow", true, NAN, 120.0f, 31.25f},
                      TimeCase{"SyncPositionAboveOneIsLastRow", true, 7.0f, 240.0f, 4000.0f}),
    [](const ::testing::TestParamInfo<TimeCase>& info) { return std::string(info.param.name); });

// A NaN position is handled differently here than in sync mode, where it selects the first row:
// the free time has no usable value, so the earlier 5 ms stays and no fade starts.
TEST(OrvaneDelay, NanFreeTimeKeepsThePreviousTime) {
    OrvaneDelay delay;
    delay.init(kRate);
    delay.updateBlock(Settings(1.0f, 0.0f, 0.0f));
    OrvaneDelay::BlockSettings s = Settings(1.0f, 0.0f, std::numeric_limits<float>::quiet_NaN());
    Stereo io(512);
    io.l[0] = 1.0f;
    RunBlock(delay, s, io);
    EXPECT_EQ(delay.timeMs(), 5.0f);
    EXPECT_FALSE(delay.fading());
    EXPECT_EQ(io.l[kFiveMs], 1.0f);
    for (float v : io.l) EXPECT_TRUE(std::isfinite(v));
}

// The left line takes (1 + 0.5) / 2 = 0.75, while the right line is fed by nothing but the left
// echo times the feedback, here zero. The block is over eight delays long, so an unwanted repeat
// would show up.
TEST(OrvaneDelay, PingPongWithoutFeedbackEchoesTheMonoSumOnceOnTheLeft) {
    OrvaneDelay delay;
    delay.init(kRate);
    OrvaneDelay::BlockSettings s = Settings(1.0f, 0.0f, 0.0f);
    s.pingPong = true;
    Stereo io(2048);
    io.l[0] = 1.0f;
    io.r[0] = 0.5f;
    RunBlock(delay, s, io);
    for (size_t i = 0; i < io.l.size(); ++i) {
        EXPECT_NEAR(io.l[i], i == kFiveMs ? 0.75f : 0.0f, 1e-6f) << i;
        EXPECT_NEAR(io.r[i], 0.0f, 1e-6f) << i;
    }
}

// The mono sum of 1 and 0 puts 0.5 on the left at frame 240. Half of that through tanh gives about
// 0.245 on the right at 480, and half of that again about 0.122 on the left at 720.
TEST(OrvaneDelay, PingPongFeedbackBouncesBetweenTheLines) {
    OrvaneDelay delay;
    delay.init(kRate);
    OrvaneDelay::BlockSettings s = Settings(1.0f, 0.5f, 0.0f);
    s.pingPong = true;
    Stereo io(1024);
    io.l[0] = 1.0f;
    RunBlock(delay, s, io);
    EXPECT_NEAR(io.l[kFiveMs], 0.5f, 1e-6f);
    EXPECT_NEAR(io.r[2 * kFiveMs], std::tanh(0.25f), 1e-6f); // left echo crosses to the right
    EXPECT_NEAR(io.l[2 * kFiveMs], 0.0f, 1e-6f);
    EXPECT_NEAR(io.l[3 * kFiveMs], std::tanh(0.5f * std::tanh(0.25f)), 1e-6f); // and back
}

// The first echo is the bare input; tanh acts on what is fed back. With feedback 0.5 the repeats
// are 1, then tanh(0.5) = 0.462 at frame 480, then tanh(0.231) = 0.227 at frame 720.
TEST(OrvaneDelay, FeedbackRepeatsThroughTanhAndStaysBoundedAtMaximum) {
    OrvaneDelay delay;
    delay.init(kRate);
    Stereo io(1024);
    io.l[0] = 1.0f;
    RunBlock(delay, Settings(1.0f, 0.5f, 0.0f), io);
    EXPECT_EQ(io.l[kFiveMs], 1.0f);
    EXPECT_NEAR(io.l[2 * kFiveMs], std::tanh(0.5f), 1e-6f);
    EXPECT_NEAR(io.l[3 * kFiveMs], std::tanh(0.5f * std::tanh(0.5f)), 1e-6f);

    // Feedback far above the 1.25 limit on a loud input: tanh bounds each line at |input| + 1.
    for (int block = 0; block < 200; ++block) {
        Stereo loud(480);
        for (size_t i = 0; i < loud.l.size(); ++i) loud.l[i] = loud.r[i] = (i % 2 ? 1.0f : -1.0f);
        RunBlock(delay, Settings(1.0f, 50.0f, 0.0f), loud);
        for (float v : loud.l) ASSERT_LE(std::fabs(v), 2.0f + 1e-3f);
    }
    // The getter reports the clamped value, not the 50 that was asked for.
    EXPECT_EQ(delay.feedback(), 1.25f);
}

// The sign of the tone picks the filter and its size moves the cutoff, ending at 700 Hz for -1 and
// 2200 Hz for +1. The coefficient is 1 - exp(-2 pi f / rate), about 0.0876 and 0.250 at 48 kHz. A
// tone very close to zero, such as 0.00009, turns the filter off.
TEST(OrvaneDelay, ToneKnobSetsFilterModeAndCutoff) {
    OrvaneDelay delay;
    delay.init(kRate);
    OrvaneDelay::BlockSettings s = Settings(1.0f, 0.5f, 0.0f);
    s.tone = -1.0f;
    delay.updateBlock(s);
    EXPECT_EQ(delay.toneMode(), -1);
    EXPECT_NEAR(delay.toneCoef(), 1.0 - std::exp(-2.0 * M_PI * 700.0 / kRate), 1e-7);
    s.tone = 3.0f; // clamped to +1
    delay.updateBlock(s);
    EXPECT_EQ(delay.toneMode(), 1);
    EXPECT_NEAR(delay.toneCoef(), 1.0 - std::exp(-2.0 * M_PI * 2200.0 / kRate), 1e-7);
    s.tone = 0.00009f;
    delay.updateBlock(s);
    EXPECT_EQ(delay.toneMode(), 0);
}

// Feedback 1 leaves the filter and tanh as the only things that shape the second echo, so its
// first sample is tanh(0.0876), about 0.087.
TEST(OrvaneDelay, ToneFiltersOnlyTheFeedback) {
    OrvaneDelay delay;
    delay.init(kRate);
    OrvaneDelay::BlockSettings s = Settings(1.0f, 1.0f, 0.0f);
    s.tone = -1.0f;
    Stereo io(1024);
    io.l[0] = 1.0f;
    RunBlock(delay, s, io);
    EXPECT_EQ(io.l[kFiveMs], 1.0f); // the first echo is heard unfiltered
    // The low-pass smears the second echo: it starts with coef * 1 and rings on after it.
    const float coef = delay.toneCoef();
    EXPECT_NEAR(io.l[2 * kFiveMs], std::tanh(coef), 1e-6f);
    // The filter keeps part of its state from frame to frame, so the sample after the echo is not
    // zero even though the line held a single impulse.
    EXPECT_GT(io.l[2 * kFiveMs + 1], 0.0f);
}

TEST(OrvaneDelay, MixAtGateLeavesBlockAndKeepsEchoesForLater) {
    OrvaneDelay delay;
    delay.init(kRate);
    Stereo first(100);
    first.l[0] = 1.0f;
    RunBlock(delay, Settings(1.0f, 0.0f, 0.0f), first);

    // No process call follows these updates, so the write position stands still and the echo keeps
    // its distance. NaN must land on the gated side too, or it would reach the gains.
    for (float gatedMix : {0.0001f, 0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        EXPECT_FALSE(delay.updateBlock(Settings(gatedMix, 0.0f, 0.0f))) << gatedMix;
    }
    EXPECT_TRUE(OrvaneDelay::isAudible(0.00011f));

    // The echo written 100 frames ago is still due 140 frames into the next processed block.
    Stereo later(400);
    RunBlock(delay, Settings(1.0f, 0.0f, 0.0f), later);
    EXPECT_EQ(later.l[kFiveMs - 100], 1.0f);
}

// 10 ms is 480 frames at 48 kHz. The 479-frame block stops one short, which pins down the exact
// frame on which the fade ends and the new time becomes the current one.
TEST(OrvaneDelay, FadeModeCrossfadesLargeChangesInTenMilliseconds) {
    OrvaneDelay delay;
    delay.init(kRate);
    Stereo io(479);
    RunBlock(delay, Settings(1.0f, 0.0f, 0.0f), io); // primes at 5 ms without a fade
    EXPECT_FALSE(delay.fading());

    // Moves the target from 5 ms to 116.833 ms, far more than the change of under 1 ms that is
    // applied without a fade.
    RunBlock(delay, Settings(1.0f, 0.0f, 0.5f), io);
    EXPECT_TRUE(delay.fading());
    EXPECT_EQ(delay.currentDelaySamples(), 240.0f); // still the old time one frame before the end
    Stereo one(1);
    delay.process(one.l.data(), one.r.data(), 1);
    EXPECT_FALSE(delay.fading());
    EXPECT_EQ(delay.currentDelaySamples(), delay.targetDelaySamples());
}

TEST(OrvaneDelay, FadeModeAppliesSmallChangesAtOnce) {
    OrvaneDelay delay;
    delay.init(kRate);
    delay.updateBlock(Settings(1.0f, 0.0f, 0.0f));
    OrvaneDelay::BlockSettings s = Settings(1.0f, 0.0f, 0.0f);
    s.sync = true; // 1/64 at 300 BPM: 12.5 ms; then at 290 BPM: 12.93 ms, less than 1 ms away
    s.tempoBpm = 300.0f;
    delay.updateBlock(s);
    ASSERT_TRUE(delay.fading());
    // Lets the 7.5 ms jump from 5 to 12.5 ms finish its 480-frame fade first. Otherwise the next
    // update would meet a running fade and not test the small-change path.
    Stereo io(480);
    delay.process(io.l.data(), io.r.data(), 480);
    s.tempoBpm = 290.0f;
    delay.updateBlock(s);
    EXPECT_FALSE(delay.fading());
    EXPECT_EQ(delay.currentDelaySamples(), delay.targetDelaySamples());
}

// A target that moves during a fade neither restarts nor redirects it. The running fade lands on
// the time it was started for, and then a second one sets out for the latest target.
TEST(OrvaneDelay, ChangeDuringCrossfadeChainsANewCrossfade) {
    OrvaneDelay delay;
    delay.init(kRate);
    delay.updateBlock(Settings(1.0f, 0.0f, 0.0f));
    Stereo io(240);
    RunBlock(delay, Settings(1.0f, 0.0f, 0.5f), io);
    RunBlock(delay, Settings(1.0f, 0.0f, 1.0f), io); // mid-fade: only the target moves
    EXPECT_TRUE(delay.fading());
    Stereo one(1);
    delay.process(one.l.data(), one.r.data(), 1); // 481st frame: ends the first fade, starts the next
    EXPECT_TRUE(delay.fading());
    // 116.833 ms is the time asked for first. Finding it here, rather than 2730 ms, shows that the
    // first fade kept its own destination.
    EXPECT_NEAR(delay.currentDelaySamples(), 116.833f * 48.0f, 1.0f);
    Stereo rest(480);
    delay.process(rest.l.data(), rest.r.data(), 480);
    EXPECT_FALSE(delay.fading());
    EXPECT_NEAR(delay.currentDelaySamples(), 2730.0f * 48.0f, 1.0f);
}

// Each frame covers 0.0005 of the distance still left. From 240 toward 131040 samples the first
// step is 130800 * 0.0005 = 65.4, giving 305.4. The update alone moves nothing; the time advances
// as frames are processed.
TEST(OrvaneDelay, TapeModeGlidesTowardTheNewTime) {
    OrvaneDelay delay;
    delay.init(kRate);
    delay.setTimeChangeMode(OrvaneDelay::kTimeChangeTape);
    delay.updateBlock(Settings(1.0f, 0.0f, 0.0f));
    ASSERT_EQ(delay.timeChangeMode(), OrvaneDelay::kTimeChangeTape);
    delay.updateBlock(Settings(1.0f, 0.0f, 1.0f));
    EXPECT_FALSE(delay.fading());
    EXPECT_EQ(delay.currentDelaySamples(), 240.0f);
    const float target = delay.targetDelaySamples();
    Stereo one(1);
    delay.process(one.l.data(), one.r.data(), 1);
    EXPECT_FLOAT_EQ(delay.currentDelaySamples(), 240.0f + (target - 240.0f) * 0.0005f);
}

TEST(OrvaneDelay, TimeChangeModeAcceptsOnlyTapeOrFadeAndCancelsACrossfade) {
    OrvaneDelay delay;
    delay.init(kRate);
    delay.updateBlock(Settings(1.0f, 0.0f, 0.0f));
    delay.updateBlock(Settings(1.0f, 0.0f, 0.5f));
    ASSERT_TRUE(delay.fading());
    // Values other than the two known modes are ignored, so the fade in progress must survive both
    // calls and the update after them.
    delay.setTimeChangeMode(2);
    delay.setTimeChangeMode(-1);
    delay.updateBlock(Settings(1.0f, 0.0f, 0.5f));
    EXPECT_EQ(delay.timeChangeMode(), OrvaneDelay::kTimeChangeFade);
    EXPECT_TRUE(delay.fading());
    // Switching to tape mid-fade drops the fade; the time then glides from where the fade began.
    delay.setTimeChangeMode(OrvaneDelay::kTimeChangeTape);
    delay.updateBlock(Settings(1.0f, 0.0f, 0.5f));
    EXPECT_EQ(delay.timeChangeMode(), OrvaneDelay::kTimeChangeTape);
    EXPECT_FALSE(delay.fading());
    EXPECT_EQ(delay.currentDelaySamples(), 240.0f);
}

// A second init has to forget both the audio and the delay time. If the old time were kept, the
// next update would start a fade from 5 ms instead of jumping to 2730 ms.
TEST(OrvaneDelay, InitClearsLinesAndJumpsToTheNextTime) {
    OrvaneDelay delay;
    delay.init(kRate);
    Stereo io(100);
    io.l[0] = 1.0f;
    RunBlock(delay, Settings(1.0f, 0.0f, 0.0f), io);
    delay.init(kRate);
    delay.updateBlock(Settings(1.0f, 0.0f, 1.0f));
    EXPECT_FALSE(delay.fading());
    EXPECT_EQ(delay.currentDelaySamples(), delay.targetDelaySamples());
    Stereo after(512);
    // Going back to 5 ms crossfades from the long time, so this block reads the cleared lines at
    // two distances, and both must be silent.
    RunBlock(delay, Settings(1.0f, 0.0f, 0.0f), after);
    for (float v : after.l) EXPECT_NEAR(v, 0.0f, 1e-12f);
}

// One NaN or infinity stored in a line would return on every repeat, and in the filter state it
// would never leave, so bad samples must be kept out before the write.
TEST(OrvaneDelay, NonFiniteInputNeverEntersTheFeedbackLoop) {
    OrvaneDelay delay;
    delay.init(kRate);
    OrvaneDelay::BlockSettings s = Settings(1.0f, 1.0f, 0.0f);
    s.tone = -0.5f; // the tone filter's state must stay clean too
    Stereo io(4800);
    io.l[0] = std::numeric_limits<float>::quiet_NaN();
    io.r[0] = std::numeric_limits<float>::infinity();
    io.l[10] = io.r[10] = 1.0f;
    RunBlock(delay, s, io);
    // Starts at 1 because frame 0 still carries the bad input in its tiny dry share; the promise
    // covers what comes out of the lines.
    for (size_t i = 1; i < io.l.size(); ++i) {
        ASSERT_TRUE(std::isfinite(io.l[i])) << i;
        ASSERT_TRUE(std::isfinite(io.r[i])) << i;
    }
    EXPECT_EQ(io.l[kFiveMs + 10], 1.0f);
    // Tone -0.5 filters less than -1, whose second echo is only about 0.087, so a threshold of 0.1
    // is within reach here.
    EXPECT_GT(std::fabs(io.l[2 * kFiveMs + 10]), 0.1f); // the echo still repeats
}

// The same settings, run through blocks of different lengths, give the same output to the bit:
// the shaped feedback is computed in chunks, and chunks must never change the result.
struct BlockCase {
    double rate;
    float timePosition; // 0 is the shortest delay, which limits the chunk length
    bool pingPong;
    float tone;
    int32_t timeChangeMode;
};

class OrvaneDelayBlocks : public testing::TestWithParam<BlockCase> {};

// Renders half a second from fixed settings and returns left and right interleaved. Everything
// that shapes the input depends on the absolute frame, never on the block, so that two renders can
// differ through the delay alone.
std::vector<float> RenderInBlocks(const BlockCase& c, int32_t block) {
    OrvaneDelay delay;
    delay.setTimeChangeMode(c.timeChangeMode);
    delay.init(c.rate);
    // Settings arrive per block, so only constant ones give every cut the same sound; a time away
    // from the one the lines start at still glides or crossfades across many blocks.
    RunBlock(delay, Settings(0.6f, 1.1f, c.timePosition + 0.3f), *std::make_unique<Stereo>(1));
    const auto total = static_cast<int32_t>(c.rate * 0.5);
    std::vector<float> out;
    // Lives outside the block loop and steps once per frame, so frame k gets the same noise
    // however the run is cut.
    uint32_t seed = 7;
    for (int32_t done = 0; done < total; done += block) {
        // The last block is shortened to fit: 24000 frames in blocks of 33 end with one of 9.
        const int32_t n = std::min(block, total - done);
        Stereo io(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) {
            seed = seed * 1664525u + 1013904223u;
            // The top 24 bits fit a float exactly, and dividing by 2^24 and taking off 0.5 gives
            // noise from -0.5 up to just under 0.5.
            io.l[static_cast<size_t>(i)] = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
            // The right input stops after the first eighth, 3000 frames at 48 kHz, so from there
            // on the right output is carried by the lines.
            io.r[static_cast<size_t>(i)] = done + i < total / 8 ? io.l[static_cast<size_t>(i)] * 0.5f : 0.0f;
        }
        OrvaneDelay::BlockSettings s = Settings(0.6f, 1.1f, c.timePosition);
        s.pingPong = c.pingPong;
        s.tone = c.tone;
        RunBlock(delay, s, io);
        for (int32_t i = 0; i < n; ++i) {
            out.push_back(io.l[static_cast<size_t>(i)]);
            out.push_back(io.r[static_cast<size_t>(i)]);
        }
    }
    return out;
}

// Blocks of 1 rule out any chunking across frames, while 4096 is far longer than the 240-sample
// delay, so later frames of a block need echoes written earlier in the same block. Equality is
// exact because a rounding difference would grow in a loop with feedback 1.1.
TEST_P(OrvaneDelayBlocks, OutputDoesNotDependOnTheBlockLength) {
    const std::vector<float> reference = RenderInBlocks(GetParam(), 64);
    for (const int32_t block : {1, 7, 33, 4096}) {
        const std::vector<float> out = RenderInBlocks(GetParam(), block);
        ASSERT_EQ(out.size(), reference.size());
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], reference[i]) << "block " << block << " at " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OrvaneDelayBlocks,
    testing::Values(BlockCase{48000.0, 0.0f, false, 0.0f, OrvaneDelay::kTimeChangeFade},
                    BlockCase{48000.0, 0.2f, true, -0.5f, OrvaneDelay::kTimeChangeTape},
                    BlockCase{8000.0, 0.0f, false, 0.7f, OrvaneDelay::kTimeChangeTape},
                    // 5 ms is under two samples here: every frame reads before it writes.
                    BlockCase{300.0, 0.0f, true, 0.0f, OrvaneDelay::kTimeChangeFade}));

// The feedback is shaped by an approximate tanh. Against a plain model of the same loop built on the
// library tanh, a ringing, filtered feedback loop stays within a few millionths after two seconds.
TEST(OrvaneDelay, ApproximateFeedbackStaysWithinAMillionthScaleOfTheLibraryTanh) {
    const int32_t delaySamples = 4800; // 100 ms
    const float feedback = 0.95f;
    for (const bool pingPong : {false, true}) {
        OrvaneDelay delay;
        delay.init(kRate);
        // Inverts the free time curve: 5 * 546^p = 100 gives p = ln 20 / ln 546, about 0.475.
        const float position = static_cast<float>(std::log(100.0 / 5.0) / std::log(546.0));
        OrvaneDelay::BlockSettings s = Settings(1.0f, feedback, position);
        s.pingPong = pingPong;
        ASSERT_TRUE(delay.updateBlock(s));
        ASSERT_NEAR(delay.currentDelaySamples(), static_cast<float>(delaySamples), 1e-2f);
        // The model uses the delay's own rounded time. The position comes back only near 4800
        // samples, and a model at exactly 4800 would show a timing difference rather than the tanh
        // error.
        const float d = delay.currentDelaySamples();

        // The model: whole-sample lines with modulo reads, std::tanh, no tone filter.
        const int32_t n = delay.lineLength();
        std::vector<float> lineL(static_cast<size_t>(n)), lineR(static_cast<size_t>(n));
        // The double modulo brings indices on either side of the line back into range: -1 becomes
        // n - 1, where a single % would stay negative.
        auto at = [n](const std::vector<float>& line, int32_t i) {
            return line[static_cast<size_t>((i % n + n) % n)];
        };
        // Cubic interpolation over four neighbouring samples. At f = 0 it gives y0 and as f
        // reaches 1 it arrives at y1, so neighbouring segments join without a step.
        auto readModel = [&](const std::vector<float>& line, int32_t w) {
            float p = static_cast<float>(w) - d;
            if (p < 0.0f) p += static_cast<float>(n);
            const auto i = static_cast<int32_t>(p);
            const float f = p - static_cast<float>(i);
            const float ym1 = at(line, i - 1), y0 = at(line, i), y1 = at(line, i + 1), y2 = at(line, i + 2);
            const float a = y2 - y1 - ym1 + y0;
            const float b = ym1 - y0 - a;
            const float c = y1 - ym1;
            return ((a * f + b) * f + c) * f + y0;
        };

        double worst = 0.0;
        uint32_t seed = 3;
        int32_t w = 0;
        for (int32_t block = 0; block < 375; ++block) { // 2 s of 256-frame blocks
            Stereo io(256);
            for (size_t i = 0; i < io.l.size(); ++i) {
                seed = seed * 1664525u + 1013904223u;
                // Noise runs for 20 blocks, 5120 frames, which is a little more than one
                // 4800-sample delay. After that the loop lives on its own feedback for the rest of
                // the two seconds.
                const float x = block < 20 ? static_cast<float>(seed >> 8) / 16777216.0f - 0.5f : 0.0f;
                io.l[i] = x;
                io.r[i] = -0.7f * x;
            }
            // Keeps the dry input for the model, since process overwrites io.
            Stereo model = io;
            ASSERT_TRUE(delay.updateBlock(s));
            delay.process(io.l.data(), io.r.data(), 256);
            for (size_t i = 0; i < io.l.size(); ++i, w = (w + 1) % n) {
                // Both lines are read before either is written, because in ping-pong each write
                // needs the other line's echo from the same frame.
                const float dL = readModel(lineL, w);
                const float dR = readModel(lineR, w);
                if (pingPong) {
                    lineL[static_cast<size_t>(w)] =
                        (model.l[i] + model.r[i]) * 0.5f + std::tanh(feedback * dR);
                    lineR[static_cast<size_t>(w)] = std::tanh(feedback * dL);
                } else {
                    lineL[static_cast<size_t>(w)] = model.l[i] + std::tanh(feedback * dL);
                    lineR[static_cast<size_t>(w)] = model.r[i] + std::tanh(feedback * dR);
                }
                // At mix 1 the output is the delayed signal itself, so it can be compared directly
                // with the model's reads.
                worst = std::max(worst, static_cast<double>(std::fabs(io.l[i] - dL)));
                worst = std::max(worst, static_cast<double>(std::fabs(io.r[i] - dR)));
            }
        }
        EXPECT_LE(worst, 5e-6) << "ping-pong " << pingPong;
        // Guards the comparison: an error of exactly zero would suggest that both sides use the
        // same tanh or that no signal passed.
        EXPECT_GT(worst, 0.0) << "the model should differ from the approximation somewhere";
    }
}

// Silent input into silent lines skips the reads and writes. A delay that skips and one that runs
// every frame must give the same output to the bit: a burst, its echoes dying out, nine seconds of
// silence (longer than the lines) with a time change 0.1 s before a second burst (so the delay time
// is still gliding or crossfading when the lines fill again).
TEST(OrvaneDelay, SkippingSilenceLeavesTheOutputBitIdentical) {
    // Without flush-to-zero (as here) a feedback of 0.6 would hold its echoes at the smallest
    // subnormal for good; 0.3 rounds them down to exact zero.
    struct Case {
        int32_t timeChangeMode;
        bool pingPong;
        float tone;
        float feedback;
        float position;
    };
    for (const Case c : {Case{OrvaneDelay::kTimeChangeFade, false, 0.0f, 0.0f, 0.3f},
                         Case{OrvaneDelay::kTimeChangeTape, true, -0.4f, 0.0f, 0.3f},
                         Case{OrvaneDelay::kTimeChangeTape, false, 0.0f, 0.3f, 0.0f}}) {
        // Both delays get the same settings and input; they differ in the skip switch alone, so
        // any differing sample comes from skipping.
        OrvaneDelay skipping, full;
        full.setSkipSilence(false);
        bool sawSilentLines = false;
        for (OrvaneDelay* d : {&skipping, &full}) {
            d->setTimeChangeMode(c.timeChangeMode);
            d->init(kRate);
        }
        const auto total = static_cast<int32_t>(kRate * 12.0);
        for (int32_t done = 0, b = 0; done < total; ++b) {
            // Mixes blocks of 256, 37 and 37 frames, so silence begins and ends at varied places
            // within a block.
            const int32_t n = std::min(b % 3 == 0 ? 256 : 37, total - done);
            Stereo a(static_cast<size_t>(n));
            for (int32_t i = 0; i < n; ++i) {
                const int32_t t = done + i;
                // Two bursts of 2000 frames on the left, at 0 s and 11 s. The gap outlasts the 8.3
                // s lines, so the first burst is overwritten before the second arrives.
                if (t < 2000 || (t >= 11 * 48000 && t < 11 * 48000 + 2000))
                    a.l[static_cast<size_t>(i)] = 0.5f * std::sin(0.03f * static_cast<float>(t));
            }
            Stereo z = a;
            OrvaneDelay::BlockSettings s =
                Settings(0.5f, c.feedback, c.position + (done < 523200 ? 0.0f : 0.05f) /* 10.9 s */);
            s.pingPong = c.pingPong;
            s.tone = c.tone;
            RunBlock(skipping, s, a);
            RunBlock(full, s, z);
            for (int32_t i = 0; i < n; ++i) {
                ASSERT_EQ(a.l[static_cast<size_t>(i)], z.l[static_cast<size_t>(i)]) << "frame " << done + i;
                ASSERT_EQ(a.r[static_cast<size_t>(i)], z.r[static_cast<size_t>(i)]) << "frame " << done + i;
            }
            // Counts silence only after the first second, so that a delay which has barely started
            // cannot satisfy the check.
            sawSilentLines = sawSilentLines || (done > 48000 && skipping.linesSilent());
            done += n;
        }
        EXPECT_TRUE(sawSilentLines) << "the echoes never died out to exact silence, so nothing was skipped";
        EXPECT_FALSE(skipping.linesSilent()) << "the second burst must fill the lines again";
    }
}

// The delay and the block get their memory before the scope opens, so the count covers updateBlock
// and process alone. The second update changes the time, which brings the time-change path under
// the same check.
TEST(OrvaneDelay, UpdateAndProcessAllocateNothing) {
    OrvaneDelay delay;
    delay.init(kRate);
    Stereo io(4096);
    io.l[0] = 1.0f;
    OrvaneDelay::BlockSettings s = Settings(0.7f, 0.9f, 0.3f);
    s.tone = 0.4f;
    s.pingPong = true;
    testing_support::AllocationScope scope;
    RunBlock(delay, s, io);
    s.timePosition = 0.8f;
    RunBlock(delay, s, io);
    EXPECT_EQ(scope.Count(), 0);
}

} // namespace
