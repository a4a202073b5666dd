// Telemetry copy-out for the editor: oscilloscope rings and the voice table.
// Main thread; copies never block the audio thread and take no snapshot.
#include "orve_handle.h"

#include <algorithm>

using Orvane::OrvaneEngineImpl;

namespace {
// The most recent min(capacity, 2048) frames, oldest first.
template <int Channels>
int copyScope(const Orvane::ScopeRing<Channels>& ring, OrvaneScopePointC* out, int capacity) {
    // A null buffer or a capacity of zero or less yields 0 before the ring is touched, so callers
    // can treat the result as the number of valid points.
    if (!out || capacity <= 0) return 0;
    const int n = std::min(capacity, static_cast<int>(Orvane::ScopeRing<Channels>::kFrames));
    // The counter is read once, so all n slots count back from the same end even if it advances
    // during the loop.
    const uint32_t end = ring.counter.load(std::memory_order_acquire);
    for (int i = 0; i < n; ++i) {
        // Unsigned arithmetic makes the subtraction wrap instead of overflowing. With end 5000 and
        // n 2048 the slots run from 2952 to 4999; with end 100 the first slot wraps to 4294965348.
        const uint32_t slot = end - static_cast<uint32_t>(n) + static_cast<uint32_t>(i);
        out[i].left = ring.Read(slot, 0);
        // A mono ring has only channel 0, so its points carry the same sample on both sides.
        out[i].right = ring.Read(slot, Channels > 1 ? 1 : 0);
    }
    return n;
}

// The handle is resolved before pick runs, so the lambdas below can rely on a live reference. They
// return auto& to hand over the engine's own ring rather than a copy, and copyScope deduces the
// channel count from it.
template <typename Pick> int copyFrom(OrvaneEngine* e, OrvaneScopePointC* out, int capacity, Pick&& pick) {
    auto* engine = Orvane::FromHandle(e);
    return engine ? copyScope(pick(*engine), out, capacity) : 0;
}
} // namespace

extern "C" {

int orve_copy_scope_frame(OrvaneEngine* e, OrvaneScopePointC* out, int capacity) {
    return copyFrom(
        e, out, capacity, [](OrvaneEngineImpl & x) -> auto& { return x.scopeOutput; });
}
int orve_copy_scope_dry_frame(OrvaneEngine* e, OrvaneScopePointC* out, int capacity) {
    return copyFrom(
        e, out, capacity, [](OrvaneEngineImpl & x) -> auto& { return x.scopeDry; });
}
int orve_copy_exciter_scope_frame(OrvaneEngine* e, OrvaneScopePointC* out, int capacity) {
    return copyFrom(
        e, out, capacity, [](OrvaneEngineImpl & x) -> auto& { return x.scopeExciter; });
}
int orve_copy_cloud_scope_frame(OrvaneEngine* e, OrvaneScopePointC* out, int capacity) {
    return copyFrom(
        e, out, capacity, [](OrvaneEngineImpl & x) -> auto& { return x.scopeCloud; });
}
int orve_copy_res_a_scope_frame(OrvaneEngine* e, OrvaneScopePointC* out, int capacity) {
    return copyFrom(
        e, out, capacity, [](OrvaneEngineImpl & x) -> auto& { return x.scopeResonatorA; });
}
int orve_copy_res_b_scope_frame(OrvaneEngine* e, OrvaneScopePointC* out, int capacity) {
    return copyFrom(
        e, out, capacity, [](OrvaneEngineImpl & x) -> auto& { return x.scopeResonatorB; });
}
int orve_copy_reverb_scope_frame(OrvaneEngine* e, OrvaneScopePointC* out, int capacity) {
    return copyFrom(
        e, out, capacity, [](OrvaneEngineImpl & x) -> auto& { return x.scopeReverb; });
}

int orve_copy_voice_snapshot(OrvaneEngine* e, OrvaneVoiceSnapshotC* out, int capacity) {
    auto* engine = Orvane::FromHandle(e);
    if (!engine || !out || capacity <= 0) return 0;
    // A buffer shorter than the voice table receives the lowest slots only; a longer one is left
    // untouched past the returned count.
    const int n = std::min(capacity, OrvaneEngineImpl::kVoiceSlots);
    for (int i = 0; i < n; ++i) {
        out[i].slot = i;
        out[i].generation = engine->generation[i].load(std::memory_order_relaxed);
        out[i].midi_note = engine->midiNote[i];
        out[i].energy = engine->energy[i];
        out[i].gated = engine->gated[i];
    }
    return n;
}

float orve_get_feedback_level(OrvaneEngine* e) {
    auto* engine = Orvane::FromHandle(e);
    // A handle that does not resolve reads as 0, the same as no feedback.
    return engine ? engine->feedbackLevel.load() : 0.0f;
}

} // extern "C"
