#pragma once
// The built-in beat sounds: one row per pattern symbol, with the generator that writes it.
#include "phonetics/beatbox/BeatParams.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace vocalith::beatbox {

struct BeatSound {
    std::string_view symbol; // the text of a pattern step's label
    std::string_view name;
    std::string_view description;
    // Instant of the generator's time axis that lands on the step's time (the perceived attack).
    double offset;
    BeatGenerator generator;
    // Kept with the row for inspection; playing uses only symbol, offset and generator.
    std::uint8_t family;    // 0 kick, 1 snares, 2 hats and crash, 3 clicks, 4 hum
    std::uint8_t airstream; // 0 outward, 1 larynx-compressed, 2 click, 3 inward, 4 hummed
};

inline constexpr std::size_t kBeatSoundCount = 10;

extern const std::array<BeatSound, kBeatSoundCount> BEAT_SOUNDS;

// Builds the shared tables the generators read, so that none is built while rendering.
void prepare_beat_sounds();

// The row whose symbol equals `symbol` byte for byte, or nullptr.
const BeatSound* find_beat_sound(std::string_view symbol) noexcept;

} // namespace vocalith::beatbox
