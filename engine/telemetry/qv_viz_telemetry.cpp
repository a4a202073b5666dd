// The visualizer's telemetry handle: once per drawn frame it routes a build through the source the
// engine's cloud mode calls for, fills in what that source lacks from the analysis of the analysis
// ring, adds the resting bed and copies the result into the caller's buffers.
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "VizTelemetryHandle.h"
#include "qv_viz.h"

// Grains leave the build as one block of bytes, so grain i must start at byte 28 * i in both
// structs. A size change on one side alone would shift each grain after the first.
static_assert(sizeof(QvVizGrainC) == 28 && sizeof(rzviz::VizGrainT) == 28);
static_assert(sizeof(QvVizHeadC) == 20 && sizeof(rzviz::VizHeadT) == 20);
static_assert(offsetof(QvVizHeadC, position) == offsetof(rzviz::VizHeadT, position));
// The last float sits at 76 and ends at 80, so the frame has no padding at its tail.
static_assert(sizeof(QvVizTelemetryFrameC) == 80 && offsetof(QvVizTelemetryFrameC, stereo_correlation) == 76);
static_assert(sizeof(QvVizProvenanceC) == 20 && offsetof(QvVizProvenanceC, used_analysis) == 16);
// The handle is built in calloc memory, which is aligned for max_align_t and no further. A member
// with stricter alignment would need another allocator.
static_assert(alignof(QvVizTelemetry) <= alignof(std::max_align_t));

namespace {

// Closes the ring for its writer; then, when asked, opens it empty (unless a rate change holds it).
void closeRing(qvviz::AnalysisPushBuffer* ring, bool reopen) noexcept {
    // open() takes the value that close() returned, so a reopen has to go through close() first,
    // even for a ring that is already closed.
    const std::uint64_t closed = ring->close();
    if (reopen) ring->open(closed);
}

// Saturates instead of wrapping. A count of 2^31 gives 2147483647; a plain cast could turn
// negative, win the std::min against the capacity and become a huge memcpy length.
std::int32_t clampedCount(std::uint64_t n) noexcept {
    return n > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())
               ? std::numeric_limits<std::int32_t>::max()
               : static_cast<std::int32_t>(n);
}

// Modes 1 and 3 have their own source. Any other value, including the 0 used when there is no
// engine, falls to the granular one.
rzviz::TelemetrySource* leadingSource(QvVizTelemetry& t, int mode) noexcept {
    if (mode == 1) return &t.loop;
    if (mode == 3) return &t.spectral;
    return &t.granular;
}

} // namespace

