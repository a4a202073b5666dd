#pragma once
// A small Metal-shaped GPU interface: a device, libraries of named functions compiled at run time,
// compute and render pipelines, buffers, textures, command buffers and their encoders.
// Underneath it is OpenGL 4.3 core through EGL (headless when there is no display), but no GL
// name appears here. Every call makes the device's context current for its work and restores
// whatever EGL context the thread had before, so a host's own GL work is left alone.
// One device belongs to one thread at a time; a sharing device lets a second thread work beside it.

#include "gpu/Types.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace gpu {

namespace detail {
struct Context;
}

class Device;

class Buffer {
public:
    ~Buffer();
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    std::size_t length() const { return length_; }
    StorageMode storageMode() const { return mode_; }
    // The CPU's view of a shared buffer (null for private storage). Writes made before a command
    // is encoded are seen by it; GPU writes are seen after the command buffer completed.
    void* contents() { return mapped_; }
    const void* contents() const { return mapped_; }

    std::uint32_t glName() const { return name_; } // for the layer's own encoders

private:
    friend class Device;
    Buffer(std::shared_ptr<detail::Context> ctx, std::uint32_t name, std::size_t length, StorageMode mode,
           void* mapped);
    std::shared_ptr<detail::Context> ctx_;
    std::uint32_t name_ = 0;
    std::size_t length_ = 0;
    StorageMode mode_ = StorageMode::shared;
    void* mapped_ = nullptr;
};

class Texture {
public:
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int width() const { return desc_.width; }
    int height() const { return desc_.height; }
    PixelFormat pixelFormat() const { return desc_.pixelFormat; }
    unsigned usage() const { return desc_.usage; }
    int mipmapLevelCount() const { return levels_; }
    std::size_t allocatedSize() const { return bytes_; }

    // Uploads rows top first: the first row of `bytes` becomes row `region.y`.
    bool replaceRegion(const Region& region, int level, const void* bytes, std::size_t bytesPerRow);
    // Reads rows top first into `out`, `bytesPerRow` apart.
    bool getBytes(void* out, std::size_t bytesPerRow, const Region& region, int level = 0);

    std::uint32_t glName() const { return name_; }

private:
    friend class Device;
    Texture(std::shared_ptr<detail::Context> ctx, std::uint32_t name, const TextureDescriptor& desc,
            int levels, std::size_t bytes);
    std::shared_ptr<detail::Context> ctx_;
    std::uint32_t name_ = 0;
    TextureDescriptor desc_;
    int levels_ = 1;
    std::size_t bytes_ = 0;
};

class SamplerState {
public:
    ~SamplerState();
    std::uint32_t glName() const { return name_; }

private:
    friend class Device;
    SamplerState(std::shared_ptr<detail::Context> ctx, std::uint32_t name)
        : ctx_(std::move(ctx)), name_(name) {}
    std::shared_ptr<detail::Context> ctx_;
    std::uint32_t name_ = 0;
};

enum class FunctionType { vertex, fragment, kernel };

class Function {
public:
    ~Function();
    const std::string& name() const { return name_; }
    FunctionType functionType() const { return type_; }
    std::uint32_t glShader() const { return shader_; }

private:
    friend class Library;
    friend class Device;
    Function(std::shared_ptr<detail::Context> ctx, std::string name, FunctionType type, std::uint32_t shader)
        : ctx_(std::move(ctx)), name_(std::move(name)), type_(type), shader_(shader) {}
    std::shared_ptr<detail::Context> ctx_;
    std::string name_;
    FunctionType type_;
    std::uint32_t shader_ = 0;
};

// GLSL 4.30 text made of a shared prelude and sections, each opened by a marker line
// `// @function <name> <vertex|fragment|compute>`. Every section is compiled with the prelude
// when the library is made; function constants compile a section afresh.
class Library {
public:
    std::vector<std::string> functionNames() const;
    // None when the library has no such section; nothing is compiled for the lookup.
    std::shared_ptr<Function> makeFunction(const std::string& name) const;
    std::shared_ptr<Function> makeFunction(const std::string& name, const FunctionConstants& constants,
                                           Error* error = nullptr) const;

private:
    friend class Device;
    struct Section {
        std::string name;
        FunctionType type;
        std::string text;
        int firstLine = 1;
        std::shared_ptr<Function> compiled;
    };
    std::shared_ptr<detail::Context> ctx_;
    std::string prelude_;
    std::vector<Section> sections_;
};

