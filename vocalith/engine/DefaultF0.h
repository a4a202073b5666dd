#pragma once
// The fundamental a voice sings at by default, from its body weights.

namespace vocalith::engine {

inline constexpr double kMaleF0 = 110.0;
inline constexpr double kFemaleF0 = 205.0;
inline constexpr double kChildF0 = 260.0;

// Weights are cleaned like every body weight (non-finite or negative = 0, above 1 = 1). A pure
// body gets its own pitch exactly; blends are geometric (a blend in log frequency).
double default_f0(double female, double child) noexcept;

// Oversampling factor of the human voice at this output rate: the smallest integer multiple
// of the rate above 60 kHz (at least 1).
unsigned oversampling_for(double sample_rate) noexcept;

} // namespace vocalith::engine
