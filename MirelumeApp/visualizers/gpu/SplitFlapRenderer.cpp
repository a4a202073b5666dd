/*
 * Draws the split-flap board with one pipeline and two draws: a full-target page, then an
 * instanced card per cell. make builds every GPU object before it returns a renderer, so a
 * renderer that exists starts out complete. Each encode advances the board, fits the cell buffer
 * to the number of cells, lets the board write its cells straight into that buffer, and draws. The
 * same board record feeds both draws; only its drawMode differs.
 */
#include "visualizers/gpu/SplitFlapRenderer.h"

#include "visualizers/SplitFlapAtlas.h"

namespace MirelumeApp {

namespace {

using Skin = OrvaneKit::VisualizerSkinID;

// The page is one quad over the whole target; each card one instanced quad inside its cell. A card
// with nothing to show becomes a degenerate quad off screen, so no card-shaped hole opens in the
// page. The glyph is a square as wide as the card, centred vertically; a flip is drawn as the leaf
// falling over the top half, then landing on the bottom half, squeezed vertically.
constexpr std::string_view kFlapSource = R"(
struct FlapCell { vec2 glyphs; float phase; float present; };
struct FlapBoard { vec2 grid; vec2 atlasGrid; float cardAspect; float drawMode; vec2 pad; vec4 ink; vec4 card; vec4 paper; };

// @function flap_vtx vertex
layout(std430, VERTEX_BUFFER(0)) readonly buffer FlapCells { FlapCell cells[]; };
layout(std430, VERTEX_BUFFER(1)) readonly buffer FlapBoardV { FlapBoard boardV; };
out vec2 vLocal;
flat out vec2 vGlyphs;
flat out float vPhase;
flat out float vPresent;
flat out vec3 vInk;
flat out vec3 vCard;
flat out vec3 vShape; // card aspect, atlas columns, atlas rows
void main() {
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    vLocal = corner;
    vInk = boardV.ink.rgb;
    vShape = vec3(boardV.cardAspect, boardV.atlasGrid);
    if (boardV.drawMode < 0.5) {
        vGlyphs = vec2(0.0);
        vPhase = 0.0;
        vPresent = -1.0;
        vCard = boardV.paper.rgb;
        gl_Position = vec4(corner.x * 2.0 - 1.0, 1.0 - 2.0 * corner.y, 0.0, 1.0);
        return;
    }
    FlapCell c = cells[gl_InstanceID];
    vGlyphs = c.glyphs;
    vPhase = c.phase;
    vPresent = c.present;
    vCard = boardV.card.rgb;
    if (c.present < 0.5) {
        gl_Position = vec4(-2.0, -2.0, 0.0, 1.0);
        return;
    }
    int cols = max(int(boardV.grid.x), 1);
    vec2 cellAt = vec2(float(gl_InstanceID % cols), float(gl_InstanceID / cols));
    vec2 p = (cellAt + corner * vec2(0.82, 0.90) + vec2(0.09, 0.05)) / boardV.grid;
    gl_Position = vec4(p.x * 2.0 - 1.0, 1.0 - 2.0 * p.y, 0.0, 1.0);
}

// @function flap_frag fragment
// The board record is bound here too, but its values arrive as flat inputs from the vertex
// stage: a storage-buffer read per pixel costs more than four per card on a software rasteriser.
layout(FRAGMENT_TEXTURE(0)) uniform sampler2D atlas;
in vec2 vLocal;
flat in vec2 vGlyphs;
flat in float vPhase;
flat in float vPresent;
flat in vec3 vInk;
flat in vec3 vCard;
flat in vec3 vShape;
layout(location = 0) out vec4 outColor;
float glyphMask(float g, vec2 uv) {
    float v = 0.5 + (uv.y - 0.5) / max(vShape.x, 0.001);
    if (v < 0.0 || v > 1.0) {
        return 0.0;
    }
    vec2 grid = vShape.yz;
    vec2 cellAt = vec2(mod(g, grid.x), floor(g / grid.x));
    return texture(atlas, (cellAt + clamp(vec2(uv.x, v), 0.0, 1.0)) / grid).r;
}
void main() {
    if (vPresent < 0.0) {
        outColor = vec4(vCard, 1.0);
        return;
    }
    vec2 uv = vLocal;
    float p = vPhase;
    float outgoing = vGlyphs.x;
    float incoming = vGlyphs.y;
    float g = (uv.y < 0.5 && p > 0.0) ? incoming : outgoing;
    vec2 at = uv;
    if (p > 0.0 && p < 0.5) {
        float k = 1.0 - 2.0 * p;
        if (uv.y >= 0.5 - 0.5 * k && uv.y < 0.5) {
            g = outgoing;
            at.y = 0.5 - (0.5 - uv.y) / max(k, 0.001);
        }
    } else if (p >= 0.5 && p < 1.0) {
        float k = 2.0 * p - 1.0;
        if (uv.y >= 0.5 && uv.y < 0.5 + 0.5 * k) {
            g = incoming;
            at.y = 0.5 + (uv.y - 0.5) / max(k, 0.001);
        }
    }
    float m = glyphMask(g, at);
    float seam = smoothstep(0.0, 0.012, abs(uv.y - 0.5));
    vec3 letter = vPresent > 1.5 ? vec3(0.875, 0.416, 0.235) : vInk;
    outColor = vec4(mix(vCard, letter, m) * (0.35 + 0.65 * seam), 1.0);
}
)";

// The shader reads just the rgb of each; it writes alpha 1 itself.
struct Colours {
    std::array<float, 4> ink, card, paper;
};

// Both skins share the dark card. The paper skin uses one light tone for page and letters, so its
// letters look cut through to the page; the other skin has a near-black page. Any skin but the
// paper one gets the latter palette.
Colours coloursOf(Skin skin) {
    const std::array<float, 4> card = {0.106f, 0.102f, 0.094f, 1.0f};
    if (skin == Skin::wordFlipperPaper)
        return {{0.949f, 0.945f, 0.937f, 1.0f}, card, {0.949f, 0.945f, 0.937f, 1.0f}};
    return {{0.955f, 0.950f, 0.940f, 1.0f}, card, {0.055f, 0.055f, 0.058f, 1.0f}};
}

} // namespace

