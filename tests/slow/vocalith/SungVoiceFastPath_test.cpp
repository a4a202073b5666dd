// The fast sung voice against the reference one, rendered side by side from the same calls:
// phrases in English and Korean and the preset vowels held, for a male and a female body. The
// fast voice must keep the pitch, the formants and the level, stay close sample by sample and
// add no clicks; and it must sing for ten minutes on end without running away. Each case prints
// its figures.
#include "SignalFigures.h"
#include "vocalith.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <span>
#include <type_traits>
#include <string>
#include <vector>

namespace {

namespace sf = signal_figures;

// At 48 kHz a block of 128 samples lasts about 2.67 ms; every duration in these tests is rounded
// down to whole blocks.
constexpr double kRate = 48000.0;
constexpr int kBlock = 128;
// Ids of the words' syllables count up from here: with three syllables the tests use 1000, 1001
// and 1002.
constexpr int kFirstLyricSyllable = 1000;

struct Body {
    const char* name;
    double female, child;
    double f0;
};
// Both pitches, an octave apart, lie inside the 70 to 900 Hz range that compare_pitch searches.
constexpr std::array<Body, 2> kBodies{{{"male", 0.0, 0.0, 130.8}, {"female", 1.0, 0.0, 261.6}}};

struct VoiceDeleter {
    // unique_ptr skips this call for a null handle, so a failed creation needs no special case
    // here.
    void operator()(VocalithVoice v) const { vocalith_destroy(v); }
};
using Voice = std::unique_ptr<std::remove_pointer_t<VocalithVoice>, VoiceDeleter>;

// The same voice twice, reference and fast, driven by the same calls.
struct Pair {
    Voice reference, fast;
    std::vector<float> reference_out, fast_out;

