// The audio input: which channels are read, the meter, the exciter gate and the two feeds.
#include <cmath>
#include <vector>

#include "InputStage.h"
#include "PluginFixture.h"
#include "orve_handle.h"
#include "qv_bridge.h"

using host_test::PluginFixture;
using mirelume::ExciterChoice;
using mirelume::inputDrivesExciter;

namespace {

// Checks the input path at three depths. InputLevel tests run the whole plug-in on constant
// signals and read the meter through the bridge; fill sets the host buffers, which the following
// block calls process. The gate test compares inputDrivesExciter with a rule written out here over
// a full grid of choices. The feed tests call process on a RecordingStage, which keeps the
// pointers meant for the renderer, and read the samples from the StageBlock buffers.
class InputLevel : public PluginFixture {
protected:
    void fill(double left, double right) {
        std::fill(inL.begin(), inL.end(), left);
        std::fill(inR.begin(), inR.end(), right);
    }
};

// Records what the stage hands to the render call instead of rendering.
class RecordingStage : public mirelume::InputStage {
public:
    // Null after a call to process means that the feed was withheld. Each render overwrites all
    // three pointers.
    const float* exciter = nullptr;
    const float* effectLeft = nullptr;
    const float* effectRight = nullptr;

protected:
    // The engine argument is ignored, which is why the feed tests can pass nullptr for it. Just
    // the pointers are kept, so samples must be checked before the next process call rewrites the
    // buffers.
    void render(OrvaneEngine*, const float* e, const float* l, const float* r, float*, float*,
                int) noexcept override {
        exciter = e;
        effectLeft = l;
        effectRight = r;
    }
};

struct StageBlock {
    static constexpr int n = 64;
    std::vector<double> left = std::vector<double>(n, 0.5), right = std::vector<double>(n, 0.5);
    // Declared after left and right because it takes their data pointers during construction. A
    // copy of the struct would still point into the original's vectors.
    double* inputs[2] = {left.data(), right.data()};
    std::vector<float> exciter = std::vector<float>(n), fxL = std::vector<float>(n),
                       fxR = std::vector<float>(n), outL = std::vector<float>(n),
                       outR = std::vector<float>(n);
    mirelume::BlockBuffers buffers() {
        return {exciter.data(), fxL.data(), fxR.data(), outL.data(), outR.data()};
    }
};

TEST_F(InputLevel, MeterFollowsTheMidSignalWithFastAttackAndSlowRelease) {
    start();
    fill(0.5, 0.5);
    block();
    // One 64-frame block at 48 kHz with a 12 ms attack closes 1 - exp(-64 / 576) = 0.10516 of the
    // gap, and 0.5 times that is 0.05258. The second block closes the same share of what remains.
    EXPECT_NEAR(qv_get_input_level(p()), 0.0525803, 1e-6);
    block();
    EXPECT_NEAR(qv_get_input_level(p()), 0.0996313, 1e-6);
    fill(0.0, 0.0);
    block();
    // Release uses 45 ms: 0.0996313 * exp(-64 / 2160) = 0.0967226.
    EXPECT_NEAR(qv_get_input_level(p()), 0.0967226, 1e-6);

    // A new start brings the meter back to zero, which the exact comparison below relies on.
    start();
    fill(0.5, -0.5);
    blocks(3);
    EXPECT_EQ(qv_get_input_level(p()), 0.0f) << "the meter reads the mid signal";
}

TEST_F(InputLevel, OneConnectedInputIsReadFromTheChannelTheHostConnected) {
    start();
    plug->SetChannelConnections(iplug::ERoute::kInput, 0, 1, false);
    fill(0.0, 0.5);
    block();
    // The same value as for 0.5 on both channels: a lone input counts at full level. Averaged with
    // a silent partner it would read about 0.0263.
    EXPECT_NEAR(qv_get_input_level(p()), 0.0525803, 1e-6);
    plug->SetChannelConnections(iplug::ERoute::kInput, 0, 1, true);
    plug->SetChannelConnections(iplug::ERoute::kInput, 1, 1, false);
    // Clears the level left by the first half; one block of release would still leave about 0.051,
    // not zero.
    reset();
    block();
    EXPECT_EQ(qv_get_input_level(p()), 0.0f) << "input 0 is silent";
}

TEST_F(InputLevel, ANonFiniteSampleDoesNotStickTheMeter) {
    start();
    fill(0.25, 0.25);
    // One bad sample per channel, of different kinds. In a recursive meter a single NaN would feed
    // back into each later value, so the level must stay finite while still following the good
    // samples.
    inL[3] = std::nan("");
    inR[9] = INFINITY;
    block();
    EXPECT_TRUE(std::isfinite(qv_get_input_level(p())));
    EXPECT_GT(qv_get_input_level(p()), 0.0f);
}

TEST_F(InputLevel, WithoutConnectedInputsTheMeterDecaysAndNoFeedIsPassed) {
    start();
    fill(0.5, 0.5);
    blocks(20);
    const float before = qv_get_input_level(p());
    plug->SetChannelConnections(iplug::ERoute::kInput, 0, 2, false);
    block();
    // The release step towards zero, with the 45 ms constant: a disconnected input lets the meter
    // fall gradually instead of freezing or jumping to zero.
    const double expected = before + (1.0 - std::exp(-64.0 / (48000.0 * 0.045))) * (0.0 - before);
    EXPECT_NEAR(qv_get_input_level(p()), expected, 1e-6);
}

TEST(ExciterGate, TheInputDrivesTheExciterOnlyWhereTheChoiceTakesExternalSound) {
    // Kind 10 is the external one in the rule below, and 0 is the value that gets special
    // treatment in slot A. The grid has 12 * 10 * 9 * 9 = 9720 combinations.
    const int slotKinds[] = {0, 3, 4, 5, 6, 7, 8, 9, 10};
    for (int model = 0; model <= 11; ++model)
        for (int mode = 0; mode <= 9; ++mode)
            for (int a : slotKinds)
                for (int b : slotKinds) {
                    bool expected = false;
                    if (model >= 6) {
                        // String and ensemble models: only the external mode; the slots do not count.
                        expected = mode == 6;
                    } else if (mode == 9) {
                        expected = true; // the external voice slot
                    } else if (mode == 7 || mode == 8) {
                        expected = b == 10; // morph and sample-and-hold: only through slot B
                    } else if (mode == 6) {
                        // An empty-handed slot A of 0 also passes here: mode 6 with both slots 0
                        // gives true, the choice the ramp test uses.
                        expected = a == 0 || a == 10 || b == 10;
                    } else {
                        // Slot B counts only beside a nonzero slot A: A 3 with B 10 gives true, A
                        // 0 with B 10 gives false.
                        expected = a == 10 || (b == 10 && a != 0);
                    }
                    ASSERT_EQ(inputDrivesExciter({mode, a, b, model}), expected)
                        << "model " << model << " mode " << mode << " slot A " << a << " slot B " << b;
                }
}

TEST(InputStageFeeds, ExciterFeedRampsInOverOneBlockAndOutOverTheNextThenStops) {
    RecordingStage stage;
    StageBlock blk;
    const mirelume::InputConnections both{2, true};
    const ExciterChoice external{6, 0, 0, 0};
    stage.process(nullptr, both, blk.inputs, external, 0.0f, 0.0f, 48000.0, blk.n, blk.buffers());
    ASSERT_NE(stage.exciter, nullptr);
    // The gain at sample i is (i + 1) / 64, so the first sample already has 1/64 and the last
    // reaches full gain.
    EXPECT_FLOAT_EQ(blk.exciter[0], 0.5f / 64.0f);
    EXPECT_FLOAT_EQ(blk.exciter[63], 0.5f);
    EXPECT_EQ(stage.exciterGain(), 1.0f);

    const ExciterChoice classic{0, 0, 0, 0};
    stage.process(nullptr, both, blk.inputs, classic, 0.0f, 0.0f, 48000.0, blk.n, blk.buffers());
    ASSERT_NE(stage.exciter, nullptr) << "the fade-out block still feeds the exciter";
    // The fade mirrors the ramp, 1 - (i + 1) / 64, so it starts at 63/64 and ends at zero without
    // a step.
    EXPECT_FLOAT_EQ(blk.exciter[0], 0.5f * 63.0f / 64.0f);
    EXPECT_NEAR(blk.exciter[63], 0.0f, 1e-6f);
    EXPECT_EQ(stage.exciterGain(), 0.0f);
    stage.process(nullptr, both, blk.inputs, classic, 0.0f, 0.0f, 48000.0, blk.n, blk.buffers());
    EXPECT_EQ(stage.exciter, nullptr) << "then the exciter gets no input";
    EXPECT_EQ(stage.effectLeft, nullptr) << "no particles send, no particles input";
}

TEST(InputStageFeeds, ParticlesFeedCarriesStereoAndKeepsItsGainWithoutInput) {
    RecordingStage stage;
    StageBlock blk;
    // Different values per side reveal swapped or summed channels.
    std::fill(blk.right.begin(), blk.right.end(), -0.25);
    const ExciterChoice classic{0, 0, 0, 0};
    stage.process(nullptr, {2, true}, blk.inputs, classic, 0.8f, 0.0f, 48000.0, blk.n, blk.buffers());
    ASSERT_NE(stage.effectLeft, nullptr);
    // By the end of the ramp the sends are 0.5 * 0.8 = 0.4 and -0.25 * 0.8 = -0.2.
    EXPECT_NEAR(blk.fxL[63], 0.4f, 1e-5f);
    EXPECT_NEAR(blk.fxR[63], -0.2f, 1e-5f);
    EXPECT_EQ(stage.sendGain(), 0.8f);

    stage.process(nullptr, {0, true}, blk.inputs, classic, 0.8f, 0.0f, 48000.0, blk.n, blk.buffers());
    EXPECT_EQ(stage.effectLeft, nullptr);
    EXPECT_EQ(stage.sendGain(), 0.8f) << "the send gain keeps its value while no input is connected";

    double* mono[2] = {nullptr, blk.right.data()};
    stage.process(nullptr, {2, true}, mono, classic, 0.8f, 0.0f, 48000.0, blk.n, blk.buffers());
    ASSERT_NE(stage.effectLeft, nullptr);
    // Sample 10 is early enough to show that the gain was kept: a ramp restarted from zero would
    // give only -0.2 * 11 / 64, about -0.034.
    EXPECT_NEAR(blk.fxL[10], -0.2f, 1e-5f) << "mono input 1 feeds both sides";
    EXPECT_NEAR(blk.fxR[10], -0.2f, 1e-5f);
}

TEST_F(InputLevel, ExciterModeShadowReachesTheEngineAtReset) {
    start();
    // Reads the engine's own field, since the bridge getter returns the shadow and could not show
    // what the engine received.
    const auto* impl = Orvane::FromHandle(engine());
    qv_set_exciter_mode_shadow(p(), 3);
    reset();
    EXPECT_EQ(impl->exciterMode.load(), 3);
    // The shadow accepts the value unchecked; the replacement by mode 1 shows up in the engine
    // after the reset.
    qv_set_exciter_mode_shadow(p(), 12);
    reset();
    EXPECT_EQ(impl->exciterMode.load(), 1) << "an unknown mode plays as the mallet";
    EXPECT_EQ(qv_get_exciter_mode_shadow(p()), 12) << "the shadow itself is kept";
}

} // namespace
