#pragma once
// How a take's audio and pictures line up: both offsets are seconds after the take's arm instant
// on the host's monotonic media clock, the first for the first audio that entered the recording
// ring, the second for the first recorded visualizer frame. Stored beside the take's audio file as
// a small JSON document ("take-….clockanchor"), written atomically.
#include <cstdint>
#include <filesystem>
#include <optional>

#include "OrvaneKit/KitError.h"

namespace OrvaneKit {

struct PerformanceClockAnchor {
    double audioStartOffsetSeconds = 0.0;
    double telemetryStartOffsetSeconds = 0.0;

    bool operator==(const PerformanceClockAnchor&) const = default;

    static constexpr const char* fileExtension = "clockanchor";

    // How much audio precedes the first frame (negative when the frame came first).
    double audioLeadSeconds() const { return telemetryStartOffsetSeconds - audioStartOffsetSeconds; }
    // The lead when it is 0 or more, else 0 (also for NaN).
    double audioLeadingTrimSeconds() const;
    // The audio frame that plays with telemetry frame n when frames are spaced 1/frameRate apart,
    // rounded half away from zero; none when that is not finite or does not fit 64 bits.
    std::optional<std::int64_t> audioSampleIndex(std::uint32_t telemetryFrame, double frameRate,
                                                 double sampleRate) const;

    // The take's anchor file: the audio URL with its last extension replaced by "clockanchor"
    // (or given it, when it has none).
    static std::filesystem::path sidecarURL(const std::filesystem::path& takeAudioURL);

    // {"audioStartOffsetSeconds":…,"telemetryStartOffsetSeconds":…}, compact, shortest round-trip
    // numbers. A non-finite offset cannot be written.
    Expected<std::string> json() const;
    // Replaces the file atomically: a reader sees the old file or the whole new one.
    std::optional<KitError> write(const std::filesystem::path& url) const;
    // Both members required as numbers, in any order; other members ignored.
    static Expected<PerformanceClockAnchor> fromJson(std::string_view text);
    static Expected<PerformanceClockAnchor> read(const std::filesystem::path& url);
};

} // namespace OrvaneKit
