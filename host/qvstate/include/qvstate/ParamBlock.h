#pragma once
// The parameter block at the start of the host state chunk:
//   "QVPH" (u32 0x48505651), version 1 (u32), N (u32), then N little-endian f64 values.
// The values are the plug-in's parameters in index order, followed by the session block's words
// when one was written. A factory preset chunk is the block alone with N = the parameter count.
#include "iplug/IByteChunk.h"

#include <cstdint>
#include <span>
#include <vector>

namespace qvstate {

inline constexpr std::uint32_t kParamBlockMagic = 0x48505651; // "QVPH"
inline constexpr std::uint32_t kParamBlockVersion = 1;
inline constexpr int kParamBlockHeaderBytes = 12;

// Appends the block with `n` values. False (chunk unchanged) when `n` is negative, `values` is null
// with n > 0, or the chunk cannot grow.
bool writeVersionedParams(iplug::IByteChunk& chunk, const double* values, int n);

} // namespace qvstate
