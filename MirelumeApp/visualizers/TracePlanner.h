#pragma once
// The trace skin apart from the GPU: a two-colour oscilloscope over the graticule. The dry signal
// scrolls right to left as an amber band of min/max columns (three per frame) under a slowly
// decaying peak gain; the output is drawn as green auto-gained traces, the newest brightest. Onsets
// brighten everything briefly. No randomness: the same frames plan the same bytes.
#include <vector>

#include "OrvaneKit/VisualizerSkinID.h"
#include "visualizers/PenTraceScheme.h"

namespace MirelumeApp {

class TracePlanner {
public:
    struct Style {
        int maxTraces = 3;
        int maxPoints = 360;
        float targetRMS = 0.4f;
        float rmsFloor = 0.02f;
        float minGain = 0.5f;
        float maxGain = 14.0f;
        float rmsFollow = 0.05f;
        float dcFollow = 0.006f;
        float laneFit = 0.3f;
        float sumCenterY = 0.0f;
        float waveCenterY = 0.0f;
        float waveFit = 0.6f;
        float waveMinHalf = 0.005f;
        float wavePeakTarget = 0.85f;
        float wavePeakDecay = 0.9985f;
        float ageFalloff = 0.5f;
        int smoothPasses = 2;
        int dryDriftColumns = 3;
        pen::Color dryColor{1.0f, 0.72f, 0.3f, 1.0f};
        pen::Color sumColor{0.3f, 1.0f, 0.65f, 1.0f};
        float coreAlpha = 0.85f;
        float haloAlpha = 0.28f;
        float haloSize = 9.0f;
        pen::Color gridColor{0.3f, 0.62f, 0.7f, 1.0f};
        float gridAlpha = 0.12f;
        float gridCenterAlpha = 0.22f;
        float restingAlpha = 0.5f;
    };
    // One signal's state: its output traces or its dry history, mean, envelopes and place.
    struct Lane {
        pen::TraceHistory traces{3};
        float dc = 0;
        float rmsEnv = 0;
        std::vector<pen::Vec2> history; // (min, max) columns, oldest first
        float peakEnv = 0;
        float center = 0;
        pen::Color color{};
    };
    static constexpr OrvaneKit::VisualizerSkinID skin = OrvaneKit::VisualizerSkinID::trace;
    static constexpr pen::PipelineNames pipelines{"trace_core", "trace_halo", "trace_v", "trace_f_core",
                                                  "trace_f_halo"};
    static constexpr const char* vbuf = "vbuf";
    static constexpr const char* grid = "grid";
    static constexpr int vertexCapacity = 2 * 3 * 360;
    static constexpr std::size_t vbufBytes = (vertexCapacity + 4) * 8;
    static std::vector<pen::BufferSpec> buffers();

    TracePlanner();

    void drawableSizeWillChange(VizSize) {}
    void reset();
    const VizFramePlan& plan(const VizFrameInput& frame);

    const Style& style() const { return style_; }
    const Lane& dryLane() const { return dry_; }
    const Lane& sumLane() const { return sum_; }
    float noteFlash() const { return noteFlash_; }
    float flashBoost() const { return 1.0f + 0.25f * noteFlash_; }

private:
    void processWaveform(const std::vector<VizFloatPair>& window, Lane& lane);
    void process(const std::vector<VizFloatPair>& window, Lane& lane);

    Style style_;
    Lane dry_, sum_;
    float noteFlash_ = 0;
    std::vector<pen::Vec2> vertices_;
    VizFramePlan plan_;
};

} // namespace MirelumeApp
