#pragma once
// Real FFT with PFFFT's interface and its "ordered" spectrum layout, so callers written for PFFFT
// work unchanged. Only what the engine needs is offered: real transforms of an even size.
//
// Ordered real spectrum of N points (N floats):
//   [0] = DC (real), [1] = Nyquist (real), [2k], [2k + 1] = real, imaginary part of bin k, k = 1..N/2-1.
// The forward transform is unscaled; the backward transform takes the same layout and returns
// N times the time signal, so backward(forward(x)) = N * x.
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PFFFT_Setup PFFFT_Setup;

typedef enum { PFFFT_FORWARD, PFFFT_BACKWARD } pffft_direction_t;
typedef enum { PFFFT_REAL, PFFFT_COMPLEX } pffft_transform_t;

// Alignment of pffft_aligned_malloc, enough for any SIMD load the transform might use.
enum { PFFFT_ALIGNMENT = 64 };

// Returns a setup for N points, or null when the transform cannot be provided (complex transforms,
// N odd or below 2, or no memory). Allocates; call it outside the audio thread.
PFFFT_Setup* pffft_new_setup(int N, pffft_transform_t transform);
void pffft_destroy_setup(PFFFT_Setup* setup);

// Transforms N floats from input to output (they may be the same array). work may be null; it is
// not needed. Allocates nothing. A setup holds scratch memory, so one setup serves one thread at a time.
void pffft_transform_ordered(PFFFT_Setup* setup, const float* input, float* output, float* work,
                             pffft_direction_t direction);

// Memory aligned to PFFFT_ALIGNMENT bytes; null when none is left. Free with pffft_aligned_free.
void* pffft_aligned_malloc(size_t nb_bytes);
void pffft_aligned_free(void* p);

#ifdef __cplusplus
}
#endif
