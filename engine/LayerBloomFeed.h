#pragma once
// The bloom's held level as the layer voice takes it.
//
// The layer voice has no exciter of its own: every one of its strings takes the held level, and
// with one voice it leaves as its two pickups as they are. A level that moves slowly moves each
// string's line as a whole, and both pickups carry that motion alike: from the held level to the
// layer's output it gains 25 to 34 dB below 20 Hz, 19 dB at 20 to 40 Hz and 10 dB at 40 to 80 Hz
// (about 0 dB in all from two voices on, where each voice leaves as its pickups' difference). The
// side chain holds its mean for a window of about 1/40 s, so what it passes near that rate folds
// back into the level's slow motion, and its drive makes up most of what its 40 Hz high-pass takes
// away: round the loop through the bus, the particles and the mix this came to about unity between
// 1 and 60 Hz, so a single layer voice crept up to its limiter and the output into a one-sided
// offset.
//
// The level therefore reaches the layer through a high-pass an octave above the side chain's own
// corner, above the rate at which the level is held: each change of the level still strikes the
// strings as a short, sharp edge, while the level's own slow motion and what folds into it stay
// out. Silence stays silence: a level of +0 with the filter at rest fills +0.
#include "BloomSideChain.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Orvane {

struct LayerBloomFeed {
    BloomSideChain::Filter highPass;
    double k = 1.0;
    double ic1 = 0.0, ic2 = 0.0;

    // An octave above the side chain's high-pass (below Nyquist), of the same form (call after
    // the side chain's Prepare).
    void Prepare(const BloomSideChain& chain) noexcept {
        const double corner = std::min(2.0 * chain.highCornerHz, 0.495 * chain.rate);
        highPass.Design(std::max(corner, 1.0), chain.rate);
        k = chain.highPassK;
        Reset();
    }
    void Reset() noexcept { ic1 = ic2 = 0.0; }

    // n frames of the level (held over them) through the high-pass, within +-limit.
    void Fill(float level, float limit, float* out, int32_t n) noexcept {
        constexpr double kRest = 1.0e-12;
        if (level == 0.0f && std::fabs(ic1) < kRest && std::fabs(ic2) < kRest) {
            ic1 = ic2 = 0.0;
            std::fill_n(out, n, 0.0f);
            return;
        }
        const double v = static_cast<double>(level);
        const double lim = static_cast<double>(limit);
        for (int32_t i = 0; i < n; ++i) {
            const double d = v - ic2;
            const double band = highPass.a1 * ic1 + highPass.a2 * d;
            const double low = ic2 + highPass.a2 * ic1 + highPass.a3 * d;
            ic1 = 2.0 * band - ic1;
            ic2 = 2.0 * low - ic2;
            out[i] = static_cast<float>(std::clamp(v - k * band - low, -lim, lim));
        }
        if (!std::isfinite(ic1) || !std::isfinite(ic2)) Reset();
    }
};

} // namespace Orvane
