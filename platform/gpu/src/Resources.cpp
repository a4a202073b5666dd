// Buffers, textures, sampler states and the off-screen target.

#include "Context.h"
#include "gpu/Gpu.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace gpu {

Buffer::Buffer(std::shared_ptr<detail::Context> ctx, std::uint32_t name, std::size_t length, StorageMode mode,
               void* mapped)
    : ctx_(std::move(ctx)), name_(name), length_(length), mode_(mode), mapped_(mapped) {
    ctx_->allocated += length_;
}

Buffer::~Buffer() {
    ctx_->allocated -= length_;
    detail::CurrentScope scope(*ctx_);
    if (!scope.ok()) return;
    if (mapped_) {
        glBindBuffer(GL_COPY_WRITE_BUFFER, name_);
        glUnmapBuffer(GL_COPY_WRITE_BUFFER);
    }
    glDeleteBuffers(1, &name_);
}

std::shared_ptr<Buffer> Device::makeBuffer(std::size_t length, StorageMode mode) {
    return makeBuffer(nullptr, length, mode);
}

// Shared storage is a persistent, coherent mapping: the CPU writes what the next encoded command
// reads, and reads what the GPU wrote once the command buffer completed, as with Metal.
std::shared_ptr<Buffer> Device::makeBuffer(const void* bytes, std::size_t length, StorageMode mode) {
    if (length == 0 || length > ctx_->limits.maxStorageBlockSize * 8) return nullptr;
    detail::CurrentScope scope(*ctx_);
    if (!scope.ok()) return nullptr;
    while (glGetError() != GL_NO_ERROR) {
    }
    GLuint name = 0;
    glGenBuffers(1, &name);
    glBindBuffer(GL_COPY_WRITE_BUFFER, name);
    const GLbitfield mapBits =
        GL_MAP_READ_BIT | GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
    const GLbitfield flags =
        mode == StorageMode::shared ? mapBits | GL_DYNAMIC_STORAGE_BIT : GL_DYNAMIC_STORAGE_BIT;
    glBufferStorage(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(length), bytes, flags);
    if (bytes == nullptr) {
        const GLubyte zero = 0;
        glClearBufferData(GL_COPY_WRITE_BUFFER, GL_R8UI, GL_RED_INTEGER, GL_UNSIGNED_BYTE, &zero);
    }
    void* mapped = nullptr;
    if (mode == StorageMode::shared)
        mapped = glMapBufferRange(GL_COPY_WRITE_BUFFER, 0, static_cast<GLsizeiptr>(length), mapBits);
    if (glGetError() != GL_NO_ERROR || (mode == StorageMode::shared && !mapped)) {
        glDeleteBuffers(1, &name);
        return nullptr;
    }
    return std::shared_ptr<Buffer>(new Buffer(ctx_, name, length, mode, mapped));
}

Texture::Texture(std::shared_ptr<detail::Context> ctx, std::uint32_t name, const TextureDescriptor& desc,
                 int levels, std::size_t bytes)
    : ctx_(std::move(ctx)), name_(name), desc_(desc), levels_(levels), bytes_(bytes) {
    ctx_->allocated += bytes_;
}

Texture::~Texture() {
    ctx_->allocated -= bytes_;
    detail::CurrentScope scope(*ctx_);
    if (!scope.ok()) return;
    // Before the name is freed: a new texture given the same name must not find our framebuffers.
    ctx_->forgetTexture(name_);
    glDeleteTextures(1, &name_);
}

std::shared_ptr<Texture> Device::makeTexture(const TextureDescriptor& d) {
    const auto info = detail::formatInfo(d.pixelFormat);
    const int maxSize = ctx_->limits.maxTextureSize;
    if (info.bytes == 0 || d.width < 1 || d.height < 1 || d.width > maxSize || d.height > maxSize)
        return nullptr;
    int levels = 1;
    if (d.mipmapped)
        while ((std::max(d.width, d.height) >> levels) > 0) ++levels;
    detail::CurrentScope scope(*ctx_);
    if (!scope.ok()) return nullptr;
    while (glGetError() != GL_NO_ERROR) {
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexStorage2D(GL_TEXTURE_2D, levels, info.internalFormat, d.width, d.height);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (d.pixelFormat == PixelFormat::a8Unorm) {
        // Alpha-only textures are stored as one red channel; sampling shows it as alpha.
        const GLint swizzle[] = {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    }
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &name);
        return nullptr;
    }
    // Fresh textures read as zero, as Metal's do in practice; a renderer never sees old memory.
    std::size_t bytes = 0;
    for (int level = 0; level < levels; ++level) {
        const int w = std::max(1, d.width >> level), h = std::max(1, d.height >> level);
        bytes += static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * info.bytes;
        glClearTexImage(name, level, info.format, info.type, nullptr);
    }
    return std::shared_ptr<Texture>(new Texture(ctx_, name, d, levels, bytes));
}

