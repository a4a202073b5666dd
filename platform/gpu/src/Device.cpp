// Device creation through EGL without a window, and the context switching every call relies on.

#include "Context.h"
#include "gpu/Gpu.h"

#include <algorithm>

#include <cstring>

namespace gpu {
namespace detail {

// When the wanted context is already current, as in a nested scope, nothing is saved or switched,
// so the inner destructor does nothing and the outermost scope alone hands the thread back.
// Otherwise the state needed for the way back has to be read before the switch below, which
// replaces it. Check ok() before making GL calls, as the switch can fail.
CurrentScope::CurrentScope(Context& ctx) {
    EGLContext current = eglGetCurrentContext();
    if (current == ctx.context) {
        ok_ = true;
        return;
    }
    // eglBindAPI is per thread: a thread that never called it would otherwise get no desktop GL.
    previousApi_ = eglQueryAPI();
    if (current != EGL_NO_CONTEXT) {
        restore_ = true;
        previousDisplay_ = eglGetCurrentDisplay();
        previousContext_ = current;
        previousDraw_ = eglGetCurrentSurface(EGL_DRAW);
        previousRead_ = eglGetCurrentSurface(EGL_READ);
    }
    eglBindAPI(EGL_OPENGL_API);
    // EGL keeps one current context per API; with no host context to return to, desktop GL stays
    // bound so the next call finds our context current at once.
    ok_ = eglMakeCurrent(ctx.display, EGL_NO_SURFACE, EGL_NO_SURFACE, ctx.context) == EGL_TRUE;
}

// The API goes first, since the saved context belongs to previousApi_ and eglMakeCurrent is meant
// to act on that API's binding.
CurrentScope::~CurrentScope() {
    if (!restore_) return;
    eglBindAPI(previousApi_);
    eglMakeCurrent(previousDisplay_, previousDraw_, previousRead_, previousContext_);
}

// GL names can only be deleted with their context current, hence the inner block. It ends before
// the check below, so a host's context is back in place by then and only our own context gets
// unbound. makeDevice also lands here when it gives up early; names still 0 are ignored by the
// glDelete calls.
Context::~Context() {
    if (context == EGL_NO_CONTEXT) return;
    {
        CurrentScope scope(*this);
        if (scope.ok()) {
            deleteFramebuffers();
            glDeleteVertexArrays(1, &emptyVertexArray);
            glDeleteFramebuffers(1, &readFramebuffer);
            glDeleteBuffers(1, &scratchBuffer);
            releaseRetiredScratch();
        }
    }
    // A context that is still current would only be marked for destruction, so it is let go of
    // first.
    if (eglGetCurrentContext() == context)
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
    // The display is shared by every device of the process (EGL hands out one per platform), so
    // it is never terminated here.
}

// Needs the context current and leaves the scratch buffer bound to GL_SHADER_STORAGE_BUFFER. The
// returned offset belongs to scratchBuffer as it is after the call, so read that name afterwards,
// not before: a full buffer is replaced here.
std::size_t Context::pushScratch(const void* data, std::size_t length, std::size_t reserve) {
    // Both alignments are powers of two, so the larger one satisfies both.
    const std::size_t alignment = std::max(storageAlignment, uniformAlignment);
    reserve = std::max(reserve, length);
    // Rounds up to the next multiple: with alignment 256 an offset of 300 becomes 555 / 256 * 256
    // = 512, while 512 stays 512.
    std::size_t aligned = (scratchOffset + alignment - 1) / alignment * alignment;
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, scratchBuffer);
    // The size doubles only when the record alone exceeds a whole buffer: from 262144 bytes, a
    // reserve of 300000 gives 524288. If merely the rest of the buffer is too short, the fresh one
    // keeps the same size.
    if (aligned + reserve > scratchSize) {
        while (reserve > scratchSize) scratchSize *= 2;
        retiredScratch.push_back(scratchBuffer);
        glGenBuffers(1, &scratchBuffer);
        glBindBuffer(GL_SHADER_STORAGE_BUFFER, scratchBuffer);
        glBufferData(GL_SHADER_STORAGE_BUFFER, static_cast<GLsizeiptr>(scratchSize), nullptr, GL_STREAM_DRAW);
        aligned = 0;
    }
    // Only `length` bytes are written; the rest of the reserve holds no defined contents.
    glBufferSubData(GL_SHADER_STORAGE_BUFFER, static_cast<GLintptr>(aligned), static_cast<GLsizeiptr>(length),
                    data);
    // The end is left unaligned, since the next call rounds it up.
    scratchOffset = aligned + reserve;
    return aligned;
}

// The buffer still being filled is not in this list, so it and scratchOffset carry on unchanged.
// The context must be current.
void Context::releaseRetiredScratch() {
    if (retiredScratch.empty()) return;
    glDeleteBuffers(static_cast<GLsizei>(retiredScratch.size()), retiredScratch.data());
    retiredScratch.clear();
}

FormatInfo formatInfo(PixelFormat format) {
    switch (format) {
        // Storage is plain RGBA8; GL_BGRA describes only the byte order of client memory, so GL
        // swaps red and blue during transfers.
        case PixelFormat::bgra8Unorm:
            return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4};
        case PixelFormat::rgba8Unorm:
            return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4};
        case PixelFormat::rgba16Float:
            return {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8};
        case PixelFormat::rg16Float:
            return {GL_RG16F, GL_RG, GL_HALF_FLOAT, 4};
        case PixelFormat::r16Float:
            return {GL_R16F, GL_RED, GL_HALF_FLOAT, 2};
        case PixelFormat::r32Float:
            return {GL_R32F, GL_RED, GL_FLOAT, 4};
        case PixelFormat::r8Unorm:
        // Alpha-only data shares the R8 layout, so its value is stored in the red channel.
        case PixelFormat::a8Unorm:
            return {GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1};
        case PixelFormat::invalid:
            break;
    }
    // An invalid format yields zero bytes per pixel, which bytesPerPixel passes on; check before
    // dividing by it.
    return {0, 0, 0, 0};
}

} // namespace detail

