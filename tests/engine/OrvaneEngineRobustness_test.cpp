// What a host or a fuzzer can throw at the engine: long silent tails (subnormal numbers), sample
// rates far outside any audio device, controller ranges that overflow a float, and control
// writes that land while the audio thread reads.
#include "AutoSequencer.h"
#include "EngineTestSupport.h"
#include "OrvaneEngineImpl.h"
#include "orve_handle.h"

#include "ScopedFlushDenormals.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

using Orvane::FromHandle;

namespace {

bool Subnormal(float x) { return std::fpclassify(x) == FP_SUBNORMAL; }

TEST(EngineFloatingPoint, ALongTailNeverReachesTheOutputAsSubnormalNumbers) {
    EnginePtr e = MakeEngine(512, 48000.0);
    orve_set_resonator_model(e.get(), 0);
    orve_set_delay_mix(e.get(), 0.4f); // every feedback path of the chain rings out
    orve_note_on_host(e.get(), 60.0f, 127);
    StereoBlock out(512);
    int subnormals = 0;
    for (int block = 0; block < 48000 * 40 / 512; ++block) {
        if (block == 20) orve_note_off_host(e.get(), 60.0f);
        orve_render(e.get(), nullptr, out.left.data(), out.right.data(), out.frames());
        for (int i = 0; i < out.frames(); ++i) subnormals += Subnormal(out.left[i]) + Subnormal(out.right[i]);
    }
    EXPECT_EQ(subnormals, 0);
}

// The controller map calls the host back from inside the render call, so the callback sees the
// floating-point mode the whole block runs with.
void RecordFlushMode(void* context, int, float) {
    *static_cast<bool*>(context) = fpenv::ScopedFlushDenormals::active();
}

TEST(EngineFloatingPoint, BlocksRunWithSubnormalsFlushed) {
    EnginePtr e = MakeEngine(64, 48000.0);
    bool flushing = false;
    orve_midi_cc_set_apply(e.get(), RecordFlushMode, &flushing);
    orve_midi_cc_learn(e.get(), 20, 5, 0, 0.0f, 1.0f);
    StereoBlock out(64);
    using RenderCall = void (*)(OrvaneEngine*, StereoBlock&);
    const RenderCall calls[] = {
        [](OrvaneEngine* x, StereoBlock& o) { orve_render(x, nullptr, o.left.data(), o.right.data(), 64); },
        [](OrvaneEngine* x, StereoBlock& o) {
            orve_render_ex(x, nullptr, nullptr, nullptr, o.left.data(), o.right.data(), 64);
        },
        [](OrvaneEngine* x, StereoBlock& o) {
            orve_render_fx(x, nullptr, nullptr, nullptr, o.left.data(), o.right.data(), 64);
        },
    };
    for (RenderCall call : calls) {
        flushing = false;
        orve_midi_cc_in(e.get(), 0, 20, 100);
        call(e.get(), out);
        EXPECT_TRUE(flushing);
        EXPECT_FALSE(fpenv::ScopedFlushDenormals::active()) << "given back after the block";
    }
}

#if defined(__x86_64__) || defined(__i386__)
TEST(EngineFloatingPoint, RenderCallsGiveTheCallersModeBack) {
    EnginePtr e = MakeEngine(64, 48000.0);
    StereoBlock out(64);
    const unsigned original = _mm_getcsr();
    for (unsigned callerMode : {original & ~0x8040u, original | 0x8040u}) {
        _mm_setcsr(callerMode);
        orve_render(e.get(), nullptr, out.left.data(), out.right.data(), 64);
        EXPECT_EQ(_mm_getcsr(), callerMode);
        orve_render_ex(e.get(), nullptr, out.left.data(), out.right.data(), out.left.data(), out.right.data(),
                       64);
        EXPECT_EQ(_mm_getcsr(), callerMode);
        orve_render_fx(e.get(), nullptr, out.left.data(), out.right.data(), out.left.data(), out.right.data(),
                       64);
        EXPECT_EQ(_mm_getcsr(), callerMode);
        orve_debug_render_exciter_source_for_test(1, out.left.data(), 64, 48000.0f, 440.0f, 0.5f, 0.5f, 0.5f,
                                                  0.0f);
        EXPECT_EQ(_mm_getcsr(), callerMode);
    }
    _mm_setcsr(original);
    EXPECT_FALSE(fpenv::ScopedFlushDenormals::active()) << "the test runner itself does not flush";
}
#endif

TEST(EngineSampleRate, RatesOutsideTheSupportedRangeAreRefused) {
    const double refused[] = {0.0, -48000.0, NAN, INFINITY, -INFINITY, 7999.0, 768001.0, 1e9};
    for (double rate : refused) {
        EXPECT_EQ(orve_create(256, rate), nullptr) << rate;
        EXPECT_FALSE(orve_sample_rate_supported(rate)) << rate;
    }
    for (double rate : {ORVE_MIN_SAMPLE_RATE, 44100.0, ORVE_MAX_SAMPLE_RATE}) {
        EnginePtr e = MakeEngine(256, rate);
        EXPECT_NE(e, nullptr) << rate;
    }
}

TEST(EngineSampleRate, PrepareWithARefusedRateLeavesTheEngineAsItWas) {
    EnginePtr e = MakeEngine(256, 48000.0);
    orve_note_on_host(e.get(), 60.0f, 120);
    StereoBlock out(256);
    orve_render(e.get(), nullptr, out.left.data(), out.right.data(), out.frames());
    orve_prepare(e.get(), INFINITY, 64);
    orve_prepare(e.get(), 0.0, 64);
    orve_prepare(e.get(), NAN, 64);
    const auto* engine = FromHandle(e.get());
    EXPECT_EQ(engine->sampleRate, 48000.0);
    EXPECT_EQ(engine->maxBlock, 256);
    // The note keeps ringing: no reset happened.
    float peak = 0.0f;
    orve_render(e.get(), nullptr, out.left.data(), out.right.data(), out.frames());
    for (float x : out.left) peak = std::max(peak, std::fabs(x));
    EXPECT_GT(peak, 1e-3f);
}

struct Received {
    std::vector<float> values;
};

void Record(void* context, int /*target*/, float value) {
    static_cast<Received*>(context)->values.push_back(value);
}

TEST(EngineMidiControllers, RangesThatOverflowAFloatNeverSendANonFiniteValue) {
    EnginePtr e = MakeEngine(64, 48000.0);
    Received received;
    orve_midi_cc_set_apply(e.get(), Record, &received);
    StereoBlock out(64);
    auto play = [&](int cc, std::initializer_list<int> values) {
        for (int v : values) {
            orve_midi_cc_in(e.get(), 0, cc, v);
            orve_render(e.get(), nullptr, out.left.data(), out.right.data(), 64); // glides run per render
        }
        for (int i = 0; i < 50; ++i) orve_render(e.get(), nullptr, out.left.data(), out.right.data(), 64);
    };
    orve_midi_cc_learn(e.get(), 20, 5, 0, -FLT_MAX, FLT_MAX);
    play(20, {0, 127, 0, 64, 127, 1});
    // The same range through the stored text; the decode resets the map, and the glide starts anew.
    orve_midi_cc_overrides_decode(e.get(), "20=L,5,0,ff7fffff,7f7fffff;");
    play(20, {127, 0, 127, 30});
    ASSERT_FALSE(received.values.empty());
    for (float v : received.values) EXPECT_TRUE(std::isfinite(v)) << v;
    // The glide heads for the last value sent, about -0.53 of the full range.
    EXPECT_LT(received.values.back(), -0.5f * FLT_MAX);
}

TEST(EngineControlHandOver, StrumShapeChangesOnlyAtTheNextRender) {
    EnginePtr e = MakeEngine(64, 48000.0);
    auto* engine = FromHandle(e.get());
    const std::size_t before = engine->strum.burstLength();
    orve_set_strum_character(e.get(), 1.0f, 30.0f, 3.0f, 350.0f, 200.0f, 4.0f, true);
    EXPECT_EQ(engine->strum.burstLength(), before) << "the audio thread may be reading it";
    StereoBlock out(64);
    orve_render(e.get(), nullptr, out.left.data(), out.right.data(), 64);
    EXPECT_EQ(engine->strum.burstLength(), 9600u); // 200 ms at 48 kHz
}

TEST(EngineControlHandOver, NoteTableWritesNeverTouchTheTableBeingPlayed) {
    Orvane::AutoSequencer sequencer;
    const float first[] = {40.0f, 41.0f, 42.0f};
    sequencer.SetNoteTable(first, 3);
    sequencer.takeNoteTable();
    // Two writes before the audio thread looks again: the table it plays stays whole.
    const float second[] = {70.0f, 71.0f};
    const float third[] = {80.0f, 81.0f, 82.0f, 83.0f};
    sequencer.SetNoteTable(second, 2);
    sequencer.SetNoteTable(third, 4);
    ASSERT_EQ(sequencer.tableCount(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(sequencer.tableEntry(i), first[i]);
    sequencer.takeNoteTable();
    ASSERT_EQ(sequencer.tableCount(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(sequencer.tableEntry(i), third[i]);
    sequencer.takeNoteTable(); // nothing new: the same table stays
    EXPECT_EQ(sequencer.tableEntry(3), 83.0f);
}

} // namespace

namespace {

// Found by the call-sequence fuzzer: with the auto-player locked to the host, a host beat so
// large that one grid step no longer changes it made the step loop run for ever.
TEST(EngineAutoPlayer, AHugeHostBeatPositionNeverHangsTheBlock) {
    EnginePtr e = MakeEngine(256, 48000.0);
    orve_auto_set_enabled(e.get(), 1);
    orve_auto_set_sync(e.get(), 1);
    StereoBlock out(256);
    for (double beat : {0.0, 1e30, 2e30, -1e300, 1e300, 4.0}) {
        orve_auto_set_host_beat_position(e.get(), beat);
        orve_render(e.get(), nullptr, out.left.data(), out.right.data(), out.frames());
    }
    for (float x : out.left) EXPECT_TRUE(std::isfinite(x));
}

} // namespace
