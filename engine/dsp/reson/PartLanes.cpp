// The four sympathetic-string voices' excitation filters, pluck low-passes and DC blockers, one
// voice per vector lane.
// Each filter is a chain of dependent operations per sample; four independent chains in the lanes of
// one vector cost about what one costs alone. Every lane does the one-voice arithmetic in the same
// order (the build forbids fusing it), so the samples are the same to the bit.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "reson/Part.h"
#include "dspkit/WideClones.h"
#include "dspkit/FourSamples.h"
#include "reson/Rates.h"

namespace reson {
namespace {

using Lanes = float __attribute__((vector_size(16)));

using dspkit::LoadFour;

// A 4 x 4 block between rows (one voice's four samples each) and columns (one sample of every voice
// each); the same shuffle goes either way. Gathering four samples of the four voices this way takes
// four loads where one sample at a time takes sixteen, and the same on the way back.
void Transpose(Lanes (&v)[4]) noexcept {
    const Lanes t0 = __builtin_shufflevector(v[0], v[1], 0, 4, 1, 5);
    const Lanes t1 = __builtin_shufflevector(v[2], v[3], 0, 4, 1, 5);
    const Lanes t2 = __builtin_shufflevector(v[0], v[1], 2, 6, 3, 7);
    const Lanes t3 = __builtin_shufflevector(v[2], v[3], 2, 6, 3, 7);
    v[0] = __builtin_shufflevector(t0, t1, 0, 1, 4, 5);
    v[1] = __builtin_shufflevector(t0, t1, 2, 3, 6, 7);
    v[2] = __builtin_shufflevector(t2, t3, 0, 1, 4, 5);
    v[3] = __builtin_shufflevector(t2, t3, 2, 3, 6, 7);
}

// Runs step(x) -> y over n samples of four rows, x a sample of the four voices: four samples at a
// time through transposes, the rest one at a time. Sample by sample and lane by lane the steps are
// those of a plain loop; out rows may be the in rows.
template <typename Step>
[[gnu::always_inline]] inline void RunColumns(const float* const (&in)[4], float* const (&out)[4],
                                              std::size_t n, Step step) noexcept {
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        Lanes v[4] = {LoadFour(in[0] + i), LoadFour(in[1] + i), LoadFour(in[2] + i), LoadFour(in[3] + i)};
        Transpose(v);
        for (Lanes& column : v) column = step(column);
        Transpose(v);
        for (std::size_t k = 0; k < 4; ++k) std::memcpy(out[k] + i, &v[k], sizeof v[k]);
    }
    for (; i < n; ++i) {
        const Lanes y = step(Lanes{in[0][i], in[1][i], in[2][i], in[3][i]});
        for (std::size_t k = 0; k < 4; ++k) out[k][i] = y[k];
    }
}

} // namespace

DSPKIT_WIDE_CLONES void Part::FilterFourExcitations(float mode, std::size_t n,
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
    // A lane the polyphony leaves out writes to scratch, so the loop stores without branches.
    const float* const in[4] = {voiceInputs_[0].data(), voiceInputs_[1].data(), voiceInputs_[2].data(),
                                voiceInputs_[3].data()};
    float* out[4];
    for (std::size_t v = 0; v < 4; ++v) out[v] = lanes[v] ? voiceInputs_[v].data() : laneScratch_.data();
    auto filter = [&](Lanes x) noexcept {
        const Lanes high = (x - r * s1 - g * s1 - s2) * h;
        const Lanes band = g * high + s1;
        const Lanes low = g * band + s2;
        s1 = g * high + band;
        s2 = g * band + low;
        return low * lowGain + band * bandGain + high * highGain;
    };
    auto filterLow = [&](Lanes x) noexcept {
        const Lanes high = (x - r * s1 - g * s1 - s2) * h;
        const Lanes band = g * high + s1;
        const Lanes low = g * band + s2;
        s1 = g * high + band;
        s2 = g * band + low;
        return low;
    };
    if (lowOnly) {
        RunColumns(in, out, n, filterLow);
    } else {
        RunColumns(in, out, n, filter);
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
    const float* const in[4] = {voicePlucks_[0].data(), voicePlucks_[1].data(), voicePlucks_[2].data(),
                                voicePlucks_[3].data()};
    float* rows[4];
    for (std::size_t v = 0; v < 4; ++v) rows[v] = lanes[v] ? voicePlucks_[v].data() : laneScratch_.data();
    RunColumns(in, rows, n, [&](Lanes x) noexcept {
        const Lanes high = (x - r * s1 - g * s1 - s2) * h;
        const Lanes band = g * high + s1;
        const Lanes low = g * band + s2;
        s1 = g * high + band;
        s2 = g * band + low;
        return low;
    });
    for (std::size_t v = 0; v < 4; ++v) {
        if (!lanes[v]) continue;
        pluckers_[v].filter().s1 = s1[v];
        pluckers_[v].filter().s2 = s2[v];
    }
}

DSPKIT_WIDE_CLONES void Part::BlockFourDcs(std::size_t n,
                                           const std::array<bool, kMaxPolyphony>& lanes) noexcept {
    Lanes px{}, py{};
    for (std::size_t v = 0; v < 4; ++v) {
        px[v] = dcBlockers_[v].x;
        py[v] = dcBlockers_[v].y;
    }
    const float* const in[4] = {voiceInputs_[0].data(), voiceInputs_[1].data(), voiceInputs_[2].data(),
                                voiceInputs_[3].data()};
    float* rows[4];
    for (std::size_t v = 0; v < 4; ++v) rows[v] = lanes[v] ? voiceInputs_[v].data() : laneScratch_.data();
    RunColumns(in, rows, n, [&](Lanes x) noexcept {
        py = x - px + kDcBlockerPole * py;
        px = x;
        return py;
    });
    for (std::size_t v = 0; v < 4; ++v) {
        if (!lanes[v]) continue;
        dcBlockers_[v].x = px[v];
        dcBlockers_[v].y = py[v];
    }
}

} // namespace reson