std::size_t bytesPerPixel(PixelFormat format) { return detail::formatInfo(format).bytes; }

namespace {

// Tries surfaceless Mesa, then the first enumerated EGL device. A display is returned only once
// initialised; initialising one that another device already uses is harmless.
EGLDisplay openHeadlessDisplay() {
    if (epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) {
        EGLDisplay display =
            eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr)) return display;
    }
    if (epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_EXT_platform_device") &&
        epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_EXT_device_enumeration")) {
        EGLDeviceEXT devices[8];
        EGLint count = 0;
        if (eglQueryDevicesEXT(8, devices, &count) && count > 0) {
            EGLDisplay display = eglGetPlatformDisplayEXT(EGL_PLATFORM_DEVICE_EXT, devices[0], nullptr);
            if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr)) return display;
        }
    }
    return EGL_NO_DISPLAY;
}

} // namespace

std::unique_ptr<Device> Device::makeHeadless(Error* error) {
    EGLDisplay display = openHeadlessDisplay();
    if (display == EGL_NO_DISPLAY) {
        setError(error, "no EGL display: neither surfaceless Mesa nor an EGL device is available");
        return nullptr;
    }
    // makeDevice passes no config and CurrentScope passes no surfaces, so both abilities are
    // checked up front to give a precise error.
    if (!epoxy_has_egl_extension(display, "EGL_KHR_no_config_context") &&
        !epoxy_has_egl_extension(display, "EGL_MESA_configless_context")) {
        setError(error, "EGL display cannot make a context without a config");
        return nullptr;
    }
    if (!epoxy_has_egl_extension(display, "EGL_KHR_surfaceless_context")) {
        setError(error, "EGL display cannot make a context current without a surface");
        return nullptr;
    }

    return makeDevice(display, EGL_NO_CONTEXT, error);
}

