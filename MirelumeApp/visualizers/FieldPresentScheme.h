#pragma once
// What the field-and-present skins (radial mandala, spiral bloom, Newton basins) share apart from
// the GPU: the square half-float field's edge by quality and its (re)allocation rule, the clamped
// frame step, the present record's head, periodic view angles, the breath follower, the summed
// voice energy, semi-implicit springs and the two passes every frame plans (one full-view
// triangle into the field, one onto the drawable).
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "OrvaneKit/viz/VizTypes.h"
#include "visualizers/VizFrameInput.h"
#include "visualizers/VizFramePlan.h"

namespace MirelumeApp::FieldPresent {

// The π the periodic angles are defined with (one ulp short of float π).
inline constexpr double kPi = 3.1415925;
inline constexpr float kTwoPi = 6.283185f;
inline constexpr float maxStep = 0.05f;
inline constexpr int ultraFallbackEdge = 640;

// The names a plan gives the renderer's objects.
inline constexpr std::string_view fieldTexture = "field";
inline constexpr std::string_view sampler = "linear";

// Makes the renderer's texture set at an edge, replacing the held one; on failure the renderer
// holds none. Planners never touch the GPU themselves.
using TextureMaker = std::function<bool(int edge)>;

// The frame's step: at most 0.05 s. A negative or non-finite dt counts as 0, so springs, followers
// and decays never run backwards or turn NaN.
float stepDt(float frameDt);
// max(w, 1) / max(h, 1) in double precision; a non-finite side counts as 1.
float viewAspect(VizSize size);
// (min(a, 1), min(1/a, 1)), or (0.05, 1) below an aspect of 0.05.
std::array<float, 2> aspectScale(float aspect);
int fieldEdge(OrvaneKit::VizQuality quality, VizSize drawable);
// A pipeline's cache key: its fragment function's name less the last two characters ("_f").
std::string pipelineKey(std::string_view fragment);
// 2π × fmod(time, P) / P, the time in double precision; 0 for P ≤ 0 or a non-finite time.
float periodicAngle(double time, double period);
// Each voice's energy clamped to [0, 1.2] (non-finite counts 0), summed and capped at 1.6.
float totalVoiceEnergy(const std::vector<OrvaneKit::VizVoice>& voices);
// The frame's onsets a skin may use: one with a non-finite note is skipped, a non-finite velocity
// counts as 0.
std::vector<VizNoteOnset> finiteOnsets(const std::vector<VizNoteOnset>& onsets);
// The hash the skins draw pseudo-random values from: fract(sin(x) × 43758.547) in single precision.
float sineHash(float x);

struct BreathFollower {
    float env = 0.0f;
    void follow(float energy, float dt, float tau);
    float level(float energyRef) const;
};

// Integrated semi-implicitly: the velocity first, then the value with the new velocity.
struct Spring {
    float value = 0.0f;
    float velocity = 0.0f;
    void step(float target, float k, float damping, float dt);
};

// The field texture's edge: the one held (`current`, 0 while none is held) and the one last asked
// for (`requested`). A set is made only when the asked edge changes or none is held; a failed
// `ultra` edge falls back to 640 and keeps the `ultra` edge as asked, so it is not retried.
struct FieldTextures {
    int current = 0;
    int requested = 0;
    bool held = false;
    // True when a new set was made by this call.
    bool ensure(OrvaneKit::VizQuality quality, VizSize drawable, const TextureMaker& make);
};

template <class Record> std::span<const std::uint8_t> bytesOf(const Record& record) {
    return {reinterpret_cast<const std::uint8_t*>(&record), sizeof record};
}

// A pass into one of the renderer's textures drawing one full-view triangle with a record at
// fragment buffer 0 and the given textures at fragment textures 0, 1, … (sampled through the
// linear sampler when there are any).
VizPlanPass offscreenPass(std::string target, std::string pipeline, std::span<const std::uint8_t> record,
                          const std::vector<std::string>& textures = {});
// The present pass on the host's drawable (its own load action), sampling the given textures.
VizPlanPass presentPass(std::string pipeline, std::span<const std::uint8_t> record,
                        const std::vector<std::string>& textures);
// A pass that only clears one of the renderer's textures to (0, 0, 0, 0).
VizPlanPass clearPass(std::string target);

} // namespace MirelumeApp::FieldPresent
