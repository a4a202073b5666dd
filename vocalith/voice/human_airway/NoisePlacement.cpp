#include "voice/human_airway/NoisePlacement.h"

#include "anatomy/geom/Smoothstep.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace vocalith {
namespace {

// floor(v) as an index in [lo, hi]; a non-number gives lo, so no float-to-integer overflow.
std::size_t floor_index(double v, std::size_t lo, std::size_t hi) {
    const double f = std::floor(v);
    if (!(f > static_cast<double>(lo))) return lo;
    if (f >= static_cast<double>(hi)) return hi;
    return static_cast<std::size_t>(f);
}

} // namespace

std::size_t place_noise_sources(const NoiseLayout& L, const NoiseInputs& in,
                                std::span<NoiseSpec, 3> out) noexcept {
    const std::size_t na = in.pharynx_open.size();
    const std::size_t nb = in.oral_open.size();
    const double s = L.s, s2 = s * s;

    // Aspiration: from the glottis into the second junction above it and the trachea's last one.
    std::size_t count = 0;
    NoiseSpec& asp = out[count++];
    asp.branch = L.glottis_branch;
    asp.forward = L.pharynx.first_branch + std::min<std::size_t>(1, na - 2);
    asp.backward = L.trachea.first_branch + L.trachea.segments - 2;
    asp.gain = kAspirationNoiseGain;
    asp.lowpass_hz = 3500.0;
    asp.highpass_hz = 300.0;
    if (na < 2 || nb < 2) return count;

    // The narrowest open section of both runs taken as one sequence.
    const std::size_t total = na + nb;
    auto open_at = [&](std::size_t g) { return g < na ? in.pharynx_open[g] : in.oral_open[g - na]; };
    std::size_t c = total;
    double q = 0.0;
    for (std::size_t g = 0; g < total; ++g) {
        const double v = open_at(g);
        if (v > 0.0 && (c == total || v < q)) {
            c = g;
            q = v;
        }
    }
    if (c == total) return count;
    const double strength = 1.0 - smoothstep((q - 0.35 * s2) / (0.9 * s2 - 0.35 * s2));
    if (!(strength > 0.0)) return count;

    const double la = in.pharynx_length, lb = in.oral_length;
    const double section = c < na ? la / static_cast<double>(na) : lb / static_cast<double>(nb);
    const std::size_t spread = floor_index(0.9 * s / section + 0.5, 1, total);
    // Sequence index to internal junction; the tubes meet at a branch, which has none.
    auto junction = [&](std::size_t g) -> std::optional<std::size_t> {
        if (g < na) return L.pharynx.first_branch + std::min(g, na - 2);
        if (g == na) return std::nullopt;
        return L.oral.first_branch + std::min(g - na, nb - 2);
    };
    const auto branch = junction(std::min(c, total - 2));
    const auto fwd = junction(std::min(c + spread, total - 2));
    const auto bwd = junction(c > spread ? c - spread : 0);
    if (!branch || !fwd || !bwd) return count;
    NoiseSpec& fric = out[count++];
    fric.branch = *branch;
    fric.forward = *fwd;
    fric.backward = *bwd;
    fric.gain = kFricationNoiseGain * strength;
    fric.lowpass_hz = 2600.0;
    fric.highpass_hz = 350.0;

    // Teeth: strongest for a narrow constriction 0.5 to 2.6 (times s) cm behind the incisors.
    const double centre = c < na ? (static_cast<double>(c) + 0.5) * la / static_cast<double>(na)
                                 : la + (static_cast<double>(c - na) + 0.5) * lb / static_cast<double>(nb);
    const double behind = (in.incisor_position - centre) / s;
    const double rho = smoothstep((behind - 0.15) / 0.35) * (1.0 - smoothstep((behind - 2.6) / 1.4)) *
                       (1.0 - smoothstep((q - 0.2 * s2) / (0.5 * s2 - 0.2 * s2)));
    if (!(rho > 0.001)) return count;
    const std::size_t t =
        floor_index((in.incisor_position - la) / (lb / static_cast<double>(nb)) + 0.5, 0, nb - 2);
    if (t == 0) return count;
    NoiseSpec& teeth = out[count++];
    teeth.branch = fric.branch;
    teeth.backward = fric.backward;
    teeth.forward = L.oral.first_branch + t;
    teeth.gain = kTeethNoiseGain * rho;
    teeth.lowpass_hz = 5000.0;
    teeth.highpass_hz = 1200.0;
    return count;
}

} // namespace vocalith
