#pragma once
// The guilloche spiral skin apart from the GPU: straight strings between points of a spiral in
// luminous teal, turning slowly by itself, zooming endlessly inward an octave at a time (two layers
// cross-fading so the wrap is seamless), breathing with the playing energy, with five globes on the
// spiral that glow with the voices and flash on onsets. A drag around the centre spins it (with
// momentum after release); a tap moves to the next of six figures. No randomness.
#include <array>
#include <optional>
#include <vector>

#include "OrvaneKit/VisualizerSkinID.h"
#include "visualizers/PenTraceScheme.h"

namespace MirelumeApp {

class StringWeavePlanner {
public:
    struct Style {
        pen::Color coreColor{0.3f, 0.92f, 0.9f, 1.0f};
        float coreAlpha = 0.5f;
        float haloAlpha = 0.16f;
        float haloSize = 11.0f;
        int haloSamplesPerChord = 5;
        float fitBase = 1.5f;
        float zoomOctaveSec = 16.0f;
        float coreDotAlpha = 0.42f;
        float coreDotHaloSizeMul = 2.4f;
        float innerRadiusFrac = 0.02f;
        float outerRadiusFrac = 0.95f;
        float radialPower = 1.5f;
        float rotationPeriodSec = 210.0f;
        float tapMoveThreshold = 0.03f;
        float dragDeadzoneRadius = 0.07f;
        float momentumVelocitySmoothingTau = 0.12f;
        float momentumDecayTauSec = 1.4f;
        float momentumMaxVelocity = 6.0f;
        float momentumStopThreshold = 0.002f;
        int globeCount = 5;
        float globeHaloSizeMul = 3.4f;
        float globeBaseAlpha = 0.045f;
        float globeFlashAlpha = 0.32f;
        float globeFlashDecayTauSec = 0.55f;
        float globeVoiceGlowGain = 0.14f;
        float touchSpiralSpaceScale = 1.9f;
        float globeTouchSigma = 0.35f;
        float globeTouchAlpha = 0.18f;
        float breatheFollowTau = 4.5f;
        float breatheEnergyRef = 1.1f;
        float breatheGlowGain = 0.05f;
        float tapRotationNudge = 0.3f;
        float tapFlashDecayTauSec = 0.5f;
        float tapFlashGain = 0.9f;
    };
    struct Figure {
        int points;
        int step;
        float turns;
    };
    static constexpr std::array<Figure, 6> figures{{{180, 71, 2.2f},
                                                    {140, 39, 1.6f},
                                                    {220, 89, 3.0f},
                                                    {110, 23, 1.2f},
                                                    {200, 61, 2.6f},
                                                    {90, 17, 0.9f}}};
    static constexpr int maxPointCount = 220;
    static constexpr int globeCount = 5;
    static constexpr OrvaneKit::VisualizerSkinID skin = OrvaneKit::VisualizerSkinID::guillocheSpiral;
    static constexpr pen::PipelineNames pipelines{"string_weave_core", "string_weave_halo", "string_weave_v",
                                                  "string_weave_f_core", "string_weave_f_halo"};
    static constexpr const char* vbuf = "vbuf";
    static constexpr int vertexCapacity = 2 * maxPointCount + 1 + maxPointCount * 5 + globeCount;
    static constexpr std::size_t vbufBytes = vertexCapacity * 8;
    static std::vector<pen::BufferSpec> buffers();
    static std::vector<pen::Vec2> spiralPoints(const Figure& figure, float rotation, const Style& style);

    StringWeavePlanner();

    void drawableSizeWillChange(VizSize size) { drawableSize_ = size; }
    void reset();
    const VizFramePlan& plan(const VizFrameInput& frame);

    const Style& style() const { return style_; }
    int figureIndex() const { return figureIndex_; }
    float rotationAngle() const { return rotationAngle_; }
    float zoomPhase() const { return zoomPhase_; }
    float breatheEnv() const { return breatheEnv_; }
    float tapFlashEnv() const { return tapFlashEnv_; }
    float spinVelocity() const { return spinVelocity_; }
    float dragAngularVelocity() const { return dragAngularVelocity_; }
    const std::array<float, globeCount>& globeFlash() const { return globeFlash_; }
    // The last frame's globe alphas before the layer weights.
    const std::array<float, globeCount>& globeAlpha() const { return globeAlpha_; }
    // The last frame's two zoom layers: scale and weight.
    const std::array<std::array<float, 2>, 2>& layers() const { return layers_; }

private:
    void updateTouch(const VizTouchState& touch, float dt);
    void updateGlobeFlash(const std::vector<VizNoteOnset>& onsets, float dt);

    Style style_;
    VizSize drawableSize_{1, 1};
    int figureIndex_ = 0;
    float rotationAngle_ = 0;
    float zoomPhase_ = 0;
    float breatheEnv_ = 0;
    float tapFlashEnv_ = 0;
    bool touchWasActive_ = false;
    pen::Vec2 touchDownUV_{0.5f, 0.5f};
    float touchMovedMax_ = 0;
    std::optional<float> lastFingerAngle_;
    float dragAngularVelocity_ = 0;
    float spinVelocity_ = 0;
    std::array<float, globeCount> globeFlash_{};
    std::array<float, globeCount> globeAlpha_{};
    std::array<std::array<float, 2>, 2> layers_{};
    std::vector<pen::Vec2> vertices_;
    VizFramePlan plan_;
};

} // namespace MirelumeApp
