/*
 * Creates the textures, sampler and upload buffer shared by several field renderers, reporting
 * failure as an empty pointer so that the caller decides whether to throw or to keep what it has.
 */
#include "visualizers/gpu/FieldSkinResources.h"

#include <cstring>

namespace MirelumeApp {

std::shared_ptr<gpu::Texture> makeFieldTexture(gpu::Device& device, CoralGrid grid) {
    gpu::TextureDescriptor d;
    d.pixelFormat = gpu::PixelFormat::rgba16Float;
    d.width = grid.width;
    d.height = grid.height;
    // Kernels write the field and later passes sample it, so both usages are needed.
    d.usage = gpu::TextureUsage::shaderRead | gpu::TextureUsage::shaderWrite;
    // The CPU cannot fill private storage, so the first contents have to come from a GPU pass.
    d.storageMode = gpu::StorageMode::privateStorage;
    return device.makeTexture(d);
}

std::shared_ptr<gpu::SamplerState> makeLinearSampler(gpu::Device& device) {
    gpu::SamplerDescriptor linear;
    linear.minFilter = gpu::SamplerFilter::linear;
    linear.magFilter = gpu::SamplerFilter::linear;
    return device.makeSamplerState(linear);
}

std::shared_ptr<gpu::Buffer> makeZeroedSharedBuffer(gpu::Device& device, std::size_t bytes) {
    auto buffer = device.makeBuffer(bytes, gpu::StorageMode::shared);
    if (!buffer || buffer->contents() == nullptr) return nullptr;
    std::memset(buffer->contents(), 0, bytes);
    return buffer;
}

} // namespace MirelumeApp
