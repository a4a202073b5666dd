// The framebuffers behind render passes. Making and checking a framebuffer object per pass costs
// more than many small passes' draws, so one is kept per attachment set and bound again when a
// later pass names the same textures and levels.

#include "Context.h"
#include "gpu/Gpu.h"

#include <algorithm>

namespace gpu::detail {

GLuint Context::bindFramebuffer(const RenderPassDescriptor& pass) {
    FramebufferKey key;
    for (int i = 0; i < maxColorAttachments; ++i) {
        const auto& a = pass.colorAttachments[static_cast<std::size_t>(i)];
        if (!a.texture) continue;
        key.textures[static_cast<std::size_t>(i)] = a.texture->glName();
        key.levels[static_cast<std::size_t>(i)] = a.level;
    }
    const auto found = std::find_if(framebuffers.begin(), framebuffers.end(),
                                    [&](const CachedFramebuffer& f) { return f.key == key; });
    if (found != framebuffers.end()) {
        found->lastUse = ++framebufferUses;
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, found->name);
        return found->name;
    }

    GLuint name = 0;
    glGenFramebuffers(1, &name);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, name);
    GLenum drawBuffers[maxColorAttachments];
    for (int i = 0; i < maxColorAttachments; ++i) {
        const auto& a = pass.colorAttachments[static_cast<std::size_t>(i)];
        const GLenum slot = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i);
        drawBuffers[i] = a.texture ? slot : GL_NONE;
        if (a.texture)
            glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, slot, GL_TEXTURE_2D, a.texture->glName(), a.level);
    }
    glDrawBuffers(maxColorAttachments, drawBuffers);
    if (glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &name);
        return 0;
    }
    if (framebuffers.size() >= maxFramebuffers) {
        // Passes are encoded one after another, so the least recently used set has no pass open;
        // GL keeps a deleted framebuffer alive for the commands already issued into it.
        const auto oldest = std::min_element(
            framebuffers.begin(), framebuffers.end(),
            [](const CachedFramebuffer& a, const CachedFramebuffer& b) { return a.lastUse < b.lastUse; });
        glDeleteFramebuffers(1, &oldest->name);
        framebuffers.erase(oldest);
    }
    framebuffers.push_back({key, name, ++framebufferUses});
    return name;
}

void Context::forgetTexture(GLuint texture) {
    const auto attached = [&](const CachedFramebuffer& f) {
        return std::find(f.key.textures.begin(), f.key.textures.end(), texture) != f.key.textures.end();
    };
    for (const auto& f : framebuffers)
        if (attached(f)) glDeleteFramebuffers(1, &f.name);
    std::erase_if(framebuffers, attached);
}

void Context::deleteFramebuffers() {
    for (const auto& f : framebuffers) glDeleteFramebuffers(1, &f.name);
    framebuffers.clear();
}

} // namespace gpu::detail

namespace gpu {

std::size_t Device::framebufferCount() const { return ctx_->framebuffers.size(); }

} // namespace gpu
