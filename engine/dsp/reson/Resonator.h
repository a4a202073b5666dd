#pragma once
// Modal resonator: a bank of band-pass filters tuned to a stretched harmonic series, with decay set
// by damping and brightness and a pickup position that weights the partials.
#include <array>
#include <cstddef>
#include <cstdint>

#include "dspkit/Svf.h"

namespace reson {

class Resonator {
public:
    static constexpr int kMaxModes = 64;

    void Init() noexcept;

    // Plain stores; the owner passes values already in range. Frequency is in cycles per sample.
    void SetFrequency(float frequency) noexcept { frequency_ = frequency; }
    void SetStructure(float structure) noexcept { structure_ = structure; }
    void SetBrightness(float brightness) noexcept { brightness_ = brightness; }
    void SetDamping(float damping) noexcept { damping_ = damping; }
    void SetPosition(float position) noexcept { position_ = position; }
    void SetResolution(int32_t resolution) noexcept { resolution_ = resolution; }

    // Retunes the filters from the current settings; returns the number of modes below 0.49 cycles
    // per sample.
    int ComputeFilters() noexcept;

    // Writes n samples of the sum of modes 0, 2, 4... to out and of modes 1, 3, 5... to aux.
    void Process(const float* in, float* out, float* aux, std::size_t n) noexcept;

    const dspkit::Svf& filter(int index) const noexcept { return filters_[static_cast<std::size_t>(index)]; }
    int32_t resolution() const noexcept { return resolution_; }
    float previousPosition() const noexcept { return previousPosition_; }

private:
    float frequency_ = 220.0f / 48000.0f;
    float structure_ = 0.25f;
    float brightness_ = 0.5f;
    float position_ = 0.999f;
    float previousPosition_ = 0.0f;
    float damping_ = 0.3f;
    int32_t resolution_ = kMaxModes;
    std::array<dspkit::Svf, kMaxModes> filters_{};
};

} // namespace reson
