// Readers of the recording push ring for the take recorder.
#include "qv_viz.h"

#include "telemetry/StereoPushBuffer.h"

namespace qvviz {

double recordingHostTicksToSeconds(std::uint64_t ticks) noexcept {
    // The time base is fixed for the process; reading it once keeps every call cheap.
    static const HostTimeBase base = hostTimeBase();
    if (base.denom == 0) return 0.0;
    return static_cast<double>(ticks) * static_cast<double>(base.numer) /
           (static_cast<double>(base.denom) * 1e9);
}

} // namespace qvviz

namespace {
qvviz::RecordingPushBuffer* asRing(void* ring) { return static_cast<qvviz::RecordingPushBuffer*>(ring); }
} // namespace

extern "C" {

void qv_recording_set_enabled(void* ring, bool enabled) {
    if (!ring) return;
    const std::uint64_t closed = asRing(ring)->close();
    if (enabled) asRing(ring)->open(closed);
}

int32_t qv_recording_drain(void* ring, float* left, float* right, int32_t max_frames) {
    if (!ring) return 0;
    return asRing(ring)->drain(left, right, max_frames);
}

uint64_t qv_recording_dropped_frames(void* ring) { return ring ? asRing(ring)->droppedFrames() : 0; }

double qv_recording_sample_rate(void* ring) { return ring ? asRing(ring)->sampleRate() : 0.0; }

double qv_recording_first_push_time(void* ring) {
    if (!ring) return 0.0;
    const std::uint64_t ticks = asRing(ring)->firstPushTicks();
    return ticks == 0 ? 0.0 : qvviz::recordingHostTicksToSeconds(ticks);
}

} // extern "C"
