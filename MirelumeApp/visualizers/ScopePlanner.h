#pragma once
// The scope skin apart from the GPU: left against right as an X-Y figure in phosphor green. The
// means are taken out, a slow level envelope sets an automatic gain, a fast one makes the figure
// breathe with the dynamics, onsets flash it; four figures, fading by age, and a dot at the centre.
// Followers move by a weight per 1/30 s, so the picture does not depend on the frame rate.
#include <vector>

#include "OrvaneKit/VisualizerSkinID.h"
#include "visualizers/PenTraceScheme.h"

namespace MirelumeApp {

class ScopePlanner {
public:
    struct Style {
        int maxTraces = 4;
        int maxPoints = 512;
        float targetRMS = 0.34f;
        float rmsFloor = 0.02f;
        float minGain = 0.5f;
        float maxGain = 12.0f;
        float rmsFollow = 0.025f;
        float dcFollow = 0.006f;
        float fit = 0.9f;
        float ageFalloff = 0.55f;
        float fastFollow = 0.22f;
        float breatheExp = 1.5f;
        float breatheMin = 0.5f;
        float breatheMax = 2.0f;
        int smoothPasses = 5;
        pen::Color coreColor{0.35f, 1.0f, 0.55f, 1.0f};
        float coreAlpha = 0.85f;
        float bodyAlpha = 0.5f;
        float bodySize = 6.0f;
        float haloAlpha = 0.38f;
        float haloSize = 16.0f;
        float restingDot = 0.1f;
    };
    static constexpr OrvaneKit::VisualizerSkinID skin = OrvaneKit::VisualizerSkinID::scope;
    static constexpr pen::PipelineNames pipelines{"scope_core", "scope_halo", "scope_v", "scope_f_core",
                                                  "scope_f_halo"};
    static constexpr const char* vbuf = "vbuf";
    static constexpr int vertexCapacity = 4 * 512;
    static constexpr std::size_t vbufBytes = (vertexCapacity + 1) * 8;
    static std::vector<pen::BufferSpec> buffers();

    ScopePlanner();

    // The pixel scale and aspect of every frame come from this size, not the frame's.
    void drawableSizeWillChange(VizSize size) { drawableSize_ = size; }
    void reset();
    const VizFramePlan& plan(const VizFrameInput& frame);

    const Style& style() const { return style_; }
    const pen::TraceHistory& traces() const { return traces_; }
    float dcL() const { return dcL_; }
    float dcR() const { return dcR_; }
    float rmsEnv() const { return rmsEnv_; }
    float fastEnv() const { return fastEnv_; }
    bool pendingSeed() const { return pendingSeed_; }
    float noteFlash() const { return noteFlash_; }
    float gain() const { return gain_; }
    float breathe() const { return breathe_; }
    const std::vector<pen::Vec2>& vertices() const { return vertices_; }

private:
    void update(const std::vector<VizFloatPair>& window, float k);

    Style style_;
    VizSize drawableSize_{1, 1};
    pen::TraceHistory traces_{4};
    float dcL_ = 0, dcR_ = 0;
    float rmsEnv_ = 0, fastEnv_ = 0;
    bool pendingSeed_ = true;
    float noteFlash_ = 0;
    float gain_ = 0, breathe_ = 0;
    std::vector<pen::Vec2> vertices_;
    VizFramePlan plan_;
};

} // namespace MirelumeApp
