#pragma once
// The editor-state tail after the parameter block:
//   "QVES" (u32 0x53455651), version 1 (u32), L (u32, at most 1,048,576), then L opaque bytes.
#include "iplug/IByteChunk.h"

#include <cstdint>
#include <vector>

namespace qvstate {

inline constexpr std::uint32_t kEditorStateTailMagic = 0x53455651; // "QVES"
inline constexpr std::uint32_t kEditorStateTailVersion = 1;
inline constexpr std::uint32_t kMaxEditorStateBytes = 1048576;

// Appends the tail (the header alone for length 0). False (chunk unchanged) for a negative length,
// a length over the limit, null bytes with a length above 0, or a chunk that cannot grow.
bool writeEditorStateTail(iplug::IByteChunk& chunk, const std::uint8_t* bytes, int length);

// Reads a tail at `position`: the position after it with `bytes` holding its content (emptied for
// length 0), or `position` itself with `bytes` untouched when no valid tail is there (no "QVES",
// version 0, a length over the limit, or content running past the chunk's end).
int readEditorStateTail(const iplug::IByteChunk& chunk, int position, std::vector<std::uint8_t>& bytes);

} // namespace qvstate
