#pragma once

#include "sources/glottis/Mulberry32.h"

#include <cstdint>

namespace vocalith {

// Glottal opening area (cm²) as a shaped pulse train, one value per simulation sample. Period,
// amplitude and pulse shape follow the public parameters; slow drift, vibrato, jitter, shimmer,
// creak, diplophonia and a chaotic mode perturb them, and voicing fades in and out with the
// pressure drop across the glottis. Owners write the parameters between calls to `next`.
class ParametricGlottis {
public:
    static constexpr double kHumanThreshold = 2451.6625;    // 2.5 cmH2O in dyn/cm²
    static constexpr double kElephantThreshold = 1470.9975; // 1.5 cmH2O in dyn/cm²
    static constexpr std::uint32_t kDriftSeed = 4242;
    static constexpr std::uint32_t kPeriodSeed = 777;

    // `sample_rate` is the rate at which `next` is called; `threshold` the pressure drop
    // (dyn/cm²) around which voicing starts.
    explicit ParametricGlottis(double sample_rate, double threshold = kHumanThreshold,
                               std::uint32_t drift_seed = kDriftSeed,
                               std::uint32_t period_seed = kPeriodSeed);

    // Parameters. A non-finite value acts as its default, so a bad control value cannot leave
    // the source stuck producing undefined areas.
    double f0 = 110.0;            // base fundamental (Hz)
    double amplitude = 0.16;      // peak pulse area scale (cm²)
    double rest_area = 0.0;       // static abduction (cm²)
    double leak = 0.006;          // constant leak added to the rest area (cm²)
    double open_quotient = 0.62;  // open fraction of the period
    double speed_quotient = 0.62; // opening fraction of the open phase (used within 0.3 … 0.9)
    double closing_shape = 0.6;   // closing flank: raised cosine (0) … quarter cosine (1)
    double tension = 0.7;         // pressed voice: shorter open phase, larger amplitude
    double jitter = 0.004;        // std. deviation of the per-period period factor
    double shimmer = 0.03;        // std. deviation of the per-period amplitude factor
    double vibrato_depth = 0.0;   // cents
    double vibrato_rate = 6.0;    // Hz
    double drift = 6.0;           // slow random pitch drift depth (cents)
    double creak = 0.0;           // creaky voice amount (0 … 1)
    double diplophonia = 0.0;     // alternating long/strong and short/weak periods
    double closure = 0.0;         // adduction: 1 closes the rest area by 92 % and stops voicing
    double chaos = 0.0;           // period-to-period modulation through a logistic map

    // Advances one sample. `pressure_drop` is subglottal minus supraglottal pressure (dyn/cm²);
    // a non-finite value is ignored (the smoothed drop keeps its value). Returns the area, >= 0.
    double next(double pressure_drop);

    double sample_rate() const { return sample_rate_; }
    double threshold() const { return threshold_; }
    double frequency() const { return frequency_; } // fundamental used by the last call (Hz)
    double voicing() const { return voicing_; }     // 0 … 1
    double phase() const { return phase_; }         // position in the current period, 0 … 1
    double last_area() const { return last_area_; }
    double period_factor() const { return period_factor_; }
    double amplitude_factor() const { return amplitude_factor_; }
    std::uint64_t period_count() const { return period_count_; }
    double pitch_multiplier() const { return pitch_multiplier_; }

private:
    struct Params; // the parameters after replacing non-finite values
    Params read_params() const;
    void control_update(const Params& p);
    void start_period(const Params& p);

    double sample_rate_;
    double threshold_;

    double phase_ = 0.0;
    double amplitude_factor_ = 1.0;
    double period_factor_ = 1.0;
    std::uint64_t period_count_ = 0;
    double logistic_ = 0.37;
    double vibrato_phase_ = 0.0;
    double drift_state_[3] = {0.0, 0.0, 0.0};
    double drift_pole_[3];
    Mulberry32 drift_rng_;
    double drift_sum_ = 0.0;
    double pitch_multiplier_ = 1.0;
    double voicing_ = 0.0;
    double pressure_ = 0.0;
    double pressure_coeff_;
    double voicing_coeff_;
    double last_area_ = 0.0;
    double frequency_ = 110.0;
    double abduction_ = 0.0;
    double closure_ = 0.0;
    double energy_ = 0.0;
    double param_coeff_;
    Mulberry32 period_rng_;
    std::int32_t countdown_ = 0;
};

} // namespace vocalith
