#pragma once
// The user-facing settings of the glottal source, and a partial update of them.
#include <optional>

namespace vocalith {

class ParametricGlottis;

struct SourceSettings {
    double f0 = 110.0;         // sung fundamental (Hz), the target of the pitch glide
    double glide = 0.06;       // pitch glide time constant (s)
    double pressure = 8.0;     // lung pressure at full drive (cmH2O)
    double breathiness = 0.15; // glottal opening and leak
    double pressedness = 0.5;  // open quotient, speed quotient and closing shape
    double creak = 0.0;
    double roughness = 0.1;    // jitter, shimmer and diplophonia
    double vibratoDepth = 0.0; // cents
    double vibratoRate = 6.0;  // Hz
    double drift = 5.0;        // slow random pitch drift (cents)
    double skew = 0.25;        // pulse skew and closing-shape offset
    bool voiced = true;        // whether the glottis produces pulses at all
};

// Every field optional: an absent field leaves the stored setting alone.
struct SourceUpdate {
    std::optional<double> f0;
    std::optional<double> glide;
    std::optional<double> pressure;
    std::optional<double> breathiness;
    std::optional<double> pressedness;
    std::optional<double> creak;
    std::optional<double> roughness;
    std::optional<double> vibratoDepth;
    std::optional<double> vibratoRate;
    std::optional<double> drift;
    std::optional<double> skew;
    std::optional<bool> voiced;
};

// Stores the present fields unchanged (no validation).
void apply_update(SourceSettings& settings, const SourceUpdate& update);

// Writes the glottis parameters the settings imply for a body of scale `s`, with the current
// smoothed lung drive setting the tension. `f0` is left to the pitch glide. Returns the
// rest-area base, to which the aspiration control adds each tick.
double derive_glottis_parameters(const SourceSettings& settings, double s, double lung_drive,
                                 ParametricGlottis& glottis);

// Vocal-fold tension implied by the lung pressure actually driven (cmH2O).
double tension_for(double pressure, double lung_drive);

} // namespace vocalith
