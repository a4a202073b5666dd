// The visualizer's telemetry handle fed whatever an audio thread and an editor could hand it:
// arbitrary sample values in the analysis ring (NaN, infinities, huge values), any dt, sample
// rate and salt, buffers of any capacity, rings closed and reopened, the resting bed switched.
// Every feature must stay in its range and nothing may read or write outside a buffer.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "FuzzInput.h"
#include "qv_viz.h"
#include "telemetry/StereoPushBuffer.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

bool inRange(float v, float lo, float hi) { return v >= lo && v <= hi; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    static auto ring = std::make_unique<qvviz::AnalysisPushBuffer>();
    QvVizTelemetry* t = qv_viz_telemetry_create(nullptr);
    if (!t) return 0;
    qv_viz_telemetry_set_analysis_buffer(t, ring.get());
    std::vector<float> left(255 * 12), right(255 * 12);
    std::vector<QvVizGrainC> grains(400);
    QvVizHeadC heads[3];
    for (int step = 0; step < 64 && !in.AtEnd(); ++step) {
        switch (in.Byte() % 6) {
            case 0: { // the audio thread pushes a block
                const int n = static_cast<int>(in.Byte()) * 12;
                for (int i = 0; i < n; ++i) {
                    left[static_cast<std::size_t>(i)] =
                        (i % 7 == 0) ? in.Float() : std::sin(0.05f * i) * in.Float();
                    right[static_cast<std::size_t>(i)] =
                        (i % 5 == 0) ? in.Float() : left[static_cast<std::size_t>(i)];
                }
                ring->push(left.data(), right.data(), n);
                break;
            }
            case 1: {
                const int capacity = static_cast<int>(in.Byte()) * 2 - 10;
                const float dt = in.Float(), rate = in.Float(), salt = in.Float();
                const QvVizTelemetryFrameC f = qv_viz_telemetry_build(
                    t, grains.data(), std::min(capacity, 400), heads, in.Byte() % 5 - 1, dt, rate, salt);
                check(f.schema_version == 1);
                check(f.grain_count >= 0 && f.grain_count <= 400 && f.head_count >= 0 && f.head_count <= 3);
                check(inRange(f.energy, 0, 1) && inRange(f.spectral_centroid, 0, 1) &&
                      inRange(f.spectral_flatness, 0, 1) && inRange(f.spectral_rolloff, 0, 1) &&
                      inRange(f.material_transient, 0, 1) && inRange(f.material_harmonic, 0, 1) &&
                      inRange(f.stereo_width, 0, 1) && inRange(f.stereo_correlation, -1, 1));
                for (float b : f.spectrum_bands) check(inRange(b, 0, 1));
                break;
            }
            case 2:
                qv_viz_telemetry_ensure_analysis_enabled(t);
                break;
            case 3: // the plug-in closes the ring, or announces a new rate
                if (in.Bool()) {
                    ring->close();
                } else {
                    ring->publishSampleRate(in.Double());
                }
                break;
            case 4:
                qv_viz_telemetry_set_resting_bed(t, in.Bool());
                break;
            default:
                qv_viz_telemetry_set_analysis_buffer(t, in.Bool() ? ring.get() : nullptr);
                break;
        }
    }
    qv_viz_telemetry_destroy(t);
    return 0;
}
