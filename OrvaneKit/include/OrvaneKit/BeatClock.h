#pragma once
// A beat estimated from played note onsets alone: the smoothed interval between onsets gives the
// period, a phase runs 0..1 once per beat and is pulled toward onsets that keep to the period, and
// the confidence says how well recent onsets did. Times are seconds on any monotonic clock; only
// differences matter. One thread.
#include <optional>

namespace OrvaneKit {

class BeatClock {
public:
    BeatClock() = default;

    // Moves the phase on to `time`. A time that is not finite is ignored (it would freeze the
    // clock for good once stored).
    void advance(double time);
    // Feeds one note onset; intervals outside 0.2..2 s (30 to 300 bpm) do not count.
    void registerOnset(double time);

    float phase() const { return phase_; }
    float confidence() const { return confidence_; }
    float frequency() const { return period_ > 0.0f ? 1.0f / period_ : 0.0f; }

private:
    float period_ = 0.5f;
    bool periodEstablished_ = false;
    std::optional<double> lastOnsetTime_;
    std::optional<double> lastAdvanceTime_;
    float phase_ = 0.0f;
    float confidence_ = 0.0f;
};

} // namespace OrvaneKit
