#pragma once

#include "anatomy/human/HumanFrame.h"

#include <cstddef>
#include <span>

namespace vocalith {

// What the area function below the first measuring line depends on.
struct LarynxData {
    double length = 0.0; // Lₗ
    double s = 1.0;      // body scale
    double epilarynx = 0.0;
    double ventricular = 0.0;
};

// Larynx tube profile Π(τ) in cm² before scaling by s², τ = position / Lₗ.
double larynx_profile(double tau, double epilarynx, double ventricular);

// Area at tract position x: the larynx profile up to 0.9·Lₗ, blended into the first sample by
// Lₗ, then the samples interpolated over their positions. Without samples the tract beyond the
// larynx counts as closed.
double area_at(const HumanFrame& frame, const LarynxData& larynx, double x);

// Averages the run [a, b] into n equal sections: harmonic mean of 8 evaluations each, closed
// (0) when any evaluation or any sample inside the section is at most 1e-5. Writes at most as
// many sections as both output spans hold.
void resample(const HumanFrame& frame, double a, double b, std::size_t n, const LarynxData& larynx,
              std::span<double> areas, std::span<double> open_areas);

} // namespace vocalith
