#pragma once
// What a voice handle holds: one human voice, the scratch list that syllable calls fill before
// handing gestures to the score, and the output sample counter that defines 128-sample frames.
#include "anatomy/human/BodyMix.h"
#include "anatomy/human/BodyPreset.h"
#include "control/beat_player/BeatPlayer.h"
#include "control/score/Gesture.h"
#include "creatures/CreaturePlayer.h"
#include "engine/TelemetrySnapshot.h"
#include "voice/human_voice/HumanVoice.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vocalith::engine {

class Engine {
public:
    static constexpr std::size_t kFrameSamples = 128;
    static constexpr std::size_t kScratchCapacity = 4000;
    static constexpr double kMaxGate = 1.5;

    // A voice of `body` at `output_rate`, simulated `oversampling` times faster; `mix` is the
    // body as weights, for the beat player's sounds.
    Engine(const BodyPreset& body, unsigned oversampling, double output_rate, const BodyMix& mix = {});
    // The voice the flat interface creates: the body of the mix, the oversampling factor of the
    // rate, every source setting at its default except the fundamental, which is the body's
    // default; gate closed.
    Engine(double output_rate, const BodyMix& body);

    // Writes n samples; frames follow the sample counter, not the calls.
    void render(float* out, std::size_t n) noexcept;

    // Fades out every gesture of `group` at the current engine time.
    void release(double group) noexcept;

    // Fills the snapshot and restarts the level windows. Allocates only when the snapshot's
    // lists have less room than this voice needs (the first call on a fresh snapshot).
    void telemetry(TelemetrySnapshot& snapshot) noexcept;

    // Voicing gate, clamped to [0, 1.5]; NaN is stored as NaN (and then acts as closed).
    void set_gate(double gate) noexcept;

    // A creature voice renders instead of the human voice, and the beat player rests. Build it
    // off the audio thread; null returns to the human voice.
    void set_creature(std::unique_ptr<creatures::CreaturePlayer> creature) noexcept {
        creature_ = std::move(creature);
    }
    creatures::CreaturePlayer* creature() noexcept { return creature_.get(); }
    BeatPlayer& beat_player() noexcept { return beat_; }

    HumanVoice& voice() noexcept { return voice_; }
    const HumanVoice& voice() const noexcept { return voice_; }
    std::vector<Gesture>& scratch() noexcept { return scratch_; }
    std::uint64_t sample_count() const noexcept { return samples_; }

private:
    HumanVoice voice_;
    BeatPlayer beat_;
    std::unique_ptr<creatures::CreaturePlayer> creature_;
    std::vector<Gesture> scratch_;
    std::uint64_t samples_ = 0;
};

} // namespace vocalith::engine
