#pragma once

#include "airway/network/AirwaySpecs.h"

#include <cstddef>

namespace vocalith {

// One live turbulence source: band-limited white noise whose strength follows the Reynolds
// number of the driving branch.
struct NoiseSource {
    std::size_t branch = 0;
    std::size_t forward = 0;
    std::size_t backward = 0;
    double gain = 0.0;
    double highpass_state = 0.0;
    double lowpass1 = 0.0;
    double lowpass2 = 0.0;
    double lowpass_coeff = 0.0; // one-pole low-pass coefficient
    double highpass_pole = 0.0;
    double last_amplitude = 0.0;

    // Source from a spec at `sample_rate`; non-finite gains and cutoffs count as 0 so a bad
    // control value silences the source instead of poisoning its filters.
    static NoiseSource from_spec(const NoiseSpec& spec, double sample_rate);

    // Pushes one white sample through the band-pass; returns the filtered value.
    double filter(double white);

    // Source strength for a branch of open area `area` carrying `flow` (0 below the critical
    // Reynolds number or through a closed passage).
    double amplitude(double area, double flow, double sample_rate) const;
};

} // namespace vocalith
