#pragma once
// The obsidian bloom skin on the GPU layer: the ray-marched bulb drawn at a fraction of the
// drawable into a colour and a hit-distance texture, folded into a reprojected history, and
// upscaled onto the host's target. It executes the planner's frame and nothing else.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include <gpu/Gpu.h>

#include "visualizers/ObsidianBloomPlanner.h"
#include "visualizers/gpu/VizPipelineCache.h"
#include "visualizers/gpu/VizRenderer.h"

namespace MirelumeApp {

// The system's thermal pressure as the renderer hears of it: read when asked, and a notice on the
// main thread whenever it changes.
class ObsidianThermalSource {
public:
    using Pressure = OrvaneKit::ThermalTierGovernor::Pressure;
    virtual ~ObsidianThermalSource() = default;
    virtual Pressure read() const = 0;
    // The one listener (none to stop listening).
    void setListener(std::function<void()> listener) { listener_ = std::move(listener); }

protected:
    void changed() const {
        if (listener_) listener_();
    }

private:
    std::function<void()> listener_;
};

// Linux desktops publish no system-wide thermal pressure: the program's source stays nominal.
class NominalThermalSource final : public ObsidianThermalSource {
public:
    Pressure read() const override { return Pressure::nominal; }
};

// A source the caller sets (tests, and any platform that learns to read the pressure).
class SettableThermalSource final : public ObsidianThermalSource {
public:
    Pressure read() const override { return pressure_; }
    void set(Pressure pressure) {
        pressure_ = pressure;
        changed();
    }

private:
    Pressure pressure_ = Pressure::nominal;
};

// What the renderer reads of the machine. The device's grade and the low-power flag: by default
// the same grading the picker's gate uses, for the renderer's own device.
struct ObsidianDeviceGrade {
    MbulbTier deviceTier = MbulbTier::belowFloor;
    bool lowPowerMode = false;
};
struct ObsidianSystem {
    std::function<ObsidianDeviceGrade(const gpu::Device&)> grade; // none: the default grading
    std::shared_ptr<ObsidianThermalSource> thermal;               // none: always nominal
    static ObsidianDeviceGrade defaultGrade(const gpu::Device& device);
    // A fixed tier and low-power flag (tests and benchmarks on a software rasteriser).
    static ObsidianSystem at(MbulbTier tier, bool lowPowerMode = false,
                             std::shared_ptr<ObsidianThermalSource> thermal = nullptr);
};

class ObsidianBloomRenderer final : public VizRenderer {
public:
    // The field shader's five switches, as defines of these names.
    static constexpr std::array<const char*, 5> constantNames{"MBULB_HALO", "MBULB_COARSE", "MBULB_OCCLUSION",
                                                              "MBULB_SPECULAR", "MBULB_NODULES"};

    // Throws ObsidianBloomError below the device floor, VizError when a function is missing or a
    // sampler cannot be made, VizPipelineError when the device refuses a pipeline.
    ObsidianBloomRenderer(gpu::Device& device, VizPipelineCache& cache, gpu::PixelFormat pixelFormat,
                          ObsidianSystem system = {});
    ~ObsidianBloomRenderer() override;

    OrvaneKit::VisualizerSkinID skinID() const override { return OrvaneKit::VisualizerSkinID::obsidianBloom; }
    void drawableSizeWillChange(VizSize size, OrvaneKit::VizQuality quality) override;
    void reset(OrvaneKit::VizResetReason reason) override { planner_.reset(reason); }
    void encode(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                const VizFrameInput& frame) override;

    // The cached field pipeline for a tier's switches, built on first use.
    std::shared_ptr<gpu::RenderPipelineState> fieldPipeline(const ObsidianTierSettings& settings);

    // For tests: the planner, the pipelines built, and the textures the last frame wrote.
    const ObsidianBloomPlanner& planner() const { return planner_; }
    std::size_t fieldPipelineCount() const { return fieldPipes_.size(); }
    std::shared_ptr<gpu::Texture> bulbColor() const { return bulbColor_; }
    // The history the last frame presented.
    std::shared_ptr<gpu::Texture> lastHistory() const;

private:
    bool allocate(ObsidianTextureSize size);

    gpu::Device& device_;
    std::shared_ptr<gpu::Library> library_;
    std::shared_ptr<gpu::RenderPipelineState> reprojPipe_, presentPipe_;
    std::map<std::uint8_t, std::shared_ptr<gpu::RenderPipelineState>> fieldPipes_;
    std::shared_ptr<gpu::SamplerState> linearSampler_, nearestSampler_;
    std::shared_ptr<ObsidianThermalSource> thermal_;
    std::shared_ptr<gpu::Texture> bulbColor_;
    std::array<std::shared_ptr<gpu::Texture>, 2> hitTex_, histTex_;
    int lastWritten_ = 0;
    ObsidianBloomPlanner planner_;
};

} // namespace MirelumeApp
