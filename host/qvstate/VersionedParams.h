#pragma once
// The parameter block of the host state chunk: "QVPH", version 1, the value count N and N
// little-endian 64-bit reals.
#include <cstdint>

#include "iplug/IByteChunk.h"

namespace qvstate {

inline constexpr std::uint32_t kParamBlockMagic = 0x48505651; // "QVPH" as it lies in the chunk
inline constexpr std::uint32_t kParamBlockVersion = 1;

// Appends the block; false (chunk unchanged) when it cannot grow, for a negative count or for
// null values with a positive count.
bool writeVersionedParams(iplug::IByteChunk& chunk, const double* values, int n);

} // namespace qvstate
