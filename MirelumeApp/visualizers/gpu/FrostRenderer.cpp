#include "visualizers/gpu/FrostRenderer.h"

#include <algorithm>
#include <cstring>

#include "visualizers/VizError.h"
#include "visualizers/gpu/FieldSkinResources.h"

namespace MirelumeApp {

namespace {

void depositAttachment(gpu::RenderPipelineDescriptor& d, bool maxBlend, unsigned writeMask) {
    auto& c = d.colorAttachments[0];
    c.pixelFormat = gpu::PixelFormat::rg16Float;
    c.blendingEnabled = maxBlend;
    c.rgbBlendOperation = gpu::BlendOperation::max;
    c.alphaBlendOperation = gpu::BlendOperation::max;
    c.sourceRGBBlendFactor = gpu::BlendFactor::one;
    c.sourceAlphaBlendFactor = gpu::BlendFactor::one;
    c.destinationRGBBlendFactor = gpu::BlendFactor::one;
    c.destinationAlphaBlendFactor = gpu::BlendFactor::one;
    c.writeMask = writeMask;
}

} // namespace

FrostRenderer::FrostRenderer(gpu::Device& device, VizPipelineCache& cache, gpu::PixelFormat pixelFormat)
    : device_(device) {
    clear_ = cache.computePipeline("frost_clear");
    // The melt writes the destination grid's frosted tiles from quads (frost_melt_v): a software
    // rasteriser stores half floats from a fragment pass far faster than from a kernel.
    melt_ = cache.renderPipeline("frost_melt", "frost_melt_v", "frost_melt",
                                 [](gpu::RenderPipelineDescriptor& d) {
                                     d.colorAttachments[0].pixelFormat = gpu::PixelFormat::rg16Float;
                                     d.colorAttachments[0].blendingEnabled = false;
                                 });
    // The finger's wipe, only over its path: the melted grid times the wipe's keep (destination x
    // source colour).
    wipe_ = cache.renderPipeline("frost_wipe", "frost_wipe_v", "frost_wipe_f",
                                 [](gpu::RenderPipelineDescriptor& d) {
                                     auto& c = d.colorAttachments[0];
                                     c.pixelFormat = gpu::PixelFormat::rg16Float;
                                     c.blendingEnabled = true;
                                     c.sourceRGBBlendFactor = gpu::BlendFactor::zero;
                                     c.sourceAlphaBlendFactor = gpu::BlendFactor::zero;
                                     c.destinationRGBBlendFactor = gpu::BlendFactor::sourceColor;
                                     c.destinationAlphaBlendFactor = gpu::BlendFactor::sourceAlpha;
                                 });
    scenePipe_ = cache.renderPipeline("frost_scene", "frost_present_v", "frost_scene_f",
                                      [](gpu::RenderPipelineDescriptor& d) {
                                          d.colorAttachments[0].pixelFormat = gpu::PixelFormat::rgba16Float;
                                          d.colorAttachments[0].blendingEnabled = false;
                                      });
    depositR_ = cache.renderPipeline(
        "frost_deposit_r", "frost_deposit_v", "frost_deposit_f",
        [](gpu::RenderPipelineDescriptor& d) { depositAttachment(d, true, gpu::ColorWriteMask::red); });
    depositG_ = cache.renderPipeline(
        "frost_deposit_g", "frost_deposit_v", "frost_deposit_f",
        [](gpu::RenderPipelineDescriptor& d) { depositAttachment(d, false, gpu::ColorWriteMask::green); });
    present_ = cache.renderPipeline("frost_present", "frost_present_v", "frost_present_f",
                                    [pixelFormat](gpu::RenderPipelineDescriptor& d) {
                                        d.colorAttachments[0].pixelFormat = pixelFormat;
                                        d.colorAttachments[0].blendingEnabled = false;
                                    });
    // The smudges go over the present as small instanced quads, one per slot, instead of a loop
    // over all eight in every pixel: rgb + destination x (1 - alpha).
    smudge_ = cache.renderPipeline("frost_smudge", "frost_smudge_v", "frost_smudge_f",
                                   [pixelFormat](gpu::RenderPipelineDescriptor& d) {
                                       auto& c = d.colorAttachments[0];
                                       c.pixelFormat = pixelFormat;
                                       c.blendingEnabled = true;
                                       c.sourceRGBBlendFactor = gpu::BlendFactor::one;
                                       c.sourceAlphaBlendFactor = gpu::BlendFactor::one;
                                       c.destinationRGBBlendFactor = gpu::BlendFactor::oneMinusSourceAlpha;
                                       c.destinationAlphaBlendFactor = gpu::BlendFactor::oneMinusSourceAlpha;
                                   });
    sampler_ = makeLinearSampler(device);
    if (!sampler_) throw VizError::textureAllocationFailed();
    for (auto& b : vertexBuffers_) {
        b = makeZeroedSharedBuffer(device, FrostPlanner::vertexBufferBytes);
        if (!b) throw VizError::textureAllocationFailed();
    }
    for (auto& b : smudgeBuffers_) {
        b = makeZeroedSharedBuffer(device, FrostPlanner::smudgeBufferBytes);
        if (!b) throw VizError::textureAllocationFailed();
    }
    for (auto& b : runBuffers_) {
        b = makeZeroedSharedBuffer(device, sizeof(MeltRuns));
        if (!b) throw VizError::textureAllocationFailed();
    }
    if (!allocate(FrostPlanner::initialGrid)) throw VizError::textureAllocationFailed();
    planner_.allocatedInitial();
}

bool FrostRenderer::allocate(FrostGrid grid) {
    gpu::TextureDescriptor d;
    d.pixelFormat = gpu::PixelFormat::rg16Float;
    d.width = grid.width;
    d.height = grid.height;
    d.usage =
        gpu::TextureUsage::shaderRead | gpu::TextureUsage::shaderWrite | gpu::TextureUsage::renderTarget;
    d.storageMode = gpu::StorageMode::privateStorage;
    auto a = device_.makeTexture(d), b = device_.makeTexture(d);
    if (!a || !b) return false;
    tex_ = {a, b};
    return true;
}

void FrostRenderer::drawableSizeWillChange(VizSize size, OrvaneKit::VizQuality quality) {
    planner_.drawableSizeWillChange(size, quality, [this](FrostGrid g) { return allocate(g); });
}

// The scene beyond the pane for a target of this size and these colours: drawn again only when
// either changes. False when its texture cannot be made.
bool FrostRenderer::ensureScene(gpu::CommandBuffer& commandBuffer, int width, int height,
                                const FrostPresentU& present) {
    const bool sameLook = present.warmBokeh == sceneLook_.warmBokeh &&
                          present.backdrop == sceneLook_.backdrop &&
                          present.bokehColor == sceneLook_.bokehColor;
    if (scene_ && scene_->width() == width && scene_->height() == height && sameLook) return true;
    if (!scene_ || scene_->width() != width || scene_->height() != height) {
        gpu::TextureDescriptor d;
        d.pixelFormat = gpu::PixelFormat::rgba16Float;
        d.width = width;
        d.height = height;
        d.usage = gpu::TextureUsage::shaderRead | gpu::TextureUsage::renderTarget;
        d.storageMode = gpu::StorageMode::privateStorage;
        scene_ = device_.makeTexture(d);
        if (!scene_) return false;
    }
    gpu::RenderPassDescriptor pass;
    pass.colorAttachments[0] = {scene_, 0, gpu::LoadAction::dontCare, gpu::StoreAction::store, {}};
    auto* render = commandBuffer.makeRenderCommandEncoder(pass);
    if (render == nullptr) {
        scene_.reset();
        return false;
    }
    render->setRenderPipelineState(scenePipe_);
    render->setFragmentBytes(&present, sizeof present, 0);
    render->drawPrimitives(gpu::PrimitiveType::triangle, 0, 3);
    render->endEncoding();
    sceneLook_ = present;
    return true;
}

std::shared_ptr<gpu::Texture> FrostRenderer::currentGrid() const {
    return tex_[static_cast<std::size_t>(planner_.current())];
}

void FrostRenderer::encode(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                           const VizFrameInput& frame) {
    planner_.ensureGrid(frame.quality, frame.drawableSize, [this](FrostGrid g) { return allocate(g); });
    const FrostFramePlan& plan = planner_.plan(frame);
    const FrostGrid grid = planner_.grid();
    const gpu::Size groups{(grid.width + 15) / 16, (grid.height + 15) / 16, 1};
    const gpu::Size threads{16, 16, 1};
    const auto texture = [this](int i) { return tex_[static_cast<std::size_t>(i)]; };

    if (plan.passes.front() == FrostPass::clear) {
        // Both grids of the pair, so the tiles the melt passes over are empty in either.
        if (auto* encoder = commandBuffer.makeComputeCommandEncoder()) {
            encoder->setComputePipelineState(clear_);
            for (const auto& t : tex_) {
                encoder->setTexture(t, 0);
                encoder->dispatchThreadgroups(groups, threads);
            }
            encoder->endEncoding();
        }
        tiles_.reset(grid);
        tilesKnown_ = true;
    }
    // A grid that was not cleared (not expected: every new grid is) keeps whatever it held, so
    // its tiles are not known until the next clear: melting every tile is always right.
    if (tiles_.grid() != grid) tilesKnown_ = false;
    // This frame's strokes land after the melt; their tiles are melted from the next frame on
    // (marking them now melts them once more while they are still empty, which changes nothing).
    tiles_.mark(plan.vertices);
    // The runs go in a buffer of their own (rotating with the smudges'), sent whole: the vertex
    // function's block holds every run a grid can have.
    const auto& runBuffer = runBuffers_[static_cast<std::size_t>(plan.smudgeBuffer)];
    auto* runs = static_cast<MeltRuns*>(runBuffer->contents());
    std::size_t runCount = 0;
    const auto everyTile = [&] {
        (*runs)[0] = {0, 0, 1, 1};
        return std::size_t{1};
    };
    if (meltEveryTile_ || !tilesKnown_) {
        runCount = everyTile();
    } else {
        const auto marked = tiles_.runs();
        if (marked.size() > runs->size()) {
            runCount = everyTile();
        } else {
            std::copy(marked.begin(), marked.end(), runs->begin());
            runCount = marked.size();
        }
    }
    gpu::RenderPassDescriptor meltPass;
    meltPass.colorAttachments[0] = {
        texture(plan.meltDestination), 0, gpu::LoadAction::load, gpu::StoreAction::store, {}};
    // Without frosted tiles both grids hold the same empty texels: swapping them needs no pass.
    if (runCount > 0) {
        if (auto* render = commandBuffer.makeRenderCommandEncoder(meltPass)) {
            render->setRenderPipelineState(melt_);
            render->setFragmentBytes(&plan.melt, sizeof plan.melt, 0);
            render->setVertexBuffer(runBuffer, 0, 1);
            render->setFragmentTexture(texture(plan.meltSource), 0);
            render->drawPrimitives(gpu::PrimitiveType::triangle, 0, 6, static_cast<int>(runCount));
            if (plan.melt.touchActive > 0.5f) {
                render->setRenderPipelineState(wipe_);
                render->drawPrimitives(gpu::PrimitiveType::triangle, 0, 6);
            }
            render->endEncoding();
        } else {
            planner_.meltSkipped();
        }
    }
    const auto shown = texture(planner_.current());

    const auto& vertices = plan.vertices;
    if (!vertices.empty()) {
        const auto& buffer = vertexBuffers_[static_cast<std::size_t>(plan.vertexBuffer)];
        std::memcpy(buffer->contents(), vertices.data(), vertices.size() * sizeof(FrostDepositVertex));
        gpu::RenderPassDescriptor deposit;
        deposit.colorAttachments[0] = {shown, 0, gpu::LoadAction::load, gpu::StoreAction::store, {}};
        if (auto* render = commandBuffer.makeRenderCommandEncoder(deposit)) {
            const int count = static_cast<int>(vertices.size());
            render->setRenderPipelineState(depositR_);
            render->setVertexBuffer(buffer, 0, 0);
            render->drawPrimitives(gpu::PrimitiveType::triangle, 0, count);
            render->setRenderPipelineState(depositG_);
            render->drawPrimitives(gpu::PrimitiveType::triangle, 0, count);
            render->endEncoding();
        }
    }

    const auto& smudges = smudgeBuffers_[static_cast<std::size_t>(plan.smudgeBuffer)];
    std::memcpy(smudges->contents(), plan.smudges.data(), FrostPlanner::smudgeBufferBytes);
    const auto& target = pass.colorAttachments[0].texture;
    if (!target || !ensureScene(commandBuffer, target->width(), target->height(), plan.present)) return;
    auto* render = commandBuffer.makeRenderCommandEncoder(pass);
    if (render == nullptr) return;
    render->setRenderPipelineState(present_);
    render->setFragmentBytes(&plan.present, sizeof plan.present, 0);
    render->setFragmentTexture(shown, 0);
    render->setFragmentTexture(scene_, 1);
    render->setFragmentBuffer(smudges, 0, 1);
    render->setFragmentSamplerState(sampler_, 0);
    render->drawPrimitives(gpu::PrimitiveType::triangle, 0, 3);
    // The smudges' vertices read the present's record where the present's fragments do: one copy
    // of it for the whole pass.
    render->setRenderPipelineState(smudge_);
    render->setVertexBuffer(smudges, 0, 1);
    render->drawPrimitives(gpu::PrimitiveType::triangle, 0, 6, static_cast<int>(plan.smudges.size()));
    render->endEncoding();
}

} // namespace MirelumeApp
