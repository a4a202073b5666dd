#pragma once
// Shared set-up for the granular voice tests: a recorded reel and a voice prepared the way the
// engine prepares it (texture mode 0 at 48 kHz).
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "granular/GranularVoice.h"
#include "granular/ReelBuffer.h"

namespace granular_test {

constexpr float kRate = 48000.0f;
constexpr uint64_t kLoop = 38400;

// A 48 kHz reel with memory, `frames` samples of `signal(i)` recorded (both channels alike unless
// `right` differs).
template <typename Signal> std::unique_ptr<Daradazadod::ReelBuffer> RecordedReel(int frames, Signal signal) {
    auto reel = std::make_unique<Daradazadod::ReelBuffer>(kRate);
    reel->AllocateStorage();
    reel->Configure(kRate);
    for (int i = 0; i < frames; ++i) {
        const float x = signal(i);
        reel->RecordSampleWithFeedback(x, x);
    }
    return reel;
}

// Texture mode 0 (120 ms grains, 120 Hz, spread 0.85, 20 ms jitter), then running.
inline void PrepareVoice(Daradazadod::GranularVoice& voice, Daradazadod::ReelBuffer* reel) {
    voice.Init(kRate);
    voice.SetReel(reel);
    voice.SetDensityHz(120.0f);
    voice.SetSpread(0.85f);
    voice.SetGrainSizeSeconds(0.12f);
    voice.SetJitterSeconds(0.02f);
    voice.ResetPitchRatio();
    voice.SetGrainBudget(Daradazadod::GranularVoice::kPreparedGrainBudget);
    voice.SetFreeze(false);
    voice.StartRunning();
}

// A voice prepared for one steady grain at a time: no jitter, no spread, flat-topped window.
inline void PrepareQuietVoice(Daradazadod::GranularVoice& voice, Daradazadod::ReelBuffer* reel) {
    PrepareVoice(voice, reel);
    voice.SetJitterSeconds(0.0f);
    voice.SetSpread(0.0f);
}

struct Stereo {
    std::vector<float> left;
    std::vector<float> right;
};

inline Stereo RenderFrames(Daradazadod::GranularVoice& voice, int frames, int block = 256) {
    Stereo out{std::vector<float>(static_cast<std::size_t>(frames)),
               std::vector<float>(static_cast<std::size_t>(frames))};
    for (int done = 0; done < frames; done += block) {
        const int n = std::min(block, frames - done);
        voice.Render(out.left.data() + done, out.right.data() + done, n);
    }
    return out;
}

inline std::vector<Daradazadod::GranularVoice::GrainSnapshot>
Snapshots(const Daradazadod::GranularVoice& voice) {
    std::vector<Daradazadod::GranularVoice::GrainSnapshot> grains(64);
    grains.resize(static_cast<std::size_t>(voice.GetGrainSnapshots(grains.data(), 64)));
    return grains;
}

} // namespace granular_test
