#pragma once
// Transpositions an octave-variation grain can take: whole octaves, down only by default. The
// voice uses one octave down, so the list holds -12 alone.
#include <array>

namespace Daradazadod {

struct PitchVariationCandidates {
    static constexpr int kMaxCount = 8;
    std::array<float, kMaxCount> semitones{};
    int count = 0;
};

// Octave offsets of up to `octaves` (1..4) octaves below, and above too when `upward`.
constexpr PitchVariationCandidates BuildPitchVariationCandidates(int octaves, bool upward) noexcept {
    PitchVariationCandidates list;
    const int span = octaves < 0 ? 0 : (octaves > 4 ? 4 : octaves);
    for (int o = 1; o <= span; ++o) {
        list.semitones[static_cast<std::size_t>(list.count++)] = -12.0f * static_cast<float>(o);
        if (upward) list.semitones[static_cast<std::size_t>(list.count++)] = 12.0f * static_cast<float>(o);
    }
    return list;
}

// Picks entry min(n - 1, floor(n r)) for a draw r in [0, 1); an empty list gives 0.
constexpr float SelectPitchVariationOffset(const PitchVariationCandidates& list, float r) noexcept {
    if (list.count <= 0) return 0.0f;
    const float scaled = static_cast<float>(list.count) * r;
    int index = scaled >= 0.0f ? static_cast<int>(scaled) : 0;
    if (index > list.count - 1) index = list.count - 1;
    return list.semitones[static_cast<std::size_t>(index)];
}

} // namespace Daradazadod
