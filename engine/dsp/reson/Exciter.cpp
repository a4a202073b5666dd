#include "reson/Exciter.h"

#include <algorithm>

#include "dspkit/Math.h"
#include "dspkit/Random.h"
#include "reson/Rates.h"
#include "reson/Tables.h"

namespace reson {
namespace {

// Raw-state thresholds of the particle density draws (about 0.7 and 0.3 of the word range).
constexpr uint32_t kParticleGrowThreshold = 3006477057u;
constexpr uint32_t kParticleShrinkThreshold = 1288490239u;

// Index of a 0..1 control into a 257-entry table. The controls are plain stores, so anything out of
// range (or NaN) is held to the table's ends instead of reading past them.
std::size_t ControlIndex(float x) noexcept {
    return static_cast<std::size_t>(dspkit::Clamp(x * 256.0f, 0.0f, 256.0f));
}

float Clamp01(float x) noexcept { return dspkit::Clamp(x, 0.0f, 1.0f); }

} // namespace

float Exciter::GetPulseAmplitude(float x) noexcept { return lut_approx_svf_gain[ControlIndex(x)]; }

void Exciter::Process(uint8_t flags, float* out, std::size_t n) noexcept {
    damping_ = 0.0f;
    switch (model_) {
        case kMallet:
            ProcessMallet(flags, out, n);
            break;
        case kPlectrum:
            ProcessPlectrum(flags, out, n);
            break;
        case kParticles:
            ProcessParticles(flags, out, n);
            break;
        case kFlow:
            ProcessFlow(flags, out, n);
            break;
        case kNoise:
            ProcessNoise(out, n);
            break;
        default:
            std::fill(out, out + n, 0.0f);
            break;
    }

    const std::size_t timbreIndex = ControlIndex(timbre_);
    const float g = lut_approx_svf_g[timbreIndex];
    if (model_ == kNoise) {
        // Noise is the one model whose parameter is a filter resonance.
        filter_.SetGR(g, lut_approx_svf_r[ControlIndex(parameter_)]);
    } else {
        filter_.SetGRH(g, 2.0f, lut_approx_svf_h[timbreIndex]);
    }
    filter_.ProcessLowPass(out, n);
}

void Exciter::ProcessMallet(uint8_t flags, float* out, std::size_t n) noexcept {
    std::fill(out, out + n, 0.0f);
    if ((flags & kRisingEdge) && n > 0) {
        dampState_ = 0.0f;
        out[0] = GetPulseAmplitude(timbre_);
    }
    // Once the key is released the mallet rests on the resonator and damps it.
    if (!(flags & kGate)) dampState_ = 1.0f - 0.95f * (1.0f - dampState_);
    damping_ = dampState_ * (1.0f - parameter_);
}

void Exciter::ProcessPlectrum(uint8_t flags, float* out, std::size_t n) noexcept {
    const float amplitude = GetPulseAmplitude(timbre_);
    const float parameter = Clamp01(parameter_);
    for (std::size_t i = 0; i < n; ++i) {
        float sample = 0.0f;
        bool pressing;
        if (i == 0 && (flags & kRisingEdge)) {
            // The plectrum touches the string (a small push the other way), then holds it until the
            // release; the countdown starts with the next sample.
            sample = -amplitude * (0.05f + 0.2f * signature_);
            plectrumDelay_ = static_cast<int32_t>(4096.0f * parameter * parameter) + 64;
            pressing = true;
        } else if (plectrumDelay_ > 0) {
            --plectrumDelay_;
            if (plectrumDelay_ == 0) sample = amplitude;
            pressing = true;
        } else {
            pressing = false;
        }
        dampState_ = pressing ? 1.0f - 0.997f * (1.0f - dampState_) : dampState_ * 0.9f;
        out[i] = sample;
    }
    damping_ = 0.5f * dampState_;
}

void Exciter::ProcessParticles(uint8_t flags, float* out, std::size_t n) noexcept {
    if (flags & kRisingEdge) {
        const float r = dspkit::Random::GetFloat();
        particleState_ = 1.0f - 0.6f * r * r;
        delay_ = 0;
        particleRange_ = 1.0f;
    }
    std::fill(out, out + n, 0.0f);
    if (!(flags & kGate)) return;

    const float amplitude = GetPulseAmplitude(timbre_);
    const float oneMinusParameter = 1.0f - parameter_;
    const float rangeDecay = 1.0f - oneMinusParameter * oneMinusParameter * 0.5f;
    for (std::size_t i = 0; i < n; ++i) {
        if (delay_ > 0) {
            --delay_;
            continue;
        }
        const float r = dspkit::Random::GetFloat();
        const float amount = 1.05f + 0.5f * r * r;
        if (dspkit::Random::GetWord() > kParticleGrowThreshold) {
            particleState_ = std::min(particleState_ * amount, particleRange_ + 0.25f);
        } else if (dspkit::Random::GetWord() <= kParticleShrinkThreshold) {
            particleState_ = std::max(particleState_ / amount, 0.02f);
        }
        delay_ = static_cast<int32_t>(particleState_ * 0.15f * kFrameRate);
        const float rangeLoss = 1.0f - particleRange_;
        out[i] = amplitude * particleState_ * (1.0f - rangeLoss * rangeLoss);
        particleRange_ *= rangeDecay;
    }
}

void Exciter::ProcessFlow(uint8_t flags, float* out, std::size_t n) noexcept {
    const float p2 = parameter_ * parameter_;
    const float scale = p2 * p2;
    const float threshold = 0.0001f + 0.125f * scale;
    if (flags & kRisingEdge) particleState_ = 0.5f;
    for (std::size_t i = 0; i < n; ++i) {
        const float r = dspkit::Random::GetFloat();
        if (r < threshold) particleState_ = -particleState_;
        out[i] = particleState_ + (r - 0.5f - particleState_) * scale;
    }
}

void Exciter::ProcessNoise(float* out, std::size_t n) noexcept {
    for (std::size_t i = 0; i < n; ++i) out[i] = dspkit::Random::GetFloat() - 0.5f;
}

} // namespace reson
