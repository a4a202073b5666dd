#pragma once
// Finds where a stretch of tape best matches a reference stretch by comparing sample signs, one bit
// per sample, so 32 samples compare in one XOR and one population count. The search scores one
// candidate offset per call, so its cost spreads over many audio blocks.
//
// Bit layout: sample n is bit 31 - (n mod 32) of word n / 32 (first sample in the top bit).
#include <cstdint>

namespace texture {

// Bit memory the engine reserves per correlator: enough for a 4096-sample window at the coarsest
// decimation the stretch player uses, with room to spare.
inline constexpr int32_t kCorrelatorSourceWords = 130;
inline constexpr int32_t kCorrelatorDestinationWords = 260;
inline constexpr int32_t kCorrelatorWords = kCorrelatorSourceWords + kCorrelatorDestinationWords;

class Correlator {
public:
    // Attaches the bit buffers and leaves the correlator idle with all search state zero.
    void Init(uint32_t* source, uint32_t* destination) noexcept;

    // Starts scoring `size` candidates (and comparing `size` bits each). A search over `size`
    // candidates reads size / 32 source words and (size - 1) / 32 + size / 32 + 1 destination
    // words. `offset` and `increment` (16.16 tape samples per candidate) are kept for the caller.
    void StartSearch(int32_t size, int32_t offset, int32_t increment) noexcept;

    // Scores the next candidate; nothing once the search is done. Ties keep the earlier candidate.
    void EvaluateNextCandidate() noexcept;

    // Number of destination words a search of `size` candidates reads.
    static constexpr int32_t DestinationWordsFor(int32_t size) noexcept {
        return size < 32 ? 0 : (size - 1) / 32 + size / 32 + 1;
    }

    uint32_t* source() const noexcept { return source_; }
    uint32_t* destination() const noexcept { return destination_; }
    int32_t offset() const noexcept { return offset_; }
    int32_t increment() const noexcept { return increment_; }
    int32_t size() const noexcept { return size_; }
    int32_t candidate() const noexcept { return candidate_; }
    uint32_t bestScore() const noexcept { return bestScore_; }
    int32_t bestMatch() const noexcept { return bestMatch_; }
    bool done() const noexcept { return done_; }

private:
    uint32_t* source_ = nullptr;
    uint32_t* destination_ = nullptr;
    int32_t offset_ = 0;
    int32_t increment_ = 0;
    int32_t size_ = 0;
    int32_t candidate_ = 0;
    uint32_t bestScore_ = 0;
    int32_t bestMatch_ = 0;
    bool done_ = true;
};

} // namespace texture
