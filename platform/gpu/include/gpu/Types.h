#pragma once
// Plain value types of the GPU layer: formats, sizes, descriptors and the error record.
// Nothing here (or anywhere in the layer's public headers) names a GL type, so the
// renderers above stay independent of the driver API underneath.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace gpu {

// A driver message for compile and link failures, or the layer's own reason otherwise.
struct Error {
    std::string message;
};

enum class StorageMode { shared, privateStorage };

enum class PixelFormat {
    invalid,
    bgra8Unorm,
    rgba8Unorm,
    rgba16Float,
    rg16Float,
    r16Float,
    r32Float,
    r8Unorm,
    a8Unorm,
};

// Bytes of one texel as the CPU sees it in uploads and readbacks.
std::size_t bytesPerPixel(PixelFormat format);

namespace TextureUsage {
inline constexpr unsigned shaderRead = 1u << 0;
inline constexpr unsigned shaderWrite = 1u << 1;
inline constexpr unsigned renderTarget = 1u << 2;
} // namespace TextureUsage

struct TextureDescriptor {
    PixelFormat pixelFormat = PixelFormat::rgba8Unorm;
    int width = 1;
    int height = 1;
    bool mipmapped = false;
    unsigned usage = TextureUsage::shaderRead;
    StorageMode storageMode = StorageMode::privateStorage;
};

struct Origin {
    int x = 0;
    int y = 0;
};
struct Size {
    int width = 0;
    int height = 0;
    int depth = 1;
};
// A rectangle with its origin at the top left (row 0 is the top of every texture).
struct Region {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
struct ScissorRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
struct Viewport {
    double originX = 0, originY = 0, width = 0, height = 0, znear = 0, zfar = 1;
};
struct ClearColor {
    double red = 0, green = 0, blue = 0, alpha = 0;
};

enum class SamplerFilter { nearest, linear };
enum class SamplerAddressMode { clampToEdge, repeat };
struct SamplerDescriptor {
    SamplerFilter minFilter = SamplerFilter::nearest;
    SamplerFilter magFilter = SamplerFilter::nearest;
    SamplerAddressMode sAddressMode = SamplerAddressMode::clampToEdge;
    SamplerAddressMode tAddressMode = SamplerAddressMode::clampToEdge;
};

enum class BlendOperation { add, subtract, reverseSubtract, min, max };
enum class BlendFactor {
    zero,
    one,
    sourceColor,
    oneMinusSourceColor,
    sourceAlpha,
    oneMinusSourceAlpha,
    destinationColor,
    oneMinusDestinationColor,
    destinationAlpha,
    oneMinusDestinationAlpha,
    sourceAlphaSaturated,
    blendColor,
    oneMinusBlendColor,
    blendAlpha,
    oneMinusBlendAlpha,
    source1Color,
    oneMinusSource1Color,
    source1Alpha,
    oneMinusSource1Alpha,
};

namespace ColorWriteMask {
inline constexpr unsigned none = 0;
inline constexpr unsigned red = 1u << 3;
inline constexpr unsigned green = 1u << 2;
inline constexpr unsigned blue = 1u << 1;
inline constexpr unsigned alpha = 1u << 0;
inline constexpr unsigned all = red | green | blue | alpha;
} // namespace ColorWriteMask

struct RenderPipelineColorAttachment {
    PixelFormat pixelFormat = PixelFormat::invalid;
    bool blendingEnabled = false;
    BlendOperation rgbBlendOperation = BlendOperation::add;
    BlendOperation alphaBlendOperation = BlendOperation::add;
    BlendFactor sourceRGBBlendFactor = BlendFactor::one;
    BlendFactor sourceAlphaBlendFactor = BlendFactor::one;
    BlendFactor destinationRGBBlendFactor = BlendFactor::zero;
    BlendFactor destinationAlphaBlendFactor = BlendFactor::zero;
    unsigned writeMask = ColorWriteMask::all;
};

inline constexpr int maxColorAttachments = 4;

class Function;
class Texture;

struct RenderPipelineDescriptor {
    std::shared_ptr<Function> vertexFunction;
    std::shared_ptr<Function> fragmentFunction;
    std::array<RenderPipelineColorAttachment, maxColorAttachments> colorAttachments{};
    std::string label;
};

enum class LoadAction { dontCare, load, clear };
enum class StoreAction { dontCare, store };

struct RenderPassColorAttachment {
    std::shared_ptr<Texture> texture;
    int level = 0;
    LoadAction loadAction = LoadAction::dontCare;
    StoreAction storeAction = StoreAction::store;
    ClearColor clearColor{0, 0, 0, 1};
};

struct RenderPassDescriptor {
    std::array<RenderPassColorAttachment, maxColorAttachments> colorAttachments{};
};

enum class PrimitiveType { point, line, lineStrip, triangle, triangleStrip };

// The width of the indices an indexed draw reads.
enum class IndexType { uint16, uint32 };

// Function constants: each pair becomes `#define name value` ahead of the library's prelude.
using FunctionConstants = std::vector<std::pair<std::string, std::string>>;

} // namespace gpu
