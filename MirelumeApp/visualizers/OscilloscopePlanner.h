#pragma once
// The oscilloscope skin apart from the GPU: the output folded to mono, its running mean taken out,
// a span of the window (set by the speed preference) sampled into a trace with a soft-limited gain
// (set by the level preference), smoothed once; three traces, the newest brightest, over the
// graticule. No randomness: the same frames plan the same bytes.
#include <functional>
#include <vector>

#include "OrvaneKit/VisualizerSkinID.h"
#include "visualizers/OscSettings.h"
#include "visualizers/PenTraceScheme.h"

namespace MirelumeApp {

class OscilloscopePlanner {
public:
    struct Style {
        int maxTraces = 3;
        int maxPoints = 360;
        float dcFollow = 0.006f;
        float fit = 0.8f;
        int smoothPasses = 1;
        pen::Color beamColor{0.58f, 0.95f, 1.0f, 1.0f};
        float coreAlpha = 0.95f;
        float bodyAlpha = 0.55f;
        float bodySize = 3.5f;
        float haloAlpha = 0.2f;
        float haloSize = 13.0f;
        float ageFalloff = 0.45f;
        pen::Color gridColor{0.32f, 0.48f, 0.82f, 1.0f};
        float gridAlpha = 0.16f;
        float gridCenterAlpha = 0.3f;
        float restingAlpha = 0.5f;
    };
    static constexpr OrvaneKit::VisualizerSkinID skin = OrvaneKit::VisualizerSkinID::oscilloscope;
    static constexpr pen::PipelineNames pipelines{"osc_core", "osc_halo", "trace_v", "trace_f_core",
                                                  "trace_f_halo"};
    static constexpr const char* vbuf = "vbuf";
    static constexpr const char* grid = "grid";
    // Three traces of 360 points and 4 spare vertices.
    static constexpr int vertexCapacity = 3 * 360;
    static constexpr std::size_t vbufBytes = (vertexCapacity + 4) * 8;
    static std::vector<pen::BufferSpec> buffers();

    // `settings` gives (level, speed) each frame; the process-wide preferences by default.
    explicit OscilloscopePlanner(std::function<OscSettings::Levels()> settings = OscSettings::refreshed);

    void drawableSizeWillChange(VizSize) {}
    void reset();
    const VizFramePlan& plan(const VizFrameInput& frame);

    const Style& style() const { return style_; }
    const pen::TraceHistory& traces() const { return traces_; }
    float dc() const { return dc_; }
    float gain() const { return gain_; }
    // The span of the window the last trace covered, in pairs.
    int span() const { return span_; }
    const std::vector<pen::Vec2>& vertices() const { return vertices_; }

private:
    void update(const std::vector<VizFloatPair>& window, float gain, float speed);

    Style style_;
    std::function<OscSettings::Levels()> settings_;
    pen::TraceHistory traces_{3};
    float dc_ = 0;
    float gain_ = 1;
    int span_ = 0;
    std::vector<pen::Vec2> vertices_;
    VizFramePlan plan_;
};

} // namespace MirelumeApp
