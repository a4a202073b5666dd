/*
 * Renders blocks through the three entry points, orve_render, orve_render_ex and orve_render_fx,
 * and checks what comes out as well as the engine's own counters. A long host block is cut into
 * sub-blocks no larger than the prepared size, and the scope rings count every frame written. Many
 * tests mute the texture and reverb so that a through input reaches the limiter unchanged and
 * exact output values can be compared. The later tests count heap allocations during rendering and
 * follow a single voice with bloom over a long silence.
 */
#include "AllocationCounter.h"
#include "EngineTestSupport.h"
#include "OrvaneEngineImpl.h"
#include "SoftLimiter.h"
#include "orve_handle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Orvane::FromHandle;

namespace {
// An engine whose output is the limited through input: dry texture path, dry reverb.
EnginePtr makeThroughEngine(int32_t block) {
    EnginePtr e = MakeEngine(block, 48000.0);
    orve_set_texture_mix(e.get(), 0.0f);
    orve_set_reverb_mix(e.get(), 0.0f);
    return e;
}
} // namespace

TEST(EngineRender, LongHostBlocksAreCutIntoSubBlocksWithOneModulationTick) {
    EnginePtr e = MakeEngine(512, 48000.0);
    // Prepares the engine again with a smaller block, so the 1000 frames below split into 256 +
    // 256 + 256 + 232. Modulation still advances once for the whole call, not once per sub-block.
    orve_prepare(e.get(), 48000.0, 256);
    auto* engine = FromHandle(e.get());
    const uint64_t ticksBefore = engine->stats.modTicks;
    StereoBlock out(1000);
    orve_render(e.get(), nullptr, out.left.data(), out.right.data(), 1000);
    EXPECT_EQ(engine->stats.modTicks, ticksBefore + 1);
    ASSERT_EQ(engine->stats.lastSubBlockCount, 4);
    EXPECT_EQ(engine->stats.lastSubBlocks[0], 256);
    EXPECT_EQ(engine->stats.lastSubBlocks[1], 256);
    EXPECT_EQ(engine->stats.lastSubBlocks[2], 256);
    EXPECT_EQ(engine->stats.lastSubBlocks[3], 232);
    EXPECT_EQ(engine->scopeOutput.counter.load(), 1000u);
}

TEST(EngineRender, NothingHappensForEmptyBlocksOrMissingOutputs) {
    EnginePtr e = MakeEngine(64, 48000.0);
    auto* engine = FromHandle(e.get());
    // The buffer starts at 5.0, a value the limited output cannot reach, so finding it unchanged
    // proves that nothing was written.
    StereoBlock out(64, 5.0f);
    const uint64_t ticks = engine->stats.modTicks;
    orve_render(e.get(), nullptr, out.left.data(), out.right.data(), 0);
    orve_render(e.get(), nullptr, out.left.data(), out.right.data(), -3);
    orve_render(e.get(), nullptr, nullptr, out.right.data(), 64);
    orve_render_ex(e.get(), nullptr, nullptr, nullptr, out.left.data(), nullptr, 64);
    orve_render_fx(nullptr, nullptr, nullptr, nullptr, out.left.data(), out.right.data(), 64);
    EXPECT_EQ(engine->stats.modTicks, ticks);
    EXPECT_EQ(out.left[0], 5.0f);
    EXPECT_EQ(engine->scopeOutput.counter.load(), 0u);
}

TEST(EngineRender, LimiterBendsOnlyAboveThresholdAndNeverExceedsOne) {
    // Up to 0.85 the signal passes bit for bit. Above that, 0.9 gives 0.898227, which fits 0.85 +
    // 0.15 * tanh(0.05 / 0.15). For 3.0 and 1e30 the curve has saturated, so the output is exactly
    // 1.
    struct Case {
        float in, out;
        float tolerance;
    } cases[] = {
        {3.0f, 1.0f, 0.0f},       {-3.0f, -1.0f, 0.0f}, {0.85f, 0.85f, 0.0f}, {-0.85f, -0.85f, 0.0f},
        {0.9f, 0.898227f, 2e-6f}, {0.5f, 0.5f, 0.0f},   {1e30f, 1.0f, 0.0f},
    };
    EnginePtr e = makeThroughEngine(16);
    for (const Case& c : cases) {
        StereoBlock in(16, c.in), out(16);
        // The right channel carries the negated input, so each case also checks that the curve is
        // symmetric about zero.
        for (int i = 0; i < 16; ++i) in.right[i] = -c.in;
        orve_render_fx(e.get(), nullptr, in.left.data(), in.right.data(), out.left.data(), out.right.data(),
                       16);
        EXPECT_NEAR(out.left[15], c.out, c.tolerance) << c.in;
        EXPECT_NEAR(out.right[15], -c.out, c.tolerance) << c.in;
        if (c.tolerance == 0.0f) {
            EXPECT_EQ(out.left[15], c.out) << c.in;
        }
    }
    // This is 1 - 0.85 in single precision rather than 0.15, so that threshold plus headroom comes
    // to exactly 1.
    EXPECT_EQ(Orvane::kLimiterHeadroom, 0.14999998f);
}

