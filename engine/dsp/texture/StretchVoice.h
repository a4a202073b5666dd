#pragma once
// One time-stretch head with everything it owns: the player, its correlator and the correlator's
// sign-bit memory (source words followed by destination words). The texture engine keeps one per
// head; it must stay where it is built, since the parts point at each other.
#include <array>
#include <cstdint>

#include "texture/Correlator.h"
#include "texture/StretchPlayer.h"

namespace texture {

struct StretchVoice {
    StretchPlayer player;
    Correlator correlator;
    std::array<uint32_t, kCorrelatorWords> bits{};

    StretchVoice() = default;
    StretchVoice(const StretchVoice&) = delete;
    StretchVoice& operator=(const StretchVoice&) = delete;

    // Clears the bit memory, rebinds the correlator and resets the player.
    void Init(int32_t channels) noexcept {
        bits.fill(0);
        correlator.Init(bits.data(), bits.data() + kCorrelatorSourceWords);
        player.Init(&correlator, channels);
    }
};

// The memory budget of one stretch head that the engine reports: the 390 words of bit memory plus
// the player and correlator state.
inline constexpr int32_t kStretchVoiceBytes = 1736;
static_assert(sizeof(StretchVoice) <= kStretchVoiceBytes, "a stretch head outgrew its memory budget");

} // namespace texture