extern "C" {

QvVizTelemetry* qv_viz_telemetry_create(OrvaneEngine* engine) {
    // Zero-filled first, so even padding reads as zero; allocation failure gives null, not a throw.
    void* block = std::calloc(1, sizeof(QvVizTelemetry));
    if (!block) return nullptr;
    // The handle borrows the engine: it keeps the pointer and never destroys it.
    return new (block) QvVizTelemetry(engine);
}

void qv_viz_telemetry_destroy(QvVizTelemetry* t) {
    if (!t) return;
    // Closed while the handle still knows the ring, so its writer stops filling something this
    // handle no longer reads. The ring's memory stays with its owner.
    if (t->analysisRing) closeRing(t->analysisRing, false);
    // Placement new into calloc memory has to be undone by hand, with the destructor first and
    // free after it. A plain delete would not match the allocation.
    t->~QvVizTelemetry();
    std::free(t);
}

void qv_viz_telemetry_set_engine(QvVizTelemetry* t, OrvaneEngine* engine) {
    // The sources are not touched here; the next build hands them the new pointer.
    if (t) t->engine = engine;
}

void qv_viz_telemetry_set_analysis_buffer(QvVizTelemetry* t, void* ring) {
    if (!t) return;
    // The old ring is closed before the new one is opened. Null therefore just detaches, and
    // passing the same ring again restarts it empty.
    if (t->analysisRing) closeRing(t->analysisRing, false);
    t->analysisRing = static_cast<qvviz::AnalysisPushBuffer*>(ring);
    // The analysis source holds its own copy of the pointer, which must change together with the
    // handle's.
    t->analysis.ring = t->analysisRing;
    if (t->analysisRing) closeRing(t->analysisRing, true);
}

void qv_viz_telemetry_set_resting_bed(QvVizTelemetry* t, bool on) {
    if (t) t->router.restingBed = on;
}

// True only when this call had to open the ring. An armed ring is left alone, so repeated calls do
// not throw away samples waiting in it.
bool qv_viz_telemetry_ensure_analysis_enabled(QvVizTelemetry* t) {
    if (!t || !t->analysisRing || t->analysisRing->armed()) return false;
    closeRing(t->analysisRing, true);
    return true;
}

// The events land in the handle's scratch array, with room for 64 per call, and the caller learns
// only how many came. A negative result counts as none.
int32_t qv_viz_telemetry_drain_reopen(QvVizTelemetry* t) {
    if (!t || !t->engine) return 0;
    const int n = orve_copy_splice_events(t->engine, t->spliceScratch.data(),
                                          static_cast<int>(t->spliceScratch.size()));
    return n > 0 ? n : 0;
}

QvVizTelemetryFrameC qv_viz_telemetry_build(QvVizTelemetry* t, QvVizGrainC* grains, int32_t grain_capacity,
                                            QvVizHeadC* heads, int32_t head_capacity, float dt,
                                            float sample_rate, float salt) {
    QvVizTelemetryFrameC result;
    // A null handle, or a null or zero-sized buffer, leaves its part of the result at zero, so the
    // caller can rely on the counts.
    std::memset(&result, 0, sizeof result);
    if (!t) return result;

    t->granular.engine = t->engine;
    t->loop.engine = t->engine;
    t->spectral.engine = t->engine;
    const int mode = t->engine ? orve_get_cloud_engine_mode(t->engine) : 0;
    const rzviz::TelemetryContext context{dt, sample_rate, mode, salt};
    // Chosen anew in each build because the engine's mode can change between frames. It must be
    // set before fill(), which works through these two pointers.
    t->fallback.primary = leadingSource(*t, mode);
    t->fallback.secondary = &t->analysis;
    t->router.source = &t->fallback;

    // The order matters: start the frame, let the sources fill it, then add the resting bed. The
    // provenance below gets the bed's size by subtraction, so the bed has to be in the total by
    // then.
    t->router.beginBuild();
    rzviz::VizTelemetryFrame& frame = t->router.frame;
    t->fallback.fill(frame, context);
    t->router.source->synthesizeGrains(frame, context);
    t->router.appendRestingBed(context);

    QvVizProvenanceC& p = t->provenance;
    p.primary_grains = clampedCount(t->fallback.primaryFrame().grainCount);
    p.analysis_grains = clampedCount(t->fallback.secondaryFrame().grainCount);
    // With 0 primary grains, 12 from the analysis and 40 in the frame, this gives 12 source and 28
    // resting grains. With 30 primary grains and 58 in the frame, the analysis count is ignored
    // and 28 are resting again.
    p.source_grains = p.primary_grains != 0 ? p.primary_grains : p.analysis_grains;
    const std::int32_t total = clampedCount(frame.grainCount);
    p.resting_grains = total > p.source_grains ? total - p.source_grains : 0;
    // Depends on the primary count alone, so it is also true when the analysis gave no grains.
    p.used_analysis = p.primary_grains == 0;

    result.schema_version = static_cast<std::uint32_t>(frame.schemaVersion);
    result.available = frame.available;
    result.energy = frame.energy;
    for (int j = 0; j < rzviz::kSpectrumBandCount; ++j) result.spectrum_bands[j] = frame.spectrumBands[j];
    result.spectral_centroid = frame.spectralCentroid;
    result.spectral_flatness = frame.spectralFlatness;
    result.spectral_rolloff = frame.spectralRolloff;
    result.material_transient = frame.materialTransient;
    result.material_harmonic = frame.materialHarmonic;
    result.stereo_width = frame.stereoWidth;
    result.stereo_correlation = frame.stereoCorrelation;

    if (grains && grain_capacity > 0 && frame.grains) {
        // With 140 grains and room for 100, the first 100 are copied and grain_count is 100, while
        // the provenance still describes all 140.
        const std::int32_t n = std::min(total, grain_capacity);
        std::memcpy(grains, frame.grains, static_cast<std::size_t>(n) * sizeof(QvVizGrainC));
        result.grain_count = n;
    }
    if (heads && head_capacity > 0 && frame.heads) {
        const std::int32_t n = std::min(clampedCount(frame.headCount), head_capacity);
        // Heads are copied field by field, unlike the grains.
        for (std::int32_t i = 0; i < n; ++i) {
            const rzviz::VizHeadT& h = frame.heads[i];
            heads[i].slot = h.slot;
            heads[i].active = h.active;
            heads[i].position = h.position;
            heads[i].velocity = h.velocity;
            heads[i].pan = h.pan;
        }
        result.head_count = n;
    }
    return result;
}

// Describes the latest build, and reads as zeros before the first one or for a null handle.
QvVizProvenanceC qv_viz_telemetry_provenance(QvVizTelemetry* t) {
    QvVizProvenanceC p;
    std::memset(&p, 0, sizeof p);
    return t ? t->provenance : p;
}

} // extern "C"
