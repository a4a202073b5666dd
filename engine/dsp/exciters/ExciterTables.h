#pragma once
// Data tables of the exciter slots.
#include <array>

namespace Orvane {

// Output gain of the resonator-exciter slot kinds (mallet, plectrum, particles, flow, noise),
// indexed by kind - 5: the impulsive models are quiet before their filter, the continuous ones loud.
extern const std::array<float, 5> kModalModelGain;

} // namespace Orvane
