// Command buffers and encoders. Encoders issue GL commands as they are encoded; a command buffer's
// commit places a fence, and the buffer completes (running its handlers) once the device sees the
// fence signalled: when polled, at the next command buffer or commit, or in waitUntilCompleted.

#include "Context.h"
#include "gpu/Gpu.h"

#include <algorithm>
#include <cstdint>

namespace gpu {
namespace {

// GL binding numbers are shared by all stages, so fragment bindings are shifted up to keep them
// off the vertex ones: vertex index 2 is slot 2, fragment index 2 is slot 10. Vertex indices must
// stay below 8 for this to hold, and shaders must declare the shifted numbers.
constexpr int fragmentSlotBase = 8;

// Each case returns, and the switch has no default, so a compiler can warn when an enumerator is
// added without a mapping. The return after it serves only values outside the enumeration.
GLenum blendOperation(BlendOperation op) {
    switch (op) {
        case BlendOperation::add:
            return GL_FUNC_ADD;
        case BlendOperation::subtract:
            return GL_FUNC_SUBTRACT;
        case BlendOperation::reverseSubtract:
            return GL_FUNC_REVERSE_SUBTRACT;
        case BlendOperation::min:
            return GL_MIN;
        case BlendOperation::max:
            return GL_MAX;
    }
    return GL_FUNC_ADD;
}

// The source1 factors read the fragment function's second colour output (dual-source blending);
// the blendColor and blendAlpha factors read GL's constant blend colour, which nothing in these
// encoders sets.
GLenum blendFactor(BlendFactor f) {
    switch (f) {
        case BlendFactor::zero:
            return GL_ZERO;
        case BlendFactor::one:
            return GL_ONE;
        case BlendFactor::sourceColor:
            return GL_SRC_COLOR;
        case BlendFactor::oneMinusSourceColor:
            return GL_ONE_MINUS_SRC_COLOR;
        case BlendFactor::sourceAlpha:
            return GL_SRC_ALPHA;
        case BlendFactor::oneMinusSourceAlpha:
            return GL_ONE_MINUS_SRC_ALPHA;
        case BlendFactor::destinationColor:
            return GL_DST_COLOR;
        case BlendFactor::oneMinusDestinationColor:
            return GL_ONE_MINUS_DST_COLOR;
        case BlendFactor::destinationAlpha:
            return GL_DST_ALPHA;
        case BlendFactor::oneMinusDestinationAlpha:
            return GL_ONE_MINUS_DST_ALPHA;
        case BlendFactor::sourceAlphaSaturated:
            return GL_SRC_ALPHA_SATURATE;
        case BlendFactor::blendColor:
            return GL_CONSTANT_COLOR;
        case BlendFactor::oneMinusBlendColor:
            return GL_ONE_MINUS_CONSTANT_COLOR;
        case BlendFactor::blendAlpha:
            return GL_CONSTANT_ALPHA;
        case BlendFactor::oneMinusBlendAlpha:
            return GL_ONE_MINUS_CONSTANT_ALPHA;
        case BlendFactor::source1Color:
            return GL_SRC1_COLOR;
        case BlendFactor::oneMinusSource1Color:
            return GL_ONE_MINUS_SRC1_COLOR;
        case BlendFactor::source1Alpha:
            return GL_SRC1_ALPHA;
        case BlendFactor::oneMinusSource1Alpha:
            return GL_ONE_MINUS_SRC1_ALPHA;
    }
    return GL_ONE;
}

GLenum primitiveMode(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::point:
            return GL_POINTS;
        case PrimitiveType::line:
            return GL_LINES;
        case PrimitiveType::lineStrip:
            return GL_LINE_STRIP;
        case PrimitiveType::triangle:
            return GL_TRIANGLES;
        case PrimitiveType::triangleStrip:
            return GL_TRIANGLE_STRIP;
    }
    return GL_TRIANGLES;
}

} // namespace

// ---- shared binding tables

void Encoder::endEncoding() {
    // The order below matters. finish() needs the context current, the retained objects must move
    // to the command buffer while the encoder still exists, and closing comes last. If the context
    // cannot be made current, the GL work is skipped but the encoder still closes, so the command
    // buffer can go on.
    if (ended_) return;
    ended_ = true;
    {
        detail::CurrentScope scope(cb_.context());
        if (scope.ok()) {
            finish();
            cb_.context().releaseRetiredScratch();
        }
    }
    cb_.retain(std::move(retained_));
    // This resets the command buffer's owning pointer and so destroys this encoder. No member may
    // be touched afterwards, and a caller's pointer to the encoder is dead once endEncoding
    // returns.
    cb_.encoderEnded();
}

