// Telemetry take files as users keep and share them: any bytes through the take reader (open,
// scan, every record, the duration at odd fallback rates). Lengths are untrusted: nothing may be
// read or allocated beyond what the file holds, and the walk never yields more records than the
// scan counted.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "MemoryFile.h"
#include "OrvaneKit/recording/VizRecordingFile.h"

using OrvaneKit::VizRecordingFile;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static MemoryFile file("vizrec");
    file.replace(data, size);
    auto opened = VizRecordingFile::Reader::open(file.path());
    if (!opened) return 0;
    auto& reader = *opened.value();
    if (reader.frameCount() < 0) std::abort();
    std::int64_t walked = 0;
    while (reader.next()) {
        if (++walked > reader.frameCount()) {
            std::fprintf(stderr, "viz_recording_file: more records than the scan counted\n");
            std::abort();
        }
    }
    for (double rate : {0.0, 30.0, std::nan("")}) {
        const double duration = reader.durationSeconds(rate);
        if (std::isnan(duration) || duration < 0.0) std::abort();
    }
    return 0;
}