// The view refers to a string literal, so it stays valid for the whole run. In the flip it
// describes, phase 0.25 gives k = 0.5: the outgoing leaf is squeezed into 0.25 to 0.5 of the
// card's height, with the incoming glyph showing above it. At phase 0.75, k is 0.5 again and the
// incoming leaf covers 0.5 to 0.75.
std::string_view SplitFlapRenderer::shaderSource() { return kFlapSource; }

SplitFlapBoardRecord SplitFlapRenderer::boardRecord(Skin skin, const SplitFlapBoard& board, float drawMode) {
    const Colours c = coloursOf(skin);
    // Zero-initialised so the padding sent to the shader is defined. The field order must match
    // FlapBoard in the shader text, as the record is passed as raw bytes.
    SplitFlapBoardRecord r{};
    r.grid[0] = static_cast<float>(board.cols());
    r.grid[1] = static_cast<float>(board.rows());
    r.atlasGrid[0] = SplitFlapAtlas::columns;
    r.atlasGrid[1] = SplitFlapAtlas::rows;
    // Lets the shader keep the glyph square on a taller card: an aspect of 0.7 places it between
    // 0.15 and 0.85 of the height, and the mask is 0 outside that band.
    r.cardAspect = board.cardAspect();
    r.drawMode = drawMode;
    for (int i = 0; i < 4; ++i) {
        r.ink[i] = c.ink[static_cast<std::size_t>(i)];
        r.card[i] = c.card[static_cast<std::size_t>(i)];
        r.paper[i] = c.paper[static_cast<std::size_t>(i)];
    }
    return r;
}

std::shared_ptr<gpu::Texture>
SplitFlapRenderer::makeAtlas(gpu::Device& device, const std::optional<std::vector<std::uint8_t>>& bitmap) {
    const auto bytes = static_cast<std::size_t>(SplitFlapAtlas::width) * SplitFlapAtlas::height;
    // The upload reads width times height bytes, 672 * 384 = 258048, so a bitmap of another size
    // is refused before its memory is touched.
    if (!bitmap || bitmap->size() != bytes) return nullptr;
    gpu::TextureDescriptor descriptor;
    descriptor.pixelFormat = gpu::PixelFormat::r8Unorm;
    descriptor.width = SplitFlapAtlas::width;
    descriptor.height = SplitFlapAtlas::height;
    descriptor.usage = gpu::TextureUsage::shaderRead;
    auto texture = device.makeTexture(descriptor);
    if (!texture || !texture->replaceRegion({0, 0, SplitFlapAtlas::width, SplitFlapAtlas::height}, 0,
                                            bitmap->data(), SplitFlapAtlas::width))
        return nullptr;
    return texture;
}

