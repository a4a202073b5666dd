#pragma once
// The registry of animal voices: songbird, Weddell seal, American alligator, African elephant.
#include "creatures/CreatureTypes.h"

#include <span>
#include <string_view>

namespace vocalith::creatures {

// Built and resolved on first use (thread-safe), read-only afterwards. Force it before real-time
// use: building allocates.
std::span<const CreatureDef> CREATURES();

// The definition with this key, or null.
const CreatureDef* find_creature(std::string_view key);

} // namespace vocalith::creatures