namespace {
// A block holding a vec4 has a data size rounded up to 16 bytes, so a record sent without its
// tail padding is bound with that rounding.
std::size_t uniformRange(std::size_t length) { return (length + 15) / 16 * 16; }
} // namespace

// Every record binding is both a storage block and a uniform block at the same binding number (GL
// keeps the two binding spaces apart): shaders read per-pixel records through uniform blocks,
// which are many times faster on software rasterisers, and arrays and written records through
// storage blocks.
void Encoder::bindBuffer(const std::shared_ptr<Buffer>& buffer, std::size_t offset, int binding) {
    detail::CurrentScope scope(cb_.context());
    if (!scope.ok() || binding < 0) return;
    const auto slot = static_cast<GLuint>(binding);
    // An offset equal to the length counts as no buffer too, since GL refuses an empty range. Both
    // binding spaces are cleared, so a shader cannot go on reading what an earlier call bound
    // here.
    if (!buffer || offset >= buffer->length()) {
        glBindBufferBase(GL_SHADER_STORAGE_BUFFER, slot, 0);
        glBindBufferBase(GL_UNIFORM_BUFFER, slot, 0);
        return;
    }
    const std::size_t length = buffer->length() - offset;
    glBindBufferRange(GL_SHADER_STORAGE_BUFFER, slot, buffer->glName(), static_cast<GLintptr>(offset),
                      static_cast<GLsizeiptr>(length));
    auto& ctx = cb_.context();
    // A buffer's range ends with the buffer, so it is never rounded past it.
    const std::size_t range = std::min(uniformRange(length), length);
    // GL accepts a uniform range only at an aligned offset and up to a maximum size. When either
    // test fails, the uniform slot is emptied instead of keeping a stale binding, and the data is
    // reachable through the storage block alone. With 100 bytes left, the rounded 112 is cut back
    // to 100.
    if (offset % ctx.uniformAlignment == 0 && range <= ctx.limits.maxUniformBlockSize)
        glBindBufferRange(GL_UNIFORM_BUFFER, slot, buffer->glName(), static_cast<GLintptr>(offset),
                          static_cast<GLsizeiptr>(range));
    else
        glBindBufferBase(GL_UNIFORM_BUFFER, slot, 0);
    // GL holds only a name, so this reference keeps the buffer from being freed while the GPU may
    // still read it. It passes to the command buffer in endEncoding().
    retained_.push_back(buffer);
}

void Encoder::bindBytes(const void* data, std::size_t length, int binding) {
    detail::CurrentScope scope(cb_.context());
    // Null or empty data leaves the slot's earlier binding in place, unlike bindBuffer, which
    // clears it.
    if (!scope.ok() || !data || length == 0 || binding < 0) return;
    auto& ctx = cb_.context();
    const auto slot = static_cast<GLuint>(binding);
    const std::size_t range = uniformRange(length);
    // The scratch space is asked for at the rounded size, so a 20-byte record gets a 32-byte range
    // for its uniform block. The storage block is bound with the exact 20 bytes, because a shader
    // derives the length of an unsized array from the bound range. Read scratchBuffer only after
    // this call, so that the offset and the buffer name belong together.
    const std::size_t offset = ctx.pushScratch(data, length, range);
    glBindBufferRange(GL_SHADER_STORAGE_BUFFER, slot, ctx.scratchBuffer, static_cast<GLintptr>(offset),
                      static_cast<GLsizeiptr>(length));
    if (range <= ctx.limits.maxUniformBlockSize)
        glBindBufferRange(GL_UNIFORM_BUFFER, slot, ctx.scratchBuffer, static_cast<GLintptr>(offset),
                          static_cast<GLsizeiptr>(range));
    else
        glBindBufferBase(GL_UNIFORM_BUFFER, slot, 0);
}

