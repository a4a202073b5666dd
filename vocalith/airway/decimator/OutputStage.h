#pragma once

#include <cstdint>

namespace vocalith {

// Last processing of every decimated voice sample: gain, a 25 Hz DC blocker, a peak normaliser
// with hold and slow release, and a soft clipper; also accumulates the output power for meters.
class OutputStage {
public:
    struct Settings {
        double gain = 1.0;
        double dc_pole = 0.0;          // R of y = x − x1 + R·y1
        std::int64_t hold_samples = 0; // how long a new peak is held before it decays
        double decay = 1.0;            // per-sample peak release factor after the hold
    };

    // The voice's constants at output rate `output_rate`: 25 Hz DC blocker, 25 ms peak hold,
    // 0.2 s peak release.
    static Settings settings_for(double output_rate, double gain);

    explicit OutputStage(const Settings& settings);
    OutputStage(double output_rate, double gain) : OutputStage(settings_for(output_rate, gain)) {}

    // One sample. A non-finite input counts as silence; the result magnitude stays below 1.
    float process(double raw);

    // Rounds peaks above 0.85 smoothly towards (never reaching) 1; smaller magnitudes pass.
    static double soft_clip(double y);

    // RMS of the samples processed since the previous call; restarts the accumulation.
    double take_rms();

    const Settings& settings() const { return settings_; }
    double peak() const { return peak_; }
    double sum_of_squares() const { return sum_squares_; }
    std::uint64_t sample_count() const { return count_; }

private:
    Settings settings_;
    double x1_ = 0.0;
    double y1_ = 0.0;
    double peak_ = 0.0;
    std::int64_t hold_ = 0;
    double sum_squares_ = 0.0;
    std::uint64_t count_ = 0;
};

} // namespace vocalith
