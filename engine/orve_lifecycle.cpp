// Lifecycle and render entry points of the flat interface.
#include "OrvaneEngineImpl.h"
#include "orvane.h"
#include "orve_handle.h"

#include "dspkit/Random.h"
#include "ScopedFlushDenormals.h"

#include <cstring>
#include <new>

using Orvane::OrvaneEngineImpl;

extern "C" {

bool orve_sample_rate_supported(double sampleRate) {
    // Written so that NaN fails both comparisons.
    return sampleRate >= ORVE_MIN_SAMPLE_RATE && sampleRate <= ORVE_MAX_SAMPLE_RATE;
}

OrvaneEngine* orve_create(int32_t maxBlock, double sampleRate) {
    if (!orve_sample_rate_supported(sampleRate)) return nullptr;
    void* memory =
        ::operator new (sizeof(OrvaneEngineImpl), std::align_val_t{alignof(OrvaneEngineImpl)}, std::nothrow);
    if (!memory) return nullptr;
    const int32_t fill = Orvane::gCreateFillForTest.load();
    if (fill >= 0 && fill <= 255) std::memset(memory, fill, sizeof(OrvaneEngineImpl));
    try {
        return Orvane::ToHandle(new (memory) OrvaneEngineImpl(sampleRate, maxBlock));
    } catch (...) {
        // The constructor has already destroyed what it built.
        ::operator delete (memory, std::align_val_t{alignof(OrvaneEngineImpl)});
        return nullptr;
    }
}

void orve_destroy(OrvaneEngine* e) {
    OrvaneEngineImpl* engine = Orvane::FromHandle(e);
    if (!engine) return;
    engine->~OrvaneEngineImpl();
    ::operator delete (static_cast<void*>(engine), std::align_val_t{alignof(OrvaneEngineImpl)});
}

void orve_prepare(OrvaneEngine* e, double sampleRate, int32_t maxBlock) {
    OrvaneEngineImpl* engine = Orvane::FromHandle(e);
    if (!engine || !orve_sample_rate_supported(sampleRate)) return;
    try {
        engine->Prepare(sampleRate, maxBlock);
    } catch (...) {
        // Out of memory while resizing: the engine keeps its earlier buffers only if the
        // failure came before they were replaced, so render nothing until a later prepare works.
        engine->maxBlock = 0;
    }
}

double orve_get_sample_rate(OrvaneEngine* e) {
    const OrvaneEngineImpl* engine = Orvane::FromHandle(e);
    return engine ? engine->sampleRate : 0.0;
}

static void renderWith(OrvaneEngine* e, const float* exciter, const float* thruL, const float* thruR,
                       bool effect, float* outL, float* outR, int32_t frames) {
    OrvaneEngineImpl* engine = Orvane::FromHandle(e);
    if (!engine || !outL || !outR || frames <= 0) return;
    // Decaying resonator and reverb tails would otherwise run on subnormal numbers.
    const fpenv::ScopedFlushDenormals flush;
    engine->MidiControllerTick(frames);
    engine->Render(exciter, thruL, thruR, effect, outL, outR, frames);
}

void orve_render(OrvaneEngine* e, const float* exciter, float* outL, float* outR, int32_t frames) {
    renderWith(e, exciter, nullptr, nullptr, false, outL, outR, frames);
}

void orve_render_ex(OrvaneEngine* e, const float* exciter, const float* thruL, const float* thruR,
                    float* outL, float* outR, int32_t frames) {
    renderWith(e, exciter, thruL, thruR, false, outL, outR, frames);
}

void orve_render_fx(OrvaneEngine* e, const float* exciter, const float* thruL, const float* thruR,
                    float* outL, float* outR, int32_t frames) {
    renderWith(e, exciter, thruL, thruR, true, outL, outR, frames);
}

void orve_debug_set_create_fill_for_test(int32_t fill) {
    Orvane::gCreateFillForTest.store(fill < 0 ? -1 : (fill & 0xFF));
}

void orve_debug_seed_dsp_rng_for_test(uint32_t seed) { dspkit::Random::Seed(seed); }

} // extern "C"
