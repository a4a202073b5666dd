#pragma once
// One of the engine's four sung voices: the voice the audio thread renders, and the
// lock-free hand-over slots through which rebuilt voices arrive and old ones leave.
#include "vocalith.h"

#include <atomic>
#include <cstdint>

namespace Orvane {

struct SungVoiceSlot {
    VocalithVoice live = nullptr;                // audio thread only
    std::atomic<VocalithVoice> pending{nullptr}; // main -> audio
    std::atomic<VocalithVoice> retired{nullptr}; // audio -> main, freed off the audio thread
    VocalithVoice fading = nullptr;              // outgoing voice still fading out
    int32_t fadeCounter = 0;                     // samples of fade left

    // Scheduling state of the voice's current and next syllable.
    int32_t currentSyllable = -1;
    int32_t pendingSyllable = -1;
    int32_t heldNote = -1;
    bool gateOpen = false;

    void ResetSchedule() noexcept {
        currentSyllable = -1;
        pendingSyllable = -1;
        heldNote = -1;
        gateOpen = false;
    }
};

} // namespace Orvane
