#pragma once
// One of the engine's four sung voices: the voice the audio thread renders, the lock-free
// hand-over slots through which rebuilt voices arrive and old ones leave, and the renderer's
// per-voice state (syllable timing, gate, caches of what the voice was last told).
#include "vocalith.h"

#include <atomic>
#include <cstdint>

namespace Orvane {

struct SungVoiceSlot {
    VocalithVoice live = nullptr;                // audio thread only
    std::atomic<VocalithVoice> pending{nullptr}; // main -> audio
    std::atomic<VocalithVoice> retired{nullptr}; // audio -> main, freed off the audio thread
    VocalithVoice fading = nullptr;              // outgoing voice still fading out
    int32_t fadeCounter = 0;                     // frames of fade left
    float fadeGain = 0.0f;                       // output gain reached at the end of the last sub-block

    int32_t currentSyllable = -1; // 1000 + n: lyric syllable n
    int32_t gateState = -1;
    int32_t gateCache = -1;
    int32_t lastTrigger = -1;
    int32_t seenTrigger = 0;
    int32_t minGate = 0;
    int32_t soundingFrames = 0;
    int32_t noteAge = 0;
    int32_t glideSnap = 0;
    float velocityNorm = 0.0f;
    double f0Cache = 0.0;
    double glideCache = -1.0;
    double vibratoCache = -1.0;
    int32_t vowelCache = -1;
    double pressure = -1.0;
    double tone[3] = {-1.0, -1.0, -1.0};

    // A syllable scheduled ahead of an auto-player step.
    int32_t pendingSyllable = -1;
    float pendingPitch = 0.0f;
    int32_t pendingVelocity = 0;
    int32_t preStart = 0;
    int32_t preEnd = 0;
    bool preStarted = false;

    bool gateOpen() const noexcept { return gateState == 1; }

    // The renderer's state of a freshly taken voice.
    void ResetSchedule() noexcept {
        fadeGain = 0.0f;
        currentSyllable = -1;
        gateState = gateCache = lastTrigger = -1;
        seenTrigger = 0;
        minGate = soundingFrames = noteAge = glideSnap = 0;
        velocityNorm = 0.0f;
        f0Cache = 0.0;
        glideCache = vibratoCache = -1.0;
        vowelCache = -1;
        pressure = -1.0;
        tone[0] = tone[1] = tone[2] = -1.0;
        pendingSyllable = -1;
        pendingPitch = 0.0f;
        pendingVelocity = 0;
        preStart = preEnd = 0;
        preStarted = false;
    }
};

} // namespace Orvane