void Encoder::bindTexture(const std::shared_ptr<Texture>& texture, int unit, bool asImage) {
    detail::CurrentScope scope(cb_.context());
    if (!scope.ok() || unit < 0) return;
    // Unit 0 is made active again after the bind, because other code, such as generateMipmaps,
    // binds to whichever unit is active. A null texture empties the unit.
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(GL_TEXTURE_2D, texture ? texture->glName() : 0);
    glActiveTexture(GL_TEXTURE0);
    // A writable texture on a compute encoder is bound twice under the same number, as a sampled
    // texture and as an image, so a kernel can declare either. Only level 0 is reachable through
    // the image.
    if (asImage && texture && (texture->usage() & TextureUsage::shaderWrite))
        glBindImageTexture(static_cast<GLuint>(unit), texture->glName(), 0, GL_FALSE, 0, GL_READ_WRITE,
                           detail::formatInfo(texture->pixelFormat()).internalFormat);
    if (texture) retained_.push_back(texture);
}

void Encoder::bindSampler(const std::shared_ptr<SamplerState>& sampler, int unit) {
    detail::CurrentScope scope(cb_.context());
    if (!scope.ok() || unit < 0) return;
    // With sampler 0 bound, GL falls back to the filter and wrap settings stored in the texture
    // itself.
    glBindSampler(static_cast<GLuint>(unit), sampler ? sampler->glName() : 0);
    if (sampler) retained_.push_back(sampler);
}

// ---- compute

void ComputeCommandEncoder::setComputePipelineState(const std::shared_ptr<ComputePipelineState>& pipeline) {
    // Nothing is sent to GL here; the program is selected at dispatch. A null pipeline replaces
    // the current one, so later dispatches return false.
    pipeline_ = pipeline;
    if (pipeline) retained_.push_back(pipeline);
}
void ComputeCommandEncoder::setBuffer(const std::shared_ptr<Buffer>& buffer, std::size_t offset, int index) {
    bindBuffer(buffer, offset, index);
}
void ComputeCommandEncoder::setBytes(const void* data, std::size_t length, int index) {
    bindBytes(data, length, index);
}
void ComputeCommandEncoder::setTexture(const std::shared_ptr<Texture>& texture, int index) {
    bindTexture(texture, index, true);
}
void ComputeCommandEncoder::setSamplerState(const std::shared_ptr<SamplerState>& sampler, int index) {
    bindSampler(sampler, index);
}

bool ComputeCommandEncoder::dispatchThreadgroups(Size groups, Size threads) {
    if (ended_ || !pipeline_) return false;
    const Size local = pipeline_->threadgroupSize();
    // The group size is fixed in the compiled kernel and glDispatchCompute has no argument for it,
    // so the caller's value can only be checked. A mismatch would otherwise cover a different
    // number of threads than the caller counted on.
    if (threads.width != local.width || threads.height != local.height || threads.depth != local.depth)
        return false;
    // An empty grid such as 4 x 0 x 1 is a success with nothing to do, so callers need not test
    // for it. The pipeline and group size are checked first and can still give false.
    if (groups.width < 1 || groups.height < 1 || groups.depth < 1) return true;
    detail::CurrentScope scope(cb_.context());
    if (!scope.ok()) return false;
    glUseProgram(pipeline_->glProgram());
    glDispatchCompute(static_cast<GLuint>(groups.width), static_cast<GLuint>(groups.height),
                      static_cast<GLuint>(groups.depth));
    // Metal's serial encoders let each dispatch see the previous one's writes.
    glMemoryBarrier(GL_ALL_BARRIER_BITS);
    return true;
}

// ---- render

void RenderCommandEncoder::setRenderPipelineState(const std::shared_ptr<RenderPipelineState>& pipeline) {
    // A null pipeline is ignored and the earlier one stays in use, unlike on the compute encoder.
    if (ended_ || !pipeline) return;
    detail::CurrentScope scope(cb_.context());
    if (!scope.ok()) return;
    pipeline_ = pipeline;
    retained_.push_back(pipeline);
    glUseProgram(pipeline->glProgram());
    const auto& attachments = pipeline->descriptor().colorAttachments;
    // Blend and mask settings belong to the context and outlive a pipeline, so all slots are
    // written, unused ones included. Otherwise blending switched on by the previous pipeline would
    // carry over. The draw calls select only the program again and rely on what is set here.
    for (int i = 0; i < maxColorAttachments; ++i) {
        const auto& a = attachments[static_cast<std::size_t>(i)];
        const auto slot = static_cast<GLuint>(i);
        if (a.blendingEnabled) {
            glEnablei(GL_BLEND, slot);
            glBlendEquationSeparatei(slot, blendOperation(a.rgbBlendOperation),
                                     blendOperation(a.alphaBlendOperation));
            glBlendFuncSeparatei(
                slot, blendFactor(a.sourceRGBBlendFactor), blendFactor(a.destinationRGBBlendFactor),
                blendFactor(a.sourceAlphaBlendFactor), blendFactor(a.destinationAlphaBlendFactor));
        } else {
            glDisablei(GL_BLEND, slot);
        }
        // A mask of 9 is red (8) plus alpha (1), so green and blue in the attachment keep their
        // values.
        glColorMaski(slot, (a.writeMask & ColorWriteMask::red) != 0,
                     (a.writeMask & ColorWriteMask::green) != 0, (a.writeMask & ColorWriteMask::blue) != 0,
                     (a.writeMask & ColorWriteMask::alpha) != 0);
    }
}