TEST(EngineRender, NonFiniteThroughInputNeverPoisonsTheChain) {
    EnginePtr e = makeThroughEngine(32);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    StereoBlock bad(32), out(32);
    // Mixes NaN with infinities of both signs, in different patterns on the two sides, so that
    // each kind of bad value meets the chain.
    for (int i = 0; i < 32; ++i) {
        bad.left[i] = (i % 2) ? nan : inf;
        bad.right[i] = (i % 3) ? -inf : nan;
    }
    std::vector<float> badExciter(32, nan);
    orve_render_fx(e.get(), badExciter.data(), bad.left.data(), bad.right.data(), out.left.data(),
                   out.right.data(), 32);
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(out.left[i], 0.0f);
        EXPECT_EQ(out.right[i], 0.0f);
    }
    // The exciter input was sanitised before its clamp: no full-scale excitation.
    auto* engine = FromHandle(e.get());
    EXPECT_EQ(engine->excitation[0], 0.0f);

    // The same engine is used again on purpose: a NaN kept in any filter or delay state on this
    // path would show up here. The level 0.25 is below the limiter threshold, so it must return
    // exactly.
    StereoBlock good(32, 0.25f);
    orve_render_fx(e.get(), nullptr, good.left.data(), good.right.data(), out.left.data(), out.right.data(),
                   32);
    EXPECT_EQ(out.left[31], 0.25f);
    EXPECT_EQ(out.right[31], 0.25f);
}

TEST(EngineRender, EffectModeDecidesWhetherTheThroughInputIsDry) {
    EnginePtr e = makeThroughEngine(32);
    StereoBlock in(32, 0.5f), out(32);
    orve_render_ex(e.get(), nullptr, in.left.data(), in.right.data(), out.left.data(), out.right.data(), 32);
    EXPECT_EQ(out.left[10], 0.0f) << "instrument mode: the dry signal is the (silent) resonator bus";
    orve_render_fx(e.get(), nullptr, in.left.data(), in.right.data(), out.left.data(), out.right.data(), 32);
    EXPECT_EQ(out.left[10], 0.5f);
    // A through input without its partner is ignored.
    orve_render_fx(e.get(), nullptr, in.left.data(), nullptr, out.left.data(), out.right.data(), 32);
    EXPECT_EQ(out.left[10], 0.0f);
}

TEST(EngineRender, TextureMixBlendsTheParticlesOutputWithTheDrySignal) {
    EnginePtr e = makeThroughEngine(32);
    orve_set_texture_mix(e.get(), 0.25f);
    StereoBlock in(32, 0.4f), out(32);
    orve_render_fx(e.get(), nullptr, in.left.data(), in.right.data(), out.left.data(), out.right.data(), 32);
    EXPECT_FLOAT_EQ(out.left[5], 0.4f * 0.75f); // silent particles output, 75 % dry
}

TEST(EngineRender, ScopeRingsAdvanceEveryBlock) {
    EnginePtr e = MakeEngine(100, 48000.0);
    auto* engine = FromHandle(e.get());
    StereoBlock out(100);
    // 25 blocks of 100 frames make 2500. All rings must advance alike, even those whose stage is
    // silent, so that one index means the same moment in each of them.
    for (int block = 0; block < 25; ++block)
        orve_render(e.get(), nullptr, out.left.data(), out.right.data(), 100);
    for (const auto* ring : {&engine->scopeOutput, &engine->scopeDry, &engine->scopeCloud,
                             &engine->scopeResonatorA, &engine->scopeResonatorB, &engine->scopeReverb})
        EXPECT_EQ(ring->counter.load(), 2500u);
    EXPECT_EQ(engine->scopeExciter.counter.load(), 2500u);
}

TEST(EngineRender, ParityModeSkipsTheEffectsAndWritesAZeroReverbScope) {
    EnginePtr e = MakeEngine(64, 48000.0);
    auto* engine = FromHandle(e.get());
    engine->SetResonatorParity(true);
    StereoBlock in(64, 0.3f), out(64);
    orve_render_fx(e.get(), nullptr, in.left.data(), in.right.data(), out.left.data(), out.right.data(), 64);
    // Texture mix is forced to 0 and the dry path is the through input in effect mode.
    EXPECT_EQ(out.left[0], 0.3f);
    // The reverb ring still moves on by the full 64 frames although the stage is skipped, which
    // keeps it in step with the others.
    EXPECT_EQ(engine->scopeReverb.counter.load(), 64u);
    EXPECT_EQ(engine->scopeReverb.Read(10, 0), 0.0f);
}

