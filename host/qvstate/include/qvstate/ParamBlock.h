#pragma once
// The parameter block at the start of the host state chunk:
//   "QVPH" (u32 0x48505651), version 1 (u32), N (u32), then N little-endian f64 values.
// The values are the plug-in's parameters in index order, followed by the session block's words
// when one was written. A factory preset chunk is the block alone with N = the parameter count.
#include "iplug/IByteChunk.h"
#include "qvstate/SessionBlock.h"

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

// Reads a block at `start`. The first `expected` stored values go to `values` (which holds at least
// `expected` slots); values beyond them go to `extra`; when fewer were stored, the rest of `values`
// takes `defaults` (at least `expected` entries). `count` is the number stored.
//
// Returns the position after the block; `start` when no block is there (a negative start, fewer
// than 4 bytes, or no "QVPH"), leaving `values` untouched; -1 when a block is there but unusable
// (wrong version, a negative or oversized count, truncated values, or bytes after it that are
// neither the chunk's end nor an editor-state tail), also leaving `values` untouched. `extra` is
// cleared in every case.
int readVersionedParams(const iplug::IByteChunk& chunk, int start, int expected,
                        std::span<const double> defaults, std::span<double> values,
                        std::vector<double>& extra, int& count);

// Splits the stored values into parameters and a session block at their end. `firstValues` are the
// first min(expected, storedCount) stored values, `extra` the rest. Returns the number of parameter
// values among the stored ones: storedCount - W with `hasBlock` true when a session block decodes
// (into `block`), else storedCount with `hasBlock` false and `block` untouched.
int splitStoredParams(std::span<const double> firstValues, int expected, int storedCount,
                      std::span<const double> extra, SessionBlock& block, bool& hasBlock);

} // namespace qvstate
