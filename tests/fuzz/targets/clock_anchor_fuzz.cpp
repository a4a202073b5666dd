// Clock anchor files beside shared takes: any text through the anchor reader. What it accepts
// must survive its own writer and reader unchanged, and the sample index must stay defined.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "OrvaneKit/recording/PerformanceClockAnchor.h"

using OrvaneKit::PerformanceClockAnchor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto anchor = PerformanceClockAnchor::fromJson(text);
    if (!anchor) return 0;
    for (std::uint32_t frame : {0u, 1u, 4294967295u})
        for (double rate : {30.0, 0.0, -1.0}) (void)anchor->audioSampleIndex(frame, rate, 48000.0);
    (void)anchor->audioLeadingTrimSeconds();
    auto json = anchor->json();
    if (!json) {
        if (std::isfinite(anchor->audioStartOffsetSeconds) &&
            std::isfinite(anchor->telemetryStartOffsetSeconds))
            std::abort();
        return 0;
    }
    auto back = PerformanceClockAnchor::fromJson(*json);
    if (!back || !(*back == *anchor)) std::abort();
    return 0;
}
