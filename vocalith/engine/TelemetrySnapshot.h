#pragma once
// What one voice reports for the vocal-tract view, and its conversion into the fixed record
// that crosses the flat interface.
#include "vocalith.h"

#include <cstddef>
#include <vector>

namespace vocalith::engine {

struct TelemetrySnapshot {
    static constexpr std::size_t kScopePoints = 256;

    // Reserved once (see `reserve`) and only cleared afterwards, so refilling never allocates.
    std::vector<float> pharynx_areas; // cm², glottis first
    std::vector<float> oral_areas;    // cm², velum branch first
    std::vector<float> levels;        // pressure RMS per section, pharynx then oral
    std::vector<float> area_scope;    // glottal area, cm²
    std::vector<float> flow_scope;    // glottal flow, cm³/s

    double pharynx_length = 0.0; // cm
    double oral_length = 0.0;    // cm
    double glottal_frequency = 0.0;
    double voicing = 0.0;
    double output_level = 0.0; // RMS since the previous snapshot

    void reserve(std::size_t pharynx_sections, std::size_t oral_sections);
};

// Fills every field of `record` from the snapshot: at most 64 sections (pharynx first), scopes
// thinned to 96 points.
void fill_record(const TelemetrySnapshot& snapshot, VocalithTelemetry& record) noexcept;

} // namespace vocalith::engine
