#pragma once
// 16-bit storage of delay-line samples in the memory shared by the resonator voice's effects.
#include <cstdint>

#include "dspkit/Math.h"

namespace reson {

// Saturates at the 16-bit range instead of wrapping; non-finite values are stored as silence.
inline int16_t EncodeSample16(float value) noexcept {
    return static_cast<int16_t>(dspkit::Clamp(dspkit::Sanitize(value) * 32768.0f, -32768.0f, 32767.0f));
}

inline float DecodeSample16(int16_t stored) noexcept {
    return static_cast<float>(stored) * (1.0f / 32768.0f);
}

} // namespace reson
