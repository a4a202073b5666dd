/*
 * Runs a fluid simulation on the GPU and draws it as a picture, in the order a planner lays down.
 * make compiles the pipelines and allocates the storage. A frame then goes from sizing to a plan
 * and on to encodePlan, which uploads the splats, encodes the simulation passes, adds the tracer
 * ribbons to the trail and draws the present pass. Velocity, dye, pressure, band and trail are
 * pairs of textures: an updating pass reads one member and writes the other, and the plan's
 * indices say which is current. The stored last plan feeds both the simulation and the picture.
 */
#include "visualizers/gpu/InkVizRenderer.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "visualizers/InkGlyphAtlas.h"
#include "visualizers/gpu/FieldSkinResources.h"

namespace MirelumeApp {

namespace {

// extraUsage is added to the shader read and write bits. The trail passes renderTarget, because
// the ribbons are drawn into it; the simulation fields are touched by kernels only and leave it at
// 0.
std::shared_ptr<gpu::Texture> makeGridTexture(gpu::Device& device, gpu::PixelFormat format, int edge,
                                              unsigned extraUsage = 0) {
    gpu::TextureDescriptor d;
    d.pixelFormat = format;
    d.width = edge;
    d.height = edge;
    d.usage = gpu::TextureUsage::shaderRead | gpu::TextureUsage::shaderWrite | extraUsage;
    d.storageMode = gpu::StorageMode::privateStorage;
    return device.makeTexture(d);
}

// The pressure pair is read before it is first written; zero is the calm start.
bool clearToZero(gpu::Texture& texture) {
    // The cast comes first so that both products are made in size_t. An edge of 256 in a 2-byte
    // format gives 512 bytes a row and 131072 in all. All-zero bytes read as 0.0 in a half-float
    // format.
    const std::size_t row =
        static_cast<std::size_t>(texture.width()) * gpu::bytesPerPixel(texture.pixelFormat());
    const std::vector<std::uint8_t> zeros(row * static_cast<std::size_t>(texture.height()), 0);
    return texture.replaceRegion({0, 0, texture.width(), texture.height()}, 0, zeros.data(), row);
}

} // namespace

// The fragment function takes this texture as two rows of five glyphs and picks number floor(10 *
// r). As r is held at 0.999 or below, the number runs from 0 to 9: r = 0.75 gives glyph 7, which
// is column 2 of row 1. An atlas of another arrangement needs the shader's 5 and 2 changed with
// it.
std::shared_ptr<gpu::Texture> InkVizRenderer::makeRamp(gpu::Device& device) {
    const std::vector<std::uint8_t> image = InkGlyphAtlas::make();
    if (image.empty()) return nullptr;
    gpu::TextureDescriptor d;
    d.pixelFormat = gpu::PixelFormat::r8Unorm;
    d.width = InkGlyphAtlas::width;
    d.height = InkGlyphAtlas::height;
    d.usage = gpu::TextureUsage::shaderRead;
    auto texture = device.makeTexture(d);
    // One byte per texel makes the row stride equal to the width. A failed upload drops the
    // texture, so no caller draws glyphs from unset texels.
    if (!texture || !texture->replaceRegion({0, 0, d.width, d.height}, 0, image.data(), InkGlyphAtlas::width))
        return nullptr;
    return texture;
}

// Builds into a local object that is handed out only when it is whole, so each early return also
// frees what was made before it. The device is kept as a plain pointer and used again whenever
// textures are resized, so it must outlive the renderer. The skin is checked before the
// constructor runs, which keeps the planner from being built for a skin outside this family.
std::unique_ptr<InkVizRenderer> InkVizRenderer::make(OrvaneKit::VisualizerSkinID skin, gpu::Device& device,
                                                     gpu::PixelFormat pixelFormat, Sharing sharing) {
    if (!isInkSkin(skin)) return nullptr;
    std::unique_ptr<InkVizRenderer> r(new InkVizRenderer(skin));
    r->device_ = &device;
    auto library = device.makeLibrary(shaderSourceFor(device.limits().maxUniformBlockSize));
    if (!library) return nullptr;
    const InkPalette& palette = r->planner_.palette();
    const auto kernel = [&](const char* name) -> std::shared_ptr<gpu::ComputePipelineState> {
        // The advection drops the pull toward the current for a palette without one: its step
        // would be evaluated in every cell even where it is not taken.
        const bool noDrive = std::string_view(name) == "ink_advect_vel" && !(palette.currentDrive > 0.0f);
        auto function =
            noDrive ? library->makeFunction(name, {{"INK_NO_DRIVE", "1"}}) : library->makeFunction(name);
        return function ? device.makeComputePipelineState(function) : nullptr;
    };
    struct Slot {
        // A reference to the renderer's own member, so assigning through the slot fills that
        // member. The slots are const, yet the pointers they refer to stay writable.
        std::shared_ptr<gpu::ComputePipelineState>& pipeline;
        const char* name;
    };
    // The names must match the @function markers in the shader text, and one that cannot be built
    // fails the whole renderer. The cell pass is left out of the table because the picture can be
    // drawn without it.
    const Slot slots[] = {{r->advectVel_, "ink_advect_vel"},
                          {r->advectDye_, "ink_advect_dye"},
                          {r->splat_, "ink_splat"},
                          {r->curl_, "ink_curl"},
                          {r->vorticity_, "ink_vorticity"},
                          {r->divergence_, "ink_divergence"},
                          {r->jacobi_, "ink_jacobi"},
                          {r->gradSub_, "ink_gradsub"},
                          {r->seed_, "ink_seed"},
                          {r->seedVel_, "ink_seed_vel"},
                          {r->viscosity_, "ink_viscosity"},
                          {r->curAdvance_, "cur_advance"},
                          {r->curDecay_, "cur_decay"},
                          {r->bandRelax_, "ink_band_relax"}};
    for (const Slot& slot : slots) {
        slot.pipeline = kernel(slot.name);
        if (!slot.pipeline) return nullptr;
    }
    const auto render = [&](const char* vertex, const char* fragment, gpu::PixelFormat format, bool additive,
                            const gpu::FunctionConstants& constants) {
        gpu::RenderPipelineDescriptor d;
        d.vertexFunction = library->makeFunction(vertex);
        d.fragmentFunction =
            constants.empty() ? library->makeFunction(fragment) : library->makeFunction(fragment, constants);
        d.label = fragment;
        // The empty pointer is spelled out as its type: a plain nullptr would give the lambda two
        // different return types, which does not compile.
        if (!d.vertexFunction || !d.fragmentFunction) return std::shared_ptr<gpu::RenderPipelineState>();
        auto& colour = d.colorAttachments[0];
        colour.pixelFormat = format;
        colour.blendingEnabled = additive;
        // One plus one makes overlapping ribbons add up: 0.2 drawn over 0.3 leaves 0.5. The
        // deposit fragment writes alpha 0, so the trail's alpha is unchanged by it. Where blending
        // is off these factors have no effect.
        colour.sourceRGBBlendFactor = colour.sourceAlphaBlendFactor = gpu::BlendFactor::one;
        colour.destinationRGBBlendFactor = colour.destinationAlphaBlendFactor = gpu::BlendFactor::one;
        return device.makeRenderPipelineState(d);
    };
    // Only the palette's look is compiled into the present pass.
    const auto look = static_cast<int>(r->planner_.palette().look());
    // The enum's number is what the INK_LOOK tests in the fragment text compare against, so the
    // enum and those tests must be renumbered together.
    gpu::FunctionConstants presentConstants{{"INK_LOOK", std::to_string(look)}};
    if (!(palette.marbleSheen > 0.0f)) presentConstants.emplace_back("INK_NO_SHEEN", "1");
    // A cell look whose cell pass cannot be made reads the weather per pixel: the same picture.
    if (sharing == Sharing::shared) {
        // The grid depends on the palette alone, not on the picture size, so it is worked out once
        // here and the cell texture is never resized.
        const InkCellGrid cells = InkPlanner::cellGrid(r->planner_.palette());
        if (!cells.empty()) {
            gpu::TextureDescriptor d;
            d.pixelFormat = gpu::PixelFormat::r32Float;
            d.width = cells.count[0];
            d.height = cells.count[1];
            d.usage = gpu::TextureUsage::shaderRead | gpu::TextureUsage::shaderWrite;
            d.storageMode = gpu::StorageMode::privateStorage;
            auto texture = device.makeTexture(d);
            auto pipeline = texture ? kernel("ink_cell_weather") : nullptr;
            // The grid, the texture, the pipeline and INK_CELLS are set together or not at all.
            // encodePlan fills the texture when cellWeather_ is set and binds it when cellTex_ is
            // set, while the present reads it only if compiled with the constant.
            if (pipeline) {
                r->cells_ = cells;
                r->cellTex_ = std::move(texture);
                r->cellWeather_ = std::move(pipeline);
                presentConstants.emplace_back("INK_CELLS", "1");
            }
        }
    }
    // Comes after the cell block because INK_CELLS has to be in the constants before the fragment
    // function is compiled.
    r->present_ = render("ink_present_vtx", "ink_present_frag", pixelFormat, false, presentConstants);
    if (!r->present_) return nullptr;
    const InkLook inkLook = r->planner_.palette().look();
    if (sharing == Sharing::shared && (inkLook == InkLook::blotWall || inkLook == InkLook::boundedBlot)) {
        const std::string lookText = std::to_string(look);
        r->halfField_ = render("ink_present_vtx", "ink_present_frag", gpu::PixelFormat::r32Float, false,
                               {{"INK_LOOK", lookText}, {"INK_MIRROR_WRITE", "1"}});
        // Built only once halfField_ exists, so a set mirrorPresent_ means that both pipelines are
        // there and encodePlan needs to test just this one. If either fails, present_ draws the
        // look in full and make still succeeds.
        if (r->halfField_)
            r->mirrorPresent_ = render("ink_present_vtx", "ink_present_frag", pixelFormat, false,
                                       {{"INK_LOOK", lookText}, {"INK_MIRROR_READ", "1"}});
    }
    r->ramp_ = makeRamp(device); // without it the character look shows blank cells
    // The format has to be that of the trail textures from allocateTrail, since this pipeline
    // renders into them.
    r->deposit_ = render("cur_deposit_vtx", "cur_deposit_frag", gpu::PixelFormat::rgba16Float, true, {});
    if (!r->deposit_) return nullptr;
    r->sampler_ = makeLinearSampler(device);
    if (!r->sampler_ || !r->allocateSimTextures(InkPlanner::initialGrid)) return nullptr;
    // The CPU writes these at encode time. With three of them the plan can name one that earlier
    // frames still in progress do not read.
    for (auto& buffer : r->splatBuffers_) {
        buffer = makeZeroedSharedBuffer(device, InkPlanner::splatBufferBytes);
        if (!buffer) return nullptr;
    }
    if (!r->allocateTrail(InkPlanner::initialTrail)) return nullptr;
    const std::vector<InkTracer> tracers = InkPlanner::initialTracers();
    // The records are copied byte for byte, so InkTracer must lie in memory as the shader's
    // CurTracer does: pos at 0, pvel at 8, seed at 16, intensity at 20 and prevPos at 24, 32 bytes
    // in all. After this first fill the advance kernel updates the buffer in place and the CPU
    // does not write it again.
    r->tracers_ = makeZeroedSharedBuffer(device, tracers.size() * sizeof(InkTracer));
    if (!r->tracers_) return nullptr;
    std::memcpy(r->tracers_->contents(), tracers.data(), tracers.size() * sizeof(InkTracer));
    return r;
}

// Makes the whole set in locals and stores it only after each texture exists and the pressure is
// cleared, so a failure leaves the old grid complete and in use. Nothing is carried over from the
// old textures. Apart from the pressure, the new ones have no set content, so the seed and priming
// passes must write them before another pass reads them.
bool InkVizRenderer::allocateSimTextures(int edge) {
    using F = gpu::PixelFormat;
    gpu::Device& device = *device_;
    // The formats here must agree with the layout qualifiers in the kernels: rg16f for velocity,
    // rgba16f for dye, seed and band, r16f for pressure, curl and divergence.
    std::array<std::shared_ptr<gpu::Texture>, 2> vel{makeGridTexture(device, F::rg16Float, edge),
                                                     makeGridTexture(device, F::rg16Float, edge)};
    std::array<std::shared_ptr<gpu::Texture>, 2> dye{makeGridTexture(device, F::rgba16Float, edge),
                                                     makeGridTexture(device, F::rgba16Float, edge)};
    std::array<std::shared_ptr<gpu::Texture>, 2> prs{makeGridTexture(device, F::r16Float, edge),
                                                     makeGridTexture(device, F::r16Float, edge)};
    auto curl = makeGridTexture(device, F::r16Float, edge);
    auto div = makeGridTexture(device, F::r16Float, edge);
    auto seed = makeGridTexture(device, F::rgba16Float, edge);
    std::array<std::shared_ptr<gpu::Texture>, 2> band{makeGridTexture(device, F::rgba16Float, edge),
                                                      makeGridTexture(device, F::rgba16Float, edge)};
    for (const auto* t :
         {&vel[0], &vel[1], &dye[0], &dye[1], &prs[0], &prs[1], &curl, &div, &seed, &band[0], &band[1]})
        if (!*t) return false;
    if (!clearToZero(*prs[0]) || !clearToZero(*prs[1])) return false;
    vel_ = vel;
    dye_ = dye;
    prs_ = prs;
    curl_tex_ = curl;
    div_tex_ = div;
    seedTex_ = seed;
    band_ = band;
    return true;
}

// Replaces both members or neither. The new texels are not cleared here; the decay kernel writes
// plain zeros when its decay is 0, whatever the source holds, and that is how a trail gets a clean
// start.
bool InkVizRenderer::allocateTrail(int edge) {
    using F = gpu::PixelFormat;
    auto a = makeGridTexture(*device_, F::rgba16Float, edge, gpu::TextureUsage::renderTarget);
    auto b = makeGridTexture(*device_, F::rgba16Float, edge, gpu::TextureUsage::renderTarget);
    if (!a || !b) return false;
    trail_ = {a, b};
    return true;
}

// The planner decides whether a new edge is wanted and calls back to have it made. The result
// tells it whether textures of that edge now exist; on false the previous ones are still in place.
// The grid follows the quality alone, the trail the quality and the picture size.
void InkVizRenderer::applySizing(VizSize size, OrvaneKit::VizQuality quality) {
    planner_.applyQuality(quality, [this](int edge) { return allocateSimTextures(edge); });
    planner_.applyTrail(size, quality, [this](int edge) { return allocateTrail(edge); });
}

void InkVizRenderer::drawableSizeWillChange(VizSize size, OrvaneKit::VizQuality quality) {
    applySizing(size, quality);
}

std::shared_ptr<gpu::Texture> InkVizRenderer::velocityTexture() const { return vel_[planner_.velFront()]; }

void InkVizRenderer::encode(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                            const VizFrameInput& frame) {
    // Has to come before planning, because the dispatch counts come from the planner's grid size
    // and the plan must suit the textures that are bound.
    applySizing(frame.drawableSize, frame.quality);
    lastPlan_ = planner_.plan(frame);
    encodePlan(commandBuffer, pass);
}

// Shares encodePlan with the normal frame but skips the sizing, so the grid and trail keep the
// edges they already have.
void InkVizRenderer::encodeStep(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                                std::span<const InkSplat> splats, float dt) {
    lastPlan_ = planner_.step(splats, dt);
    encodePlan(commandBuffer, pass);
}

// Encodes passes strictly in plan order. The pair indices are taken from each pass record and not
// from the planner's fronts, because one plan can flip a pair many times, as the pressure
// iterations do. A missing compute encoder ends the frame before anything is drawn, while a
// missing render encoder comes after the simulation work has been encoded.
void InkVizRenderer::encodePlan(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass) {
    const InkFramePlan& plan = lastPlan_;
    // The upload must fit in splatBufferBytes, as the copy sets no limit of its own. An empty
    // upload leaves the buffer as it was, which does no harm because the count sent with it is 0.
    if (!plan.upload.empty())
        std::memcpy(splatBuffers_[plan.splatBuffer]->contents(), plan.upload.data(),
                    plan.upload.size() * sizeof(InkSplat));
    auto* encoder = commandBuffer.makeComputeCommandEncoder();
    if (encoder == nullptr) return; // the frame is skipped
    const int n = planner_.gridN();
    // Rounds up so that a grid that is not a multiple of 16 is still covered: 100 cells give 7
    // groups, or 112 threads, and the kernels return at once for the 12 beyond the edge. The 16
    // must match the kernels' local size.
    const gpu::Size groups{(n + 15) / 16, (n + 15) / 16, 1};
    const gpu::Size threads{16, 16, 1};
    // A is the current member of a pair and B the other: front 0 reads pair[0] and writes pair[1],
    // front 1 the reverse. The mask keeps the index inside the pair for a counter that runs on.
    const auto A = [](const auto& pair, std::uint8_t front) { return pair[front & 1u]; };
    const auto B = [](const auto& pair, std::uint8_t front) { return pair[(front & 1u) ^ 1u]; };
    const auto sampled = [&](const std::shared_ptr<gpu::Texture>& texture, int index) {
        encoder->setTexture(texture, index);
        encoder->setSamplerState(sampler_, index);
    };
    const auto grid = [&](const std::shared_ptr<gpu::ComputePipelineState>& pipeline,
                          const InkFluidParams& params, int paramsIndex) {
        encoder->setComputePipelineState(pipeline);
        encoder->setBytes(&params, sizeof params, paramsIndex);
    };
    const std::uint32_t count = static_cast<std::uint32_t>(plan.upload.size());
    using K = InkPass::Kind;
    for (const InkPass& p : plan.passes) {
        switch (p.kind) {
            case K::seedMedium:
                grid(seed_, plan.fluid, 0);
                encoder->setTexture(seedTex_, 0);
                break;
            // Runs the medium's kernel again with the dye as its target, so the dye starts in the
            // medium's colours. The kernel writes alpha 0, which means no ink yet.
            case K::seedDye:
                grid(seed_, plan.fluid, 0);
                encoder->setTexture(A(dye_, p.dye), 0);
                break;
            case K::seedVel:
                grid(seedVel_, plan.fluid, 0);
                encoder->setTexture(A(vel_, p.vel), 0);
                break;
            // Reads B and writes A, the reverse of bandRelax, so the primed field lands in the
            // current member. When the priming record has a bandRelaxK of 1 or more, the kernel
            // ignores the source, copies the dye's ink amount into both low passes and sets the
            // warp to zero.
            case K::primeBand:
                grid(bandRelax_, plan.priming, 0);
                sampled(A(dye_, p.dye), 0);
                sampled(B(band_, p.band), 1);
                encoder->setTexture(A(band_, p.band), 2);
                sampled(A(vel_, p.vel), 3);
                break;
            // The kernel looks upstream, between cell centres, so it needs the linear sampler: 60
            // cells per second over 1/60 s reads one cell back along the flow. Writing into the
            // texture being read would mix old and new speeds, hence the other member.
            case K::advectVel:
                grid(advectVel_, plan.fluid, 0);
                sampled(A(vel_, p.vel), 0);
                encoder->setTexture(B(vel_, p.vel), 1);
                break;
            case K::viscosity:
                grid(viscosity_, plan.fluid, 0);
                sampled(A(vel_, p.vel), 0);
                encoder->setTexture(B(vel_, p.vel), 1);
                break;
            // The parameters move to index 2 because the splat array and its count take 0 and 1.
            // Dye and velocity are both written in this one pass, so both pairs change front after
            // it. Cells that no splat reaches are still copied across, otherwise the new members
            // would have holes.
            case K::splat:
                grid(splat_, plan.fluid, 2);
                encoder->setBuffer(splatBuffers_[plan.splatBuffer], 0, 0);
                encoder->setBytes(&count, sizeof count, 1);
                sampled(A(dye_, p.dye), 0);
                sampled(A(vel_, p.vel), 1);
                encoder->setTexture(B(dye_, p.dye), 2);
                encoder->setTexture(B(vel_, p.vel), 3);
                break;
            case K::curl:
                grid(curl_, plan.fluid, 0);
                sampled(A(vel_, p.vel), 0);
                encoder->setTexture(curl_tex_, 1);
                break;
            // Uses the single curl texture, so a curl pass over this same velocity member must
            // come before it in the plan.
            case K::vorticity:
                grid(vorticity_, plan.fluid, 0);
                sampled(A(vel_, p.vel), 0);
                sampled(curl_tex_, 1);
                encoder->setTexture(B(vel_, p.vel), 2);
                break;
            case K::divergence:
                grid(divergence_, plan.fluid, 0);
                sampled(A(vel_, p.vel), 0);
                encoder->setTexture(div_tex_, 1);
                break;
            // Each iteration reads one pressure member and writes the other, while the divergence
            // stays fixed. No pass clears the pressure, so a solve starts from what the pair last
            // held; that is why new textures must start at zero.
            case K::jacobi:
                grid(jacobi_, plan.fluid, 0);
                sampled(A(prs_, p.prs), 0);
                sampled(div_tex_, 1);
                encoder->setTexture(B(prs_, p.prs), 2);
                break;
            // The pressure index must name the member that the last iteration wrote; the other one
            // is a step behind.
            case K::gradSub:
                grid(gradSub_, plan.fluid, 0);
                sampled(A(vel_, p.vel), 0);
                sampled(A(prs_, p.prs), 1);
                encoder->setTexture(B(vel_, p.vel), 2);
                break;
            // The medium texture is bound as well because the kernel pulls the dye's colour back
            // towards it by replenish. seedMedium must therefore have run since the grid was last
            // allocated.
            case K::advectDye:
                grid(advectDye_, plan.fluid, 0);
                sampled(A(dye_, p.dye), 0);
                sampled(A(vel_, p.vel), 1);
                sampled(seedTex_, 2);
                encoder->setTexture(B(dye_, p.dye), 3);
                break;
            case K::bandRelax:
                grid(bandRelax_, plan.fluid, 0);
                sampled(A(dye_, p.dye), 0);
                sampled(A(band_, p.band), 1);
                encoder->setTexture(B(band_, p.band), 2);
                sampled(A(vel_, p.vel), 3);
                break;
            // The trail has its own edge, so this pass dispatches for itself and skips the shared
            // call below. The division does not round up, so the edge must be a multiple of 16:
            // 1024 gives 64 groups a side.
            case K::trailDecay: {
                encoder->setComputePipelineState(curDecay_);
                encoder->setBytes(&plan.streak, sizeof plan.streak, 0);
                sampled(A(trail_, p.trail), 0);
                encoder->setTexture(B(trail_, p.trail), 1);
                const int t = planner_.trailRes();
                encoder->dispatchThreadgroups({t / 16, t / 16, 1}, threads);
                continue;
            }
            // Works on tracers and not on cells, 64 to a group as in the kernel's local size, so
            // the tracer count must be a multiple of 64. The kernel keeps the old position beside
            // the new one, and the deposit draws its ribbon between the two.
            case K::tracerAdvance:
                encoder->setComputePipelineState(curAdvance_);
                encoder->setBuffer(tracers_, 0, 0);
                encoder->setBytes(&plan.streak, sizeof plan.streak, 1);
                sampled(A(vel_, p.vel), 0);
                encoder->dispatchThreadgroups({static_cast<int>(InkPlanner::tracerCount) / 64, 1, 1},
                                              {64, 1, 1});
                continue;
        }
        encoder->dispatchThreadgroups(groups, threads);
    }
    // Runs after the simulation passes because it reads the band member that the picture will
    // show. The groups are rounded up: 90 cells give 12 groups of 8, and the kernel returns for
    // the 6 extra ones.
    if (cellWeather_) {
        encoder->setComputePipelineState(cellWeather_);
        encoder->setBytes(&plan.present, sizeof plan.present, 0);
        encoder->setBytes(&cells_, sizeof cells_, 1);
        sampled(band_[plan.presentBand & 1u], 0);
        encoder->setTexture(cellTex_, 1);
        encoder->dispatchThreadgroups({(cells_.count[0] + 7) / 8, (cells_.count[1] + 7) / 8, 1}, {8, 8, 1});
    }
    encoder->endEncoding();

    if (plan.streaks) {
        gpu::RenderPassDescriptor depositPass;
        auto& target = depositPass.colorAttachments[0];
        target.texture = trail_[plan.depositInto & 1u];
        // Loaded, not cleared: the ribbons are added on top of the faded trail of earlier frames.
        target.loadAction = gpu::LoadAction::load;
        target.storeAction = gpu::StoreAction::store;
        if (auto* deposit = commandBuffer.makeRenderCommandEncoder(depositPass)) {
            deposit->setRenderPipelineState(deposit_);
            deposit->setVertexBuffer(tracers_, 0, 0);
            deposit->setVertexBytes(&plan.streak, sizeof plan.streak, 1);
            // The vertex function finds its tracer from the vertex number, six to a ribbon: vertex
            // 13 is corner 1 of tracer 2. The count must therefore be six for each tracer drawn.
            deposit->drawPrimitives(gpu::PrimitiveType::triangle, 0, InkPlanner::depositVertices);
            deposit->endEncoding();
        }
    }

    // The order is the fragment function's texture index, 0 to 4: dye, medium, trail, band,
    // glyphs. The half-field pass and the picture both bind this list, so they see the same
    // fields.
    const std::shared_ptr<gpu::Texture> textures[] = {dye_[plan.presentDye & 1u], seedTex_,
                                                      trail_[plan.presentTrail & 1u],
                                                      band_[plan.presentBand & 1u], ramp_};
    // The half field is a render pass of its own, so it has to be finished before the picture's
    // encoder is opened. On false the picture falls back to present_, which evaluates every pixel.
    const bool mirrored = mirrorPresent_ && encodeHalfField(commandBuffer, pass, textures);
    auto* render = commandBuffer.makeRenderCommandEncoder(pass);
    if (render == nullptr) return; // only the picture is lost
    render->setRenderPipelineState(mirrored ? mirrorPresent_ : present_);
    render->setFragmentBytes(&plan.present, sizeof plan.present, 0);
    for (int i = 0; i < 5; ++i) {
        render->setFragmentTexture(textures[i], i);
        render->setFragmentSamplerState(sampler_, i);
    }
    if (cellTex_) {
        render->setFragmentBytes(&cells_, sizeof cells_, 1);
        render->setFragmentTexture(cellTex_, 5);
        render->setFragmentSamplerState(sampler_, 5);
    }
    // Index 5 serves two uses that do not meet: the cell texture belongs to the character and
    // halftone looks, the half field to the two blot looks.
    if (mirrored) {
        render->setFragmentTexture(halfTex_, 5);
        render->setFragmentSamplerState(sampler_, 5);
    }
    // Three vertices at (-1, -1), (3, -1) and (-1, 3) form one triangle that covers the whole
    // screen, so there is no diagonal seam to upset the derivatives.
    render->drawPrimitives(gpu::PrimitiveType::triangle, 0, 3);
    render->endEncoding();
}

// The blot looks' folded field for the left half of the picture (the columns up to the centre
// line), into a float target the size of the picture, so each pixel keeps its own position.
bool InkVizRenderer::encodeHalfField(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                                     const std::shared_ptr<gpu::Texture> (&textures)[5]) {
    const auto& target = pass.colorAttachments[0].texture;
    if (!target) return false;
    // The size is that of the mip level being drawn: a width of 1024 at level 2 gives 256. The
    // lower limit of 1 covers small levels whose shift reaches 0.
    const int width = std::max(1, target->width() >> pass.colorAttachments[0].level);
    const int height = std::max(1, target->height() >> pass.colorAttachments[0].level);
    // Kept from frame to frame and made anew only when the size changes. It must equal the target
    // exactly, because the mirrored present fetches by whole pixel coordinates with no filtering.
    if (!halfTex_ || halfTex_->width() != width || halfTex_->height() != height) {
        gpu::TextureDescriptor d;
        d.pixelFormat = gpu::PixelFormat::r32Float;
        d.width = width;
        d.height = height;
        d.usage = gpu::TextureUsage::renderTarget | gpu::TextureUsage::shaderRead;
        d.storageMode = gpu::StorageMode::privateStorage;
        halfTex_ = device_->makeTexture(d);
        if (!halfTex_) return false; // this frame the present evaluates every pixel
    }
    gpu::RenderPassDescriptor half;
    // Nothing is loaded because the pass overwrites the whole area that is read later. The columns
    // to the right of the scissor stay unset, and the mirrored fetch folds its coordinate so that
    // it does not reach them.
    half.colorAttachments[0] = {halfTex_, 0, gpu::LoadAction::dontCare, gpu::StoreAction::store, {}};
    auto* encoder = commandBuffer.makeRenderCommandEncoder(half);
    if (encoder == nullptr) return false;
    encoder->setRenderPipelineState(halfField_);
    // Rounds up so that an odd width includes its centre column: a width of 5 draws columns 0 to
    // 2, and the mirrored read of column 4 takes column 0 while column 2 takes itself. A width of
    // 4 draws columns 0 and 1.
    encoder->setScissorRect({0, 0, (width + 1) / 2, height});
    encoder->setFragmentBytes(&lastPlan_.present, sizeof lastPlan_.present, 0);
    for (int i = 0; i < 5; ++i) {
        encoder->setFragmentTexture(textures[i], i);
        encoder->setFragmentSamplerState(sampler_, i);
    }
    encoder->drawPrimitives(gpu::PrimitiveType::triangle, 0, 3);
    encoder->endEncoding();
    return true;
}

} // namespace MirelumeApp
