#pragma once
// The plug-in's way back from a saved state: the patch travels as JSON bytes and is pushed whole,
// or only its modulation slots are.
#include "OrvaneKit/OrvaneModSlot.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace OrvaneKit {

class OrvaneEngine;

namespace OrvaneStateRestore {

// False, and no engine call, for empty or undecodable bytes.
bool pushPatch(std::string_view bytes, OrvaneEngine& engine);
// The number of slots set, none (and no engine call) for empty or undecodable bytes.
std::optional<std::int64_t> pushSlots(std::string_view bytes, OrvaneEngine& engine);
// Sets the first min(count, 8) engine slots; the others keep what they had.
std::int64_t pushSlots(std::span<const OrvaneModSlot> slots, OrvaneEngine& engine);

} // namespace OrvaneStateRestore

} // namespace OrvaneKit