class ComputePipelineState {
public:
    ~ComputePipelineState();
    // Kernels run 64 threads in lock step as far as callers are concerned.
    int threadExecutionWidth() const { return 64; }
    int maxTotalThreadsPerThreadgroup() const { return 1024; }
    Size threadgroupSize() const { return local_; }
    // Byte offset of a buffer member (`Block.member` or `member`), or -1. Lets tests pin layouts.
    int bufferMemberOffset(const std::string& name) const;
    // Stride of an array member, or of the array of records the member belongs to.
    int bufferArrayStride(const std::string& name) const;
    std::uint32_t glProgram() const { return program_; }

private:
    friend class Device;
    ComputePipelineState(std::shared_ptr<detail::Context> ctx, std::uint32_t program, Size local)
        : ctx_(std::move(ctx)), program_(program), local_(local) {}
    std::shared_ptr<detail::Context> ctx_;
    std::uint32_t program_ = 0;
    Size local_;
};

class RenderPipelineState {
public:
    ~RenderPipelineState();
    const RenderPipelineDescriptor& descriptor() const { return desc_; }
    std::uint32_t glProgram() const { return program_; }

private:
    friend class Device;
    RenderPipelineState(std::shared_ptr<detail::Context> ctx, std::uint32_t program,
                        RenderPipelineDescriptor desc)
        : ctx_(std::move(ctx)), program_(program), desc_(std::move(desc)) {}
    std::shared_ptr<detail::Context> ctx_;
    std::uint32_t program_ = 0;
    RenderPipelineDescriptor desc_;
};

class CommandBuffer;

// Binding tables shared by the compute and render encoders.
class Encoder {
public:
    virtual ~Encoder() = default;
    void endEncoding();

protected:
    explicit Encoder(CommandBuffer& cb) : cb_(cb) {}
    void bindBuffer(const std::shared_ptr<Buffer>& buffer, std::size_t offset, int binding);
    void bindBytes(const void* data, std::size_t length, int binding);
    void bindTexture(const std::shared_ptr<Texture>& texture, int unit, bool asImage);
    void bindSampler(const std::shared_ptr<SamplerState>& sampler, int unit);
    virtual void finish() {}
    CommandBuffer& cb_;
    bool ended_ = false;
    // Keeps what the GPU may still read alive until the command buffer completes.
    std::vector<std::shared_ptr<void>> retained_;
};

class ComputeCommandEncoder : public Encoder {
public:
    void setComputePipelineState(const std::shared_ptr<ComputePipelineState>& pipeline);
    void setBuffer(const std::shared_ptr<Buffer>& buffer, std::size_t offset, int index);
    void setBytes(const void* data, std::size_t length, int index);
    void setTexture(const std::shared_ptr<Texture>& texture, int index);
    void setSamplerState(const std::shared_ptr<SamplerState>& sampler, int index);
    // False (and nothing runs) without a pipeline or when the group size differs from the kernel's.
    bool dispatchThreadgroups(Size threadgroups, Size threadsPerThreadgroup);

private:
    friend class CommandBuffer;
    using Encoder::Encoder;
    std::shared_ptr<ComputePipelineState> pipeline_;
};

