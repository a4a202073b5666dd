#pragma once
// The harmonograph skin apart from the GPU: the stereo output (wet) and the dry signal traced as
// nested X/Y figures. Each frame conditions both scope windows, band-passes them around the
// loudest held note, lets onsets swell the figure and nudge its slow rotation and the note's pitch
// tilt it, clips the figures to the drawable's ellipse and plans the passes: fade the square trail,
// deposit the beams into it, present it, and draw the live figures on top.
#include <array>
#include <cstdint>
#include <vector>

#include "visualizers/HarmonographSignal.h"
#include "visualizers/VizFrameInput.h"

namespace MirelumeApp {

// GPU records, little-endian 4-byte fields.
struct HarmonographDecayU {
    float keep = 1, maxAccum = 0, zero0 = 0, zero1 = 0;
    bool operator==(const HarmonographDecayU&) const = default;
};
struct HarmonographBeamU {
    std::array<float, 4> color{};
    float alpha = 0, size = 0, zero0 = 0, zero1 = 0;
    bool operator==(const HarmonographBeamU&) const = default;
};
struct HarmonographPresentU {
    float aspect = 1, exposure = 1, fit = 1, zero = 0;
    bool operator==(const HarmonographPresentU&) const = default;
};
struct HarmonographViewU {
    float aspect = 1, fit = 1, zero0 = 0, zero1 = 0;
    bool operator==(const HarmonographViewU&) const = default;
};
static_assert(sizeof(HarmonographDecayU) == 16 && sizeof(HarmonographBeamU) == 32 &&
              sizeof(HarmonographPresentU) == 16 && sizeof(HarmonographViewU) == 16);

enum class HarmonographPipe { core, halo, liveCore, liveHalo };

// One beam draw over the frame's points: `count` points from index `first`, as points (halo) or
// as a line strip (core).
struct HarmonographBeamDraw {
    HarmonographPipe pipe = HarmonographPipe::halo;
    bool lineStrip = false;
    int first = 0;
    int count = 0;
    HarmonographBeamU u;
    bool operator==(const HarmonographBeamDraw&) const = default;
};

struct HarmonographFramePlan {
    bool clearTrails = false;              // both trails cleared (empty passes) before the fade
    int pointBuffer = 0;                   // which of the rotating point buffers the points go into
    std::vector<HarmonographPoint> points; // wet, dry, then the centre dot (0, 0)
    int wetCount = 0, dryCount = 0;
    HarmonographDecayU decay;
    std::vector<HarmonographBeamDraw> beams; // into the trail after the fade
    HarmonographPresentU present;
    HarmonographViewU view;
    std::vector<HarmonographBeamDraw> live; // on the drawable after the present
    bool operator==(const HarmonographFramePlan&) const = default;
};

class HarmonographPlanner {
public:
    static constexpr int pointBuffersInFlight = 3;
    static constexpr std::size_t pointBufferBytes = 16 * 320 + 8;

    HarmonographPlanner();

    static int trailEdge(OrvaneKit::VizQuality quality);
    // A new trail pair of this edge is in place: it is cleared before the next frame draws.
    void allocated(int edge);
    int currentEdge() const { return currentEdge_; }
    void reset();
    const HarmonographFramePlan& plan(const VizFrameInput& frame);

    // Parts of a frame, for tests.
    // The clip radii of the figures for a drawable size.
    static std::array<float, 2> clipRadii(const HarmonographStyle& style, VizSize size);
    // The live overlay's size factor for a drawable size.
    static float liveSizeFactor(VizSize size);

    const HarmonographStyle& style() const { return style_; }
    const HarmonographFollower& wetFollower() const { return wetFollower_; }
    const HarmonographFollower& dryFollower() const { return dryFollower_; }
    float exciteEnv() const { return exciteEnv_; }
    float rotationAngle() const { return rotationAngle_; }
    float pitchAngleTarget() const { return pitchAngleTarget_; }
    float pitchAngleCurrent() const { return pitchAngleCurrent_; }
    float activityEnv() const { return activityEnv_; }
    float pitchLockHz() const { return pitchLockHz_; }
    const HarmonographPitchLock& wetPitchLock() const { return wetPitchLock_; }

private:
    void lockPitch(const VizFrameInput& frame, float dt);
    void excite(const VizFrameInput& frame, float dt);
    void transform(std::vector<HarmonographPoint>& points, float theta, float g,
                   std::array<float, 2> radii) const;

    HarmonographStyle style_;
    int currentEdge_ = 0;
    bool needsSeed_ = true;
    int pointBuffer_ = 0;
    HarmonographFollower wetFollower_, dryFollower_;
    float exciteEnv_ = 0, rotationAngle_ = 0, activityEnv_ = 0;
    float pitchAngleTarget_ = 0, pitchAngleCurrent_ = 0;
    HarmonographPitchLock wetPitchLock_, dryPitchLock_;
    float pitchLockHz_ = 0;
    std::vector<HarmonographPoint> wet_, dry_, filtered_;
    HarmonographFramePlan plan_;
};

} // namespace MirelumeApp
