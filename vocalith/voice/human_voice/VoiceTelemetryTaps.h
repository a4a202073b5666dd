#pragma once
// What the render loop records for inspection: short rings of the glottal area and flow at the
// output rate with the positions where glottal cycles began, and per-section pressure energy.
//
// Recording costs time on every sample, and most voices are never inspected (the engine reads
// one of its four), so the taps record only while a reader is attached: for a while after each
// telemetry read (and after the voice is built, when its owner takes the first snapshot). A
// reader that stops and later comes back sees, in its first read, only what was recorded since.
#include "airway/network/AirwayNetwork.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vocalith {

struct VoiceTelemetryTaps {
    static constexpr std::size_t kRingSize = 4096; // 12-bit write index
    static constexpr std::uint32_t kRingMask = kRingSize - 1;
    static constexpr std::size_t kCycleSlots = 8;
    // Section pressures are sampled every this many internal samples.
    static constexpr std::uint64_t kEnergyInterval = 4;

    // `sections`: pharynx sections followed by oral sections.
    explicit VoiceTelemetryTaps(std::size_t sections);

    // One output sample: the glottal area and flow, and the glottal phase for cycle detection.
    void record_output(double area, double flow, double phase) noexcept;

    // Adds the squared pressure of every segment of the two tubes, pharynx first.
    void accumulate_sections(const AirwayNetwork& network, const Tube& pharynx, const Tube& oral) noexcept;

    // Restarts the energy window.
    void clear_energy() noexcept;

    // A reader keeps the taps recording for `output_samples` more samples.
    void attach(std::uint64_t output_samples) noexcept { attached_left = output_samples; }
    bool attached() const noexcept { return attached_left > 0; }

    std::vector<float> area_ring;
    std::vector<float> flow_ring;
    std::uint32_t write = 0;
    std::array<std::uint32_t, kCycleSlots> cycle_starts{};
    std::uint64_t cycle_count = 0;
    double previous_phase = 0.0;
    std::vector<double> section_energy;
    std::uint64_t energy_frames = 0;
    std::uint64_t internal_samples = 0;
    std::uint64_t attached_left = 0; // output samples the taps still record
};

} // namespace vocalith
