#pragma once
// The obsidian bloom skin apart from the GPU: the slow orbit and breathing distance of the camera,
// the two loudness followers, the note nodules flaring on the bulb, dragging and flinging the view,
// the three glow pages a tap steps through, the sub-pixel jitter; and the renderer's bookkeeping
// around them: the quality tier (device grade, low-power mode, the host's quality, thermal
// pressure), the sizes of the internal textures and when they are made anew, the scissor round the
// bulb, and the records of the field, reprojection and present passes. Nothing here is random: a
// nodule's direction is a sine hash of its note and the time.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "OrvaneKit/Simulations/ThermalTierGovernor.h"
#include "OrvaneKit/viz/VizTypes.h"
#include "visualizers/MbulbTier.h"
#include "visualizers/VizFrameInput.h"

namespace MirelumeApp {

// The renderer cannot run on this GPU at all.
class ObsidianBloomError : public std::runtime_error {
public:
    enum class Kind { belowDeviceFloor };
    static ObsidianBloomError belowDeviceFloor() {
        return ObsidianBloomError(Kind::belowDeviceFloor, "the GPU is below the obsidian bloom's floor");
    }
    Kind kind() const { return kind_; }

private:
    ObsidianBloomError(Kind kind, const std::string& text) : std::runtime_error(text), kind_(kind) {}
    Kind kind_;
};

using ObsidianFloat4 = std::array<float, 4>;

// GPU records, little-endian 4-byte fields at the shaders' offsets.
struct ObsidianFieldU {
    std::array<ObsidianFloat4, 3> rot{}; // columns of the camera rotation, w unused
    std::array<float, 2> resolution{};
    std::array<float, 2> jitter{};
    float camDist = 0;
    float time = 0;
    float energy = 0;
    float level = 0;
    ObsidianFloat4 glow{};
    std::array<ObsidianFloat4, 4> noduleDir{};   // xyz direction, w envelope (-1 idle)
    std::array<ObsidianFloat4, 4> noduleColor{}; // rgb colour, a amplitude (zero idle)
    bool operator==(const ObsidianFieldU&) const = default;
};
struct ObsidianReprojectU {
    std::array<ObsidianFloat4, 3> prevRotT{}; // column i = row i of the previous rotation
    std::array<float, 2> resolution{};
    std::array<float, 2> prevJitter{};
    float prevDist = 0;
    float blend = 0; // weight of the new frame
    float tolerance = 0;
    float padding = 0;
    bool operator==(const ObsidianReprojectU&) const = default;
};
static_assert(sizeof(ObsidianFieldU) == 224 && sizeof(ObsidianReprojectU) == 80);

// The rotation as rows: m[row][column].
using ObsidianMat3 = std::array<std::array<float, 3>, 3>;

struct ObsidianStyle {
    struct Page {
        const char* name;
        float hueBase;
        float hueSpan; // per unit of lane
        float saturation;
    };
    std::array<float, 2> dragGain{3.0f, 2.0f}; // radians of yaw and pitch per unit of travel
    std::array<Page, 3> pages{{{"Warm sun", 0.09f, 0.05f, 0.45f},
                               {"Moonstone", 0.58f, 0.06f, 0.28f},
                               {"Deep amber", 0.055f, 0.04f, 0.62f}}};
};

struct ObsidianNodule {
    float t0 = -1.0e9f; // simTime it was raised
    std::array<float, 3> dir{0, 0, 1};
    float amp = 0;
    float lane = 0.5f;
    bool operator==(const ObsidianNodule&) const = default;
};

// A tier's render scale and the five switches of the field shader.
struct ObsidianTierSettings {
    float renderScale = 0;
    std::array<bool, 5> constants{};
    bool operator==(const ObsidianTierSettings&) const = default;
};

struct ObsidianScissor {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const ObsidianScissor&) const = default;
};

struct ObsidianTextureSize {
    int width = 0, height = 0;
    bool operator==(const ObsidianTextureSize&) const = default;
};

// One frame's GPU work as the renderer executes it.
struct ObsidianFramePlan {
    ObsidianTextureSize bulb;
    std::optional<ObsidianScissor> scissor; // none: the whole target, load don't-care
    int cur = 0;                            // hit and history textures written this frame
    int prev = 1;                           // and those of the previous frame
    ObsidianFieldU field;
    ObsidianReprojectU reproject;
    float aspect = 1; // the present's one float
};

class ObsidianBloomPlanner {
public:
    using Pressure = OrvaneKit::ThermalTierGovernor::Pressure;
    using Style = ObsidianStyle;
    static constexpr float pi = 3.1415925f;
    static constexpr float boundRadius2 = 1.8999865f; // the bulb's bounding sphere
    static constexpr double recoveryDelay = 30.0;
    static constexpr float tolerance = 0.035f;
    static const std::array<std::array<float, 2>, 8> jitterSeq;

    // `baseTier` is the device's grade after the low-power step; below the floor throws.
    ObsidianBloomPlanner(MbulbTier baseTier, Pressure pressure);

