#pragma once
// The Newton basins skin apart from the GPU: the root simulation (always seeded with 20260716), the
// border band placed by a 20 × 20 CPU probe of Newton's method, hue pages and their easing, the
// finger grabbing the nearest root or tapping to the next page, onsets on their roots, and the
// ink's ping-pong pair with its decay and clearing. A replay plans the same bytes.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "OrvaneKit/Simulations/NewtonBasinsSim.h"
#include "visualizers/FieldPresentScheme.h"

namespace MirelumeApp {

struct NewtonBasinsStyle {
    float maxIter = 34;
    float borderLoSeed = 3, borderSpanSeed = 14;
    int probeGridEdge = 20;
    float borderLoQuantile = 0.3f, borderHiQuantile = 0.985f;
    float borderLoMin = 1.5f, borderLoMax = 8;
    float borderSpanMin = 8, borderSpanMax = 22;
    float borderFollowTau = 2.5f;
    float flowTowardSpeed = 0.055f, flowAlongSpeed = 0.075f;
    float flowMaxSpeed = 0.35f, flowWakeSpeed = 0.5f;
    float flowTauCalmSec = 0.3f, flowTauLoudSec = 0.6f;
    float flowUnsharp = 0.6f, flowInkBleed = 0.3f;
    float grainCells = 220, grainDepth = 0.16f, grainEdgeGain = 12;
    float borderChurnAmp = 0.012f;
    float presentBlurRadiusTexels = 0.8f;
    float tapMaxSec = 0.26f, tapMaxMoveUV = 0.035f;
};

// GPU records, 4-byte little-endian fields.
struct NewtonFieldU {
    std::array<std::array<float, 4>, 5> roots{};   // x, y, display energy, 0
    std::array<std::array<float, 4>, 5> colours{}; // RGB of the root's hue, 0
    std::array<std::array<float, 4>, 8> shocks{};  // x, y, age, amplitude
    float time = 0;
    float scale = 0;
    float maxIter = 0;
    float borderLo = 0;
    float borderSpan = 0;
    float borderChurnAmp = 0;
    std::array<float, 2> reserved{};
};
struct NewtonFlowU {
    std::array<std::array<float, 4>, 5> roots{}; // x, y, 0, 0
    std::array<std::array<float, 4>, 8> shocks{};
    float dt = 0;
    float decay = 0;
    float scale = 0;
    float toward = 0;
    float along = 0;
    float maxSpeed = 0;
    float wakeSpeed = 0;
    float inkBleed = 0;
    float unsharp = 0;
    float texel = 0;
    float grainCells = 0;
    float reserved = 0;
};
struct NewtonPresentU {
    std::array<float, 2> aspectScale{};
    float blurRadius = 0;
    float grainCells = 0;
    float grainDepth = 0;
    float grainEdgeGain = 0;
    std::array<float, 2> reserved{};
};
static_assert(sizeof(NewtonFieldU) == 320 && sizeof(NewtonFlowU) == 256 && sizeof(NewtonPresentU) == 32);

class NewtonBasinsPlanner {
public:
    static constexpr std::uint32_t simulationSeed = 20260716;
    static constexpr int roots = 5;
    static constexpr int shocks = 8;
    static constexpr std::string_view vertexFunction = "newton_fs_v";
    static constexpr std::string_view fieldFunction = "newton_field_f";
    static constexpr std::string_view flowFunction = "newton_flow_f";
    static constexpr std::string_view presentFunction = "newton_present_f";
    // The three textures of a set, all of one edge.
    static const std::vector<std::string>& textureNames();

    NewtonBasinsPlanner(); // seeded

    void drawableSizeWillChange(VizSize size, OrvaneKit::VizQuality quality,
                                const FieldPresent::TextureMaker& make);
    bool ensureTextures(OrvaneKit::VizQuality quality, const FieldPresent::TextureMaker& make);
    void reset() { seedState(); }
    const VizFramePlan& plan(const VizFrameInput& frame, const FieldPresent::TextureMaker& make);

    OrvaneKit::Point2 planePosition(VizFloatPair uv) const;
    void applyTouch(const VizTouchState& touch, double time);
    void applyOnsets(const std::vector<VizNoteOnset>& onsets);
    static std::array<float, roots> mappedVoiceEnergies(const std::vector<OrvaneKit::VizVoice>& voices);
    void easeHues(float dt);
    void recalibrateBorderWindow(std::optional<float> dt);
    NewtonFieldU fieldRecord(double time) const;
    NewtonFlowU flowRecord(float dt, float decay) const;
    NewtonPresentU presentRecord() const;
    // The ink's decay this frame: exp(-dt / τ), τ from calm to loud with the journey speed.
    float inkDecay(float dt) const;

    const NewtonBasinsStyle& style() const { return style_; }
    const FieldPresent::FieldTextures& textures() const { return textures_; }
    const OrvaneKit::NewtonBasinsSim& sim() const { return sim_; }
    const std::array<float, roots>& hues() const { return hues_; }
    int pageIndex() const { return pageIndex_; }
    float borderLo() const { return borderLo_; }
    float borderSpan() const { return borderSpan_; }
    bool needsFlowSeed() const { return needsFlowSeed_; }
    int flowCurrent() const { return flowCur_; }
    bool touchWasActive() const { return touchWasActive_; }
    float touchMovedUV() const { return touchMovedUV_; }

private:
    void seedState();

    NewtonBasinsStyle style_;
    FieldPresent::FieldTextures textures_;
    VizSize drawableSize_{1, 1};
    float viewAspect_ = 1.0f;
    OrvaneKit::NewtonBasinsSim sim_;
    std::array<float, roots> hues_{};
    int pageIndex_ = 0;
    float borderLo_ = 3, borderSpan_ = 14;
    std::uint32_t lastTouchGeneration_ = 0;
    bool touchWasActive_ = false;
    double touchDownTime_ = 0;
    float touchMovedUV_ = 0;
    bool needsFlowSeed_ = true;
    int flowCur_ = 0;
    VizFramePlan plan_;
};

} // namespace MirelumeApp