// The float form keeps fractional origins and sizes, which the integer glViewport could not take.
// makeRenderCommandEncoder starts each pass with the whole attachment and depth 0 to 1, so calling
// this is optional.
void RenderCommandEncoder::setViewport(const Viewport& v) {
    detail::CurrentScope scope(cb_.context());
    if (!scope.ok() || ended_) return;
    // Row 0 is the top of the attachment, so Metal's top-left origin is GL's origin as it stands.
    glViewportIndexedf(0, static_cast<float>(v.originX), static_cast<float>(v.originY),
                       static_cast<float>(v.width), static_cast<float>(v.height));
    glDepthRangef(static_cast<float>(v.znear), static_cast<float>(v.zfar));
}

void RenderCommandEncoder::setScissorRect(const ScissorRect& r) {
    detail::CurrentScope scope(cb_.context());
    if (!scope.ok() || ended_) return;
    // The size is limited to what remains right of x and below y. On a target 100 wide, x = 80
    // with width 40 gives a width of 20. A negative width or height becomes 0, as glScissor
    // rejects negative sizes; an empty rectangle lets no pixel through.
    const int x = std::clamp(r.x, 0, width_), y = std::clamp(r.y, 0, height_);
    const int w = std::clamp(r.width, 0, width_ - x), h = std::clamp(r.height, 0, height_ - y);
    // The test stays on for the later draws of this pass and is switched off again in finish().
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, w, h);
}

void RenderCommandEncoder::setVertexBuffer(const std::shared_ptr<Buffer>& buffer, std::size_t offset,
                                           int index) {
    bindBuffer(buffer, offset, index);
}
void RenderCommandEncoder::setVertexBytes(const void* data, std::size_t length, int index) {
    bindBytes(data, length, index);
}
void RenderCommandEncoder::setVertexTexture(const std::shared_ptr<Texture>& texture, int index) {
    bindTexture(texture, index, false);
}
void RenderCommandEncoder::setVertexSamplerState(const std::shared_ptr<SamplerState>& sampler, int index) {
    bindSampler(sampler, index);
}
void RenderCommandEncoder::setFragmentBuffer(const std::shared_ptr<Buffer>& buffer, std::size_t offset,
                                             int index) {
    bindBuffer(buffer, offset, fragmentSlotBase + index);
}
void RenderCommandEncoder::setFragmentBytes(const void* data, std::size_t length, int index) {
    bindBytes(data, length, fragmentSlotBase + index);
}
void RenderCommandEncoder::setFragmentTexture(const std::shared_ptr<Texture>& texture, int index) {
    bindTexture(texture, fragmentSlotBase + index, false);
}
void RenderCommandEncoder::setFragmentSamplerState(const std::shared_ptr<SamplerState>& sampler, int index) {
    bindSampler(sampler, fragmentSlotBase + index);
}

bool RenderCommandEncoder::drawPrimitives(PrimitiveType type, int vertexStart, int vertexCount,
                                          int instanceCount) {
    // Negative counts are errors and give false, while zero counts are a valid draw of nothing and
    // give true.
    if (ended_ || !pipeline_ || vertexStart < 0 || vertexCount < 0 || instanceCount < 0) return false;
    if (vertexCount == 0 || instanceCount == 0) return true;
    detail::CurrentScope scope(cb_.context());
    if (!scope.ok()) return false;
    glUseProgram(pipeline_->glProgram());
    glDrawArraysInstanced(primitiveMode(type), vertexStart, vertexCount, instanceCount);
    return true;
}

