// Four frames of a 16-bit delay ring at once, for loops that step four frames in vector lanes.
// The ring's write position moves down one slot a frame, so frame j of four (j = 0 oldest) sits
// 3 - j slots above the last frame's position: one line's slot for the four frames is four
// neighbouring samples, the last frame's lowest, read and written in one go unless they wrap.
#pragma once

#include <cstdint>
#include <cstring>

namespace dspkit {

using FourFloats = float __attribute__((vector_size(16)));
using FourInts = int32_t __attribute__((vector_size(16)));
using FourShorts = int16_t __attribute__((vector_size(8)));

// The samples at `slot` above the last frame's position `last`, frame by frame.
inline FourInts LoadFourFrames(const int16_t* ring, int32_t mask, int32_t last, int32_t slot) noexcept {
    const int32_t at = (last + slot) & mask;
    FourInts v;
    if (at + 3 <= mask) {
        FourShorts raw;
        std::memcpy(&raw, ring + at, sizeof raw);
        v = __builtin_convertvector(__builtin_shufflevector(raw, raw, 3, 2, 1, 0), FourInts);
    } else {
        for (int j = 0; j < 4; ++j) v[j] = ring[(last + 3 - j + slot) & mask];
    }
    return v;
}

inline void StoreFourFrames(int16_t* ring, int32_t mask, int32_t last, int32_t slot,
                            FourShorts samples) noexcept {
    const int32_t at = (last + slot) & mask;
    if (at + 3 <= mask) {
        const FourShorts reversed = __builtin_shufflevector(samples, samples, 3, 2, 1, 0);
        std::memcpy(ring + at, &reversed, sizeof reversed);
    } else {
        for (int j = 0; j < 4; ++j) ring[(last + 3 - j + slot) & mask] = samples[j];
    }
}

} // namespace dspkit
