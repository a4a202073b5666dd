/*
 * Checks a linear congruential generator whose output word is its new 32-bit state, first through
 * single draws and then through its faster routes. Draws normally advance one process-wide state,
 * but a ScopedStream redirects them to a caller's variable. A Run keeps the state in a local copy,
 * so it has to be flushed before other code draws or reads the state, and reloaded afterwards.
 * Every route must yield the same words in the same order.
 */
#include "dspkit/Random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace {

TEST(Random, FirstDrawFromTheInitialStateIsTheAdvancedState) {
    EXPECT_EQ(dspkit::Random::kInitialState, 33u);
    dspkit::Random::Seed(dspkit::Random::kInitialState);
    // One step is state x 1664525 + 1013904223 modulo 2^32: 33 x 1664525 = 54929325, and the sum
    // is 1068833548.
    EXPECT_EQ(dspkit::Random::GetWord(), 1068833548u);
    EXPECT_EQ(dspkit::Random::State(), 1068833548u);
}

TEST(Random, SeedingReplaysTheSameSequence) {
    dspkit::Random::Seed(12345);
    uint32_t first[8];
    for (uint32_t& w : first) w = dspkit::Random::GetWord();
    dspkit::Random::Seed(12345);
    for (uint32_t w : first) EXPECT_EQ(dspkit::Random::GetWord(), w);
}

TEST(Random, FloatIsTheNewStateScaledToTheUnitInterval) {
    dspkit::Random::Seed(33);
    const float f = dspkit::Random::GetFloat();
    EXPECT_FLOAT_EQ(f, 1068833548.0f / 4294967296.0f);
    EXPECT_EQ(dspkit::Random::State(), 1068833548u);
}

TEST(Random, FloatNeverReachesOne) {
    EXPECT_EQ(dspkit::Random::WordToFloat(0u), 0.0f);
    EXPECT_LT(dspkit::Random::WordToFloat(0xFFFFFFFFu), 1.0f);
    // A float holds 24 significant bits, so this word lies halfway between 0xFFFFFF00 and 2^32,
    // and rounding to even picks 2^32. Scaling that would give exactly 1, so the conversion has to
    // hold it below.
    EXPECT_LT(dspkit::Random::WordToFloat(0xFFFFFF80u), 1.0f);
    EXPECT_GT(dspkit::Random::WordToFloat(0xFFFFFF80u), 0.99999f);
}

TEST(Random, DrawsAreSpreadOverTheUnitInterval) {
    dspkit::Random::Seed(33);
    int buckets[10] = {};
    const int draws = 100000;
    for (int i = 0; i < draws; ++i) {
        const float x = dspkit::Random::GetFloat();
        ASSERT_GE(x, 0.0f);
        ASSERT_LT(x, 1.0f);
        // The assertion above ends the test before an x of 1 could index past bucket 9.
        ++buckets[static_cast<int>(x * 10.0f)];
    }
    for (int count : buckets) EXPECT_NEAR(count, draws / 10, draws / 100);
}

// A run in a register gives the words GetWord gives, on the process-wide state and on a thread's own
// stream, with plain draws in between handed over by Flush and Reload; after it, GetWord goes on
// from where the run ended.
TEST(Random, ARunDrawsTheSameWordsAsGetWord) {
    for (const bool stream : {false, true}) {
        uint32_t own = 99;
        std::vector<uint32_t> expected;
        {
            std::optional<dspkit::Random::ScopedStream> scope;
            if (stream) scope.emplace(own);
            // Seed sets the process-wide state even while a stream is active, whereas the draws
            // then advance own. That is why own is put back to 99 before the second pass, and why
            // State still reads 12345 at the end.
            dspkit::Random::Seed(12345);
            for (int i = 0; i < 40; ++i) expected.push_back(dspkit::Random::GetWord());
        }
        own = 99;
        std::vector<uint32_t> got;
        std::optional<dspkit::Random::ScopedStream> scope;
        if (stream) scope.emplace(own);
        dspkit::Random::Seed(12345);
        {
            dspkit::Random::Run run;
            for (int i = 0; i < 30; ++i) {
                // Four of the thirty draws, at i = 3, 10, 17 and 24, go through GetWord. Without
                // Flush it would repeat words the run already gave, and without Reload the run
                // would repeat the word GetWord drew.
                if (i % 7 == 3) {
                    run.Flush();
                    got.push_back(dspkit::Random::GetWord());
                    run.Reload();
                } else {
                    got.push_back(run.NextWord());
                }
            }
        }
        // The run has gone out of scope without a final Flush, so its destructor must have handed
        // the state back for these draws to continue the sequence.
        for (int i = 30; i < 40; ++i) got.push_back(dspkit::Random::GetWord());
        EXPECT_EQ(got, expected) << (stream ? "own stream" : "process-wide state");
        if (stream) {
            EXPECT_EQ(dspkit::Random::State(), 12345u) << "a stream leaves the shared state alone";
        }
    }
}

} // namespace

namespace {

// Four words looked up at once are the next four draws, and their floats are WordToFloat's, across
// the whole range of words (the top words that round to 1 and the smallest ones included).
TEST(Random, FourWordsAtOnceAreTheNextFourDraws) {
    const uint32_t states[] = {0u, 33u, 0xFFFFFFFFu, 0x80000000u, 0x12345678u, 0xFFFFFF00u};
    for (const uint32_t start : states) {
        uint32_t stream = start;
        dspkit::Random::ScopedStream scope(stream);
        dspkit::Random::Run run;
        uint32_t expected = start;
        for (int round = 0; round < 2000; ++round) {
            // Peeking leaves the run where it is; Skip then moves it past the four words.
            const dspkit::Random::Words4 four = run.PeekFourWords();
            run.Skip(four);
            const dspkit::Random::Floats4 floats = dspkit::Random::WordsToFloats(four);
            for (int k = 0; k < 4; ++k) {
                expected = expected * 1664525u + 1013904223u;
                ASSERT_EQ(four[k], expected) << start << " round " << round << " lane " << k;
                ASSERT_EQ(floats[k], dspkit::Random::WordToFloat(expected));
            }
        }
        // The run is still alive, so stream holds an old state until this writes it back.
        run.Flush();
        EXPECT_EQ(stream, expected);
    }
    // Words at the edges of the conversion's rounding.
    const dspkit::Random::Words4 edges[] = {{0u, 1u, 0xFFu, 0x100u},
                                            {0xFFFFFF7Fu, 0xFFFFFF80u, 0xFFFFFFFFu, 0x7FFFFFFFu},
                                            {0x80000080u, 0x80000081u, 0x0000FFFFu, 0x00FFFFFFu},
                                            {0x01000001u, 0xFEFFFFFFu, 0x80000001u, 0xC0000040u}};
    // Above 2^31 floats are 256 apart. Under round-to-nearest, 0x80000080 is a tie that goes down
    // to 0x80000000, while 0x80000081 goes up to 0x80000100.
    for (const auto& words : edges) {
        const dspkit::Random::Floats4 floats = dspkit::Random::WordsToFloats(words);
        for (int k = 0; k < 4; ++k) ASSERT_EQ(floats[k], dspkit::Random::WordToFloat(words[k])) << words[k];
    }
}

} // namespace
