#pragma once
// The string voices' own pluck: a burst of white noise through a short feedback comb (the pick
// position) and a low-pass (the pick's brightness).
#include <array>
#include <cstddef>

#include "dspkit/Svf.h"

namespace reson {

class Plucker {
public:
    static constexpr std::size_t kCombLength = 256;

    void Init() noexcept { *this = Plucker{}; }

    // frequency and cutoff in cycles per sample, position 0..1 along the string.
    void Trigger(float frequency, float cutoff, float position) noexcept;

    // Overwrites out with n samples of the burst (silence once it and the comb's echo are over).
    void Process(float* out, std::size_t n) noexcept;
    // The burst through the comb, before the low-pass: Process is Excite, then the filter.
    void Excite(float* out, std::size_t n) noexcept;

    std::size_t remainingSamples() const noexcept { return remainingSamples_; }
    // Never triggered since Init: the comb and the filter hold only zeros, so Excite and Process
    // give exact zeros and draw nothing.
    bool quiet() const noexcept { return quiet_; }
    float combPeriod() const noexcept { return combPeriod_; }
    float combGain() const noexcept { return combGain_; }
    const dspkit::Svf& filter() const noexcept { return filter_; }
    dspkit::Svf& filter() noexcept { return filter_; }

private:
    dspkit::Svf filter_{};
    std::array<float, kCombLength> comb_{};
    // In the padding before the indices, so the pluck (and the part around it) keeps its size.
    bool quiet_ = true;
    std::size_t writeIndex_ = 0;
    std::size_t remainingSamples_ = 0;
    float combPeriod_ = 0.0f;
    float combGain_ = 0.0f;
};

} // namespace reson