class RenderCommandEncoder : public Encoder {
public:
    void setRenderPipelineState(const std::shared_ptr<RenderPipelineState>& pipeline);
    void setViewport(const Viewport& viewport);
    void setScissorRect(const ScissorRect& rect);
    void setVertexBuffer(const std::shared_ptr<Buffer>& buffer, std::size_t offset, int index);
    void setVertexBytes(const void* data, std::size_t length, int index);
    void setVertexTexture(const std::shared_ptr<Texture>& texture, int index);
    void setVertexSamplerState(const std::shared_ptr<SamplerState>& sampler, int index);
    void setFragmentBuffer(const std::shared_ptr<Buffer>& buffer, std::size_t offset, int index);
    void setFragmentBytes(const void* data, std::size_t length, int index);
    void setFragmentTexture(const std::shared_ptr<Texture>& texture, int index);
    void setFragmentSamplerState(const std::shared_ptr<SamplerState>& sampler, int index);
    bool drawPrimitives(PrimitiveType type, int vertexStart, int vertexCount, int instanceCount = 1);
    // Vertices named by `indexCount` indices read from `indexBuffer` at `indexBufferOffset`, which
    // must be a multiple of the index width; the vertex function sees each index as its vertex id.
    // False (and nothing drawn) without a pipeline or index buffer, or when the indices would run
    // past the buffer's end.
    bool drawIndexedPrimitives(PrimitiveType type, int indexCount, IndexType indexType,
                               const std::shared_ptr<Buffer>& indexBuffer, std::size_t indexBufferOffset,
                               int instanceCount = 1);

private:
    friend class CommandBuffer;
    using Encoder::Encoder;
    void finish() override;
    std::uint32_t framebuffer_ = 0;
    RenderPassDescriptor pass_;
    int width_ = 0, height_ = 0;
    std::shared_ptr<RenderPipelineState> pipeline_;
};

class BlitCommandEncoder : public Encoder {
public:
    bool fillBuffer(const std::shared_ptr<Buffer>& buffer, std::size_t offset, std::size_t length,
                    std::uint8_t value);
    bool copyBuffer(const std::shared_ptr<Buffer>& source, std::size_t sourceOffset,
                    const std::shared_ptr<Buffer>& destination, std::size_t destinationOffset,
                    std::size_t size);
    bool copyTexture(const std::shared_ptr<Texture>& source, Origin sourceOrigin, Size size,
                     const std::shared_ptr<Texture>& destination, Origin destinationOrigin);
    bool generateMipmaps(const std::shared_ptr<Texture>& texture);

private:
    friend class CommandBuffer;
    using Encoder::Encoder;
};

enum class CommandBufferStatus { notEnqueued, committed, completed };

// Made by Device::makeCommandBuffer. Once committed, the device keeps the buffer alive until the
// GPU has finished it, so a caller may drop its reference right after commit, as with Metal.
class CommandBuffer : public std::enable_shared_from_this<CommandBuffer> {
public:
    ~CommandBuffer();
    CommandBuffer(const CommandBuffer&) = delete;
    CommandBuffer& operator=(const CommandBuffer&) = delete;

    // Each returns null when the encoder cannot be made (for example a render pass without an
    // attachment, or another encoder still open); the caller skips that pass.
    ComputeCommandEncoder* makeComputeCommandEncoder();
    RenderCommandEncoder* makeRenderCommandEncoder(const RenderPassDescriptor& pass);
    BlitCommandEncoder* makeBlitCommandEncoder();

    // Handlers run once the GPU has finished the buffer, on the device's thread, in commit order
    // across buffers: when the device next notices (its next makeCommandBuffer, any commit,
    // Device::pollCompletions) or in waitUntilCompleted. A handler added after completion runs at
    // once.
    void addCompletedHandler(std::function<void(CommandBuffer&)> handler);
    void commit();
    // Commits if needed, blocks until the GPU finished the work, then runs the completion handlers
    // (this buffer's and those of every buffer committed before it).
    void waitUntilCompleted();
    CommandBufferStatus status() const { return status_; }

    detail::Context& context() { return *ctx_; }
    void retain(std::vector<std::shared_ptr<void>>&& objects);
    void encoderEnded() { open_.reset(); }

private:
    friend class Device;
    friend struct detail::Context;
    explicit CommandBuffer(std::shared_ptr<detail::Context> ctx) : ctx_(std::move(ctx)) {}
    bool closeOpenEncoder();
    // Whether the fence has signalled; with `block`, waits until it has.
    bool finished(bool block);
    // Marks the buffer completed, runs its handlers and lets go of what the GPU was reading.
    void complete();
    std::shared_ptr<detail::Context> ctx_;
    std::unique_ptr<Encoder> open_;
    std::vector<std::unique_ptr<Encoder>> done_;
    std::vector<std::shared_ptr<void>> retained_;
    std::vector<std::function<void(CommandBuffer&)>> handlers_;
    void* fence_ = nullptr;
    CommandBufferStatus status_ = CommandBufferStatus::notEnqueued;
};