// Each step returns null on failure, and what was already made is released by its shared pointer.
// The order follows the dependencies: library, functions, pipeline, then atlas and sampler, and
// last the renderer itself.
std::unique_ptr<SplitFlapRenderer> SplitFlapRenderer::make(Skin skin, gpu::Device& device,
                                                           gpu::PixelFormat pixelFormat,
                                                           std::optional<std::int64_t> firstPassage) {
    if (skin != Skin::wordFlipper && skin != Skin::wordFlipperPaper) return nullptr;
    auto library = device.makeLibrary(kFlapSource);
    if (!library) return nullptr;
    auto vertex = library->makeFunction("flap_vtx");
    auto fragment = library->makeFunction("flap_frag");
    if (!vertex || !fragment) return nullptr;
    gpu::RenderPipelineDescriptor descriptor;
    descriptor.vertexFunction = vertex;
    descriptor.fragmentFunction = fragment;
    descriptor.label = "flap";
    descriptor.colorAttachments[0].pixelFormat = pixelFormat;
    // Page and cards are opaque, so a later draw simply replaces what lies under it.
    descriptor.colorAttachments[0].blendingEnabled = false;
    auto pipeline = device.makeRenderPipelineState(descriptor);
    if (!pipeline) return nullptr;
    auto atlas = makeAtlas(device, SplitFlapAtlas::build());
    if (!atlas) return nullptr;
    gpu::SamplerDescriptor linear;
    linear.minFilter = gpu::SamplerFilter::linear;
    linear.magFilter = gpu::SamplerFilter::linear;
    auto sampler = device.makeSamplerState(linear);
    if (!sampler) return nullptr;

    // The constructor is private, which rules out std::make_unique.
    std::unique_ptr<SplitFlapRenderer> renderer(new SplitFlapRenderer(
        skin, device, firstPassage ? *firstPassage : SplitFlapBoard::randomFirstPassage()));
    renderer->pipeline_ = std::move(pipeline);
    renderer->atlas_ = std::move(atlas);
    renderer->sampler_ = std::move(sampler);
    // Comes after construction because the size depends on the board's cell count.
    if (!renderer->ensureCellBuffer()) return nullptr;
    return renderer;
}

// The length must match exactly, so a board that shrinks also gets a new buffer. On failure the
// pointer is left null and the next encode tries again.
bool SplitFlapRenderer::ensureCellBuffer() {
    const std::size_t bytes = board_.cur().size() * sizeof(SplitFlapCell);
    if (!cellBuffer_ || cellBuffer_->length() != bytes) {
        cellBuffer_ = device_.makeBuffer(bytes, gpu::StorageMode::shared);
        if (!cellBuffer_ || cellBuffer_->contents() == nullptr) {
            cellBuffer_.reset();
            return false;
        }
    }
    return true;
}

void SplitFlapRenderer::drawableSizeWillChange(VizSize size, OrvaneKit::VizQuality) {
    // Only the board changes here; the cell buffer follows in the next encode.
    board_.sizeToDrawable(size.width, size.height);
}

void SplitFlapRenderer::reset(OrvaneKit::VizResetReason) { board_.reset(); }

void SplitFlapRenderer::encode(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                               const VizFrameInput& frame) {
    // Must precede ensureCellBuffer, since the update can change the number of cells that
    // writeCells will then store.
    board_.update(frame);
    // A board resized this frame gets a cell buffer of its new size; the old one may still be
    // read by a frame in flight, which keeps its own reference.
    if (!pipeline_ || !ensureCellBuffer()) return;
    board_.writeCells(frame.dt, static_cast<SplitFlapCell*>(cellBuffer_->contents()));

    auto* encoder = commandBuffer.makeRenderCommandEncoder(pass);
    if (encoder == nullptr) return;
    encoder->setRenderPipelineState(pipeline_);
    // Stays bound for both draws, though the page draw returns from the vertex function before it
    // reads a cell.
    encoder->setVertexBuffer(cellBuffer_, 0, 0);
    encoder->setFragmentTexture(atlas_, 0);
    encoder->setFragmentSamplerState(sampler_, 0);
    const SplitFlapBoardRecord page = boardRecord(skin_, board_, 0.0f);
    encoder->setVertexBytes(&page, sizeof page, 1);
    encoder->setFragmentBytes(&page, sizeof page, 1);
    // The four strip vertices take their corners from the vertex index: 0 is (0,0), 1 is (1,0), 2
    // is (0,1) and 3 is (1,1).
    encoder->drawPrimitives(gpu::PrimitiveType::triangleStrip, 0, 4, 1);
    // The cards have to come second: with blending off, a page drawn after them would cover them.
    const SplitFlapBoardRecord cards = boardRecord(skin_, board_, 1.0f);
    encoder->setVertexBytes(&cards, sizeof cards, 1);
    encoder->setFragmentBytes(&cards, sizeof cards, 1);
    // The instance index is the cell index in row order: on a board 20 columns wide, instance 45
    // lands in column 5 of row 2. Each card fills 0.82 by 0.90 of its cell, with margins of 0.09
    // at the sides and 0.05 above and below.
    encoder->drawPrimitives(gpu::PrimitiveType::triangleStrip, 0, 4, static_cast<int>(board_.cur().size()));
    encoder->endEncoding();
}

} // namespace MirelumeApp
