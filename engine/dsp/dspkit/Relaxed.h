#pragma once
// A setting written by one thread and read by another, with no ordering needs of its
// own: a relaxed atomic that reads and writes like a plain value. On the targets we
// build for it compiles to the same plain loads and stores, without the data race.
#include <atomic>

namespace dspkit {

template <typename T> class Relaxed {
public:
    constexpr Relaxed(T initial = T{}) noexcept : value_(initial) {}
    Relaxed(const Relaxed&) = delete;
    Relaxed& operator=(const Relaxed&) = delete;

    operator T() const noexcept { return value_.load(std::memory_order_relaxed); }
    T load() const noexcept { return value_.load(std::memory_order_relaxed); }
    Relaxed& operator=(T x) noexcept {
        value_.store(x, std::memory_order_relaxed);
        return *this;
    }
    // Read-modify-write for single-writer fields (not an atomic increment).
    Relaxed& operator+=(T x) noexcept { return *this = load() + x; }
    Relaxed& operator-=(T x) noexcept { return *this = load() - x; }

private:
    std::atomic<T> value_;
};

} // namespace dspkit