    // Both voices get identical creation arguments, pitch and gate; the fast switch is the only
    // difference and is set before the first block is rendered. Any later call must go through
    // both(), or the comparison no longer measures the fast path alone.
    Pair(const char* words, const Body& body)
        : reference(vocalith_create_with_words(words, kRate, body.female, body.child)),
          fast(vocalith_create_with_words(words, kRate, body.female, body.child)) {
        vocalith_set_fast(fast.get(), 1);
        for (VocalithVoice v : {reference.get(), fast.get()}) {
            vocalith_set_f0(v, body.f0);
            vocalith_set_gate(v, 1.0);
        }
    }
    // The callable runs twice, reference first, so it must not use up its captures; it is
    // therefore not forwarded.
    template <typename F> void both(F&& call) {
        call(reference.get());
        call(fast.get());
    }
    // Output is appended, so successive calls build one continuous signal. Both vectors grow in
    // step, which keeps sample i of one aligned with sample i of the other, as difference_db
    // requires.
    void render(int blocks) {
        std::array<float, kBlock> out{};
        for (int b = 0; b < blocks; ++b) {
            vocalith_render(reference.get(), out.data(), kBlock);
            reference_out.insert(reference_out.end(), out.begin(), out.end());
            vocalith_render(fast.get(), out.data(), kBlock);
            fast_out.insert(fast_out.end(), out.begin(), out.end());
        }
    }
};

// Truncates to whole blocks: 0.05 s is 18.75 blocks, so 18 are rendered, or 48 ms.
int blocks_of(double seconds) { return static_cast<int>(seconds * kRate / kBlock); }

// Every syllable of the words as a note of 0.4 s and a short breath, then the voice closes.
Pair sing(const char* words, const Body& body) {
    Pair p(words, body);
    EXPECT_NE(p.reference, nullptr);
    EXPECT_NE(p.fast, nullptr);
    p.render(blocks_of(0.05));
    const int syllables = static_cast<int>(vocalith_words_syllables(p.reference.get()));
    // EXPECT is used because this function returns a value, and gtest's fatal ASSERT macros only
    // work in functions returning void.
    EXPECT_GT(syllables, 1) << words;
    for (int s = kFirstLyricSyllable; s < kFirstLyricSyllable + syllables; ++s) {
        p.both([&](VocalithVoice v) { vocalith_syllable_on(v, s); });
        p.render(blocks_of(0.4));
        p.both([&](VocalithVoice v) { vocalith_syllable_off(v, s); });
        p.render(blocks_of(0.05));
    }
    p.both([](VocalithVoice v) { vocalith_set_gate(v, 0.0); });
    // The closing tail stays in both outputs, so the release is compared too.
    p.render(blocks_of(0.3));
    return p;
}

struct Tolerances {
    static constexpr double kCents = 1.0;
    static constexpr double kLevelDb = 0.3;
    // A residue at 1 % of the reference's amplitude. This also bounds delay: a 261.6 Hz sine
    // shifted by one sample already differs by about -29 dB and would fail.
    static constexpr double kDifferenceDb = -40.0;
    // Relative, not in Hz: 509 against 500 Hz is 0.018 and passes.
    static constexpr double kFormant = 0.02;
};

// Level, difference, pitch and steps of one pair, printed and checked.
void expect_close(const std::string& name, std::span<const float> reference, std::span<const float> fast) {
    const double level = sf::db(sf::rms(fast) / sf::rms(reference));
    const double difference = sf::difference_db(reference, fast);
    const sf::PitchComparison pitch = sf::compare_pitch(reference, fast, kRate);
    const sf::Steps ref_steps = sf::sample_steps(reference), fast_steps = sf::sample_steps(fast);
    // A window of about 120 samples either side, so a burst that lands slightly earlier or later
    // in the reference still excuses the step.
    const std::size_t clicks = sf::new_clicks(reference, fast, static_cast<std::size_t>(0.0025 * kRate));
    // The worst frame and the step sizes are printed only; the checks below use the mean pitch,
    // the click count and the level figures.
    std::printf(
        "%-34s level %+.4f dB  difference %7.2f dB  pitch %+.4f cents (worst frame %.2f, %zu frames)  "
        "largest step %.4f (reference %.4f) = %.2f x usual, new clicks %zu\n",
        name.c_str(), level, difference, pitch.mean_cents, pitch.worst_cents, pitch.frames,
        fast_steps.largest, ref_steps.largest, fast_steps.largest / fast_steps.usual, clicks);
    EXPECT_GT(sf::rms(reference), 1e-3) << name << ": a silent render compares nothing";
    EXPECT_LE(std::fabs(level), Tolerances::kLevelDb) << name;
    EXPECT_LE(difference, Tolerances::kDifferenceDb) << name;
    // With no usable frames the mean is 0 cents, which would pass the pitch check without
    // measuring anything.
    EXPECT_GT(pitch.frames, 10u) << name;
    EXPECT_LE(std::fabs(pitch.mean_cents), Tolerances::kCents) << name;
    EXPECT_EQ(clicks, 0u) << name;
}

TEST(SungVoiceFastPath, PhrasesInEnglishAndKoreanStayCloseToTheReference) {
    const char* phrases[] = {"hello world", "sing a song of the sea", "안녕하세요 반갑습니다"};
    for (const Body& body : kBodies)
        for (const char* words : phrases) {
            const Pair p = sing(words, body);
            expect_close(std::string(body.name) + " \"" + words + "\"", p.reference_out, p.fast_out);
        }
}

TEST(SungVoiceFastPath, HeldVowelsKeepTheirFormants) {
    for (const Body& body : kBodies)
        for (int vowel = 0; vowel < 5; ++vowel) {
            // No syllable calls are needed: the constructor has already opened the gate, and the
            // vowel is set before the first block.
            Pair p(nullptr, body);
            p.both([&](VocalithVoice v) { vocalith_set_vowel(v, vowel); });
            p.render(blocks_of(1.5));
            const std::string name = std::string(body.name) + " vowel " + std::to_string(vowel);
            // The onset settles first; the second second is the held vowel.
            const auto from = static_cast<std::size_t>(0.5 * kRate);
            // The spans view p's vectors, so p must not render again while they are in use. 562
            // blocks give 71936 samples, leaving 47936 after the onset.
            const std::span<const float> reference = std::span<const float>(p.reference_out).subspan(from);
            const std::span<const float> fast = std::span<const float>(p.fast_out).subspan(from);
            expect_close(name, reference, fast);
            const std::vector<double> want = sf::formants(reference, kRate);
            const std::vector<double> got = sf::formants(fast, kRate);
            // formants may return fewer than three peaks; stopping here protects the indexing
            // below, and also ends the remaining vowels and bodies.
            ASSERT_EQ(want.size(), 3u) << name;
            ASSERT_EQ(got.size(), 3u) << name;
            std::printf("%-34s formants", name.c_str());
            for (std::size_t k = 0; k < 3; ++k) {
                const double off = got[k] / want[k] - 1.0;
                std::printf("  F%zu %.1f Hz %+.4f %%", k + 1, want[k], 100.0 * off);
                EXPECT_LE(std::fabs(off), Tolerances::kFormant) << name << " F" << k + 1;
            }
            std::printf("\n");
        }
}

// Ten minutes of phrases without a pause for breath: every sample finite, none beyond full scale,
// and the last minute no louder than the first.
TEST(SungVoiceFastPath, TenMinutesOfSingingStayFiniteAndBounded) {
    const Body& body = kBodies[0];
    Voice voice(vocalith_create_with_words("sing a song of the sea", kRate, body.female, body.child));
    ASSERT_NE(voice, nullptr);
    vocalith_set_fast(voice.get(), 1);
    vocalith_set_f0(voice.get(), body.f0);
    vocalith_set_gate(voice.get(), 1.0);
    const int syllables = static_cast<int>(vocalith_words_syllables(voice.get()));
    // Two or more syllables ensure that consecutive notes carry different ids, so the off and on
    // calls below never name the same one.
    ASSERT_GT(syllables, 1);
    const double notes[] = {130.8, 146.8, 164.8, 196.0, 220.0, 174.6};
    const int minute = blocks_of(60.0);
    const int note_blocks = blocks_of(0.3);
    std::array<float, kBlock> out{};
    double peak = 0.0, first_minute = 0.0, last_minute = 0.0;
    std::size_t not_finite = 0;
    for (int b = 0, note = 0; b < 10 * minute; ++b) {
        // Every 112 blocks, about 0.3 s, the previous syllable ends and the next starts with no
        // block rendered between. Note 0 has nothing to end; note 1 ends id 1000 and starts 1001.
        // Pitches and syllables wrap independently.
        if (b % note_blocks == 0) {
            const int s = kFirstLyricSyllable + note % syllables;
            if (note > 0) vocalith_syllable_off(voice.get(), kFirstLyricSyllable + (note - 1) % syllables);
            vocalith_set_f0(voice.get(), notes[note % std::size(notes)]);
            vocalith_syllable_on(voice.get(), s);
            ++note;
        }
        vocalith_render(voice.get(), out.data(), kBlock);
        for (float x : out) {
            if (!std::isfinite(x)) {
                // Counted and left out, since a single NaN would spoil the energy sum of its
                // minute.
                ++not_finite;
                continue;
            }
            peak = std::max(peak, static_cast<double>(std::fabs(x)));
            const double e = static_cast<double>(x) * x;
            // Blocks 0 to 22499 form the first minute and 202500 to 224999 the last, so both sums
            // share one divisor.
            if (b < minute) first_minute += e;
            if (b >= 9 * minute) last_minute += e;
        }
    }
    const double first = std::sqrt(first_minute / (minute * kBlock));
    const double last = std::sqrt(last_minute / (minute * kBlock));
    std::printf("ten minutes: peak %.4f, first minute rms %.4f, last minute rms %.4f\n", peak, first, last);
    EXPECT_EQ(not_finite, 0u);
    EXPECT_LE(peak, 1.0);
    EXPECT_GT(first, 1e-3);
    // Within a factor of two, about 6 dB, either way: the upper bound catches slow growth, the
    // lower one a voice that fades out.
    EXPECT_LE(last, 2.0 * first);
    EXPECT_GE(last, 0.5 * first);
}

} // namespace