bool RenderCommandEncoder::drawIndexedPrimitives(PrimitiveType type, int indexCount, IndexType indexType,
                                                 const std::shared_ptr<Buffer>& indexBuffer,
                                                 std::size_t indexBufferOffset, int instanceCount) {
    if (ended_ || !pipeline_ || !indexBuffer || indexCount < 0 || instanceCount < 0) return false;
    const std::size_t width = indexType == IndexType::uint16 ? 2 : 4;
    const std::size_t length = indexBuffer->length();
    // The offset is compared with the length before the subtraction, so the unsigned difference
    // cannot wrap, and dividing avoids a multiplication that could overflow. For 100 bytes, offset
    // 4 and 32-bit indices, (100 - 4) / 4 allows 24 indices; 25 are refused.
    if (indexBufferOffset % width != 0 || indexBufferOffset > length ||
        static_cast<std::size_t>(indexCount) > (length - indexBufferOffset) / width)
        return false;
    if (indexCount == 0 || instanceCount == 0) return true;
    detail::CurrentScope scope(cb_.context());
    if (!scope.ok()) return false;
    glUseProgram(pipeline_->glProgram());
    // The element buffer is state of the layer's one vertex array; it is let go after the draw so
    // the array never names a buffer that has since been freed.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer->glName());
    // With an element buffer bound, GL reads the pointer argument as a byte offset into that
    // buffer, hence the cast from an integer.
    glDrawElementsInstanced(
        primitiveMode(type), indexCount, indexType == IndexType::uint16 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
        reinterpret_cast<const void*>(static_cast<std::uintptr_t>(indexBufferOffset)), instanceCount);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    retained_.push_back(indexBuffer);
    return true;
}

// Called from endEncoding() with the context already current, so it opens no scope of its own.
void RenderCommandEncoder::finish() {
    GLenum discard[maxColorAttachments];
    GLsizei discardCount = 0;
    for (int i = 0; i < maxColorAttachments; ++i) {
        const auto& a = pass_.colorAttachments[static_cast<std::size_t>(i)];
        // Attachments whose result nobody wants are reported to the driver, which may then drop
        // their contents. Later passes must not load them.
        if (a.texture && a.storeAction == StoreAction::dontCare)
            discard[discardCount++] = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i);
    }
    // This acts on the framebuffer bound for drawing, so it has to come before the unbinding
    // below.
    if (discardCount > 0) glInvalidateFramebuffer(GL_DRAW_FRAMEBUFFER, discardCount, discard);
    glDisable(GL_SCISSOR_TEST);
    // The framebuffer stays with the device for the next pass on the same attachments.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    framebuffer_ = 0;
    // Fragment functions may write buffers and images that later passes read.
    glMemoryBarrier(GL_ALL_BARRIER_BITS);
}

// ---- blit

bool BlitCommandEncoder::fillBuffer(const std::shared_ptr<Buffer>& buffer, std::size_t offset,
                                    std::size_t length, std::uint8_t value) {
    // Testing the offset first keeps the subtraction from wrapping, and comparing with the
    // remainder avoids adding offset and length, which could overflow. With 64 bytes and offset
    // 48, up to 16 bytes can be filled.
    if (ended_ || !buffer || offset > buffer->length() || length > buffer->length() - offset) return false;
    detail::CurrentScope scope(cb_.context());
    if (!scope.ok()) return false;
    glBindBuffer(GL_COPY_WRITE_BUFFER, buffer->glName());
    glClearBufferSubData(GL_COPY_WRITE_BUFFER, GL_R8UI, static_cast<GLintptr>(offset),
                         static_cast<GLsizeiptr>(length), GL_RED_INTEGER, GL_UNSIGNED_BYTE, &value);
    glMemoryBarrier(GL_ALL_BARRIER_BITS);
    retained_.push_back(buffer);
    return true;
}

