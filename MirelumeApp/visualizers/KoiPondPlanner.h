#pragma once
// The koi pond apart from the GPU: five koi swimming by hover, burst and glide with straight
// cruises and turns, steered by their spine chains, livelier with louder voices, the fish in focus
// drawn toward the grains' pan, startled by a fast swipe and drawn to a resting pointer; each frame
// planned as the fish strips, the ripples and the records of the fish pass and the present pass.
// Single precision throughout; nothing random but the sine hash, so a replay plans the same bytes.
#include <array>
#include <cstdint>
#include <vector>

#include "visualizers/KoiPondGeometry.h"
#include "visualizers/KoiPondRipples.h"
#include "visualizers/KoiPondTypes.h"
#include "visualizers/VizFrameInput.h"

namespace MirelumeApp {

struct KoiFramePlan {
    int buffer = 0; // the vertex and ripple buffers of the ring this frame writes and reads
    std::vector<KoiVertex> vertices;
    std::vector<KoiDrawRange> ranges;
    KoiFishU fishU;
    std::array<KoiRipple, KoiRippleField::slots> ripples{};
    KoiPresentU present;
    bool operator==(const KoiFramePlan&) const = default;
};

class KoiPondPlanner {
public:
    static constexpr int fishCount = 5;
    static constexpr int buffersInFlight = 3;
    static constexpr std::size_t vertexBufferBytes =
        fishCount * KoiFishGeometry::verticesPerFish * sizeof(KoiVertex);
    static constexpr std::size_t rippleBufferBytes = KoiRippleField::slots * sizeof(KoiRipple);
    static constexpr std::size_t patchBufferBytes = sizeof(KoiPatchBuffer);
    static constexpr float maxStep = 0.05f;

    explicit KoiPondPlanner(const KoiStyle& style = {});

    static OrvaneKit::KoiChainConfig chainConfig();
    // The fish texture's edge for a drawable: half its longer side, 128 to 1536.
    static int fishTextureEdge(VizSize size);
    static KoiDrawInfo drawInfo(const KoiDrawRange& range);
    // The fish that follows the grains' pan: the next every `period` seconds; before time 0, or
    // at a time that is not finite, none (a negative index).
    static int focusIndex(double time, double period);

    // Keeps every fish where it is and moves its home with the visible rectangle.
    void drawableSizeWillChange(VizSize size);
    // Reseeds fish, anatomy, ripples and the phrase.
    void reset();
    // One frame: simulation, ripples, geometry and records. A frame whose time is not finite is
    // planned from the pond as it stands, nothing stepped.
    const KoiFramePlan& plan(const VizFrameInput& frame);

    const KoiPatchBuffer& patchBuffer() const { return patches_; }
    const std::array<std::vector<KoiAnatomyPatch>, fishCount>& anatomy() const { return anatomy_; }

    // Parts of a frame, for tests.
    void updateVigorAndPanBias(const VizFrameInput& frame, float dt);
    void stepFish(const VizFrameInput& frame, float dt, KoiPoint touchFieldUV);
    void beginTurn(KoiFish& fish, float target);
    float chooseNextHeading(const KoiFish& fish, int index, int focus) const;
    // The fish's duration draw with constant K at its current counter.
    static float durationDraw(const KoiFish& fish, float k);
    float fishVigor(const KoiFish& fish) const;
    float burstTarget(float vig) const;
    KoiPoint touchFieldUV(VizFloatPair viewUV) const;
    KoiPresentU presentUniforms(double time) const;
    KoiFishU fishUniforms() const;

    const KoiStyle& style() const { return style_; }
    float viewAspect() const { return viewAspect_; }
    KoiPoint visibleMin() const { return visibleMin_; }
    KoiPoint visibleMax() const { return visibleMax_; }
    std::array<float, 2> viewScale() const;
    float vigorLevel() const { return vigorLevel_; }
    float panBiasTarget() const { return panBiasTarget_; }
    const std::array<KoiFish, fishCount>& fish() const { return fish_; }
    // A fish to place or set up in a test.
    KoiFish& fishAt(int index) { return fish_[static_cast<std::size_t>(index)]; }
    void setVigorLevel(float level) { vigorLevel_ = level; }
    const KoiRippleField& ripples() const { return ripples_; }
    KoiRippleField& ripples() { return ripples_; }

private:
    void updateVisibleRect();
    KoiFish makeFish(int index, KoiPoint home) const;
    void seedFish();
    void startBurst(KoiFish& fish);

    KoiStyle style_;
    OrvaneKit::KoiChainConfig chainConfig_;
    std::array<KoiFish, fishCount> fish_{};
    std::array<std::vector<KoiAnatomyPatch>, fishCount> anatomy_{};
    KoiPatchBuffer patches_{};
    KoiFishGeometry geometry_;
    KoiRippleField ripples_;
    float viewAspect_ = 1;
    KoiPoint visibleMin_{}, visibleMax_{};
    float vigorLevel_ = 0.08f;
    float panBiasTarget_ = 0;
    int vbIndex_ = 0;
    double lastTime_ = 0; // the last finite frame time
    KoiFramePlan plan_;
};

} // namespace MirelumeApp
