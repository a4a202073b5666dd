#pragma once
// The smoothed spectrum: eight octave bands and five spectral features, with how long the
// telemetry has had none to give. The poller steps it every tick; `reset` starts it afresh.
#include "signalbench/model/QvBenchSmoothers.h"

#include <array>
#include <limits>

namespace MirelumeApp {

struct QvBandSmoother {
    static constexpr int kBands = 8;

    std::array<float, kBands> bands{};
    QvOnePole centroid, rolloff, flatness, transient, harmonic;
    bool available = false;
    double unavailableSeconds = 0.0;
    bool isFaded = true;
    double splitStaleSeconds = std::numeric_limits<double>::infinity();

    void reset() { *this = QvBandSmoother(); }
};

} // namespace MirelumeApp
