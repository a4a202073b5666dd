// Every sample of a few sung phrases, pinned by a hash of their bits: several bodies, the preset
// vowels, fricatives, stops, nasals and the four-voice chord the engine sings. The voice's
// network and tract are sped up by rearranging how the same arithmetic runs (lanes, skipped
// repeats, fused passes); any change of order or of a single operation changes a bit somewhere in
// these phrases, which this test then reports with the first phrase that moved.
//
// The hashes were taken with this tree's build settings (no contraction, no fast math) on
// x86-64 with the four-lane network passes; the two-lane passes give the same bits (compared
// sample by sample in the network's own tests).
#include "vocalith.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 128;
constexpr int kFirstLyricSyllable = 1000;

// FNV-1a over the bits of every sample.
struct SampleHash {
    std::uint64_t value = 0xcbf29ce484222325ULL;
    float peak = 0.0f;
    void add(float x) {
        peak = std::max(peak, std::fabs(x));
        std::uint32_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        for (int i = 0; i < 4; ++i) {
            value ^= (bits >> (8 * i)) & 0xffu;
            value *= 0x100000001b3ULL;
        }
    }
};

struct OwnedVoice {
    VocalithVoice handle;
    explicit OwnedVoice(VocalithVoice v) : handle(v) {}
    OwnedVoice(const OwnedVoice&) = delete;
    OwnedVoice& operator=(const OwnedVoice&) = delete;
    ~OwnedVoice() { vocalith_destroy(handle); }
};

// Voices sung together: each renders its block in turn, and every sample of each goes into the
// hash in that order.
void render(const std::vector<VocalithVoice>& voices, int blocks, SampleHash& hash) {
    std::array<float, kBlock> out{};
    for (int b = 0; b < blocks; ++b)
        for (VocalithVoice v : voices) {
            vocalith_render(v, out.data(), kBlock);
            for (float x : out) hash.add(x);
        }
}

struct Phrase {
    const char* name;
    const char* words; // null: the built-in syllables below
    double female, child;
    std::vector<double> f0; // one voice per pitch
    std::vector<int> syllables;
    int vowel; // preset vowel before the first note, or -1
    std::uint64_t hash;
};

std::uint64_t sing(const Phrase& p) {
    std::vector<std::unique_ptr<OwnedVoice>> owned;
    std::vector<VocalithVoice> voices;
    for (double f0 : p.f0) {
        owned.push_back(
            std::make_unique<OwnedVoice>(vocalith_create_with_words(p.words, kRate, p.female, p.child)));
        VocalithVoice v = owned.back()->handle;
        EXPECT_NE(v, nullptr);
        vocalith_set_f0(v, f0);
        vocalith_set_gate(v, 1.0);
        if (p.vowel >= 0) vocalith_set_vowel(v, p.vowel);
        voices.push_back(v);
    }
    SampleHash hash;
    render(voices, 8, hash);
    for (int s : p.syllables) {
        for (VocalithVoice v : voices) vocalith_syllable_on(v, s);
        render(voices, 60, hash);
        for (VocalithVoice v : voices) vocalith_syllable_off(v, s);
        render(voices, 12, hash);
    }
    for (VocalithVoice v : voices) vocalith_set_gate(v, 0.0);
    render(voices, 40, hash);
    EXPECT_GT(hash.peak, 0.05f) << p.name << ": a silent phrase would pin nothing";
    return hash.value;
}

std::string hex(std::uint64_t x) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%016llxULL", static_cast<unsigned long long>(x));
    return text;
}

TEST(SungPhraseSamples, EverySampleOfEachPhraseKeepsItsBits) {
    const int l = kFirstLyricSyllable;
    // clang-format off
    const Phrase phrases[] = {
        {"fricatives and liquids, low male voice", "she sells sea shells", 0.0, 0.0, {130.8},
         {l, l + 1, l + 2, l + 3}, -1, 0x73b42fbc1acf0272ULL},
        {"nasals, female voice", "many moons ago", 1.0, 0.0, {392.0},
         {l, l + 1, l + 2, l + 3, l + 4}, -1, 0x9a19c96d95bcb995ULL},
        {"stops, child voice", "take the pot back", 0.0, 1.0, {523.3},
         {l, l + 1, l + 2, l + 3}, -1, 0xb3caa935f84f1f44ULL},
        {"built-in syllables on the preset vowels, mixed body", nullptr, 0.4, 0.2, {246.9},
         {3, 5, 7, 10, 12, 13}, 2, 0x897142a48d34ecd0ULL},
        {"four-voice chord to words", "hello world", 0.0, 0.0, {130.8, 164.8, 196.0, 261.6},
         {l, l + 1, l + 2}, -1, 0x4f1a60dd135522c6ULL},
    };
    // clang-format on
    for (const Phrase& p : phrases) EXPECT_EQ(hex(sing(p)), hex(p.hash)) << p.name;
}

} // namespace
