#ifndef ORVANE_TEXTURE_RECORDS_H
#define ORVANE_TEXTURE_RECORDS_H
/* Records the texture stage publishes for the editor's views: live grains, looping taps and the
 * stretcher's splice points. Plain C with every field 4 bytes wide, so that the engine's public
 * header can include this file and hand the arrays straight to its callers. */
#include <stdint.h>

/* One live grain of a tape head. */
typedef struct OrvaneGrainSnapshotC {
    float position;    /* 0..1 of the buffer */
    float phase;       /* 0..1 through the grain */
    float amplitude;   /* 0..1 */
    float pan;         /* -1..1 */
    float pitch_ratio; /* tape samples per output frame */
    float size;        /* 0..1 of the buffer */
    float head;        /* 0, 1, 2 for the tape heads, -1 for the granular voice */
} OrvaneGrainSnapshotC;

/* Where a looping head reads the tape. */
typedef struct OrvaneLoopTapC {
    float position; /* 0..1 of the tape */
    float velocity; /* positions per second */
    float amplitude;
    int32_t head;
} OrvaneLoopTapC;

/* A window the time stretcher scheduled. */
typedef struct OrvaneSpliceEventC {
    uint32_t offset_samples; /* samples since the ring was last empty, saturated */
    float position;          /* 0..1 of the tape */
    float magnitude;         /* window size / 4096, 0..1 */
    int32_t head;
} OrvaneSpliceEventC;

#endif
