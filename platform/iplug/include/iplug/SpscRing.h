#pragma once
// A fixed ring for one producer thread and one consumer thread, without locks or allocation.
// N slots hold N - 1 items: one slot stays empty so that "full" and "empty" differ without a
// shared counter. The producer publishes a slot with a release store of its write index; the
// consumer reads the slot only after an acquire load has seen it.

#include <array>
#include <atomic>
#include <cstddef>

namespace iplug {

template <class T, std::size_t N> class SpscRing {
    static_assert(N >= 2, "a ring needs at least one usable slot");

public:
    static constexpr std::size_t kCapacity = N - 1;

    // Producer. False (nothing written) when the ring is full.
    bool Push(const T& item) noexcept {
        T* slot = BeginPush();
        if (!slot) return false;
        *slot = item;
        CommitPush();
        return true;
    }
    // Producer, in two steps so a large record can be filled in place: the free slot, or null
    // when full; then CommitPush publishes it.
    T* BeginPush() noexcept {
        const std::size_t w = write_.load(std::memory_order_relaxed);
        if (next(w) == read_.load(std::memory_order_acquire)) return nullptr;
        return &slots_[w];
    }
    void CommitPush() noexcept {
        const std::size_t w = write_.load(std::memory_order_relaxed);
        write_.store(next(w), std::memory_order_release);
    }

    // Consumer: the oldest item, or null when empty; valid until Pop.
    const T* Front() const noexcept {
        const std::size_t r = read_.load(std::memory_order_relaxed);
        if (r == write_.load(std::memory_order_acquire)) return nullptr;
        return &slots_[r];
    }
    void Pop() noexcept {
        const std::size_t r = read_.load(std::memory_order_relaxed);
        if (r != write_.load(std::memory_order_acquire)) read_.store(next(r), std::memory_order_release);
    }

    // Either side; a snapshot that may be stale by the time it is used.
    std::size_t Size() const noexcept {
        const std::size_t w = write_.load(std::memory_order_acquire);
        const std::size_t r = read_.load(std::memory_order_acquire);
        return (w + N - r) % N;
    }

private:
    static constexpr std::size_t next(std::size_t i) noexcept { return i + 1 == N ? 0 : i + 1; }

    std::array<T, N> slots_{};
    alignas(64) std::atomic<std::size_t> write_{0};
    alignas(64) std::atomic<std::size_t> read_{0};
};

} // namespace iplug
