#pragma once
// The editor's flat access to the plug-in's audio push rings. Every function accepts a null ring
// (then does nothing and returns 0). A ring pointer is the address of the plug-in's recording
// ring (`qvviz::RecordingPushBuffer`), as the plug-in hands it to the editor.

#include <stdbool.h>
#include <stdint.h>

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

#ifdef __cplusplus
} // extern "C"
#endif
