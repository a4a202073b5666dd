// The visualizer's telemetry handle attached to the plug-in object's analysis ring, with the take
// recorder draining its recording ring, while the application wrapper runs blocks on an audio
// thread (run under ThreadSanitizer as well).
#include <memory>

#include "PluginFixture.h"
#include "TelemetryRoadRun.h"
#include "qv_viz.h"

using host_test::PluginFixture;

namespace {

class VizTelemetryPlugin : public PluginFixture {};

struct HandleDeleter {
    void operator()(QvVizTelemetry* t) const { qv_viz_telemetry_destroy(t); }
};

TEST_F(VizTelemetryPlugin, TheRoadRunsOverThePluginsRings) {
    start();
    reset(telemetry_road::kRate, telemetry_road::kBlock);
    std::unique_ptr<QvVizTelemetry, HandleDeleter> telemetry(qv_viz_telemetry_create(engine()));
    ASSERT_TRUE(telemetry);
    int block = 0;
    const auto result = telemetry_road::run(
        telemetry.get(), plug->analysisRing(), plug->recordingRing(), [&](float* l, float* r) {
            if (block++ % 40 == 0) plug->ProcessMidiMsg(iplug::IMidiMsg::NoteOn(0, 60, 110));
            plug->AppProcess(ins, outs, telemetry_road::kBlock);
            for (int i = 0; i < telemetry_road::kBlock; ++i) {
                l[i] = static_cast<float>(outL[static_cast<std::size_t>(i)]);
                r[i] = static_cast<float>(outR[static_cast<std::size_t>(i)]);
            }
        });
    telemetry_road::expectCleanRun(*telemetry, plug->analysisRing(), result);
    EXPECT_GT(result.buildsWithAnalysis, 0) << "the object's output reached the analysis";

    // Destroying the handle closes the object's analysis ring: the audio thread stops filling it.
    telemetry.reset();
    EXPECT_FALSE(plug->analysisRing().armed());
}

} // namespace
