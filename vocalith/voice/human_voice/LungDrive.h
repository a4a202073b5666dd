#pragma once
// Lung pressure of the voice: the gate (or a lungDrive gesture) sets a drive that is smoothed
// once per control tick into a subglottal pressure ramped linearly across the following block.
#include <optional>

namespace vocalith {

// What a lungDrive gesture asks for: its value and its weight capped at 1.
struct LungDriveRequest {
    double value = 0.0;
    double weight = 0.0;
};

struct LungDrive {
    static constexpr double kHoldSeconds = 0.15; // fast release after a gesture has faded
    static constexpr double kRiseTau = 0.025;
    static constexpr double kHeldFallTau = 0.02;
    static constexpr double kFallTau = 0.07;
    static constexpr double kCmH2O = 980.665; // dyn/cm² per cmH2O

    double drive = 0.0;      // smoothed drive, 1 = the full `pressure` setting
    double hold = 0.0;       // seconds of fast release left
    double subglottal = 0.0; // dyn/cm²
    double step = 0.0;       // per internal sample, across the coming block

    // One control tick of length `dt` seconds followed by a block of `block_samples` internal
    // samples. `gate` is the voicing gate, `pressure` the lung pressure at full drive (cmH2O).
    void tick(const std::optional<LungDriveRequest>& request, double gate, double pressure, double dt,
              double block_samples) noexcept;

    // Advances one internal sample; returns the pressure to impose on the lungs.
    double advance() noexcept { return subglottal += step; }
};

} // namespace vocalith
