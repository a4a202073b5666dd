#pragma once
// Where the airway's turbulence noise goes: aspiration at the glottis, frication at the
// narrowest section, and a teeth source at the upper incisors for a constriction just behind them.
#include "airway/network/AirwaySpecs.h"

#include <cstddef>
#include <span>

namespace vocalith {

struct NoiseLayout {
    Tube trachea, pharynx, oral; // each at least 2 segments
    std::size_t glottis_branch = 0;
    double s = 1.0;
};

// What the last commit measured: open-area targets of both runs, their geometric lengths and
// the position of the upper incisors along the tract.
struct NoiseInputs {
    std::span<const double> pharynx_open; // nA entries
    std::span<const double> oral_open;    // nB entries
    double pharynx_length = 0.0;          // LA
    double oral_length = 0.0;             // LB
    double incisor_position = 0.0;
};

inline constexpr double kAspirationNoiseGain = 3.2e-6;
inline constexpr double kFricationNoiseGain = 2.2e-6;
inline constexpr double kTeethNoiseGain = 3e-6;

// Writes up to three sources into `out` (aspiration always first) and returns how many.
std::size_t place_noise_sources(const NoiseLayout& layout, const NoiseInputs& in,
                                std::span<NoiseSpec, 3> out) noexcept;

} // namespace vocalith
