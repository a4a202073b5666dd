#pragma once
// A stereo ring from the audio thread to one reader, without locks: the plug-in pushes every
// output block into one for analysis (8192 frames) and one for recording (131072 frames).
//
// The state word packs what both sides must agree on in one atomic: bit 63 armed (the writer may
// store), bit 62 a sample-rate change in progress, bits 48..61 a generation that every arm,
// disarm and rate change bumps, and bits 0..47 the frames written since creation. The writer
// publishes frames with one compare-and-swap that keeps the top 16 bits, so a push that raced
// with any change of arming or rate fails and stores nothing. The writer never overwrites frames
// the reader has not consumed; what does not fit is counted as dropped.
//
// Writer: push (audio thread), publishSampleRate (while the audio is stopped).
// Reader: close, open, drain and the plain reads (one thread at a time).

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

#include "HostTicks.h"

namespace qvviz {

inline constexpr std::uint64_t kRingArmedBit = std::uint64_t{1} << 63;
inline constexpr std::uint64_t kRingRateChangeBit = std::uint64_t{1} << 62;
inline constexpr int kRingGenerationShift = 48;
inline constexpr std::uint64_t kRingGenerationMask = (std::uint64_t{1} << 14) - 1;
inline constexpr std::uint64_t kRingCountMask = (std::uint64_t{1} << 48) - 1;

// The state word with the generation moved on by one (wrapping in its 14 bits).
constexpr std::uint64_t ringNextGeneration(std::uint64_t state) noexcept {
    const std::uint64_t generation = ((state >> kRingGenerationShift) + 1) & kRingGenerationMask;
    return (state & ~(kRingGenerationMask << kRingGenerationShift)) | (generation << kRingGenerationShift);
}

template <std::size_t N> class StereoPushBufferT {
    static_assert(N > 0 && (N & (N - 1)) == 0, "the capacity is a power of two");

public:
    static constexpr std::size_t kCapacity = N;

    StereoPushBufferT() = default;
    StereoPushBufferT(const StereoPushBufferT&) = delete;
    StereoPushBufferT& operator=(const StereoPushBufferT&) = delete;

    // Writer. Stores as many frames as fit and returns how many; 0 when disarmed or when the
    // ring was re-armed, disarmed or re-rated during the push.
    std::size_t push(const float* left, const float* right, int n) noexcept {
        if (n <= 0 || !left || !right) return 0;
        const std::uint64_t s = state_.load();
        if (!(s & kRingArmedBit)) return 0;
        busy_.store(1);
        std::size_t stored = 0;
        if (state_.load() == s) {
            const std::uint64_t t0 = firstPushTime_.load();
            const std::uint64_t now = t0 == 0 ? hostTicksNow() : 0;
            const std::uint64_t w = s & kRingCountMask;
            const std::uint64_t unread = (w - readCursor_.load(std::memory_order_acquire)) & kRingCountMask;
            const std::uint64_t free = unread <= N ? N - unread : 0;
            const std::size_t k =
                static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(n), free));
            if (k > 0) {
                for (std::size_t i = 0; i < k; ++i) {
                    const std::size_t idx = static_cast<std::size_t>((w + i) & (N - 1));
                    left_[idx] = left[i];
                    right_[idx] = right[i];
                }
                std::uint64_t expected = s;
                const std::uint64_t next = (s & ~kRingCountMask) | ((w + k) & kRingCountMask);
                if (!state_.compare_exchange_strong(expected, next)) {
                    busy_.store(0);
                    return 0;
                }
                if (t0 == 0) {
                    std::uint64_t zero = 0;
                    firstPushTime_.compare_exchange_strong(zero, now);
                }
            } else if (state_.load() != s) {
                busy_.store(0);
                return 0;
            }
            if (k < static_cast<std::size_t>(n)) dropped_.fetch_add(static_cast<std::uint64_t>(n) - k);
            stored = k;
        }
        busy_.store(0);
        return stored;
    }

    // Writer side, while the audio is stopped: announces a new sample rate. The ring ends up
    // disarmed with a new generation; its reader re-arms it and reads the new rate.
    void publishSampleRate(double rate) noexcept {
        beginRateChange();
        finishRateChange(rate);
    }
    // The two halves of a publication: between them the ring is disarmed with the rate-change bit
    // set, so no reader can arm it.
    void beginRateChange() noexcept {
        std::uint64_t s = state_.load();
        while (
            !state_.compare_exchange_weak(s, (ringNextGeneration(s) | kRingRateChangeBit) & ~kRingArmedBit)) {
        }
    }
    void finishRateChange(double rate) noexcept {
        sampleRate_.store(rate);
        std::uint64_t s = state_.load();
        while (
            !state_.compare_exchange_weak(s, ringNextGeneration(s) & ~(kRingArmedBit | kRingRateChangeBit))) {
        }
    }

    // Reader: disarms, discarding every unread frame. Returns the state word it wrote.
    std::uint64_t close() noexcept {
        std::uint64_t s = state_.load();
        std::uint64_t next = 0;
        do {
            next = ringNextGeneration(s) & ~kRingArmedBit;
        } while (!state_.compare_exchange_weak(s, next));
        readCursor_.store(s & kRingCountMask, std::memory_order_release);
        return next;
    }

    // Reader, directly after close: arms the ring unless a rate change is in progress. One
    // attempt; a concurrent change of the state leaves the ring disarmed.
    bool open(std::uint64_t closedState) noexcept {
        if (closedState & kRingRateChangeBit) return false;
        while (busy_.load() == 1) std::this_thread::yield();
        firstPushTime_.store(0, std::memory_order_release);
        std::uint64_t expected = closedState;
        return state_.compare_exchange_strong(expected, closedState | kRingArmedBit);
    }

    // Reader: up to capacity frames in push order; 0 while disarmed.
    int drain(float* left, float* right, int capacity) noexcept {
        if (!left || !right || capacity <= 0) return 0;
        const std::uint64_t s = state_.load();
        if (!(s & kRingArmedBit)) return 0;
        const std::uint64_t cursor = readCursor_.load(std::memory_order_relaxed);
        const std::uint64_t available = ((s & kRingCountMask) - cursor) & kRingCountMask;
        const std::size_t k = static_cast<std::size_t>(
            std::min<std::uint64_t>(available, static_cast<std::uint64_t>(capacity)));
        for (std::size_t i = 0; i < k; ++i) {
            const std::size_t idx = static_cast<std::size_t>((cursor + i) & (N - 1));
            left[i] = left_[idx];
            right[i] = right_[idx];
        }
        readCursor_.store((cursor + k) & kRingCountMask, std::memory_order_release);
        return static_cast<int>(k);
    }

    bool armed() const noexcept { return (state_.load() & kRingArmedBit) != 0; }
    std::uint64_t state() const noexcept { return state_.load(); }
    std::uint64_t droppedFrames() const noexcept { return dropped_.load(); }
    double sampleRate() const noexcept { return sampleRate_.load(); }
    // Host ticks of the first frame stored since the ring was last armed; 0 when none.
    std::uint64_t firstPushTicks() const noexcept { return firstPushTime_.load(); }
    bool busy() const noexcept { return busy_.load() != 0; }
    // Frames consumed by the reader (same counting as the state word's low 48 bits).
    std::uint64_t readCursor() const noexcept { return readCursor_.load(std::memory_order_acquire); }

private:
    // The frame storage is written by the writer only in the free region and read by the reader
    // only in the published one; the state word's compare-and-swap orders the two.
    std::array<float, N> left_{};
    std::array<float, N> right_{};
    std::atomic<std::uint64_t> readCursor_{0};
    alignas(64) std::atomic<std::uint64_t> state_{0};
    alignas(64) std::atomic<std::uint8_t> busy_{0};
    std::atomic<std::uint64_t> dropped_{0};
    std::atomic<double> sampleRate_{0.0};
    std::atomic<std::uint64_t> firstPushTime_{0};
};

using AnalysisPushBuffer = StereoPushBufferT<8192>;
using RecordingPushBuffer = StereoPushBufferT<131072>;

} // namespace qvviz
