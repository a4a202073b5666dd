#pragma once
// Flat C interface of the Orvane sound engine.
//
// Every function taking an engine accepts null: setters then do nothing and getters
// return a neutral value (0 unless documented). Nothing throws across this interface.
// Render functions run on the audio thread; create/prepare/destroy on a control thread,
// never concurrently with a render of the same engine.
#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct OrvaneEngine OrvaneEngine;

// ---- lifecycle and rendering ----

// A new engine, already prepared for the sample rate and maximum block; null when memory runs out.
OrvaneEngine* orve_create(int32_t max_block, double sample_rate);
void orve_destroy(OrvaneEngine* e);
// Full reset of the signal state; stored settings are kept. The block is clamped to 1..4096.
void orve_prepare(OrvaneEngine* e, double sample_rate, int32_t max_block);
// Instrument use: exciter input may be null. Does nothing when an output is null.
void orve_render(OrvaneEngine* e, const float* exciter_in, float* out_left, float* out_right, int32_t frames);
// As orve_render, with a stereo through input (both sides or neither) fed to the particles stage.
void orve_render_ex(OrvaneEngine* e, const float* exciter_in, const float* through_left,
                    const float* through_right, float* out_left, float* out_right, int32_t frames);
// Effect use: as orve_render_ex, with the through input also forming the dry signal.
void orve_render_fx(OrvaneEngine* e, const float* exciter_in, const float* through_left,
                    const float* through_right, float* out_left, float* out_right, int32_t frames);

// ---- controls ----
void orve_set_texture_mix(OrvaneEngine* e, float mix);
void orve_set_reverb_mix(OrvaneEngine* e, float mix);

// ---- test hooks ----
// Fill byte for the memory of engines made afterwards (fill & 0xFF), or none for a negative value.
void orve_debug_set_create_fill_for_test(int32_t fill);
// Sets the state of the process-wide DSP random generator, for repeatable renders.
void orve_debug_seed_dsp_rng_for_test(uint32_t seed);

#ifdef __cplusplus
}
#endif
