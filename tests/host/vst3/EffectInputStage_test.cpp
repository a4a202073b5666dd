// Built with the effect module (it needs the shared plug-in object).
#ifdef MIRELUME_VST3_MIRELUME_FX_BUNDLE
// The effect edition's input stage on its own: what it meters and what it hands the render call
// for each routing, gate and send. The render is captured instead of run.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "EffectInputStage.h"

namespace {

using mirelume::BlockBuffers;
using mirelume::ExciterChoice;
using mirelume::InputConnections;

constexpr int kN = 64;
constexpr double kStageRate = 48000.0;

// Replaces the render step and keeps the pointers it was given. A null pointer means that this
// feed is switched off for the block. The pointers lead into the buffers of the Rig and stay
// usable as long as it lives. This render adds no lag, so the tests that use it see each gain ramp
// at its own frame.
class CapturingStage final : public mirelume::EffectInputStage {
public:
    const float* exciter = nullptr;
    const float* left = nullptr;
    const float* right = nullptr;

protected:
    void render(OrvaneEngine*, const float* e, const float* l, const float* r, float*, float*,
                int) noexcept override {
        // Overwritten on each call, so after several blocks the tests see what the latest one
        // passed on.
        exciter = e;
        left = l;
        right = r;
    }
};

struct Rig {
    std::vector<float> exciter = std::vector<float>(kN), fxL = std::vector<float>(kN),
                       fxR = std::vector<float>(kN), outL = std::vector<float>(kN),
                       outR = std::vector<float>(kN);
    // Constant inputs make the mono mix a constant 0.3, so changes within a block come from the
    // gain alone.
    std::vector<double> in0 = std::vector<double>(kN, 0.4), in1 = std::vector<double>(kN, 0.2);
    CapturingStage stage;