bool BlitCommandEncoder::copyBuffer(const std::shared_ptr<Buffer>& source, std::size_t sourceOffset,
                                    const std::shared_ptr<Buffer>& destination, std::size_t destinationOffset,
                                    std::size_t size) {
    // Each side is checked as in fillBuffer: first the offset, then the size against what is left
    // after it. Nothing is copied unless both ranges fit.
    if (ended_ || !source || !destination || sourceOffset > source->length() ||
        size > source->length() - sourceOffset || destinationOffset > destination->length() ||
        size > destination->length() - destinationOffset)
        return false;
    detail::CurrentScope scope(cb_.context());
    if (!scope.ok()) return false;
    glBindBuffer(GL_COPY_READ_BUFFER, source->glName());
    glBindBuffer(GL_COPY_WRITE_BUFFER, destination->glName());
    glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(sourceOffset),
                        static_cast<GLintptr>(destinationOffset), static_cast<GLsizeiptr>(size));
    glMemoryBarrier(GL_ALL_BARRIER_BITS);
    retained_.push_back(source);
    retained_.push_back(destination);
    return true;
}

bool BlitCommandEncoder::copyTexture(const std::shared_ptr<Texture>& source, Origin sourceOrigin, Size size,
                                     const std::shared_ptr<Texture>& destination, Origin destinationOrigin) {
    // Bounds are written as origin against texture size minus copy size, which avoids overflow in
    // origin plus size. For a 64-wide texture and a 32-wide copy, x may be at most 32. A copy
    // wider than the texture makes the right side negative and is refused, since origins are at
    // least 0.
    if (ended_ || !source || !destination || source->pixelFormat() != destination->pixelFormat() ||
        size.width < 1 || size.height < 1 || sourceOrigin.x < 0 || sourceOrigin.y < 0 ||
        destinationOrigin.x < 0 || destinationOrigin.y < 0 || sourceOrigin.x > source->width() - size.width ||
        sourceOrigin.y > source->height() - size.height ||
        destinationOrigin.x > destination->width() - size.width ||
        destinationOrigin.y > destination->height() - size.height)
        return false;
    detail::CurrentScope scope(cb_.context());
    if (!scope.ok()) return false;
    // Copies level 0 only and a single layer, so size.depth has no effect.
    glCopyImageSubData(source->glName(), GL_TEXTURE_2D, 0, sourceOrigin.x, sourceOrigin.y, 0,
                       destination->glName(), GL_TEXTURE_2D, 0, destinationOrigin.x, destinationOrigin.y, 0,
                       size.width, size.height, 1);
    glMemoryBarrier(GL_ALL_BARRIER_BITS);
    retained_.push_back(source);
    retained_.push_back(destination);
    return true;
}

bool BlitCommandEncoder::generateMipmaps(const std::shared_ptr<Texture>& texture) {
    if (ended_ || !texture) return false;
    detail::CurrentScope scope(cb_.context());
    if (!scope.ok()) return false;
    // The bind replaces whatever texture the active unit had, normally unit 0, and is not undone.
    // Set textures on a later encoder after this call, not before.
    glBindTexture(GL_TEXTURE_2D, texture->glName());
    glGenerateMipmap(GL_TEXTURE_2D);
    retained_.push_back(texture);
    return true;
}

// ---- command buffer

std::shared_ptr<CommandBuffer> Device::makeCommandBuffer() {
    // Completion handlers can run inside this call, before the new buffer exists.
    ctx_->completeFinished(false);
    // The constructor is private, so std::make_shared cannot reach it. The buffer must be owned by
    // a shared_ptr because commit() calls shared_from_this().
    return std::shared_ptr<CommandBuffer>(new CommandBuffer(ctx_));
}

std::size_t Device::pollCompletions() { return ctx_->completeFinished(false); }

Device::~Device() {
    // Blocking here also drains buffers that handlers commit meanwhile, as they join the end of
    // the queue the loop is reading. Buffers can outlive the device because they share the
    // context; once the flag is cleared, their commit() waits for the work itself.
    ctx_->completeFinished(true);
    ctx_->deviceAlive = false;
}

namespace detail {

std::size_t Context::completeFinished(bool block, const CommandBuffer* stopAt) {
    // A handler that commits, polls or makes a command buffer comes back here. Returning 0 leaves
    // the rest to the outer loop, so handlers neither nest nor run out of order.
    if (completing) return 0;
    completing = true;
    // Handlers may commit further buffers (appended behind) or drop the last reference to
    // resources; each finished buffer leaves the queue before its handlers run.
    std::size_t count = 0;
    // The loop ends at the first buffer not yet finished, which keeps handlers in commit order:
    // with A done and B pending it returns 1 and does not look at C. stopAt is compared before
    // finished(), so that buffer's fence is not touched.
    while (!inFlight.empty() && inFlight.front().get() != stopAt && inFlight.front()->finished(block)) {
        // The local reference keeps the buffer alive through complete(), even when the queue held
        // the last one.
        std::shared_ptr<CommandBuffer> buffer = std::move(inFlight.front());
        inFlight.pop_front();
        buffer->complete();
        ++count;
    }
    completing = false;
    return count;
}

} // namespace detail

