/*
 * Checks a search that slides one stretch of one-bit samples along another and reports the shift
 * where the most bits agree. Samples are written as bools, packed into 32-bit words and handed to
 * the correlator by pointer, with the Search fixture owning the words. StartSearch arms a search,
 * each EvaluateNextCandidate call then tries one shift, and the best match and score are final
 * once done() is true. Expected results come from constructed delays or a plain bit-by-bit search.
 */
#include "texture/Correlator.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace {

using texture::Correlator;

// Sample n is bit 31 - (n mod 32) of word n / 32.
std::vector<uint32_t> Pack(const std::vector<bool>& bits, size_t words) {
    // Samples past the end of bits read as 0. The input must fit in words * 32 bits, or the index
    // below leaves the vector. Sample 33, for example, becomes bit 30 of word 1.
    std::vector<uint32_t> out(words, 0);
    for (size_t n = 0; n < bits.size(); ++n) {
        if (bits[n]) out[n / 32] |= 1u << (31 - n % 32);
    }
    return out;
}

std::vector<bool> RandomBits(size_t n, uint32_t seed) {
    std::vector<bool> bits(n);
    uint32_t state = seed;
    for (size_t i = 0; i < n; ++i) {
        state = state * 1664525u + 1013904223u;
        // The top bit is used because the low bits of such a generator repeat quickly: with odd
        // multiplier and increment, bit 0 just alternates.
        bits[i] = (state >> 31) != 0;
    }
    return bits;
}

struct Search {
    Search(const std::vector<bool>& sourceBits, const std::vector<bool>& destinationBits)
        : source(Pack(sourceBits, texture::kCorrelatorSourceWords)),
          destination(Pack(destinationBits, texture::kCorrelatorDestinationWords)) {
        // The correlator refers to these arrays by pointer, so the vectors must not be resized or
        // destroyed while it is in use.
        correlator.Init(source.data(), destination.data());
    }
    // Runs a whole search and returns the number of calls it took.
    int32_t Run(int32_t size, int32_t offset = 0, int32_t increment = 0) {
        correlator.StartSearch(size, offset, increment);
        int32_t calls = 0;
        while (!correlator.done()) {
            correlator.EvaluateNextCandidate();
            ++calls;
        }
        return calls;
    }
    std::vector<uint32_t> source;
    std::vector<uint32_t> destination;
    Correlator correlator;
};

TEST(Correlator, InitLeavesAnIdleZeroState) {
    Correlator correlator;
    // The nonzero fill makes a field that Init forgets fail its check below instead of passing on
    // a lucky zero.
    std::memset(static_cast<void*>(&correlator), 0xA5, sizeof(correlator));
    uint32_t words[4] = {};
    correlator.Init(words, words + 1);
    EXPECT_EQ(correlator.source(), words);
    EXPECT_EQ(correlator.destination(), words + 1);
    EXPECT_EQ(correlator.offset(), 0);
    EXPECT_EQ(correlator.increment(), 0);
    EXPECT_EQ(correlator.size(), 0);
    EXPECT_EQ(correlator.candidate(), 0);
    EXPECT_EQ(correlator.bestScore(), 0u);
    EXPECT_EQ(correlator.bestMatch(), 0);
    EXPECT_TRUE(correlator.done());
    correlator.EvaluateNextCandidate(); // idle: nothing happens
    EXPECT_EQ(correlator.candidate(), 0);
}

TEST(Correlator, IdenticalStretchesWinAtCandidateZero) {
    const std::vector<bool> bits = RandomBits(512, 7);
    Search search(std::vector<bool>(bits.begin(), bits.begin() + 256), bits);
    // All 8 source words agree at shift 0, giving 8 * 32 = 256, which no later shift can exceed.
    EXPECT_EQ(search.Run(256, 1000, 3 << 16), 256);
    EXPECT_EQ(search.correlator.bestMatch(), 0);
    EXPECT_EQ(search.correlator.bestScore(), 256u);
    EXPECT_EQ(search.correlator.offset(), 1000);
    EXPECT_EQ(search.correlator.increment(), 3 << 16);
}

// A destination that is the source delayed by d samples reaches the full score at candidate d.
TEST(Correlator, ADelayedCopyWinsAtItsDelay) {
    // 31, 32 and 33 straddle a word boundary, and 255 is the last candidate of a 256-sample
    // search.
    for (const int32_t delay : {1, 5, 31, 32, 33, 64, 100, 255}) {
        const std::vector<bool> source = RandomBits(256, 11);
        std::vector<bool> destination = RandomBits(static_cast<size_t>(delay), 99);
        destination.insert(destination.end(), source.begin(), source.end());
        Search search(source, destination);
        search.Run(256);
        EXPECT_EQ(search.correlator.bestMatch(), delay) << delay;
        EXPECT_EQ(search.correlator.bestScore(), 256u) << delay;
    }
}