// The display must already be initialised. A share context of EGL_NO_CONTEXT gives a device with
// objects of its own.
std::unique_ptr<Device> Device::makeDevice(void* displayHandle, void* shareContext, Error* error) {
    const auto display = static_cast<EGLDisplay>(displayHandle);
    // eglCreateContext makes a context for whichever API the thread has bound.
    eglBindAPI(EGL_OPENGL_API);
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                 4,
                                 EGL_CONTEXT_MINOR_VERSION,
                                 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                 EGL_NONE};
    EGLContext context =
        eglCreateContext(display, EGL_NO_CONFIG_KHR, static_cast<EGLContext>(shareContext), attributes);
    if (context == EGL_NO_CONTEXT) {
        setError(error, "EGL could not make an OpenGL 4.3 core context");
        return nullptr;
    }

    auto ctx = std::make_shared<detail::Context>();
    ctx->display = display;
    // From here ctx owns the context, so every early return below destroys it through ~Context.
    // The scope is declared later and therefore ends first.
    ctx->context = context;
    detail::CurrentScope scope(*ctx);
    if (!scope.ok()) {
        setError(error, "EGL could not make the context current without a surface");
        return nullptr;
    }

    // Epoxy encodes 4.5 as 45. A 4.3 context passes if it offers both extensions, which became
    // core in 4.5 and 4.4.
    const int version = epoxy_gl_version();
    const bool clipControl = version >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control");
    const bool bufferStorage = version >= 44 || epoxy_has_gl_extension("GL_ARB_buffer_storage");
    if (version < 43 || !clipControl || !bufferStorage) {
        setError(error,
                 "OpenGL context lacks compute shaders, storage buffers, clip control or buffer storage");
        return nullptr;
    }

    auto text = [](GLenum name) {
        const GLubyte* s = glGetString(name);
        // glGetString can return null, from which a std::string must not be built.
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string();
    };
    ctx->renderer = text(GL_RENDERER);
    ctx->version = text(GL_VERSION);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &ctx->limits.maxTextureSize);
    GLfloat pointRange[2] = {1, 1};
    glGetFloatv(GL_POINT_SIZE_RANGE, pointRange);
    ctx->limits.minPointSize = pointRange[0];
    ctx->limits.maxPointSize = pointRange[1];
    glGetIntegerv(GL_MAX_COMPUTE_WORK_GROUP_INVOCATIONS, &ctx->limits.maxComputeInvocations);
    GLint64 blockSize = 0;
    glGetInteger64v(GL_MAX_SHADER_STORAGE_BLOCK_SIZE, &blockSize);
    ctx->limits.maxStorageBlockSize = static_cast<std::size_t>(blockSize);
    GLint alignment = 256;
    glGetIntegerv(GL_SHADER_STORAGE_BUFFER_OFFSET_ALIGNMENT, &alignment);
    // A zero here would make pushScratch divide by zero.
    ctx->storageAlignment = static_cast<std::size_t>(alignment > 0 ? alignment : 256);
    GLint uniformAlignment = 0;
    glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &uniformAlignment);
    ctx->uniformAlignment = static_cast<std::size_t>(uniformAlignment > 0 ? uniformAlignment : 256);
    GLint64 uniformBlockSize = 0;
    glGetInteger64v(GL_MAX_UNIFORM_BLOCK_SIZE, &uniformBlockSize);
    ctx->limits.maxUniformBlockSize = static_cast<std::size_t>(uniformBlockSize > 0 ? uniformBlockSize : 0);
    if (epoxy_has_gl_extension("GL_NVX_gpu_memory_info")) {
        GLint kib = 0;
        // Clears older errors so that the check after the query speaks for that query alone.
        while (glGetError() != GL_NO_ERROR) {
        }
        glGetIntegerv(GL_GPU_MEMORY_INFO_DEDICATED_VIDMEM_NVX, &kib);
        // The driver reports KiB. Widening before multiplying matters: 8388608 KiB is 8589934592
        // bytes, beyond 32 bits.
        if (glGetError() == GL_NO_ERROR && kib > 0)
            ctx->limits.dedicatedVideoMemory = std::uint64_t(kib) * 1024u;
    }

    // Metal's conventions: NDC y = +1 is texture row 0, depth runs 0..1. Every other place the
    // y axis shows (fragment coordinates, viewports, scissors, uploads, readback) follows from it.
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    // Lets the vertex shader set the point size.
    glEnable(GL_PROGRAM_POINT_SIZE);
    glDisable(GL_DITHER);
    glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    // Vertex functions pull their data from buffers; an empty vertex array stays bound.
    glGenVertexArrays(1, &ctx->emptyVertexArray);
    // Core profile refuses to draw without a bound vertex array. Vertex arrays and framebuffers
    // are not shared between contexts, so each device makes its own.
    glBindVertexArray(ctx->emptyVertexArray);
    glGenFramebuffers(1, &ctx->readFramebuffer);
    glGenBuffers(1, &ctx->scratchBuffer);
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, ctx->scratchBuffer);
    // The store must match scratchSize, which pushScratch trusts when checking for room.
    glBufferData(GL_SHADER_STORAGE_BUFFER, static_cast<GLsizeiptr>(ctx->scratchSize), nullptr,
                 GL_STREAM_DRAW);
    // Rows are tightly packed: at GL's default of 4, a 3-pixel R8 row would take 4 bytes instead
    // of 3.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    return std::unique_ptr<Device>(new Device(std::move(ctx)));
}

// Textures and buffers are visible to both devices, while scratch space, cached framebuffers and
// in-flight buffers stay separate.
std::unique_ptr<Device> Device::makeSharing(Error* error) const {
    return makeDevice(ctx_->display, ctx_->context, error);
}

// Acts on whatever context the calling thread has current, even a host's. A context can be current
// on one thread at a time, and CurrentScope may leave ours current, so release it here before
// another thread uses the device.
void Device::releaseCurrentContext() {
    EGLDisplay display = eglGetCurrentDisplay();
    if (display != EGL_NO_DISPLAY) eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

// Blocks until the GL work issued in this context is done, but runs no completion handlers.
void Device::finish() {
    detail::CurrentScope scope(*ctx_);
    if (scope.ok()) glFinish();
}

// These getters read values stored at creation, so they need no current context.
const std::string& Device::name() const { return ctx_->renderer; }
const std::string& Device::version() const { return ctx_->version; }

const DeviceLimits& Device::limits() const { return ctx_->limits; }

std::size_t Device::currentAllocatedSize() const { return ctx_->allocated.load(); }

} // namespace gpu
