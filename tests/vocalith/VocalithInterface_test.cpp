/*
 * Drives the C interface of the voice and checks both what callers see and what happens behind the
 * handle. The handle is a plain pointer to the implementation, so tests can read its engine, onset
 * guard and built-in gesture rows after a call through the interface. Voices are mostly held by an
 * owning pointer that frees them through the interface. The creation, destruction and table-build
 * counters are shared by the whole process, so their starting values depend on which tests ran
 * earlier. Setters and syllable calls change the state that the next render turns into samples.
 */
#include "AllocationCounter.h"
#include "BuiltinSyllables.h"
#include "VocalithVoice.h"
#include "VocalithVoiceCounters.h"
#include "phonetics/planner/VowelTargets.h"
#include "vocalith.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {
struct VoiceDeleter {
    void operator()(VocalithVoiceImpl* v) const { vocalith_destroy(v); }
};
using Voice = std::unique_ptr<VocalithVoiceImpl, VoiceDeleter>;

// Null words give a voice without lyrics, on which indices from 1000 up have no syllable to refer
// to.
Voice make_voice(const char* words = nullptr, double rate = 48000.0, double female = 0.0,
                 double child = 0.0) {
    return Voice(vocalith_create_with_words(words, rate, female, child));
}

// Root mean square of the samples from index `from` on, which must not exceed the size. When it
// equals the size the sum is empty, and the divisor of at least 1 makes the result 0 instead of
// NaN.
double rms(const std::vector<float>& x, std::size_t from = 0) {
    double sum = 0.0;
    for (std::size_t i = from; i < x.size(); ++i) sum += double(x[i]) * x[i];
    return std::sqrt(sum / double(std::max<std::size_t>(1, x.size() - from)));
}

// Renders in host-sized pieces, with a shorter last one when the block does not divide the total:
// 1000 samples at 128 are seven full blocks and one of 104. The block must be positive or the loop
// would not advance.
std::vector<float> render(VocalithVoice v, int samples, int block = 128) {
    std::vector<float> out(static_cast<std::size_t>(samples));
    for (int at = 0; at < samples; at += block)
        vocalith_render(v, out.data() + at, std::min(block, samples - at));
    return out;
}
} // namespace

TEST(VocalithInterface, CountsEveryVoiceMadeAndFreed) {
    // Other tests in the process move these counters too, so only the differences are compared.
    // Destroying null must not count, hence one destruction after two calls.
    const auto created = vocalith_ffi::CreatedCount();
    const auto destroyed = vocalith_ffi::DestroyedCount();
    VocalithVoice v = vocalith_create(48000.0, 0.0, 0.0);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(vocalith_ffi::CreatedCount(), created + 1);
    vocalith_destroy(v);
    vocalith_destroy(nullptr);
    EXPECT_EQ(vocalith_ffi::DestroyedCount(), destroyed + 1);
}

// Warm-ups and voice makers racing for the shared tables: one of them builds, once; the others
// wait and then read the same tables (the same lyrics plan as on a voice made afterwards).
TEST(VocalithInterface, SharedTablesAreBuiltOnceWhicheverThreadComesFirst) {
    // If an earlier test already built the tables, the builder was some other thread, and its
    // identity can't be checked against the four below.
    const bool fresh = vocalith_ffi::TableBuildCount() == 0;
    const char* words = "quiet zorblax morning";
    std::array<std::int64_t, 4> tids{};
    std::array<int, 4> syllables{};
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // Each thread writes only its own array slots, and the joins make them visible to the
            // main thread, so no lock is needed. The spin on `ready` then releases all four
            // together to make the race likely.
            tids[static_cast<std::size_t>(t)] = static_cast<std::int64_t>(::gettid());
            ready.fetch_add(1);
            while (ready.load() < 4) std::this_thread::yield();
            // Threads 0 and 2 only warm up and leave their syllable count at 0, which is why just
            // slots 1 and 3 are compared at the end.
            if (t % 2 == 0) {
                vocalith_warm_up();
            } else {
                auto v = make_voice(words);
                syllables[static_cast<std::size_t>(t)] = static_cast<int>(vocalith_words_syllables(v.get()));
            }
        });
    for (auto& t : threads) t.join();
    // An absolute count, not a difference: it must be 1 whether the build happened here or in an
    // earlier test.
    EXPECT_EQ(vocalith_ffi::TableBuildCount(), 1);
    if (fresh) {
        EXPECT_NE(std::find(tids.begin(), tids.end(), vocalith_ffi::TableBuilderThread()), tids.end());
    }
    vocalith_warm_up();
    EXPECT_EQ(vocalith_ffi::TableBuildCount(), 1) << "a later call builds nothing";
    auto later = make_voice(words);
    const int expected = static_cast<int>(vocalith_words_syllables(later.get()));
    EXPECT_GE(expected, 5);
    EXPECT_EQ(syllables[1], expected);
    EXPECT_EQ(syllables[3], expected);
}

