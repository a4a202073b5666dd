#pragma once
// Struck and blown excitation: mallet, plectrum, particles, flow and noise, each shaped by a low-pass
// whose cutoff follows the timbre.
#include <cstddef>
#include <cstdint>

#include "dspkit/Svf.h"

namespace reson {

class Exciter {
public:
    enum Model : int32_t { kMallet = 0, kPlectrum = 1, kParticles = 2, kFlow = 3, kNoise = 4 };
    enum Flag : uint8_t { kRisingEdge = 1, kFallingEdge = 2, kGate = 4 };

    void Init() noexcept { *this = Exciter{}; }

    // Plain stores; parameter, timbre and signature are meant to lie in 0..1.
    void SetModel(int32_t model) noexcept { model_ = model; }
    void SetParameter(float parameter) noexcept { parameter_ = parameter; }
    void SetTimbre(float timbre) noexcept { timbre_ = timbre; }
    void SetSignature(float signature) noexcept { signature_ = signature; }

    // Impulse height that makes up for the level the timbre's low-pass takes away.
    static float GetPulseAmplitude(float x) noexcept;

    // Overwrites out with n samples of excitation; flags combine kRisingEdge, kFallingEdge, kGate.
    void Process(uint8_t flags, float* out, std::size_t n) noexcept;

    // How strongly the resonator should be damped after the last call (mallet and plectrum).
    float damping() const noexcept { return damping_; }
    int32_t model() const noexcept { return model_; }
    float particleState() const noexcept { return particleState_; }
    float particleRange() const noexcept { return particleRange_; }
    int32_t plectrumDelay() const noexcept { return plectrumDelay_; }
    const dspkit::Svf& filter() const noexcept { return filter_; }

private:
    void ProcessMallet(uint8_t flags, float* out, std::size_t n) noexcept;
    void ProcessPlectrum(uint8_t flags, float* out, std::size_t n) noexcept;
    void ProcessParticles(uint8_t flags, float* out, std::size_t n) noexcept;
    void ProcessFlow(uint8_t flags, float* out, std::size_t n) noexcept;
    void ProcessNoise(float* out, std::size_t n) noexcept;

    int32_t model_ = kMallet;
    float parameter_ = 0.0f;
    float timbre_ = 0.5f;
    dspkit::Svf filter_{};
    float dampState_ = 0.0f;
    float particleState_ = 0.5f;
    float particleRange_ = 1.0f;
    float damping_ = 0.0f;
    float signature_ = 0.0f;
    int32_t delay_ = 0;
    int32_t plectrumDelay_ = 0;
};

} // namespace reson
