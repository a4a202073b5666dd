/*
 * Draws the bulb in three passes: a field pass writes colour and hit distance, a reprojection pass
 * folds them into the previous frame's history, and a present pass puts the new history on the
 * host's target. The planner picks the tier, the texture size and which of the two hit and history
 * textures is current. Thermal pressure reaches the planner through a listener, outside the frame
 * path. Within a frame the tier comes first, then its pipeline, the textures and the plan.
 */
#include "visualizers/gpu/ObsidianBloomRenderer.h"

#include "visualizers/VizError.h"
#include "visualizers/gpu/QvVizDeviceFacts.h"

namespace MirelumeApp {

namespace {

// Blending is off, so a pass replaces what its target held. The format is captured by value
// because the callback outlives this call.
std::function<void(gpu::RenderPipelineDescriptor&)> attachment(gpu::PixelFormat format) {
    return [format](gpu::RenderPipelineDescriptor& d) {
        d.colorAttachments[0].pixelFormat = format;
        d.colorAttachments[0].blendingEnabled = false;
    };
}

// Clamping makes a read beyond the border return the edge texel instead of wrapping round to the
// opposite side.
std::shared_ptr<gpu::SamplerState> makeSampler(gpu::Device& device, gpu::SamplerFilter filter) {
    gpu::SamplerDescriptor d;
    d.minFilter = d.magFilter = filter;
    d.sAddressMode = d.tAddressMode = gpu::SamplerAddressMode::clampToEdge;
    return device.makeSamplerState(d);
}

MbulbTier gradedBaseTier(const gpu::Device& device, const ObsidianSystem& system) {
    const ObsidianDeviceGrade grade =
        system.grade ? system.grade(device) : ObsidianSystem::defaultGrade(device);
    return ObsidianBloomPlanner::baseTierFor(grade.deviceTier, grade.lowPowerMode);
}

// Substitutes a nominal source for a null one, so the renderer can use `thermal_` without checking
// it.
std::shared_ptr<ObsidianThermalSource> thermalOf(const ObsidianSystem& system) {
    return system.thermal ? system.thermal : std::make_shared<NominalThermalSource>();
}

} // namespace

// Detection gets false for low power and the real flag travels beside the tier, which leaves
// baseTierFor to weigh the two itself.
ObsidianDeviceGrade ObsidianSystem::defaultGrade(const gpu::Device& device) {
    return {MbulbTiers::detect(QvVizDeviceFacts::factsOf(device), false), MbulbTiers::lowPowerMode()};
}

// The grade ignores the device it is given. A null thermal source stays null here and becomes the
// nominal one in the renderer's constructor.
ObsidianSystem ObsidianSystem::at(MbulbTier tier, bool lowPowerMode,
                                  std::shared_ptr<ObsidianThermalSource> thermal) {
    ObsidianSystem system;
    system.grade = [tier, lowPowerMode](const gpu::Device&) {
        return ObsidianDeviceGrade{tier, lowPowerMode};
    };
    system.thermal = std::move(thermal);
    return system;
}

// `thermal_` is declared before `planner_`, and members are built in that order, so the pressure
// can be read for the planner's first tier. The listener is set last: a constructor that throws
// runs no destructor, and a listener set earlier would stay behind, pointing at a dead object.
ObsidianBloomRenderer::ObsidianBloomRenderer(gpu::Device& device, VizPipelineCache& cache,
                                             gpu::PixelFormat pixelFormat, ObsidianSystem system)
    : device_(device), library_(cache.library()), thermal_(thermalOf(system)),
      planner_(gradedBaseTier(device, system), thermal_->read()) {
    reprojPipe_ = cache.renderPipeline("mbulb_reproject_f", "mbulb_fs_v", "mbulb_reproject_f",
                                       attachment(gpu::PixelFormat::rgba16Float));
    presentPipe_ =
        cache.renderPipeline("mbulb_present_f", "mbulb_fs_v", "mbulb_present_f", attachment(pixelFormat));
    linearSampler_ = makeSampler(device, gpu::SamplerFilter::linear);
    nearestSampler_ = makeSampler(device, gpu::SamplerFilter::nearest);
    if (!linearSampler_ || !nearestSampler_) throw VizError::textureAllocationFailed();
    // A field shader that is missing or fails fails the construction, not a later frame.
    fieldPipeline(ObsidianBloomPlanner::settings(planner_.baseTier()));
    // The listener dies with the renderer (the destructor removes it), so it may hold `this`.
    thermal_->setListener([this] { planner_.setThermalPressure(thermal_->read()); });
}

// The source is shared and may outlive the renderer; a listener left on it would call into a
// destroyed planner.
ObsidianBloomRenderer::~ObsidianBloomRenderer() { thermal_->setListener(nullptr); }

// Looks the pipeline up by the settings' key and builds it on a miss. Settings with equal keys
// share one pipeline, so the key has to tell apart the switches that change the shader. A failure
// throws before anything is stored, which lets a later call try again.
std::shared_ptr<gpu::RenderPipelineState>
ObsidianBloomRenderer::fieldPipeline(const ObsidianTierSettings& settings) {
    const std::uint8_t key = ObsidianBloomPlanner::fieldPipelineKey(settings);
    if (auto found = fieldPipes_.find(key); found != fieldPipes_.end()) return found->second;
    auto vertex = library_ ? library_->makeFunction("mbulb_fs_v") : nullptr;
    if (!vertex) throw VizError::missingFunction("mbulb_fs_v");
    // Asked for without constants first, so a missing function raises VizError, while one that
    // exists but fails with these switches raises VizPipelineError with the library's message.
    if (!library_->makeFunction("mbulb_field_f")) throw VizError::missingFunction("mbulb_field_f");
    gpu::FunctionConstants constants;
    // Names and switches are paired by index, so both arrays must keep the same order: a true
    // `settings.constants[1]` defines MBULB_COARSE as "1".
    for (std::size_t i = 0; i < constantNames.size(); ++i)
        constants.emplace_back(constantNames[i], settings.constants[i] ? "1" : "0");
    gpu::Error error;
    auto fragment = library_->makeFunction("mbulb_field_f", constants, &error);
    if (!fragment) throw VizPipelineError(error.message);
    gpu::RenderPipelineDescriptor d;
    d.vertexFunction = vertex;
    d.fragmentFunction = fragment;
    d.label = "mbulb_field_f";
    // Two attachments, for colour and hit distance. Their format must match the textures made in
    // allocate(), which encode() attaches in this order.
    for (int i = 0; i < 2; ++i) {
        d.colorAttachments[static_cast<std::size_t>(i)].pixelFormat = gpu::PixelFormat::rgba16Float;
        d.colorAttachments[static_cast<std::size_t>(i)].blendingEnabled = false;
    }
    auto pipeline = device_.makeRenderPipelineState(d, &error);
    if (!pipeline) throw VizPipelineError(error.message);
    fieldPipes_.emplace(key, pipeline);
    return pipeline;
}

// Replaces the whole set at one size and reports success only if all five textures exist. Private
// storage suits them, since they are written and read by GPU passes alone.
bool ObsidianBloomRenderer::allocate(ObsidianTextureSize size) {
    gpu::TextureDescriptor d;
    d.pixelFormat = gpu::PixelFormat::rgba16Float;
    d.width = size.width;
    d.height = size.height;
    d.usage = gpu::TextureUsage::shaderRead | gpu::TextureUsage::renderTarget;
    d.storageMode = gpu::StorageMode::privateStorage;
    bulbColor_ = device_.makeTexture(d);
    for (auto& t : hitTex_) t = device_.makeTexture(d);
    for (auto& t : histTex_) t = device_.makeTexture(d);
    return bulbColor_ && hitTex_[0] && hitTex_[1] && histTex_[0] && histTex_[1];
}

void ObsidianBloomRenderer::drawableSizeWillChange(VizSize size, OrvaneKit::VizQuality) {
    planner_.drawableSizeWillChange(size);
}

std::shared_ptr<gpu::Texture> ObsidianBloomRenderer::lastHistory() const {
    return histTex_[static_cast<std::size_t>(lastWritten_)];
}

// Both early returns come before the plan is taken and before any encoder is made, so a frame that
// lacks its pipeline or textures encodes nothing.
void ObsidianBloomRenderer::encode(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                                   const VizFrameInput& frame) {
    const MbulbTier tier = planner_.updateTier(frame);
    std::shared_ptr<gpu::RenderPipelineState> fieldPipe;
    try {
        fieldPipe = fieldPipeline(ObsidianBloomPlanner::settings(tier));
    } catch (...) {
        return; // this frame only; the next one tries again
    }
    if (!planner_.ensureTextures(frame.drawableSize, [this](ObsidianTextureSize s) { return allocate(s); }))
        return;
    const ObsidianFramePlan& plan = planner_.plan(frame);
    const auto cur = static_cast<std::size_t>(plan.cur), prev = static_cast<std::size_t>(plan.prev);

    gpu::RenderPassDescriptor fieldPass;
    // A scissored draw leaves the pixels outside the rectangle untouched, so they are cleared to
    // zero; otherwise they would keep values from an older frame. Without a scissor the old
    // contents are not loaded.
    const gpu::LoadAction load = plan.scissor ? gpu::LoadAction::clear : gpu::LoadAction::dontCare;
    fieldPass.colorAttachments[0] = {bulbColor_, 0, load, gpu::StoreAction::store, {0, 0, 0, 0}};
    fieldPass.colorAttachments[1] = {hitTex_[cur], 0, load, gpu::StoreAction::store, {0, 0, 0, 0}};
    if (auto* render = commandBuffer.makeRenderCommandEncoder(fieldPass)) {
        render->setRenderPipelineState(fieldPipe);
        if (plan.scissor)
            render->setScissorRect(
                {plan.scissor->x, plan.scissor->y, plan.scissor->width, plan.scissor->height});
        render->setFragmentBytes(&plan.field, sizeof plan.field, 0);
        render->drawPrimitives(gpu::PrimitiveType::triangle, 0, 3);
        render->endEncoding();
    }

    // Reads the colour and hit distance just written, plus the previous pair, so it must follow
    // the field pass. `cur` and `prev` must differ, because a texture cannot be sampled while it
    // is the render target.
    gpu::RenderPassDescriptor reprojectPass;
    reprojectPass.colorAttachments[0] = {
        histTex_[cur], 0, gpu::LoadAction::dontCare, gpu::StoreAction::store, {0, 0, 0, 0}};
    if (auto* render = commandBuffer.makeRenderCommandEncoder(reprojectPass)) {
        render->setRenderPipelineState(reprojPipe_);
        render->setFragmentTexture(bulbColor_, 0);
        render->setFragmentTexture(hitTex_[cur], 1);
        render->setFragmentTexture(histTex_[prev], 2);
        render->setFragmentTexture(hitTex_[prev], 3);
        // The layer binds a sampler per texture unit: the histories are read linear, the hit
        // distances nearest.
        render->setFragmentSamplerState(linearSampler_, 0);
        render->setFragmentSamplerState(nearestSampler_, 1);
        render->setFragmentSamplerState(linearSampler_, 2);
        render->setFragmentSamplerState(nearestSampler_, 3);
        render->setFragmentBytes(&plan.reproject, sizeof plan.reproject, 0);
        render->drawPrimitives(gpu::PrimitiveType::triangle, 0, 3);
        render->endEncoding();
    }
    // Lets lastHistory() find the texture this frame presents: with `plan.cur` at 1 it returns
    // `histTex_[1]`.
    lastWritten_ = plan.cur;

    // Samples the small history linearly to scale it up to the host's target. The aspect is the
    // only planner value this pass needs.
    if (auto* render = commandBuffer.makeRenderCommandEncoder(pass)) {
        render->setRenderPipelineState(presentPipe_);
        render->setFragmentTexture(histTex_[cur], 0);
        render->setFragmentSamplerState(linearSampler_, 0);
        render->setFragmentBytes(&plan.aspect, sizeof plan.aspect, 0);
        render->drawPrimitives(gpu::PrimitiveType::triangle, 0, 3);
        render->endEncoding();
    }
}

} // namespace MirelumeApp