struct DeviceLimits {
    int maxTextureSize = 0;
    float minPointSize = 1, maxPointSize = 1;
    int maxComputeInvocations = 0;
    std::size_t maxStorageBlockSize = 0;
    // Records bound by value or by buffer range are also uniform blocks when they fit this.
    std::size_t maxUniformBlockSize = 0;
    // Bytes of video memory the device has for itself, where the driver says
    // (GL_NVX_gpu_memory_info); 0 when it does not, and on devices that share system memory.
    std::uint64_t dedicatedVideoMemory = 0;
};

class Device {
public:
    // A headless device (surfaceless EGL, else the first EGL device), or null with the reason.
    static std::unique_ptr<Device> makeHeadless(Error* error = nullptr);
    // A device of its own context that shares this device's buffers, textures, samplers, functions
    // and pipelines, so another thread can build and draw with it while this one is in use. Objects
    // it made may be used through this device once the other thread has finished with them (see
    // finish) and let its context go (releaseCurrentContext). Null, with the reason, when the
    // driver refuses the context.
    std::unique_ptr<Device> makeSharing(Error* error = nullptr) const;
    // Lets go of whatever context the calling thread has current, so that another thread may make
    // it current (a device's calls keep their context current on their thread between calls).
    static void releaseCurrentContext();
    // Waits until the GPU has done all work this device's context was given.
    void finish();
    // Waits for the buffers still in flight and runs their handlers.
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    const std::string& name() const;    // the renderer string, e.g. "llvmpipe (LLVM 15.0.6, 256 bits)"
    const std::string& version() const; // the version string, e.g. "4.5 (Core Profile) Mesa 22.3.6"
    const DeviceLimits& limits() const;
    // Bytes of the buffers and textures this device currently holds.
    std::size_t currentAllocatedSize() const;

    std::shared_ptr<Library> makeLibrary(std::string_view source, Error* error = nullptr);
    std::shared_ptr<ComputePipelineState> makeComputePipelineState(const std::shared_ptr<Function>& function,
                                                                   Error* error = nullptr);
    std::shared_ptr<RenderPipelineState> makeRenderPipelineState(const RenderPipelineDescriptor& descriptor,
                                                                 Error* error = nullptr);
    std::shared_ptr<Buffer> makeBuffer(std::size_t length, StorageMode mode = StorageMode::shared);
    std::shared_ptr<Buffer> makeBuffer(const void* bytes, std::size_t length,
                                       StorageMode mode = StorageMode::shared);
    std::shared_ptr<Texture> makeTexture(const TextureDescriptor& descriptor);
    std::shared_ptr<SamplerState> makeSamplerState(const SamplerDescriptor& descriptor);
    // Also completes the buffers the GPU finished since the last look (running their handlers).
    std::shared_ptr<CommandBuffer> makeCommandBuffer();

    // Completes the committed buffers the GPU has finished, without waiting, and runs their
    // handlers; returns how many. A frame loop that may stop committing calls this between frames.
    std::size_t pollCompletions();
    // Framebuffers the device keeps for render passes (one per attachment set in use, bounded).
    std::size_t framebufferCount() const;

    detail::Context& context() { return *ctx_; }

private:
    explicit Device(std::shared_ptr<detail::Context> ctx) : ctx_(std::move(ctx)) {}
    // A context on `display` (sharing with `shareContext` when it is not EGL_NO_CONTEXT), set up as
    // every device's is.
    static std::unique_ptr<Device> makeDevice(void* display, void* shareContext, Error* error);
    std::shared_ptr<detail::Context> ctx_;
};

// A BGRA8Unorm render target standing in for the drawable when frames are drawn off screen.
class OffscreenTarget {
public:
    OffscreenTarget(Device& device, int width, int height);
    bool valid() const { return texture_ != nullptr; }
    const std::shared_ptr<Texture>& texture() const { return texture_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // Remakes the texture at a new size; a failure keeps the old one.
    bool resize(int width, int height);
    // Top row first, 4 bytes per pixel in B, G, R, A order (QImage::Format_RGB32 on little-endian).
    bool readback(void* out, std::size_t bytesPerRow);
    std::vector<std::uint8_t> readback();

private:
    Device& device_;
    std::shared_ptr<Texture> texture_;
    int width_ = 0, height_ = 0;
};

} // namespace gpu
