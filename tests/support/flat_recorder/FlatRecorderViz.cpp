// The visual telemetry functions of qv_viz.h in the recording fake (written by hand; the engine's
// other flat functions are generated). The build answers the frame and playheads a test set.
#include "FlatRecorder.h"

#include <string>

using namespace flat_recorder;

namespace {

// Only the address of these bytes matters here: it goes out as the telemetry handle, and
// telemetryText compares against it.
alignas(16) unsigned char dummyTelemetryBytes[16];

// Turns a handle into text that stays the same from run to run, which an address would not. The
// handle from create gives "t", null gives "null" and a different pointer gives "other", so a
// recorded call shows when the wrong handle was passed.
std::string telemetryText(const void* t) {
    if (!t) return "null";
    return t == dummyTelemetryBytes ? "t" : "other";
}

} // namespace

namespace flat_recorder {
::QvVizTelemetry* dummyTelemetry() { return reinterpret_cast<::QvVizTelemetry*>(dummyTelemetryBytes); }
} // namespace flat_recorder

extern "C" QvVizTelemetry* qv_viz_telemetry_create(OrvaneEngine* engine) {
    record("qv_viz_telemetry_create", {handleText(engine)});
    // Each create returns the same handle, so the record cannot tell two telemetry objects apart.
    return dummyTelemetry();
}

extern "C" void qv_viz_telemetry_destroy(QvVizTelemetry* t) {
    record("qv_viz_telemetry_destroy", {telemetryText(t)});
}

extern "C" void qv_viz_telemetry_set_engine(QvVizTelemetry* t, OrvaneEngine* engine) {
    record("qv_viz_telemetry_set_engine", {telemetryText(t), handleText(engine)});
}

extern "C" void qv_viz_telemetry_set_analysis_buffer(QvVizTelemetry* t, void* ring) {
    record("qv_viz_telemetry_set_analysis_buffer", {telemetryText(t), pointerArg(ring)});
}

extern "C" void qv_viz_telemetry_set_resting_bed(QvVizTelemetry* t, bool on) {
    record("qv_viz_telemetry_set_resting_bed", {telemetryText(t), on ? "1" : "0"});
}

extern "C" bool qv_viz_telemetry_ensure_analysis_enabled(QvVizTelemetry* t) {
    record("qv_viz_telemetry_ensure_analysis_enabled", {telemetryText(t)});
    // Answers are numbers: 0.0 means false and any other value true.
    return answer("qv_viz_telemetry_ensure_analysis_enabled") != 0.0;
}

extern "C" int32_t qv_viz_telemetry_drain_reopen(QvVizTelemetry* t) {
    record("qv_viz_telemetry_drain_reopen", {telemetryText(t)});
    // The cast drops the fraction, so an answer of 2.9 returns 2.
    return static_cast<int32_t>(answer("qv_viz_telemetry_drain_reopen"));
}

extern "C" QvVizTelemetryFrameC qv_viz_telemetry_build(QvVizTelemetry* t, QvVizGrainC* grains,
                                                       int32_t grain_capacity, QvVizHeadC* heads,
                                                       int32_t head_capacity, float dt, float sample_rate,
                                                       float salt) {
    record("qv_viz_telemetry_build",
           {telemetryText(t), pointerArg(grains), std::to_string(grain_capacity), pointerArg(heads),
            std::to_string(head_capacity), realArg(dt), realArg(sample_rate), realArg(salt)});
    QvVizTelemetryFrameC frame = vizFrameAnswer();
    // The count returned by fillRecords replaces the head_count that the frame answer carried.
    // sizeof does not evaluate its operand, so a null heads is not dereferenced on this line. The
    // grains buffer is only recorded, never written here.
    frame.head_count = fillRecords("qv_viz_telemetry_build", heads, sizeof *heads, head_capacity);
    return frame;
}

extern "C" QvVizProvenanceC qv_viz_telemetry_provenance(QvVizTelemetry* t) {
    record("qv_viz_telemetry_provenance", {telemetryText(t)});
    // Value-initialised, so its plain fields are zero; no answer is looked up for this call.
    return QvVizProvenanceC{};
}