    void run(const InputConnections& c, const ExciterChoice& choice, float toParticles, float toResonator,
             bool withIn0 = true, bool withIn1 = true) {
        // A null entry stands for a channel without a buffer, as in the mono test.
        double* inputs[2] = {withIn0 ? in0.data() : nullptr, withIn1 ? in1.data() : nullptr};
        const BlockBuffers b{exciter.data(), fxL.data(), fxR.data(), outL.data(), outR.data()};
        stage.process(nullptr, c, inputs, choice, toParticles, toResonator, kStageRate, kN, b);
    }
};

ExciterChoice choice(int mode, int slotA, int slotB, int model) {
    return ExciterChoice{mode, slotA, slotB, model};
}

TEST(EffectInputStage, ExciterGateAndTheOneBlockRampToTheSend) {
    struct Case {
        ExciterChoice choice;
        bool open;
    };
    const Case cases[] = {
        {choice(6, 0, 0, 2), true},  {choice(6, 3, 0, 2), false},  {choice(6, 3, 10, 2), true},
        {choice(7, 0, 0, 6), false}, {choice(8, 0, 10, 7), false}, {choice(9, 0, 0, 11), false},
        {choice(9, 0, 0, 2), true},  {choice(6, 0, 0, 6), true},   {choice(0, 0, 0, 2), false},
    };
    for (const auto& c : cases) {
        // A new Rig for each case, because the gain is carried from block to block and the ramp
        // check needs it to start at 0.
        Rig rig;
        rig.run({2, true}, c.choice, 1.0f, 0.5f);
        const float mid = 0.5f * (0.4f + 0.2f);
        if (!c.open) {
            EXPECT_EQ(rig.stage.exciter, nullptr) << c.choice.exciterMode << "/" << c.choice.slotAKind;
            continue;
        }
        // The gain rises in 64 equal steps. Frame 0 already has the first step, 0.5 / 64, giving
        // about 0.0023, and the last frame reaches the full 0.3 × 0.5 = 0.15. The second block
        // then starts at 0.15, with no new ramp.
        ASSERT_NE(rig.stage.exciter, nullptr);
        // First block: the gain climbs from 0 to the send over the block.
        EXPECT_NEAR(rig.exciter[0], mid * 0.5f / kN, 1e-6);
        EXPECT_NEAR(rig.exciter[kN - 1], mid * 0.5f, 1e-6);
        rig.run({2, true}, c.choice, 1.0f, 0.5f);
        EXPECT_NEAR(rig.exciter[0], mid * 0.5f, 1e-6);
        EXPECT_FLOAT_EQ(rig.stage.exciterGain(), 0.5f);
    }
}

TEST(EffectInputStage, OppositeChannelsMeterSilenceButStillFeedTheParticles) {
    Rig rig;
    // The mix of 0.4 and -0.4 is 0, so the meter reads silence. The particles get left and right
    // separately and must not be switched off because of that reading. Only the last frame is
    // checked, where the first ramp has reached 1.
    for (auto& s : rig.in1) {
        s = -0.4;
    }
    rig.run({2, true}, choice(6, 0, 0, 2), 1.0f, 0.5f);
    EXPECT_EQ(rig.stage.inputLevel(), 0.0f);
    ASSERT_NE(rig.stage.left, nullptr);
    EXPECT_NEAR(rig.fxL[kN - 1], 0.4f, 1e-6);
    EXPECT_NEAR(rig.fxR[kN - 1], -0.4f, 1e-6);
}

TEST(EffectInputStage, MonoConnectionOnTheSecondInputIsMeteredAndFed) {
    Rig rig;
    // The first input is null and must not be read. The single channel goes to both sides at its
    // full 0.2, and the exciter gets 0.2 × 0.5; averaging with a missing channel would halve it.
    rig.run({1, false}, choice(6, 0, 0, 2), 1.0f, 0.5f, false, true);
    EXPECT_GT(rig.stage.inputLevel(), 0.0f);
    ASSERT_NE(rig.stage.left, nullptr);
    EXPECT_NEAR(rig.fxL[kN - 1], 0.2f, 1e-6);
    EXPECT_NEAR(rig.fxR[kN - 1], 0.2f, 1e-6);
    EXPECT_NEAR(rig.exciter[kN - 1], 0.2f * 0.5f, 1e-6);
}

TEST(EffectInputStage, WithoutInputTheMeterFallsSlowlyAndNothingIsFed) {
    Rig rig;
    rig.run({2, true}, choice(6, 0, 0, 2), 1.0f, 0.5f);
    const float before = rig.stage.inputLevel();
    ASSERT_GT(before, 0.0f);
    rig.run({0, true}, choice(6, 0, 0, 2), 1.0f, 0.5f);
    // One block lasts 64 / 48000 s, about 1.33 ms. With a time constant of 45 ms the meter keeps
    // about 97% of its level. The exciter gain, by contrast, drops to 0 at once.
    EXPECT_NEAR(rig.stage.inputLevel(), before * std::exp(-(kN / kStageRate) / 0.045), 1e-6);
    EXPECT_EQ(rig.stage.exciter, nullptr);
    EXPECT_EQ(rig.stage.left, nullptr);
    EXPECT_EQ(rig.stage.exciterGain(), 0.0f);
}

TEST(EffectInputStage, ParticlesSendToZeroRampsOutThenPassesNothing) {
    Rig rig;
    // Mode 0 keeps the exciter closed, so only the particles feed is at work. The first block
    // ramps up and the second is steady, which gives the fade a known start of 0.4.
    rig.run({2, true}, choice(0, 0, 0, 2), 1.0f, 0.5f);
    rig.run({2, true}, choice(0, 0, 0, 2), 1.0f, 0.5f);
    ASSERT_NEAR(rig.fxL[0], 0.4f, 1e-6);
    rig.run({2, true}, choice(0, 0, 0, 2), 0.0f, 0.5f);
    ASSERT_NE(rig.stage.left, nullptr);
    // The fade starts with its first step, 63/64 of 0.4, and reaches 0 on the last frame. The feed
    // must therefore still be passed on during this block and can be dropped only in the next;
    // dropping it at once would cut the sound off abruptly.
    EXPECT_NEAR(rig.fxL[0], 0.4f * (1.0f - 1.0f / kN), 1e-6);
    EXPECT_NEAR(rig.fxL[kN - 1], 0.0f, 1e-6);
    rig.run({2, true}, choice(0, 0, 0, 2), 0.0f, 0.5f);
    EXPECT_EQ(rig.stage.left, nullptr);
}

TEST(EffectInputStage, NonFiniteSendsFeedNothing) {
    Rig rig;
    // Both sends count as zero here. The gains of a new Rig start at 0 too, so there is nothing to
    // fade out and both feeds are null from the first block.
    rig.run({2, true}, choice(6, 0, 0, 2), std::nanf(""), INFINITY);
    EXPECT_EQ(rig.stage.exciter, nullptr);
    EXPECT_EQ(rig.stage.left, nullptr);
}

// The real stage (its render on a null engine does nothing) leaves the through feed it handed on
// in its effect buffers: delayed by the resonator's lag, carried across blocks, and played out
// after the input goes away.
TEST(EffectInputStage, ThroughFeedLagsByTheResonatorPathsLatency) {
    constexpr int kLag = ORVE_RESONATOR_LATENCY_FRAMES;
    // The lag must be shorter than a block: the first block has to show both the silence and the
    // delayed signal, and one block without input has to empty the line.
    static_assert(kLag < kN);
    mirelume::EffectInputStage stage;
    std::vector<float> exciter(kN), fxL(kN), fxR(kN), outL(kN), outR(kN);
    std::vector<double> in0(kN), in1(kN);
    const BlockBuffers b{exciter.data(), fxL.data(), fxR.data(), outL.data(), outR.data()};
    // The input rises by 0.001 per frame, so each output value tells which frame it came from and
    // a lag wrong by one frame shows up. Callers advance firstFrame by kN to keep the signal
    // continuous. The right channel is the negative of the left, so swapped sides would show too.
    auto run = [&](int connected, int firstFrame) {
        for (int i = 0; i < kN; ++i) {
            in0[static_cast<std::size_t>(i)] = 0.001 * (firstFrame + i);
            in1[static_cast<std::size_t>(i)] = -0.001 * (firstFrame + i);
        }
        double* inputs[2] = {in0.data(), in1.data()};
        stage.process(nullptr, {connected, true}, inputs, choice(6, 0, 0, 2), 1.0f, 0.5f, kStageRate, kN, b);
    };
    // Feed gain: a ramp from 0 over the first block, then 1.
    auto fed = [](int frame) {
        // Frame 31, for example, gives 0.031 × 32/64 = 0.0155. From frame 63 on the factor stays
        // at 1.
        return 0.001f * static_cast<float>(frame) * std::min(1.0f, (frame + 1.0f) / kN);
    };

    run(2, 0);
    for (int i = 0; i < kLag; ++i) EXPECT_EQ(fxL[static_cast<std::size_t>(i)], 0.0f) << i;
    for (int i = kLag; i < kN; ++i) {
        EXPECT_NEAR(fxL[static_cast<std::size_t>(i)], fed(i - kLag), 1e-6) << i;
        EXPECT_NEAR(fxR[static_cast<std::size_t>(i)], -fed(i - kLag), 1e-6) << i;
    }
    run(2, kN);
    // The first kLag outputs are frames of the previous block, still with the gain of its ramp;
    // fed covers them because it works from the absolute frame number.
    for (int i = 0; i < kN; ++i) EXPECT_NEAR(fxL[static_cast<std::size_t>(i)], fed(kN + i - kLag), 1e-6) << i;

    // Input gone: the last frames still come out, then zeros, and the next block passes nothing.
    run(0, 2 * kN);
    for (int i = 0; i < kLag; ++i)
        EXPECT_NEAR(fxL[static_cast<std::size_t>(i)], fed(2 * kN + i - kLag), 1e-6);
    for (int i = kLag; i < kN; ++i) EXPECT_EQ(fxL[static_cast<std::size_t>(i)], 0.0f) << i;
    // A marker value: if it is still there after the next block, the stage left the buffer alone
    // and did not even write zeros.
    fxL.assign(kN, 7.0f);
    run(0, 3 * kN);
    EXPECT_EQ(fxL[0], 7.0f) << "no feed written once the line is empty";

    // A reset empties the line.
    run(2, 0);
    run(2, kN);
    // Two full blocks have left the latest frames in the line, with values up to 0.127. Without
    // the reset they would come out at the start of the next block, where zeros are expected.
    stage.reset();
    run(2, 0);
    for (int i = 0; i < kLag; ++i) EXPECT_EQ(fxL[static_cast<std::size_t>(i)], 0.0f) << i;
}

} // namespace

#endif
