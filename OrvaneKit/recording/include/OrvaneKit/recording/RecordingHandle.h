#pragma once
// A finished take as the export receives it. Plain value, copied to any thread.
#include <chrono>
#include <filesystem>

#include "OrvaneKit/recording/PerformanceClockAnchor.h"
#include "foundation/Uuid.h"

namespace OrvaneKit {

struct RecordingHandle {
    std::filesystem::path audioFileURL;     // "caf"
    std::filesystem::path telemetryFileURL; // "vizrec"
    PerformanceClockAnchor clockAnchor;
    std::chrono::system_clock::time_point armedAt; // the audio file's birth, or when the handle was built
    foundation::Uuid id;                           // new for every handle; not the take's name
};

} // namespace OrvaneKit
