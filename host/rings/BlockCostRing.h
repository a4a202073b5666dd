#pragma once
// Per-block render cost from the audio thread to the performance readers: the last 4096 costs
// in microseconds, the block count, overruns (blocks that took longer than their own duration)
// and the last block's rate and length. One writer (audio thread), one reader.

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>

namespace qvperf {

class BlockCostRing {
public:
    static constexpr std::uint64_t kCapacity = 4096;

    // Writer: one timed block.
    void record(double elapsedMicroseconds, int frames, double sampleRate) noexcept {
        const double clamped = std::clamp(elapsedMicroseconds, 0.0, 4294967295.0);
        const std::uint64_t n = count_.load(std::memory_order_relaxed);
        costs_[n % kCapacity].store(static_cast<std::uint32_t>(clamped), std::memory_order_relaxed);
        lastFrames_.store(frames, std::memory_order_relaxed);
        lastSampleRate_.store(sampleRate, std::memory_order_relaxed);
        if (sampleRate > 0.0 && elapsedMicroseconds > frames * 1000000.0 / sampleRate)
            overruns_.fetch_add(1, std::memory_order_relaxed);
        count_.store(n + 1, std::memory_order_release);
    }

    // Reader: costs from *cursor on (skipping any the writer has overwritten), advancing it.
    int drain(std::uint64_t& cursor, std::int32_t* dst, int capacity) const noexcept {
        if (!dst || capacity <= 0) return 0;
        const std::uint64_t count = count_.load(std::memory_order_acquire);
        if (cursor > count) cursor = count;
        if (count - cursor > kCapacity) cursor = count - kCapacity;
        int copied = 0;
        while (cursor < count && copied < capacity) {
            dst[copied++] =
                static_cast<std::int32_t>(costs_[cursor % kCapacity].load(std::memory_order_relaxed));
            ++cursor;
        }
        return copied;
    }

    std::uint64_t blocks() const noexcept { return count_.load(std::memory_order_acquire); }
    std::uint64_t overruns() const noexcept { return overruns_.load(std::memory_order_relaxed); }
    double lastSampleRate() const noexcept { return lastSampleRate_.load(std::memory_order_relaxed); }
    int lastBlockFrames() const noexcept { return lastFrames_.load(std::memory_order_relaxed); }

private:
    std::array<std::atomic<std::uint32_t>, kCapacity> costs_{};
    std::atomic<std::uint64_t> count_{0};
    std::atomic<std::uint64_t> overruns_{0};
    std::atomic<double> lastSampleRate_{0.0};
    std::atomic<int> lastFrames_{0};
};

// Records the block's cost when it goes out of scope, if timing was started.
class ScopedBlockTimer {
public:
    using Clock = std::uint64_t (*)() noexcept;
    ScopedBlockTimer(BlockCostRing& ring, bool enabled, Clock clock, double microsecondsPerTick, int frames,
                     double sampleRate) noexcept
        : ring_(ring), clock_(clock), usPerTick_(microsecondsPerTick), frames_(frames),
          sampleRate_(sampleRate), start_(enabled ? clock() : 0), enabled_(enabled) {}
    ~ScopedBlockTimer() {
        if (enabled_) ring_.record(static_cast<double>(clock_() - start_) * usPerTick_, frames_, sampleRate_);
    }
    ScopedBlockTimer(const ScopedBlockTimer&) = delete;
    ScopedBlockTimer& operator=(const ScopedBlockTimer&) = delete;

private:
    BlockCostRing& ring_;
    Clock clock_;
    double usPerTick_;
    int frames_;
    double sampleRate_;
    std::uint64_t start_;
    bool enabled_;
};

} // namespace qvperf