TEST(Correlator, MatchesABitByBitSearch) {
    for (const int32_t size : {32, 33, 100, 1664}) {
        for (const uint32_t seed : {1u, 2u, 3u}) {
            const std::vector<bool> source = RandomBits(static_cast<size_t>(size), seed);
            // The reference reads at most bit (size - 1) + (compared - 1), which is below 2 * size
            // and so inside this vector.
            const std::vector<bool> destination = RandomBits(static_cast<size_t>(2 * size + 32), seed * 977u);
            Search search(source, destination);
            search.Run(size);

            // Reference: whole words of source only, every candidate, earliest best wins.
            const int32_t compared = size / 32 * 32;
            uint32_t bestScore = 0;
            int32_t bestMatch = 0;
            // Partial words shorten the comparison but not the range of shifts: size 33 compares
            // 32 bits at 33 shifts.
            for (int32_t k = 0; k < size; ++k) {
                uint32_t score = 0;
                for (int32_t n = 0; n < compared; ++n) {
                    score +=
                        source[static_cast<size_t>(n)] == destination[static_cast<size_t>(k + n)] ? 1 : 0;
                }
                if (score > bestScore) {
                    bestScore = score;
                    bestMatch = k;
                }
            }
            EXPECT_EQ(search.correlator.bestScore(), bestScore) << size << " " << seed;
            EXPECT_EQ(search.correlator.bestMatch(), bestMatch) << size << " " << seed;
        }
    }
}

TEST(Correlator, SearchesBelowOneWordFinishWithCandidateZero) {
    const std::vector<bool> bits = RandomBits(64, 5);
    for (const int32_t size : {0, 1, 17, 31}) {
        Search search(bits, bits);
        const int32_t calls = search.Run(size);
        // Size 0 still takes one call, because done() is false after StartSearch until a candidate
        // has been evaluated.
        EXPECT_EQ(calls, size == 0 ? 1 : size);
        EXPECT_EQ(search.correlator.bestMatch(), 0);
        EXPECT_EQ(search.correlator.bestScore(), 0u);
    }
}

TEST(Correlator, AllZeroScoresReportCandidateZero) {
    const std::vector<bool> ones(64, true);
    const std::vector<bool> zeros(160, false);
    Search search(ones, zeros);
    search.Run(64);
    EXPECT_EQ(search.correlator.bestMatch(), 0);
    EXPECT_EQ(search.correlator.bestScore(), 0u);
}

TEST(Correlator, EvaluatingAfterTheEndChangesNothingAndARestartDiscardsTheResult) {
    const std::vector<bool> source = RandomBits(64, 3);
    std::vector<bool> destination = RandomBits(9, 4);
    destination.insert(destination.end(), source.begin(), source.end());
    Search search(source, destination);
    search.Run(64);
    ASSERT_EQ(search.correlator.bestMatch(), 9);
    // All 64 candidates are used up here, so the extra calls must not move candidate() past 64.
    for (int32_t i = 0; i < 10; ++i) search.correlator.EvaluateNextCandidate();
    EXPECT_EQ(search.correlator.bestMatch(), 9);
    EXPECT_EQ(search.correlator.candidate(), 64);

    search.correlator.StartSearch(64, 0, 0);
    EXPECT_FALSE(search.correlator.done());
    EXPECT_EQ(search.correlator.bestMatch(), 0);
    EXPECT_EQ(search.correlator.bestScore(), 0u);
    for (int32_t i = 0; i < 5; ++i) search.correlator.EvaluateNextCandidate();
    EXPECT_EQ(search.correlator.candidate(), 5);
    EXPECT_FALSE(search.correlator.done());
}

TEST(Correlator, DestinationWordsForMatchesTheFurthestRead) {
    EXPECT_EQ(Correlator::DestinationWordsFor(31), 0);
    // The count is twice the whole source words. At size 32 the last candidate, 31, reads bits 31
    // to 62, which lie in words 0 and 1.
    EXPECT_EQ(Correlator::DestinationWordsFor(32), 2);
    EXPECT_EQ(Correlator::DestinationWordsFor(1664), 104);
    EXPECT_EQ(Correlator::DestinationWordsFor(texture::kCorrelatorSourceWords * 32),
              texture::kCorrelatorDestinationWords);
}

} // namespace
