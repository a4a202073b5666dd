// Telemetry snapshot of the voice: section areas and levels, run lengths, the glottal source's
// state, the output level, and scopes of the last glottal cycles.
#include "engine/Engine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vocalith::engine {
namespace {

using Taps = VoiceTelemetryTaps;

// Scopes show two glottal periods when the source is voiced enough for its cycles to mean
// anything; otherwise the last 1024 samples.
constexpr std::uint32_t kDefaultWindow = 1024;
constexpr double kCycleVoicing = 0.2;
constexpr std::uint32_t kMinCycleWindow = 9;
constexpr std::uint32_t kMaxCycleWindow = 2047;

struct Window {
    std::uint32_t start;
    std::uint32_t length;
};

Window scope_window(const Taps& taps, double voicing) {
    // write + 4096 − 1024, wrapped: the last 1024 entries.
    Window w{(taps.write + 3072u) & Taps::kRingMask, kDefaultWindow};
    if (taps.cycle_count > 2 && voicing > kCycleVoicing) {
        const std::uint32_t u = taps.cycle_starts[(taps.cycle_count + 5) % Taps::kCycleSlots];
        const std::uint32_t newest = taps.cycle_starts[(taps.cycle_count + 7) % Taps::kCycleSlots];
        const std::uint32_t d = (newest - u) & Taps::kRingMask;
        if (d >= kMinCycleWindow && d <= kMaxCycleWindow) w = {u, d};
    }
    return w;
}

void read_scope(const std::vector<float>& ring, Window w, std::vector<float>& out) {
    out.clear();
    // 8-bit fixed point: point k reads start + ⌊k·length/256⌋.
    std::uint32_t acc = 0;
    for (std::size_t k = 0; k < TelemetrySnapshot::kScopePoints; ++k) {
        out.push_back(ring[(w.start + (acc >> 8)) & Taps::kRingMask]);
        acc += w.length;
    }
}

void copy_areas(std::span<const double> areas, std::vector<float>& out) {
    out.clear();
    for (double a : areas) out.push_back(static_cast<float>(a));
}

} // namespace

void Engine::telemetry(TelemetrySnapshot& snap) noexcept {
    const HumanAirway& airway = voice_.airway();
    Taps& taps = voice_.taps();
    voice_.attach_telemetry_reader();
    snap.reserve(airway.pharynx_sections(), airway.oral_sections());

    snap.levels.clear();
    const double frames = static_cast<double>(std::max<std::uint64_t>(1, taps.energy_frames));
    for (double e : taps.section_energy) snap.levels.push_back(static_cast<float>(std::sqrt(e / frames)));
    taps.clear_energy();

    const ParametricGlottis& glottis = voice_.glottis();
    const Window w = scope_window(taps, glottis.voicing());
    read_scope(taps.area_ring, w, snap.area_scope);
    read_scope(taps.flow_ring, w, snap.flow_scope);

    copy_areas(airway.pharynx_areas(), snap.pharynx_areas);
    copy_areas(airway.oral_areas(), snap.oral_areas);

    snap.pharynx_length = airway.pharynx_length();
    snap.oral_length = airway.oral_length();
    snap.glottal_frequency = glottis.frequency();
    snap.voicing = glottis.voicing();
    snap.output_level = voice_.output_stage().take_rms();
}

} // namespace vocalith::engine
