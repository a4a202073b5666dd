#pragma once
// Small pass helpers several renderers share: the colour pass that draws into one texture, and
// the thread-group count that covers a compute kernel's items.
#include <cstdint>
#include <memory>

#include <gpu/Gpu.h>

namespace MirelumeApp {

// A pass whose one colour target is `texture`, loaded as asked, stored, cleared to transparent.
inline gpu::RenderPassDescriptor passOn(const std::shared_ptr<gpu::Texture>& texture, gpu::LoadAction load) {
    gpu::RenderPassDescriptor pass;
    pass.colorAttachments[0] = {texture, 0, load, gpu::StoreAction::store, {0, 0, 0, 0}};
    return pass;
}

// Enough groups of `width` threads to cover `n` items in one row.
inline gpu::Size groupsFor(std::uint32_t n, int width) {
    const auto w = static_cast<std::uint32_t>(width);
    return {static_cast<int>((n + w - 1) / w), 1, 1};
}

} // namespace MirelumeApp