namespace {
bool regionFits(const Region& r, int width, int height) {
    return r.x >= 0 && r.y >= 0 && r.width > 0 && r.height > 0 && r.x <= width - r.width &&
           r.y <= height - r.height;
}

// Swaps the first and third byte of each 4-byte pixel of a row: RGBA to BGRA and back. Eight
// pixels at a time in plain vector arithmetic, which the compiler keeps in SIMD registers (two
// halves on the baseline x86-64 target; the loader picks one 32-byte register where AVX2 exists).
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(__AVX2__) &&                \
    !defined(MIRELUME_NO_TARGET_CLONES)
#define GPU_SWAP_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define GPU_SWAP_CLONES
#endif
GPU_SWAP_CLONES void swapRedAndBlue(std::uint8_t* row, std::size_t pixels) {
    using Pixels8 = std::uint32_t __attribute__((vector_size(32)));
    std::size_t i = 0;
    for (; i + 8 <= pixels; i += 8) {
        Pixels8 p;
        std::memcpy(&p, row + i * 4, sizeof p);
        p = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
        std::memcpy(row + i * 4, &p, sizeof p);
    }
    for (; i < pixels; ++i) std::swap(row[i * 4], row[i * 4 + 2]);
}

} // namespace

bool Texture::replaceRegion(const Region& region, int level, const void* bytes, std::size_t bytesPerRow) {
    const auto info = detail::formatInfo(desc_.pixelFormat);
    if (!bytes || level < 0 || level >= levels_ ||
        !regionFits(region, std::max(1, desc_.width >> level), std::max(1, desc_.height >> level)) ||
        bytesPerRow % info.bytes != 0 || bytesPerRow < static_cast<std::size_t>(region.width) * info.bytes)
        return false;
    detail::CurrentScope scope(*ctx_);
    if (!scope.ok()) return false;
    glBindTexture(GL_TEXTURE_2D, name_);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(bytesPerRow / info.bytes));
    glTexSubImage2D(GL_TEXTURE_2D, level, region.x, region.y, region.width, region.height, info.format,
                    info.type, bytes);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    return true;
}

bool Texture::getBytes(void* out, std::size_t bytesPerRow, const Region& region, int level) {
    const auto info = detail::formatInfo(desc_.pixelFormat);
    if (!out || level < 0 || level >= levels_ ||
        !regionFits(region, std::max(1, desc_.width >> level), std::max(1, desc_.height >> level)) ||
        bytesPerRow % info.bytes != 0 || bytesPerRow < static_cast<std::size_t>(region.width) * info.bytes)
        return false;
    detail::CurrentScope scope(*ctx_);
    if (!scope.ok()) return false;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, ctx_->readFramebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name_, level);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(bytesPerRow / info.bytes));
    // The storage of a BGRA texture is RGBA: llvmpipe reads it out in BGRA one pixel at a time
    // through its format conversion, but in the storage's own order as a copy; red and blue are
    // then swapped here four pixels at a time, a fifth of the work. Every displayed, exported and
    // tested picture comes this way.
    const bool swapAfterRead = desc_.pixelFormat == PixelFormat::bgra8Unorm;
    glReadPixels(region.x, region.y, region.width, region.height, swapAfterRead ? GL_RGBA : info.format,
                 info.type, out);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    if (glGetError() != GL_NO_ERROR) return false;
    if (swapAfterRead)
        for (int y = 0; y < region.height; ++y)
            swapRedAndBlue(static_cast<std::uint8_t*>(out) + static_cast<std::size_t>(y) * bytesPerRow,
                           static_cast<std::size_t>(region.width));
    return true;
}

SamplerState::~SamplerState() {
    detail::CurrentScope scope(*ctx_);
    if (scope.ok()) glDeleteSamplers(1, &name_);
}

std::shared_ptr<SamplerState> Device::makeSamplerState(const SamplerDescriptor& d) {
    detail::CurrentScope scope(*ctx_);
    if (!scope.ok()) return nullptr;
    auto filter = [](SamplerFilter f) { return f == SamplerFilter::linear ? GL_LINEAR : GL_NEAREST; };
    auto wrap = [](SamplerAddressMode m) {
        return m == SamplerAddressMode::repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    };
    GLuint name = 0;
    glGenSamplers(1, &name);
    glSamplerParameteri(name, GL_TEXTURE_MIN_FILTER, filter(d.minFilter));
    glSamplerParameteri(name, GL_TEXTURE_MAG_FILTER, filter(d.magFilter));
    glSamplerParameteri(name, GL_TEXTURE_WRAP_S, wrap(d.sAddressMode));
    glSamplerParameteri(name, GL_TEXTURE_WRAP_T, wrap(d.tAddressMode));
    return std::shared_ptr<SamplerState>(new SamplerState(ctx_, name));
}

OffscreenTarget::OffscreenTarget(Device& device, int width, int height) : device_(device) {
    resize(width, height);
}

bool OffscreenTarget::resize(int width, int height) {
    TextureDescriptor d;
    d.pixelFormat = PixelFormat::bgra8Unorm;
    d.width = width;
    d.height = height;
    d.usage = TextureUsage::renderTarget | TextureUsage::shaderRead;
    auto texture = device_.makeTexture(d);
    if (!texture) return false;
    texture_ = std::move(texture);
    width_ = width;
    height_ = height;
    return true;
}

bool OffscreenTarget::readback(void* out, std::size_t bytesPerRow) {
    return texture_ && texture_->getBytes(out, bytesPerRow, Region{0, 0, width_, height_});
}

std::vector<std::uint8_t> OffscreenTarget::readback() {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) *
                                     4);
    if (!readback(pixels.data(), static_cast<std::size_t>(width_) * 4)) pixels.clear();
    return pixels;
}

} // namespace gpu