TEST(EngineRender, WidthRampsToMonoOverExactlyOneSubBlock) {
    EnginePtr e = MakeEngine(8, 48000.0);
    auto* engine = FromHandle(e.get());
    // Sets the target directly. The ramp value follows during rendering and must land on exactly 0
    // after the single 8-frame sub-block, hence the comparison without a tolerance.
    engine->voiceWidth = 0.0f;
    StereoBlock out(8);
    orve_render(e.get(), nullptr, out.left.data(), out.right.data(), 8);
    EXPECT_EQ(engine->voiceWidthRamp, 0.0f);
}

TEST(EngineRender, RenderingAllocatesNothingAfterPrepare) {
    for (int32_t block : {1, 64, 512, 4096}) {
        EnginePtr e = MakeEngine(block, 48000.0);
        orve_set_texture_mix(e.get(), 0.5f);
        FromHandle(e.get())->cloudEngine = 1; // cover the granular branch too
        // Three prepared blocks plus 7 frames, for example 199 frames at block 64, so every call
        // needs several sub-blocks and an uneven last one.
        StereoBlock in(3 * block + 7, 0.2f), out(3 * block + 7);
        std::vector<float> exciter(out.frames(), 0.1f);
        // Opened only after all buffers exist, because their own allocations would be counted too.
        testing_support::AllocationScope scope;
        for (int pass = 0; pass < 3; ++pass) {
            orve_render(e.get(), exciter.data(), out.left.data(), out.right.data(), out.frames());
            orve_render_ex(e.get(), nullptr, in.left.data(), in.right.data(), out.left.data(),
                           out.right.data(), out.frames());
            orve_render_fx(e.get(), exciter.data(), in.left.data(), in.right.data(), out.left.data(),
                           out.right.data(), out.frames());
            // The passes run with engine 1, then 0, then 1 again, so switching in both directions
            // falls inside the counted scope.
            FromHandle(e.get())->cloudEngine = pass % 2;
        }
        EXPECT_EQ(scope.Count(), 0) << "block " << block;
    }
}

TEST(AllocationCounter, SeesAllocationsInsideItsScope) {
    testing_support::AllocationScope scope;
    auto* p = new int(3);
    std::vector<float> v(100);
    delete p;
    // One for the int and one for the vector's storage; the delete does not count. Without this
    // check, a counter that never counted would let the test above pass.
    EXPECT_EQ(scope.Count(), 2);
}

TEST(EngineRender, TheBloomIntoASingleVoiceStaysBelowFullScaleAndEnds) {
    // The held bloom level into one resonator voice, the layer voice or the played one, with and
    // without the played voice's own exciter: a short phrase, then 25 s with nothing played. One
    // voice used to carry the level's slow motion round the loop until the output sat at full scale.
    struct Case {
        const char* name;
        int parallelMode;
        bool internalExciter;
    } const cases[] = {
        {"layer voice", 1, true}, {"played voice", 0, true}, {"played voice, no exciter", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EnginePtr e = MakeEngine(256);
        orve_set_resonator_model(e.get(), 1);
        orve_set_resonator_polyphony(e.get(), 1);
        orve_set_resonator_damping(e.get(), 0.4f);
        orve_set_parallel_mode(e.get(), c.parallelMode);
        orve_set_internal_exciter(e.get(), c.internalExciter);
        orve_set_bloom(e.get(), 0.7f);
        orve_set_texture_mix(e.get(), 0.8f);
        StereoBlock out(256);
        constexpr int kNotes[6] = {48, 55, 60, 64, 67, 72};
        constexpr int kBlocksPerStep = 47; // about 0.25 s
        // 5062 blocks, about 27 s: eight steps of 0.25 s for the phrase, then some 25 s of
        // silence.
        const int blocks = 48000 * 27 / 256;
        double peak = 0.0, endPeak = 0.0;
        for (int block = 0; block < blocks; ++block) {
            const int step = block / kBlocksPerStep;
            if (block % kBlocksPerStep == 0 && step < 8) {
                // Each note is released two steps after it starts, so neighbouring notes overlap
                // on the one voice. Steps 6 and 7 only release the last two notes.
                if (step >= 2) orve_note_off_host(e.get(), static_cast<float>(kNotes[step - 2]));
                if (step < 6) orve_note_on_host(e.get(), static_cast<float>(kNotes[step]), 100);
            }
            orve_render(e.get(), nullptr, out.left.data(), out.right.data(), 256);
            for (int i = 0; i < 256; ++i) {
                const double v = std::max(std::fabs(out.left[i]), std::fabs(out.right[i]));
                peak = std::max(peak, v);
                // The last 2 s are 375 blocks, so the end peak is taken from block 4687 onwards.
                if (block >= blocks - 48000 * 2 / 256) endPeak = std::max(endPeak, v);
            }
        }
        // -1 dB is a peak of about 0.89, and -60 dB is 0.001. The 1e-12 in the second check keeps
        // the logarithm finite when the tail is completely silent.
        EXPECT_LT(20.0 * std::log10(peak), -1.0);
        EXPECT_LT(20.0 * std::log10(endPeak + 1e-12), -60.0) << "the last 2 s";
    }
}
