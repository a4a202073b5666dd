#pragma once
// Measures the limit cycle of the labial oscillator at one parameter point.
#include <optional>

namespace vocalith {

struct SyrinxCycle {
    double period = 0.0; // model time units
    double lo = 0.0;     // minimum of x over one oscillation
    double hi = 0.0;     // maximum of x over one oscillation
};

// Integrates from the state the songbird starts a labium at (x 0.2, y 0) until the motion has
// settled, then measures it. Returns nothing when the system comes to rest instead of
// oscillating.
std::optional<SyrinxCycle> measure_syrinx_cycle(double alpha, double beta);

} // namespace vocalith
