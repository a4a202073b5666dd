/*
 * Fills buffers that the constructor has already sized, so recording overwrites or adds in place
 * and never allocates. Output samples go to the rings, while section pressures build up as sums
 * that give mean squares when divided by energy_frames.
 */
#include "voice/human_voice/VoiceTelemetryTaps.h"

#include <algorithm>

namespace vocalith {

VoiceTelemetryTaps::VoiceTelemetryTaps(std::size_t sections)
    : area_ring(kRingSize, 0.0f), flow_ring(kRingSize, 0.0f), section_energy(sections, 0.0) {}

void VoiceTelemetryTaps::record_output(double area, double flow, double phase) noexcept {
    area_ring[write] = static_cast<float>(area);
    flow_ring[write] = static_cast<float>(flow);
    // The phase wraps when a new glottal period begins.
    if (phase < previous_phase) {
        // Stores the index this sample was just written to, before it advances. The ninth cycle
        // start overwrites slot 0.
        cycle_starts[cycle_count % kCycleSlots] = write;
        ++cycle_count;
    }
    previous_phase = phase;
    write = (write + 1) & kRingMask;
}

void VoiceTelemetryTaps::accumulate_sections(const AirwayNetwork& network, const Tube& pharynx,
                                             const Tube& oral) noexcept {
    std::size_t k = 0;
    const std::size_t n = section_energy.size();
    for (std::size_t i = 0; i < pharynx.segments && k < n; ++i, ++k) {
        const double p = network.pressure(pharynx.first_segment + i);
        section_energy[k] += p * p;
    }
    // k carries on from the pharynx loop: after 10 pharynx segments, oral segment 0 adds to
    // section 10.
    for (std::size_t i = 0; i < oral.segments && k < n; ++i, ++k) {
        const double p = network.pressure(oral.first_segment + i);
        section_energy[k] += p * p;
    }
    ++energy_frames;
}

void VoiceTelemetryTaps::clear_energy() noexcept {
    std::fill(section_energy.begin(), section_energy.end(), 0.0);
    energy_frames = 0;
}

} // namespace vocalith
