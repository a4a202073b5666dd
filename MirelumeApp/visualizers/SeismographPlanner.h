#pragma once
// The seismograph skin apart from the GPU: a chart recorder with four pens, one per voice slot, on
// paper scrolling left at 112 columns a second. A pen rests on its lane; its voice's energy lifts it
// through a slow baseline under gain control, changes of energy jerk it, onsets kick it on a damped
// spring and a small tremor (a function of the frame time, not of a random source) keeps it alive.
// Each pen hangs from an arm pivoted at the right margin and carries a glowing head.
#include <array>
#include <vector>

#include "OrvaneKit/VisualizerSkinID.h"
#include "visualizers/PenTraceScheme.h"

namespace MirelumeApp {

class SeismographPlanner {
public:
    struct Style {
        float chartSpeed = 112.0f;
        int historyCols = 560;
        int tickEveryCols = 112;
        int divisionEveryTicks = 3;
        float writingEdgeX = 0.8f;
        float leftEdgeX = -0.95f;
        float chartTop = 0.95f;
        float chartBottom = -0.95f;
        std::array<float, 4> laneCenters{0.72f, 0.24f, -0.24f, -0.72f};
        float laneFit = 0.21f;
        float baselineAttack = 0.78f;
        float baselineRelease = 0.3f;
        float energyGain = 1.3f;
        float baselineCeiling = 0.5f;
        float agcTau = 1.4f;
        float agcThreshold = 0.35f;
        float agcStrength = 2.2f;
        float derivativeGain = 3.0f;
        float derivativeClamp = 0.6f;
        float kickGain = 7.0f;
        float kickSpring = 260.0f;
        float kickDamping = 13.0f;
        float jitterAmp = 0.05f;
        float jitterFloor = 0.12f;
        float jitterEnergyGain = 0.9f;
        std::array<float, 4> jitterFreq{0.7f, 0.95f, 0.6f, 1.15f};
        std::array<pen::Color, 4> penColors{{{0.55f, 0.92f, 1.0f, 1.0f},
                                             {0.22f, 0.62f, 1.0f, 1.0f},
                                             {0.2f, 0.78f, 0.78f, 1.0f},
                                             {0.12f, 0.32f, 0.95f, 1.0f}}};
        float coreAlpha = 0.85f;
        float lineHaloAlpha = 0.16f;
        float lineHaloSize = 6.0f;
        float headAlpha = 0.85f;
        float headHaloSize = 20.0f;
        float headKickBoost = 0.6f;
        float armPivotX = 0.95f;
        float armAlpha = 0.95f;
        float armHaloAlpha = 0.3f;
        float armHaloSize = 8.0f;
        pen::Color gridColor{0.3f, 0.55f, 0.62f, 1.0f};
        float ruleAlpha = 0.045f;
        float divisionAlpha = 0.1f;
        float tickAlpha = 0.045f;
        float tickDivisionAlpha = 0.09f;
        float touchGlowGain = 0.35f;
        float touchSigma = 0.35f;
    };
    struct Pen {
        pen::Color color{};
        float laneCenter = 0;
        float jitterFreq = 0;
        float baseline = 0;
        float sustainEnvelope = 0;
        float previousEnergy = 0;
        float kickPos = 0;
        float kickVel = 0;
        float currentY = 0;
        std::vector<float> history; // one y per chart column, a ring
        int writeIndex = 0;
    };
    static constexpr int lanes = 4;
    static constexpr OrvaneKit::VisualizerSkinID skin = OrvaneKit::VisualizerSkinID::seismograph;
    static constexpr pen::PipelineNames pipelines{"seismograph_core", "seismograph_halo", "seismograph_v",
                                                  "seismograph_f_core", "seismograph_f_halo"};
    static constexpr const char* penBuf = "penBuf";
    static constexpr const char* ruleBuf = "ruleBuf";
    static constexpr const char* tickBuf = "tickBuf";
    static constexpr int penVertCapacity = 560 * lanes;
    static constexpr int ruleVertCapacity = 2 * (4 * lanes + 1);
    static constexpr int maxTicks = 560 / 112 + 4;
    static constexpr int tickVertCapacity = 2 * maxTicks;
    static constexpr int ruleMinorCount = 6 * lanes;
    static constexpr int ruleDivisionCount = 2 * (lanes + 1);
    static std::vector<pen::BufferSpec> buffers();
    // The paper's lane guides then dividers, as line-list pairs from the left edge to the writing edge.
    static std::array<pen::Vec2, ruleVertCapacity> rules();

    SeismographPlanner();

    void drawableSizeWillChange(VizSize) {}
    void reset();
    const VizFramePlan& plan(const VizFrameInput& frame);

    // Parts of a frame, for tests.
    void applyOnsets(const std::vector<VizNoteOnset>& onsets);
    void updateDynamics(Pen& pen, float energy, float dt, float t) const;
    void advanceChart(float dt);

    const Style& style() const { return style_; }
    const std::array<Pen, lanes>& pens() const { return pens_; }
    std::array<Pen, lanes>& pens() { return pens_; }
    float accum() const { return accum_; }
    // The glow factor of each pen in the last frame.
    const std::array<float, lanes>& glow() const { return glow_; }
    int minorTicks() const { return minorTicks_; }
    int divisionTicks() const { return divisionTicks_; }

private:
    Style style_;
    std::array<Pen, lanes> pens_;
    float accum_ = 0;
    std::array<float, lanes> glow_{1, 1, 1, 1};
    int minorTicks_ = 0, divisionTicks_ = 0;
    std::vector<pen::Vec2> penVerts_;
    std::array<pen::Vec2, tickVertCapacity> tickVerts_{};
    VizFramePlan plan_;
};

} // namespace MirelumeApp
