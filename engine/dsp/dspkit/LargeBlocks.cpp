#include "dspkit/LargeBlocks.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

// Sanitizers watch heap blocks only; lines mapped past them would lose their bounds checks.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define DSPKIT_LARGE_BLOCKS_ON_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define DSPKIT_LARGE_BLOCKS_ON_HEAP 1
#endif
#endif
#if !defined(__linux__)
#define DSPKIT_LARGE_BLOCKS_ON_HEAP 1
#endif

namespace dspkit::large_blocks {

namespace {
[[maybe_unused]] std::size_t roundedUp(std::size_t bytes) noexcept {
    return (bytes + kStepBytes - 1) & ~(kStepBytes - 1);
}
} // namespace

bool mapsOwnBlock([[maybe_unused]] std::size_t bytes) noexcept {
#if defined(DSPKIT_LARGE_BLOCKS_ON_HEAP)
    return false;
#else
    // The rounding must not wrap (a size that large is refused by the map anyway).
    return bytes >= kMinimumBytes && bytes <= static_cast<std::size_t>(-1) - 2 * kStepBytes;
#endif
}

void* allocate(std::size_t bytes) {
#if !defined(DSPKIT_LARGE_BLOCKS_ON_HEAP)
    if (mapsOwnBlock(bytes)) {
        const std::size_t size = roundedUp(bytes);
        // Map one step more, then give back what lies before the first aligned address and after
        // the block, so the kernel can place whole huge pages.
        const std::size_t span = size + kStepBytes;
        void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) throw std::bad_alloc();
        const auto start = reinterpret_cast<std::uintptr_t>(mapped);
        const std::uintptr_t aligned =
            (start + kStepBytes - 1) & ~static_cast<std::uintptr_t>(kStepBytes - 1);
        if (aligned > start) munmap(mapped, aligned - start);
        const std::uintptr_t end = start + span;
        if (end > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
        auto* block = reinterpret_cast<void*>(aligned);
        // Advice only: without transparent huge pages the block stays on small pages.
        madvise(block, size, MADV_HUGEPAGE);
        return block;
    }
#endif
    return ::operator new(bytes);
}

void release(void* block, [[maybe_unused]] std::size_t bytes) noexcept {
    if (!block) return;
#if !defined(DSPKIT_LARGE_BLOCKS_ON_HEAP)
    if (mapsOwnBlock(bytes)) {
        munmap(block, roundedUp(bytes));
        return;
    }
#endif
    ::operator delete(block);
}

} // namespace dspkit::large_blocks
