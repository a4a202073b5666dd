#pragma once
// The editor's flat access to the plug-in's audio push rings and to the engine's visual telemetry.
// Every function accepts a null handle or ring (then does nothing and returns 0, false or an
// all-zero record). A ring pointer is the address of one of the plug-in's push rings
// (`qvviz::AnalysisPushBuffer` for the telemetry, `qvviz::RecordingPushBuffer` for the
// recording readers), as the plug-in hands it to the editor.

#include <stdbool.h>
#include <stdint.h>

#include "orvane.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- recording ring readers (one reading thread at a time) ----

// Disarms the ring, discarding unread frames; when enabled (and no sample-rate change is in
// progress) re-arms it empty with its first-push time cleared.
void qv_recording_set_enabled(void* ring, bool enabled);
// Up to max_frames frames in push order into the two buffers; 0 while disarmed.
int32_t qv_recording_drain(void* ring, float* left, float* right, int32_t max_frames);
// Frames the audio thread could not store since the ring was made (cumulative).
uint64_t qv_recording_dropped_frames(void* ring);
// The rate the plug-in last published into the ring, in Hz.
double qv_recording_sample_rate(void* ring);
// Host time in seconds of the first frame stored since the ring was armed; 0 when none yet.
double qv_recording_first_push_time(void* ring);

// ---- visual telemetry (one thread per handle: the one that draws its frames) ----

// One grain as the visualizer draws it (28 bytes).
typedef struct QvVizGrainC {
    float position;  // 0..1 of the tape
    float phase;     // progress through the grain's window
    float amplitude; // level
    float pan;       // -1..1
    float size;      // relative length
    int32_t head;    // playhead that spawned it
    float pitch_ratio;
} QvVizGrainC;

// One playhead (20 bytes; the three bytes after `active` are left as the caller's buffer held them).
typedef struct QvVizHeadC {
    int32_t slot;
    bool active;
    float position;
    float velocity;
    float pan;
} QvVizHeadC;

// What one build saw (80 bytes). Feature values are 0 while their flag bit is clear.
typedef struct QvVizTelemetryFrameC {
    int32_t grain_count;     // grains written into the caller's buffer
    int32_t head_count;      // heads written into the caller's buffer
    float energy;            // 0..1
    uint32_t available;      // bit 0 spectral features, bit 2 material and stereo features
    uint32_t schema_version; // 1; 0 for a null handle
    float spectrum_bands[8]; // log-spaced band levels 0..1
    float spectral_centroid;
    float spectral_flatness;
    float spectral_rolloff;
    float material_transient;
    float material_harmonic;
    float stereo_width;
    float stereo_correlation;
} QvVizTelemetryFrameC;

// Where the grains of the last build came from (20 bytes); a diagnostic.
typedef struct QvVizProvenanceC {
    int32_t primary_grains;  // from the source the engine mode chose
    int32_t analysis_grains; // from the analysis of the analysis ring
    int32_t source_grains;   // primary when it had any, else analysis
    int32_t resting_grains;  // added by the resting bed
    bool used_analysis;      // the primary had none
} QvVizProvenanceC;

typedef struct QvVizTelemetry QvVizTelemetry;

// A handle reading the given engine (which may be null); null when memory runs out.
QvVizTelemetry* qv_viz_telemetry_create(OrvaneEngine* engine);
// Closes the attached analysis ring, then frees the handle (never the engine or the ring).
void qv_viz_telemetry_destroy(QvVizTelemetry* t);
void qv_viz_telemetry_set_engine(QvVizTelemetry* t, OrvaneEngine* engine);
// Closes the ring attached before; opens the new one (null: none) empty.
void qv_viz_telemetry_set_analysis_buffer(QvVizTelemetry* t, void* ring);
// The faint grains that keep the picture from going empty (on by default).
void qv_viz_telemetry_set_resting_bed(QvVizTelemetry* t, bool on);
// Reopens the analysis ring when something closed it: true when it was closed (even if a
// sample-rate change in progress kept it closed), false when open, missing or null.
bool qv_viz_telemetry_ensure_analysis_enabled(QvVizTelemetry* t);
// Discards the tape splice events that piled up before this client started; returns their number.
int32_t qv_viz_telemetry_drain_reopen(QvVizTelemetry* t);
// One frame: the summary by value, grains and heads copied into the caller's buffers (up to each
// capacity). dt in seconds (not finite or not positive: 1/60 for smoothing), sample rate in Hz.
QvVizTelemetryFrameC qv_viz_telemetry_build(QvVizTelemetry* t, QvVizGrainC* grains, int32_t grain_capacity,
                                            QvVizHeadC* heads, int32_t head_capacity, float dt,
                                            float sample_rate, float salt);
// The grain counts of the last build.
QvVizProvenanceC qv_viz_telemetry_provenance(QvVizTelemetry* t);

#ifdef __cplusplus
} // extern "C"
#endif