TEST(VocalithInterface, LeadTimesOfBuiltinAndLyricIndices) {
    auto plain = make_voice();
    EXPECT_FLOAT_EQ(vocalith_lead_ms(plain.get(), 3), 100.0f);
    // Indices below 1000 are built-in rows, clamped to the table: 500 reads the last row and -4
    // the first. Index 1000 starts the lyric range, which is empty on this voice, so its lead is
    // 0.
    EXPECT_FLOAT_EQ(vocalith_lead_ms(plain.get(), 500), 85.0f);
    EXPECT_FLOAT_EQ(vocalith_lead_ms(plain.get(), -4), 80.0f);
    EXPECT_FLOAT_EQ(vocalith_lead_legato_ms(plain.get(), 13), 110.0f);
    EXPECT_FLOAT_EQ(vocalith_lead_ms(plain.get(), 1000), 0.0f);
    EXPECT_FLOAT_EQ(vocalith_syllable_lead_ms(-1), 80.0f);
    EXPECT_FLOAT_EQ(vocalith_syllable_lead_ms(12), 100.0f);
    EXPECT_FLOAT_EQ(vocalith_syllable_lead_ms(99), 85.0f);

    // Five lyric syllables with onset classes 50, 75, 95, 75, 50 ms: index 1007 is syllable 2.
    auto sung = make_voice("a la sa ma a");
    ASSERT_EQ(vocalith_words_syllables(sung.get()), 5u);
    EXPECT_FLOAT_EQ(vocalith_lead_ms(sung.get(), 1007), 95.0f);
    EXPECT_FLOAT_EQ(vocalith_lead_ms(sung.get(), 1000), 50.0f);
    // Lyric indices wrap round the syllable count even at the top of the int range: 2147483647 -
    // 1000 leaves remainder 2 when divided by 5, so this is index 1002, the 95 ms syllable.
    EXPECT_FLOAT_EQ(vocalith_lead_ms(sung.get(), std::numeric_limits<int>::max()),
                    vocalith_lead_ms(sung.get(), 1000 + ((std::numeric_limits<int>::max() - 1000) % 5)));
}

TEST(VocalithInterface, WordOfEachLyricSyllable) {
    auto v = make_voice("la la ~ la");
    ASSERT_EQ(vocalith_words_syllables(v.get()), 3u);
    EXPECT_EQ(vocalith_words_word_of(v.get(), -3), 0);
    // The lone tilde sings no syllable but still takes a word number: the words are 0, 1, 2 (the
    // tilde) and 3, so syllable 2 belongs to word 3.
    EXPECT_EQ(vocalith_words_word_of(v.get(), 2), 3);
    // Unlike lead times, word lookup does not wrap: an index past the last syllable gives -1,
    // while a negative one reads as the first.
    EXPECT_EQ(vocalith_words_word_of(v.get(), 3), -1);
    auto none = make_voice("   \n ");
    EXPECT_EQ(vocalith_words_syllables(none.get()), 0u);
    auto broken = make_voice("la \xff\xfe la");
    EXPECT_EQ(vocalith_words_syllables(broken.get()), 2u) << "invalid UTF-8 separates words";
}

TEST(VocalithInterface, DefaultPitchFollowsTheBody) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        // Half female gives the geometric mean, sqrt(110 · 205) ≈ 150.1666 Hz, and a full child
        // share gives 260 whatever the female share. Negative and NaN shares count as 0. The
        // tolerance of 1e-4 covers the rounded literal.
        double female, child, hz;
    } cases[] = {{0, 0, 110.0},      {1, 0, 205.0},    {0.3, 1, 260.0},
                 {0.5, 0, 150.1666}, {-2, nan, 110.0}, {nan, 0, 110.0}};
    for (const auto& c : cases) {
        auto v = make_voice(nullptr, 44100.0, c.female, c.child);
        EXPECT_NEAR(vocalith_default_f0(v.get()), c.hz, 1e-4) << c.female << "," << c.child;
    }
}

