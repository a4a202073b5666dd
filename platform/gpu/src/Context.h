#pragma once
// The EGL context behind a device and the GL state the layer keeps beside it. Private to the layer.

#include "gpu/Gpu.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace gpu::detail {

struct Context {
    ~Context();

    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    std::string renderer;
    std::string version;
    DeviceLimits limits;
    std::atomic<std::size_t> allocated{0};

    GLuint emptyVertexArray = 0;
    GLuint readFramebuffer = 0;
    // Records given by value (setBytes) are written here, each at a fresh aligned offset. When it
    // fills up, writing goes on in a fresh buffer: records bound earlier in the same pass still
    // point at the old one (re-specifying its store would leave those bindings on uninitialised
    // bytes), so the old buffer is only let go once that pass has ended.
    GLuint scratchBuffer = 0;
    std::vector<GLuint> retiredScratch;
    std::size_t scratchSize = 256 * 1024;
    std::size_t scratchOffset = 0;
    std::size_t storageAlignment = 256;
    std::size_t uniformAlignment = 256;

    // Writes `data` into the scratch store at an offset both a storage and a uniform block may
    // start at, keeping `reserve` (at least `length`) bytes there, and returns the offset.
    std::size_t pushScratch(const void* data, std::size_t length, std::size_t reserve);
    // Deletes the scratch buffers filled up during a pass; called when the pass ends. Draws already
    // issued keep their data (the driver holds a store until the work using it is done).
    void releaseRetiredScratch();

    // ---- completion of committed command buffers

    // Committed command buffers, oldest first, held until their fences are seen signalled (as a
    // Metal queue keeps a committed buffer alive until it completed).
    std::deque<std::shared_ptr<CommandBuffer>> inFlight;
    // Set while handlers run: a handler that commits or polls must not complete buffers beneath us.
    bool completing = false;
    // Cleared when the device goes; later commits then complete at once, since nobody would poll.
    bool deviceAlive = true;

    // Completes, in commit order, every in-flight buffer whose fence has signalled (with `block`,
    // waits for all of them), stopping before `stopAt`. Runs their handlers on this thread.
    // Returns how many completed.
    std::size_t completeFinished(bool block, const CommandBuffer* stopAt = nullptr);

    // ---- render pass framebuffers, kept per attachment set

    struct FramebufferKey {
        std::array<GLuint, maxColorAttachments> textures{};
        std::array<int, maxColorAttachments> levels{};
        bool operator==(const FramebufferKey&) const = default;
    };
    struct CachedFramebuffer {
        FramebufferKey key;
        GLuint name = 0;
        std::uint64_t lastUse = 0;
    };
    // A frame uses a handful of attachment sets; past this many the least recently used goes.
    static constexpr std::size_t maxFramebuffers = 32;
    std::vector<CachedFramebuffer> framebuffers;
    std::uint64_t framebufferUses = 0;

    // The complete framebuffer for the pass's attachments, bound for drawing, or 0.
    GLuint bindFramebuffer(const RenderPassDescriptor& pass);
    // Drops the framebuffers a texture is attached to, before its name is freed (and maybe reused).
    void forgetTexture(GLuint texture);
    void deleteFramebuffers();
};

// Makes the device's context current for the scope's work. A context that was current before
// (a host's own GL work) is made current again afterwards; with none before, ours stays current,
// which spares a make-current on every call.
class CurrentScope {
public:
    explicit CurrentScope(Context& ctx);
    ~CurrentScope();
    CurrentScope(const CurrentScope&) = delete;
    CurrentScope& operator=(const CurrentScope&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
    bool restore_ = false;
    EGLenum previousApi_ = EGL_NONE;
    EGLDisplay previousDisplay_ = EGL_NO_DISPLAY;
    EGLContext previousContext_ = EGL_NO_CONTEXT;
    EGLSurface previousDraw_ = EGL_NO_SURFACE;
    EGLSurface previousRead_ = EGL_NO_SURFACE;
};

struct FormatInfo {
    GLenum internalFormat;
    GLenum format;
    GLenum type;
    std::size_t bytes;
};
FormatInfo formatInfo(PixelFormat format);

} // namespace gpu::detail

namespace gpu {

inline void setError(Error* error, std::string message) {
    if (error) error->message = std::move(message);
}

} // namespace gpu
