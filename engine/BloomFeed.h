#pragma once
// The bloom's held level as a resonator voice takes it: the layer voice in the layer modes, the
// played voice otherwise.
//
// The layer voice has no exciter of its own: every one of its strings takes the held level, and
// with one voice it leaves as its two pickups as they are (the played voice's first string takes
// it the same way). Below a string's fundamental its loop moves its line as a whole, and both
// pickups carry that motion alike: from the held level to the layer's output it gained 21 to 34 dB
// below 20 Hz and 10 to 20 dB from 20 to 80 Hz with the layer at notes 48 to 72, and 17 to 38 dB
// from 10 to 160 Hz two octaves higher (about 0 dB in all from two voices on, where each voice
// leaves as its pickups' difference). The side chain holds its mean for a window of about 1/40 s,
// so what it passes near that rate folds back into the level's slow motion, and its drive makes up
// most of what its 40 Hz high-pass takes away (-24 dB at 10 Hz, +17 dB of drive); with the bus,
// the particles and the mix handing 5 to 19 dB less of it on, the loop came out above unity below
// 20 Hz: a single layer voice grew by about 5 dB a second to its limiter, and the output into a
// one-sided offset at full scale.
//
// So the level reaches a voice only in the band its strings ring in: through a high-pass at the
// voice's lowest string (an octave below the pitch it plays, where the sympathetic strings and the
// chords reach down to), never below the side chain's own corner. Each change of the level still
// strikes the strings as a sharp edge; what would only move their lines as a whole stays out.
// Silence stays silence: a level of +0 with the filter at rest fills +0.
#include "BloomSideChain.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Orvane {

struct BloomFeed {
    BloomSideChain::Filter highPass;
    double k = 1.0;
    double rate = 48000.0;
    double floorHz = 40.0;
    double cornerHz = 40.0;
    double ic1 = 0.0, ic2 = 0.0;

    // The side chain's high-pass as the floor of the corner (call after the side chain's Prepare).
    void Prepare(const BloomSideChain& chain) noexcept {
        rate = chain.rate;
        floorHz = std::max(std::min(chain.highCornerHz, 0.495 * rate), 1.0);
        k = chain.highPassK;
        cornerHz = floorHz;
        highPass.Design(cornerHz, rate);
        Reset();
    }
    void Reset() noexcept { ic1 = ic2 = 0.0; }

    // Places the corner at the lowest string of a voice playing `pitch` (MIDI note): an octave
    // below it, within the floor and Nyquist. Redesigns only when the corner moves.
    void Follow(float pitch) noexcept {
        const double p = std::isfinite(pitch) ? static_cast<double>(pitch) : 0.0;
        const double lowest = 440.0 * std::exp2((std::clamp(p, -60.0, 200.0) - 12.0 - 69.0) / 12.0);
        const double corner = std::clamp(lowest, floorHz, std::max(floorHz, 0.495 * rate));
        if (std::fabs(corner - cornerHz) <= 0.001 * cornerHz) return;
        cornerHz = corner;
        highPass.Design(cornerHz, rate);
    }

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