TEST(VocalithInterface, GateIsClampedAndBadSetterValuesAreIgnored) {
    auto v = make_voice();
    auto& voice = v->engine.voice();
    vocalith_set_gate(v.get(), 2.0);
    EXPECT_EQ(voice.gate(), 1.5);
    vocalith_set_gate(v.get(), -1.0);
    EXPECT_EQ(voice.gate(), 0.0);
    vocalith_set_gate(v.get(), 0.7);
    vocalith_set_gate(v.get(), std::nan(""));
    EXPECT_EQ(voice.gate(), 0.7);

    vocalith_set_f0(v.get(), 196.0);
    vocalith_set_pressure(v.get(), 9.0);
    // Good values are in place first, so a rejected one shows as the earlier value surviving. Zero
    // is refused as a pitch just like NaN and infinity.
    const double inf = std::numeric_limits<double>::infinity();
    vocalith_set_f0(v.get(), std::nan(""));
    vocalith_set_f0(v.get(), 0.0);
    vocalith_set_f0(v.get(), inf);
    vocalith_set_pressure(v.get(), std::nan(""));
    vocalith_set_glide(v.get(), std::nan(""));
    vocalith_set_vibrato_rate(v.get(), inf);
    // The three tone values are judged separately: the bad first and last are dropped while 0.6 in
    // the middle still takes effect.
    vocalith_set_tone(v.get(), std::nan(""), 0.6, inf);
    EXPECT_EQ(voice.source().f0, 196.0);
    EXPECT_EQ(voice.source().pressure, 9.0);
    EXPECT_EQ(voice.source().pressedness, 0.6);
    EXPECT_TRUE(std::isfinite(voice.source().breathiness));
    EXPECT_TRUE(std::isfinite(voice.source().vibratoDepth));

    vocalith_syllable_on(v.get(), 0);
    // Glide and vibrato rate are not read back; a bad value kept there could only show in these
    // samples. The level is measured over the second 0.1 s, after the onset.
    const auto out = render(v.get(), 9600);
    for (float s : out) ASSERT_TRUE(std::isfinite(s));
    EXPECT_GT(rms(out, 4800), 1e-4) << "the voice still sings";
}

TEST(VocalithInterface, PresetVowelsSetTheRestTargetsOfTheBody) {
    auto v = make_voice(nullptr, 48000.0, 0.0, 0.0);
    struct Case {
        int index;
        const char* vowel;
    } cases[] = {{9, "o"}, {-2, "ɑ"}, {1, "i"}};
    for (const auto& c : cases) {
        vocalith_set_vowel(v.get(), c.index);
        const auto pattern = vocalith::planner::vowel_artic(c.vowel, 0.0, 0.0);
        ASSERT_TRUE(pattern);
        const auto& bank = v->engine.voice().bank();
        for (std::size_t slot = 0; slot < vocalith::kArticulatorCount; ++slot) {
            // A vowel may leave some articulators unset; the test makes no claim about those
            // slots.
            if (!(*pattern)[slot]) continue;
            const auto& lim = vocalith::kArticulatorLimits[slot];
            // The stored target is the vowel's value limited to the articulator's range, so the
            // expectation needs the same clamp.
            EXPECT_DOUBLE_EQ(bank.restTarget[slot], std::clamp(*(*pattern)[slot], lim.minimum, lim.maximum))
                << c.vowel << " slot " << slot;
        }
    }
}

TEST(VocalithInterface, OnsetSilencesBrieflyButLegatoNeverDoes) {
    auto v = make_voice();
    vocalith_set_gate(v.get(), 1.0);
    vocalith_syllable_on(v.get(), 1);
    // Half a second of sound lets the guard armed by the first onset run out, so the legato check
    // starts from an idle guard.
    render(v.get(), 24000);
    EXPECT_TRUE(v->guard.idle());

    vocalith_syllable_on_legato(v.get(), 2);
    EXPECT_TRUE(v->guard.idle());
    vocalith_syllable_on(v.get(), 2);
    // Rendering starts right at the onset, so the index is the sample's age: 144 to 575 is 3 to 12
    // ms at 48 kHz. Blocks of 100 make the silence span several block boundaries.
    const auto after = render(v.get(), 1000, 100);
    for (int p = 144; p < 576; ++p) ASSERT_EQ(after[p], 0.0f) << p;
}

TEST(VocalithInterface, SyllableCallsScheduleAtTheEngineTime) {
    auto v = make_voice();
    auto& score = v->engine.voice().score();
    // Moves the engine clock off zero; otherwise gestures scheduled without the time offset would
    // pass as well.
    render(v.get(), 4800);
    const double now = v->engine.voice().now();
    vocalith_syllable_on(v.get(), 5);
    const auto& on = v->builtin[5].on;
    ASSERT_EQ(score.size(), on.size());
    for (std::size_t i = 0; i < on.size(); ++i)
        EXPECT_DOUBLE_EQ(score.gestures()[i].onset, on[i].onset + now);

    const std::size_t before = score.size();
    // Resume ignores rows beyond the table instead of clamping them, unlike the lead-time and info
    // calls.
    vocalith_syllable_resume(v.get(), 16);
    EXPECT_EQ(score.size(), before) << "rows of 16 and more do nothing";
    vocalith_syllable_on(v.get(), 1234);
    EXPECT_EQ(score.size(), before) << "a lyric index on a voice without lyrics does nothing";
    EXPECT_TRUE(v->guard.idle() == false) << "the guard armed by the built-in onset keeps running";
    vocalith_syllable_off(v.get(), 1000); // no lyrics: releases only, adds nothing
    EXPECT_LE(score.size(), before);
}

