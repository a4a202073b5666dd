#pragma once
// How fast one tube section may open or close between control ticks.

namespace vocalith {

// Limits the move from `previous` to `target` over dt seconds on a body of scale s. An opening
// is limited relative to the new size, a closing relative to the old one; small passages
// close ever more slowly as they vanish.
double limit_section_slew(double target, double previous, double dt, double s) noexcept;

} // namespace vocalith