    static ObsidianTierSettings settings(MbulbTier tier);
    static std::uint8_t fieldPipelineKey(const ObsidianTierSettings& settings);
    // The device's grade stepped down for low-power mode.
    static MbulbTier baseTierFor(MbulbTier deviceTier, bool lowPowerMode);
    static std::array<float, 3> hsv(float h, float s, float v);
    static ObsidianMat3 rotation(float yaw, float pitch, float roll);
    // None when the bulb's bounding circle covers the target (or the camera sits inside it).
    static std::optional<ObsidianScissor> roiScissor(float dist, int width, int height);
    // The internal textures for a drawable; none for a side of 8 pixels or less, or not a number.
    static std::optional<ObsidianTextureSize> textureSize(VizSize drawable, float scale);

    // What the system last reported (read at construction and on every change notice).
    void setThermalPressure(Pressure pressure) { thermalPressure_ = pressure; }
    void drawableSizeWillChange(VizSize size);
    void reset(OrvaneKit::VizResetReason reason);

    // The frame's first steps: the governor fed with the frame time, the cap by the frame's
    // quality, the thermal offset. A new tier marks the textures for remaking. Returns the tier.
    MbulbTier updateTier(const VizFrameInput& frame);
    // Makes the five textures when needed (`allocate` reports whether all five were made); false
    // when there is no complete set to draw into.
    using Allocate = std::function<bool(ObsidianTextureSize)>;
    bool ensureTextures(VizSize drawable, const Allocate& allocate);
    // After both: the animation advanced one frame and the passes' records filled, with the
    // previous-frame values and the texture index moved on for the next frame.
    const ObsidianFramePlan& plan(const VizFrameInput& frame);

    // The frame update's parts, for tests.
    void advance(const VizFrameInput& frame);
    void spawnNodule(float midi, float amp);
    void applyTouch(const VizTouchState& touch, double time, float dt);
    std::array<float, 3> currentGlowColor(float lane, float satScale) const;
    std::array<ObsidianFloat4, 2> noduleUniforms(int slot) const;
    // yaw, pitch, roll of the camera after the last update.
    std::array<float, 3> cameraAngles() const;

    MbulbTier baseTier() const { return baseTier_; }
    MbulbTier effectiveTier() const { return effectiveTier_; }
    const OrvaneKit::ThermalTierGovernor& governor() const { return governor_; }
    bool texturesDirty() const { return texturesDirty_; }
    bool historyPrimed() const { return historyPrimed_; }
    std::optional<ObsidianTextureSize> allocated() const { return allocated_; }
    int cur() const { return cur_; }
    std::uint64_t jitterIndex() const { return jitterIndex_; }
    float simTime() const { return simTime_; }
    float autoYaw() const { return autoYaw_; }
    float camDist() const { return camDist_; }
    float energy() const { return energy_; }
    float level() const { return level_; }
    float dragYaw() const { return dragYaw_; }
    float dragPitch() const { return dragPitch_; }
    float dragYawVelocity() const { return dragYawVelocity_; }
    float dragPitchVelocity() const { return dragPitchVelocity_; }
    bool touching() const { return touching_; }
    int pageIndex() const { return pageIndex_; }
    int pagePrev() const { return pagePrev_; }
    float pageBlendT() const { return pageBlendT_; }
    float lane() const { return lane_; }
    const std::array<ObsidianNodule, 4>& nodules() const { return nodules_; }
    const Style& style() const { return style_; }

private:
    void restoreAnimation();

    Style style_;
    MbulbTier baseTier_;
    MbulbTier effectiveTier_;
    OrvaneKit::ThermalTierGovernor governor_{recoveryDelay};
    Pressure thermalPressure_;

    bool texturesDirty_ = true;
    bool complete_ = false;
    VizSize allocatedSize_{0, 0};
    float allocatedScale_ = 0;
    std::optional<ObsidianTextureSize> allocated_;
    bool historyPrimed_ = false;
    int cur_ = 0;
    ObsidianMat3 prevRot_{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    float prevDist_ = 3.2f;
    std::array<float, 2> prevJitter_{0, 0};
    std::uint64_t jitterIndex_ = 0;

    // The animation (restored by a reset for `selected` or `userRequested`).
    float simTime_ = 0;
    float autoYaw_ = 0.6f;
    float camDist_ = 3.2f;
    float energy_ = 0;
    float level_ = 0;
    float dragYaw_ = 0, dragPitch_ = 0;
    float dragYawVelocity_ = 0, dragPitchVelocity_ = 0;
    // Kept across resets, so a touch already under way when the state is reset stays ignored.
    std::uint32_t lastTouchGeneration_ = 0;
    bool touching_ = false;
    double touchStartTime_ = 0;
    float touchTravelUV_ = 0;
    int pageIndex_ = 0, pagePrev_ = 0;
    float pageBlendT_ = 1;
    float lane_ = 0.5f;
    std::array<ObsidianNodule, 4> nodules_{};
    std::array<float, 3> angles_{0.6f, 0, 0};

    ObsidianFramePlan plan_;
};

} // namespace MirelumeApp