TEST(VocalithInterface, SyllableInfoDescribesTheBuiltinRows) {
    auto v = make_voice();
    // The low two bits are flags, both set for row 12, and the bits above them hold the number of
    // onset gestures.
    const uint32_t row12 = vocalith_syllable_info(v.get(), 12);
    EXPECT_EQ(row12 & 3u, 3u);
    EXPECT_EQ(row12 >> 2, v->builtin[12].on.size());
    EXPECT_EQ(vocalith_syllable_info(v.get(), 400), vocalith_syllable_info(v.get(), 15));
}

TEST(VocalithInterface, SingingAllocatesNothing) {
    auto v = make_voice("hello world");
    VocalithTelemetry t{};
    std::vector<float> out(128);
    // The scope opens after the voice and buffers exist, so only the calls made while singing are
    // counted. The loop mixes lyric onsets with built-in legato and resume calls to cover both
    // sources of gestures.
    testing_support::AllocationScope scope;
    vocalith_set_f0(v.get(), 220.0);
    vocalith_set_gate(v.get(), 1.0);
    vocalith_set_tone(v.get(), 0.2, 0.5, 20.0);
    vocalith_set_vowel(v.get(), 3);
    for (int note = 0; note < 6; ++note) {
        vocalith_syllable_on(v.get(), 1000 + note);
        for (int b = 0; b < 40; ++b) vocalith_render(v.get(), out.data(), 128);
        vocalith_syllable_off(v.get(), 1000 + note);
        vocalith_syllable_on_legato(v.get(), note);
        vocalith_syllable_resume(v.get(), 3);
        for (int b = 0; b < 10; ++b) vocalith_render(v.get(), out.data(), 128);
        vocalith_telemetry(v.get(), &t);
    }
    EXPECT_EQ(scope.Count(), 0);
}

TEST(VocalithInterface, TelemetryLevelsRestartOnEveryCall) {
    auto v = make_voice();
    vocalith_set_gate(v.get(), 1.0);
    vocalith_syllable_on(v.get(), 0);
    render(v.get(), 9600);
    VocalithTelemetry first{}, second{};
    vocalith_telemetry(v.get(), &first);
    // Nothing is rendered between the two reads, so any level left in the second would be one the
    // first failed to reset. The section count describes the voice and stays.
    vocalith_telemetry(v.get(), &second);
    EXPECT_GT(first.output_level, 0.0f);
    EXPECT_GT(first.section_count, 0u);
    EXPECT_EQ(second.output_level, 0.0f);
    for (uint32_t i = 0; i < second.section_count; ++i) EXPECT_EQ(second.levels[i], 0.0f) << i;
    EXPECT_EQ(first.section_count, second.section_count);
}

TEST(VocalithInterface, NullHandlesAreHarmless) {
    // Filled with ones so that a write through a null handle would show.
    float buf[4] = {1, 1, 1, 1};
    vocalith_render(nullptr, buf, 4);
    vocalith_set_f0(nullptr, 200.0);
    vocalith_set_gate(nullptr, 1.0);
    vocalith_set_tone(nullptr, 1, 1, 1);
    vocalith_set_vowel(nullptr, 1);
    vocalith_set_fast(nullptr, 1);
    vocalith_syllable_on(nullptr, 1);
    vocalith_syllable_off(nullptr, 1);
    vocalith_syllable_resume(nullptr, 1);
    VocalithTelemetry t{};
    vocalith_telemetry(nullptr, &t);
    EXPECT_EQ(vocalith_default_f0(nullptr), 0.0);
    EXPECT_EQ(vocalith_lead_ms(nullptr, 0), 0.0f);
    EXPECT_EQ(vocalith_words_syllables(nullptr), 0u);
    EXPECT_EQ(vocalith_words_word_of(nullptr, 0), -1);
    EXPECT_EQ(vocalith_syllable_info(nullptr, 0), 0u);
    EXPECT_EQ(buf[0], 1.0f);
    // Pins the struct at 1308 bytes, so an added field or padding that changes its size fails
    // here.
    EXPECT_EQ(sizeof(VocalithTelemetry), 327u * 4u);
    auto v = make_voice();
    // With a valid handle, a null destination or a negative sample count must simply return;
    // surviving the calls is the whole check.
    vocalith_telemetry(v.get(), nullptr);
    vocalith_render(v.get(), nullptr, 16);
    vocalith_render(v.get(), buf, -3);
}