CommandBuffer::~CommandBuffer() {
    // Ending the encoder hands its objects to this buffer, so it must happen while the members
    // still exist. That holds in the destructor's body but not once member destruction begins.
    if (open_) open_->endEncoding();
    if (fence_) {
        detail::CurrentScope scope(*ctx_);
        if (scope.ok()) glDeleteSync(static_cast<GLsync>(fence_));
    }
}

// Closes nothing: it only tells whether a new encoder may start, which needs no encoder open and
// the buffer not yet committed.
bool CommandBuffer::closeOpenEncoder() { return !open_ && status_ == CommandBufferStatus::notEnqueued; }

void CommandBuffer::retain(std::vector<std::shared_ptr<void>>&& objects) {
    // Objects from successive encoders pile up here and are let go in complete(), or with the
    // buffer if it is never committed.
    for (auto& object : objects) retained_.push_back(std::move(object));
}

ComputeCommandEncoder* CommandBuffer::makeComputeCommandEncoder() {
    if (!closeOpenEncoder()) return nullptr;
    auto* encoder = new ComputeCommandEncoder(*this);
    // The buffer owns the encoder and the caller only borrows the pointer, which is valid until
    // endEncoding(), commit() or the end of the buffer.
    open_.reset(encoder);
    return encoder;
}

BlitCommandEncoder* CommandBuffer::makeBlitCommandEncoder() {
    if (!closeOpenEncoder()) return nullptr;
    auto* encoder = new BlitCommandEncoder(*this);
    open_.reset(encoder);
    return encoder;
}

RenderCommandEncoder* CommandBuffer::makeRenderCommandEncoder(const RenderPassDescriptor& pass) {
    if (!closeOpenEncoder()) return nullptr;
    int width = 0, height = 0;
    for (const auto& a : pass.colorAttachments) {
        if (!a.texture) continue;
        if (!(a.texture->usage() & TextureUsage::renderTarget) || a.level < 0 ||
            a.level >= a.texture->mipmapLevelCount())
            return nullptr;
        // Each mip level halves the size, never going below 1: a 256 x 2 texture at level 3 is 32
        // x 1. All attachments must agree on the size at their chosen level, not at level 0.
        const int w = std::max(1, a.texture->width() >> a.level),
                  h = std::max(1, a.texture->height() >> a.level);
        // Sizes are at least 1, so a width of 0 means that no attachment has been seen yet.
        if (width == 0) {
            width = w;
            height = h;
        } else if (w != width || h != height) {
            return nullptr;
        }
    }
    if (width == 0) return nullptr;
    detail::CurrentScope scope(*ctx_);
    if (!scope.ok()) return nullptr;
    const GLuint framebuffer = ctx_->bindFramebuffer(pass);
    if (framebuffer == 0) return nullptr;
    // GL clears obey the scissor rectangle, so the test must be off before the clear loop or only
    // part of an attachment would be cleared.
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, width, height);
    glDepthRangef(0, 1);
    for (int i = 0; i < maxColorAttachments; ++i) {
        const auto& a = pass.colorAttachments[static_cast<std::size_t>(i)];
        // Attachments with load or dontCare get no command here, so their contents stay as they
        // are.
        if (!a.texture || a.loadAction != LoadAction::clear) continue;
        const GLfloat color[] = {
            static_cast<GLfloat>(a.clearColor.red), static_cast<GLfloat>(a.clearColor.green),
            static_cast<GLfloat>(a.clearColor.blue), static_cast<GLfloat>(a.clearColor.alpha)};
        // The colour mask left by an earlier pipeline would also limit the clear. The next
        // setRenderPipelineState() sets the masks again for drawing.
        glColorMaski(static_cast<GLuint>(i), GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearBufferfv(GL_COLOR, i, color);
    }
    // The encoder is made only after the checks above have passed, so a failed attempt leaves
    // open_ empty and another encoder can be started. setScissorRect() uses the stored size and
    // finish() the stored pass.
    auto* encoder = new RenderCommandEncoder(*this);
    encoder->framebuffer_ = framebuffer;
    encoder->pass_ = pass;
    encoder->width_ = width;
    encoder->height_ = height;
    for (const auto& a : pass.colorAttachments)
        if (a.texture) encoder->retained_.push_back(a.texture);
    open_.reset(encoder);
    return encoder;
}

