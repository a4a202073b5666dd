#pragma once
// G.711 mu-law companding for the 8-bit tape formats.
#include <array>
#include <cstdint>

namespace texture {

namespace detail {
constexpr int16_t ExpandMuLaw(uint8_t byte) noexcept {
    const int32_t u = static_cast<uint8_t>(~byte);
    const int32_t exponent = (u >> 4) & 0x07;
    const int32_t mantissa = u & 0x0F;
    const int32_t magnitude = (((mantissa << 3) + 0x84) << exponent) - 0x84;
    return static_cast<int16_t>((u & 0x80) ? -magnitude : magnitude);
}

constexpr std::array<int16_t, 256> MakeMuLawTable() noexcept {
    std::array<int16_t, 256> table{};
    for (int32_t i = 0; i < 256; ++i)
        table[static_cast<std::size_t>(i)] = ExpandMuLaw(static_cast<uint8_t>(i));
    return table;
}
} // namespace detail

// Byte -> 16-bit sample. Entry 0 is -32124, 127 and 255 are 0, 128 is 32124.
inline constexpr std::array<int16_t, 256> lut_ulaw = detail::MakeMuLawTable();

// The byte that stores silence (it expands to 0).
inline constexpr uint8_t kMuLawSilence = 127;

// 16-bit sample -> byte. Works on the 14-bit magnitude; the top of the range saturates.
constexpr uint8_t EncodeMuLaw(int16_t sample) noexcept {
    const int32_t v = sample;
    const int32_t shifted = v >> 2; // arithmetic: -32768 -> -8192
    const int32_t magnitude = shifted < 0 ? -shifted : shifted;
    const int32_t mask = v >= 0 ? 0xFF : 0x7F;
    if (magnitude > 8158) return static_cast<uint8_t>(0x7F ^ mask);
    constexpr int32_t kSegmentEnds[8] = {31, 95, 223, 479, 991, 2015, 4063, 8159};
    int32_t segment = 0;
    while (magnitude >= kSegmentEnds[segment]) ++segment;
    const int32_t step = ((magnitude + 33) >> (segment + 1)) & 0x0F;
    return static_cast<uint8_t>(((segment << 4) | step) ^ mask);
}

} // namespace texture
