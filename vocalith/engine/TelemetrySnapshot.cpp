/*
 * Packs a voice's variable-length telemetry lists into the fixed record of the flat interface.
 * reserve() gives the lists their room up front; fill_record() then joins the pharynx and oral
 * sections into one array, pads what is left with zeros and thins the scopes.
 */
#include "engine/TelemetrySnapshot.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace vocalith::engine {
namespace {

constexpr std::size_t kRecordSections = 64;
constexpr std::size_t kRecordScope = 96;

// The record crosses the flat interface: every field 32 bits, back to back.
static_assert(std::is_standard_layout_v<VocalithTelemetry>);
// Seven 4-byte scalars come first, so the arrays start at byte 28 and the whole record takes 1308
// bytes.
static_assert(sizeof(VocalithTelemetry) == 4 * (7 + 64 + 64 + 96 + 96));
static_assert(offsetof(VocalithTelemetry, output_level) == 24);
static_assert(offsetof(VocalithTelemetry, areas) == 28);
static_assert(offsetof(VocalithTelemetry, levels) == 28 + 4 * 64);
static_assert(offsetof(VocalithTelemetry, flow_scope) == 28 + 8 * 64);
static_assert(offsetof(VocalithTelemetry, area_scope) == 28 + 8 * 64 + 4 * 96);

// Covers an empty scope, or an area scope shorter than the flow scope whose grid it is read on.
float point_or_zero(const std::vector<float>& scope, std::size_t idx) {
    return idx < scope.size() ? scope[idx] : 0.0f;
}

} // namespace

void TelemetrySnapshot::reserve(std::size_t pharynx_sections, std::size_t oral_sections) {
    pharynx_areas.reserve(pharynx_sections);
    oral_areas.reserve(oral_sections);
    levels.reserve(pharynx_sections + oral_sections);
    area_scope.reserve(kScopePoints);
    flow_scope.reserve(kScopePoints);
}

void fill_record(const TelemetrySnapshot& s, VocalithTelemetry& r) noexcept {
    const std::size_t np = std::min(s.pharynx_areas.size(), kRecordSections);
    // The pharynx has priority: 40 pharynx and 30 oral sections give 64 in all, so the last 6 oral
    // ones are dropped.
    const std::size_t total = std::min(np + s.oral_areas.size(), kRecordSections);
    r.section_count = static_cast<std::uint32_t>(total);
    r.pharynx_count = static_cast<std::uint32_t>(np);
    r.pharynx_length_cm = static_cast<float>(s.pharynx_length);
    r.oral_length_cm = static_cast<float>(s.oral_length);
    r.glottal_frequency_hz = static_cast<float>(s.glottal_frequency);
    r.voicing = static_cast<float>(s.voicing);
    r.output_level = static_cast<float>(s.output_level);
    for (std::size_t i = 0; i < kRecordSections; ++i) {
        if (i < np)
            r.areas[i] = s.pharynx_areas[i];
        else if (i < total)
            r.areas[i] = s.oral_areas[i - np];
        else
            r.areas[i] = 0.0f;
        // The levels list is already pharynx then oral, so the joined index fits it directly.
        // Cutting a long pharynx cannot shift it, as no oral section is then left.
        r.levels[i] = i < total && i < s.levels.size() ? s.levels[i] : 0.0f;
    }
    // Both scopes are thinned on the flow scope's point grid.
    const std::size_t length = s.flow_scope.size();
    for (std::size_t i = 0; i < kRecordScope; ++i) {
        // Integer division picks points without averaging: a length of 256 reads 0, 2, 5, 8 and
        // ends at 253.
        const std::size_t idx = i * length / kRecordScope;
        r.flow_scope[i] = point_or_zero(s.flow_scope, idx);
        r.area_scope[i] = point_or_zero(s.area_scope, idx);
    }
}

} // namespace vocalith::engine