void CommandBuffer::addCompletedHandler(std::function<void(CommandBuffer&)> handler) {
    // Calling an empty std::function throws, so it is dropped here and not when the buffer
    // completes.
    if (!handler) return;
    if (status_ == CommandBufferStatus::completed) {
        handler(*this);
        return;
    }
    handlers_.push_back(std::move(handler));
}

void CommandBuffer::commit() {
    if (status_ != CommandBufferStatus::notEnqueued) return;
    // The encoder must end before the fence is placed, so that the commands issued by its finish()
    // are covered by the fence as well.
    if (open_) open_->endEncoding();
    {
        detail::CurrentScope scope(*ctx_);
        if (scope.ok()) {
            // The flush sends the fence to the GPU. Without it, polling could find it unsignalled
            // for ever, since the status query does not flush. If the context cannot be made
            // current, no fence is made and finished() reports the work as done.
            fence_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
            glFlush();
        }
    }
    status_ = CommandBufferStatus::committed;
    // The queue's reference keeps the buffer alive after the caller drops its own. The status is
    // already committed, so a repeated commit() cannot queue the buffer twice.
    ctx_->inFlight.push_back(shared_from_this());
    if (!ctx_->deviceAlive) {
        // Without a device nobody polls any more: finish here rather than keep the buffer for ever.
        ctx_->completeFinished(true);
        return;
    }
    // The buffers before this one; this one's own handlers never run inside its commit.
    ctx_->completeFinished(false, this);
}

void CommandBuffer::waitUntilCompleted() {
    if (status_ == CommandBufferStatus::notEnqueued) commit();
    // commit() may already have completed the buffer when the device is gone.
    if (status_ == CommandBufferStatus::completed) return;
    // Keeps this buffer alive through its own handlers even when the caller holds no reference.
    const auto self = shared_from_this();
    // Waiting clears the fence, so the pass over the queue below finds this buffer finished
    // without asking GL again.
    finished(true);
    // Every buffer committed before this one has finished too (the GPU works in order), so the
    // queue completes up to here; inside a handler the queue is busy and only this one completes.
    ctx_->completeFinished(false);
    if (status_ != CommandBufferStatus::completed) {
        auto& queue = ctx_->inFlight;
        // Still not completed means the queue was busy because a handler is running. The buffer is
        // taken out first, so the outer loop does not meet it again.
        queue.erase(std::remove(queue.begin(), queue.end(), self), queue.end());
        complete();
    }
}

bool CommandBuffer::finished(bool block) {
    // No fence means that none was made at commit or that an earlier call has already seen it
    // signalled.
    if (!fence_) return true;
    detail::CurrentScope scope(*ctx_);
    // A context that cannot be made current has nothing left to run: treat the work as done.
    if (!scope.ok()) return true;
    auto sync = static_cast<GLsync>(fence_);
    if (!block) {
        GLint value = GL_UNSIGNALED;
        glGetSynciv(sync, GL_SYNC_STATUS, 1, nullptr, &value);
        if (value != GL_SIGNALED) return false;
    } else {
        for (;;) {
            // Waits in steps of one second (1,000,000,000 ns) and tries again only on a timeout.
            // Any other result ends the loop, a failed wait included, so an error cannot hang the
            // caller.
            const GLenum result = glClientWaitSync(sync, GL_SYNC_FLUSH_COMMANDS_BIT, 1'000'000'000);
            if (result != GL_TIMEOUT_EXPIRED) break;
        }
    }
    glDeleteSync(sync);
    fence_ = nullptr;
    return true;
}

void CommandBuffer::complete() {
    if (status_ == CommandBufferStatus::completed) return;
    // The status changes before the handlers run, so a handler added from within one runs at once
    // instead of joining a list that is no longer read.
    status_ = CommandBufferStatus::completed;
    // Moving the list out lets a handler call back into this buffer without disturbing the loop.
    auto handlers = std::move(handlers_);
    handlers_.clear();
    for (auto& handler : handlers) handler(*this);
    // Released after the handlers, so the resources the commands used are still alive while they
    // run, for example to read results back.
    retained_.clear();
}

} // namespace gpu
