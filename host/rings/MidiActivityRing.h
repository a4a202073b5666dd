#pragma once
// Incoming MIDI as the audio thread handled it, for the signal bench: 256 records between two
// drains, one writer (audio thread) and one reader (main thread). A full ring drops the new
// record and counts it; records are never overwritten before they are read.

#include <array>
#include <atomic>
#include <cstdint>

#include "qv_bridge.h"

namespace qvperf {

class MidiActivityRing {
public:
    static constexpr std::uint64_t kCapacity = 256;

    // Writer, while capture is on.
    void capture(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, bool ignored, int offset,
                 std::uint64_t blockIndex) noexcept {
        if (!capturing_.load(std::memory_order_acquire)) return;
        const std::uint64_t w = write_.load(std::memory_order_relaxed);
        if (w - read_.load(std::memory_order_acquire) >= kCapacity) {
            dropped_.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        MidiActivityRecord& r = records_[w % kCapacity];
        r.status = status;
        r.data1 = data1;
        r.data2 = data2;
        r.ignored = ignored ? 1 : 0;
        r.sample_offset = offset < 0 ? 0 : offset;
        r.block_index = blockIndex;
        write_.store(w + 1, std::memory_order_release);
    }

    // Reader. Turning capture on discards whatever was left unread.
    void setCapturing(bool on) noexcept {
        if (on == capturing_.load(std::memory_order_relaxed)) return;
        if (on) read_.store(write_.load(std::memory_order_acquire), std::memory_order_release);
        capturing_.store(on, std::memory_order_release);
    }
    bool capturing() const noexcept { return capturing_.load(std::memory_order_acquire); }

    int drain(MidiActivityRecord* dst, int capacity) noexcept {
        if (!dst || capacity <= 0 || !capturing()) return 0;
        const std::uint64_t w = write_.load(std::memory_order_acquire);
        std::uint64_t r = read_.load(std::memory_order_relaxed);
        int n = 0;
        while (r < w && n < capacity) dst[n++] = records_[r++ % kCapacity];
        read_.store(r, std::memory_order_release);
        return n;
    }

    std::uint64_t dropped() const noexcept { return dropped_.load(std::memory_order_relaxed); }

private:
    alignas(64) std::atomic<std::uint64_t> write_{0};
    alignas(64) std::atomic<std::uint64_t> read_{0};
    std::atomic<bool> capturing_{false};
    std::atomic<std::uint64_t> dropped_{0};
    std::array<MidiActivityRecord, kCapacity> records_{};
};

} // namespace qvperf
