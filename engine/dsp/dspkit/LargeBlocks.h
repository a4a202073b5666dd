#pragma once
// Memory for the engine's long lines (delay lines, the particles' tape): blocks of a megabyte or
// more are mapped on their own, aligned to and sized in 2 MiB steps, and the kernel is asked to
// back them with huge pages. Each such line is cleared when the engine is made; on small pages that
// first write takes a fault for every 4 KiB, which on a virtual machine cost more than the rest of
// making an instance. Huge pages take one fault per 2 MiB and also spare the audio thread's address
// translation while it sweeps the line. Where the kernel gives no huge pages the block behaves as
// any other memory; smaller blocks, other systems and sanitizer builds (which must see every
// access) use the ordinary heap.
#include <cstddef>
#include <new>

namespace dspkit {

namespace large_blocks {
// The smallest block mapped on its own, and the step its size and address are rounded to.
inline constexpr std::size_t kMinimumBytes = std::size_t{1} << 20;
inline constexpr std::size_t kStepBytes = std::size_t{2} << 20;
// Throws std::bad_alloc when no memory is had, as operator new does.
void* allocate(std::size_t bytes);
void release(void* block, std::size_t bytes) noexcept;
// Whether a block of `bytes` bypasses the heap in this build.
bool mapsOwnBlock(std::size_t bytes) noexcept;
} // namespace large_blocks

template <typename T> struct LargeBlockAllocator {
    using value_type = T;
    LargeBlockAllocator() noexcept = default;
    template <typename U> LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(large_blocks::allocate(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { large_blocks::release(p, n * sizeof(T)); }

    template <typename U> bool operator==(const LargeBlockAllocator<U>&) const noexcept { return true; }
};

} // namespace dspkit
