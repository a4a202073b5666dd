#pragma once
// Sound source of a bird voice: the labial oscillator integrated in its own time scale and
// stretched so one oscillation lasts one period of the requested pitch. The output is the
// normalised labial opening, 0 … gain, which the songbird turns into an orifice area.
#include "sources/syrinx/SyrinxTable.h"

namespace vocalith {

class SyrinxLabia {
public:
    struct Output {
        double output = 0.0;        // squared opening times the smoothed gain
        double smoothed_gain = 0.0; // the gain after its one-pole smoothing
    };

    // Largest number of integration substeps per sample. Far above any audible pitch (about 150
    // at half the sample rate); it only bounds the work for absurd pitches.
    static constexpr int kMaxSubsteps = 256;

    SyrinxLabia(const SyrinxTable& table, double x, double y, double sample_rate);

    // Advances one sample. The owner writes the controls below between calls.
    Output next();

    const SyrinxTable& table;
    double x;              // labial displacement
    double y;              // velocity
    double pressure = 0.5; // drives α (used clamped to 0 … 1; non-finite counts as 0)
    double tension = 0.5;  // drives β (used clamped to 0 … 1; non-finite counts as 0)
    double f0 = 1000.0;    // pitch (Hz)
    double gain = 1.0;     // target output scale; a non-finite value is ignored

    double sample_rate() const { return sample_rate_; }
    double last_output() const { return last_output_; }
    double smoothed_gain() const { return smoothed_gain_; }

private:
    double sample_rate_;
    double last_output_ = 0.0;
    double smoothed_gain_ = 0.0;
};

} // namespace vocalith
