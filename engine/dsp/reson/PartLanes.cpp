// The four sympathetic-string voices' excitation filters, pluck low-passes and DC blockers, one
// voice per vector lane.
// Each filter is a chain of dependent operations per sample; four independent chains in the lanes of
// one vector cost about what one costs alone. Every lane does the one-voice arithmetic in the same
// order (the build forbids fusing it), so the samples are the same to the bit.
#include <algorithm>
#include <cmath>

#include "reson/Part.h"

namespace reson {
namespace {

using Lanes = float __attribute__((vector_size(16)));

constexpr float kDcBlockerPole = 0.9997917f; // as the one-voice blocker

} // namespace

void Part::FilterFourExcitations(float mode, std::size_t n,
                                 const std::array<bool, kMaxPolyphony>& lanes) noexcept {
    Lanes g{}, r{}, h{}, s1{}, s2{};
    for (std::size_t v = 0; v < 4; ++v) {
        const dspkit::Svf& f = excitationFilters_[v];
        g[v] = f.g;
        r[v] = f.r;
        h[v] = f.h;
        s1[v] = f.s1;
        s2[v] = f.s2;
    }
    // The response shape as ProcessExcitationFilterMode takes it.
    const bool lowOnly = !(mode > 0.0f);
    const float m = std::min(mode, 1.0f);
    const float lowGain = std::max(0.0f, 1.0f - 2.0f * m);
    const float bandGain = 1.0f - 2.0f * std::fabs(m - 0.5f);
    const float highGain = std::max(0.0f, 2.0f * m - 1.0f);
    for (std::size_t i = 0; i < n; ++i) {
        const Lanes x = {voiceInputs_[0][i], voiceInputs_[1][i], voiceInputs_[2][i], voiceInputs_[3][i]};
        const Lanes high = (x - r * s1 - g * s1 - s2) * h;
        const Lanes band = g * high + s1;
        const Lanes low = g * band + s2;
        s1 = g * high + band;
        s2 = g * band + low;
        const Lanes y = lowOnly ? low : low * lowGain + band * bandGain + high * highGain;
        for (std::size_t v = 0; v < 4; ++v)
            if (lanes[v]) voiceInputs_[v][i] = y[v];
    }
    for (std::size_t v = 0; v < 4; ++v) {
        if (!lanes[v]) continue;
        excitationFilters_[v].s1 = s1[v];
        excitationFilters_[v].s2 = s2[v];
    }
}

void Part::LowPassFourPlucks(std::size_t n, const std::array<bool, kMaxPolyphony>& lanes) noexcept {
    Lanes g{}, r{}, h{}, s1{}, s2{};
    for (std::size_t v = 0; v < 4; ++v) {
        const dspkit::Svf& f = pluckers_[v].filter();
        g[v] = f.g;
        r[v] = f.r;
        h[v] = f.h;
        s1[v] = f.s1;
        s2[v] = f.s2;
    }
    // A lane the polyphony leaves out writes to scratch, so the loop stores without branches.
    float* rows[4];
    for (std::size_t v = 0; v < 4; ++v) rows[v] = lanes[v] ? voicePlucks_[v].data() : laneScratch_.data();
    for (std::size_t i = 0; i < n; ++i) {
        const Lanes x = {voicePlucks_[0][i], voicePlucks_[1][i], voicePlucks_[2][i], voicePlucks_[3][i]};
        const Lanes high = (x - r * s1 - g * s1 - s2) * h;
        const Lanes band = g * high + s1;
        const Lanes low = g * band + s2;
        s1 = g * high + band;
        s2 = g * band + low;
        for (std::size_t v = 0; v < 4; ++v) rows[v][i] = low[v];
    }
    for (std::size_t v = 0; v < 4; ++v) {
        if (!lanes[v]) continue;
        pluckers_[v].filter().s1 = s1[v];
        pluckers_[v].filter().s2 = s2[v];
    }
}

void Part::BlockFourDcs(std::size_t n, const std::array<bool, kMaxPolyphony>& lanes) noexcept {
    Lanes px{}, py{};
    for (std::size_t v = 0; v < 4; ++v) {
        px[v] = dcBlockers_[v].x;
        py[v] = dcBlockers_[v].y;
    }
    float* rows[4];
    for (std::size_t v = 0; v < 4; ++v) rows[v] = lanes[v] ? voiceInputs_[v].data() : laneScratch_.data();
    for (std::size_t i = 0; i < n; ++i) {
        const Lanes x = {voiceInputs_[0][i], voiceInputs_[1][i], voiceInputs_[2][i], voiceInputs_[3][i]};
        py = x - px + kDcBlockerPole * py;
        px = x;
        for (std::size_t v = 0; v < 4; ++v) rows[v][i] = py[v];
    }
    for (std::size_t v = 0; v < 4; ++v) {
        if (!lanes[v]) continue;
        dcBlockers_[v].x = px[v];
        dcBlockers_[v].y = py[v];
    }
}

} // namespace reson
