#include "texture/Correlator.h"

#include <bit>

// The search is the hottest loop of the stretch heads (about 100 million population counts a
// second for three heads). The baseline x86-64 target has no popcount instruction and would call a
// library routine per word, so on x86-64 the scorer is built twice and the loader picks the
// popcount version on every processor that has the instruction.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(__POPCNT__) &&              \
    !defined(MIRELUME_NO_TARGET_CLONES)
#define TEXTURE_POPCOUNT_CLONES __attribute__((target_clones("popcnt", "default")))
#else
#define TEXTURE_POPCOUNT_CLONES
#endif

namespace texture {

namespace {
// Equal bits between `words` source words and the destination bits starting `bit` (0..31) bits
// into destination[0].
TEXTURE_POPCOUNT_CLONES uint32_t CountEqualBits(const uint32_t* source, const uint32_t* destination,
                                                int32_t words, uint32_t bit) noexcept {
    uint32_t score = 0;
    if (bit == 0) {
        for (int32_t i = 0; i < words; ++i) {
            score += static_cast<uint32_t>(std::popcount(~(source[i] ^ destination[i])));
        }
    } else {
        for (int32_t i = 0; i < words; ++i) {
            const uint32_t window = (destination[i] << bit) | (destination[i + 1] >> (32u - bit));
            score += static_cast<uint32_t>(std::popcount(~(source[i] ^ window)));
        }
    }
    return score;
}
} // namespace

void Correlator::Init(uint32_t* source, uint32_t* destination) noexcept {
    source_ = source;
    destination_ = destination;
    offset_ = 0;
    increment_ = 0;
    size_ = 0;
    candidate_ = 0;
    bestScore_ = 0;
    bestMatch_ = 0;
    done_ = true;
}

void Correlator::StartSearch(int32_t size, int32_t offset, int32_t increment) noexcept {
    size_ = size;
    offset_ = offset;
    increment_ = increment;
    candidate_ = 0;
    bestScore_ = 0;
    bestMatch_ = 0;
    done_ = false;
}

void Correlator::EvaluateNextCandidate() noexcept {
    if (done_) return;
    if (size_ >= 32) {
        // Whole source words only; a candidate k compares against destination bits k, k + 1, ...
        const int32_t candidate = candidate_;
        const uint32_t score = CountEqualBits(source_, destination_ + candidate / 32, size_ / 32,
                                              static_cast<uint32_t>(candidate) % 32u);
        if (score > bestScore_) {
            bestScore_ = score;
            bestMatch_ = candidate;
        }
    }
    ++candidate_;
    done_ = candidate_ >= size_;
}

} // namespace texture
