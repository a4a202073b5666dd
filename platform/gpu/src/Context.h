#pragma once
// The EGL context behind a device and the GL state the layer keeps beside it. Private to the layer.

#include "gpu/Gpu.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <atomic>
#include <cstddef>
#include <string>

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
    // Records given by value (setBytes) are written here, each at a fresh aligned offset; when it
    // fills up the store is orphaned so draws still in flight keep their records.
    GLuint scratchBuffer = 0;
    std::size_t scratchSize = 256 * 1024;
    std::size_t scratchOffset = 0;
    std::size_t storageAlignment = 256;

    // Writes `data` into the scratch store and returns its offset there.
    std::size_t pushScratch(const void* data, std::size_t length);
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
