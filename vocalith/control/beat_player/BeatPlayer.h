#pragma once
// A looping step sequencer of sixteenth notes that plays beat sounds with the voice. Shortly
// before a step is due it asks the sound's generator for gestures and appends them to the
// voice's score, shifted so the sound's perceived attack lands on the beat.
//
// Configuration happens off the audio thread (a pattern of up to kPatternReserve entries can
// also be set on it without allocating). `schedule` is the per-frame entry point.
#include "anatomy/human/BodyMix.h"
#include "control/beat_player/BeatStep.h"
#include "control/score/Gesture.h"
#include "control/score/GestureScore.h"
#include "phonetics/beatbox/BeatSounds.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vocalith {

class BeatPlayer {
public:
    static constexpr std::size_t kPatternReserve = 128;
    // Room for the longest beat sound, so generators never grow the list while rendering.
    static constexpr std::size_t kScratchReserve = 16;
    static constexpr int kMaxStepsPerCall = 64;
    static constexpr double kLookAhead = 0.2; // seconds
    static constexpr double kDefaultTempo = 96.0;
    static constexpr double kDefaultNote = 40.0;
    static constexpr double kDefaultVelocity = 1.0;

    explicit BeatPlayer(BodyMix body = {});

    // Replaces the pattern. A note or velocity that is not finite counts as absent.
    void set_pattern(std::span<const BeatPatternEntry> pattern);
    // Beats per minute; a value that is not finite and positive is ignored.
    void set_tempo(double bpm) noexcept;
    // Delay of the odd steps as a fraction of half a step, 0..1; NaN is ignored.
    void set_swing(double swing) noexcept;
    void set_body(BodyMix body) noexcept { body_ = body; }
    void set_enabled(bool enabled) noexcept { enabled_ = enabled; }
    // Step `step` is due at `time`; the others follow at the step length. A time that is not
    // finite is ignored.
    void set_origin(double time, std::int64_t step) noexcept;
    void set_next_step(std::int64_t step) noexcept { nextStep_ = step; }

    std::span<const BeatPatternEntry> pattern() const noexcept { return pattern_; }
    double tempo() const noexcept { return tempo_; }
    double swing() const noexcept { return swing_; }
    BodyMix body() const noexcept { return body_; }
    bool enabled() const noexcept { return enabled_; }
    std::int64_t next_step() const noexcept { return nextStep_; }
    // Enabled with a non-empty pattern.
    bool active() const noexcept { return enabled_ && !pattern_.empty(); }

    // A sixteenth note at the current tempo, seconds.
    double step_length() const noexcept;
    // Engine time at which `step` is due, swing included.
    double due_time(std::int64_t step) const noexcept;

    // Called by the engine at the start of every 128-sample frame, before the frame is rendered,
    // with the engine time `now`: appends the sounds of every step due within the look-ahead
    // that has not been considered yet. Does nothing unless active. Never allocates.
    void schedule(GestureScore& score, double now) noexcept;

private:
    // A pattern entry resolved once when the pattern is set.
    struct PreparedStep {
        const beatbox::BeatSound* sound = nullptr; // null: rest or unknown symbol
        bool rest = true;
        double frequency = 0.0;
        double velocity = kDefaultVelocity;
        std::size_t restsAfter = 0; // rests that follow, wrapping, at most n - 1
    };

    void play(const PreparedStep& step, double due, GestureScore& score) noexcept;

    std::vector<BeatPatternEntry> pattern_;
    std::vector<PreparedStep> prepared_;
    std::vector<Gesture> scratch_;
    double tempo_ = kDefaultTempo;
    double swing_ = 0.0;
    BodyMix body_;
    double originTime_ = 0.0;
    std::int64_t originStep_ = 0;
    std::int64_t nextStep_ = 0;
    bool enabled_ = false;
};

} // namespace vocalith
