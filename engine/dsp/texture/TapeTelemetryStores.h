#pragma once
// Lock-free stores that carry telemetry from the audio thread to one reader thread.
//
// TripleBuffer: the writer fills its own slot and swaps it into `latest` with one atomic exchange;
// the reader swaps its own slot in only when `latest` carries the fresh bit. Writer and reader each
// own one slot at any time, so neither ever sees a slot being written, and neither ever waits.
//
// EventRing: a single-producer single-consumer ring with running counts. A full ring drops new
// events rather than overwrite ones the reader has not taken yet.
#include <array>
#include <atomic>
#include <cstdint>

namespace Orvane {

template <typename Record, int32_t kCapacity> class TripleBuffer {
public:
    static constexpr int32_t kFreshBit = 0x100;
    static constexpr int32_t kSlotMask = 0xFF;

    // Writer side (audio thread).
    Record* WriteSlot() noexcept { return slots_[static_cast<std::size_t>(writeIndex_)].data(); }
    // Forgets what the writer's slot holds so far.
    void ClearWriteSlot() noexcept { counts_[static_cast<std::size_t>(writeIndex_)] = 0; }
    // Hands the writer's slot (count records, stamped with `tag`) to the reader side.
    void Publish(int32_t count, int32_t tag = 0) noexcept {
        counts_[static_cast<std::size_t>(writeIndex_)] = count;
        tags_[static_cast<std::size_t>(writeIndex_)] = tag;
        const int32_t old = latest_.exchange(writeIndex_ | kFreshBit, std::memory_order_acq_rel);
        writeIndex_ = old & kSlotMask;
    }

    // Reader side (one thread): takes the latest slot if a fresh one waits, else keeps the one it
    // read last.
    void TakeLatest() noexcept {
        if ((latest_.load(std::memory_order_acquire) & kFreshBit) == 0) return;
        const int32_t old = latest_.exchange(readIndex_, std::memory_order_acq_rel);
        readIndex_ = old & kSlotMask;
    }
    const Record* ReadSlot() const noexcept { return slots_[static_cast<std::size_t>(readIndex_)].data(); }
    int32_t ReadCount() const noexcept { return counts_[static_cast<std::size_t>(readIndex_)]; }
    int32_t ReadTag() const noexcept { return tags_[static_cast<std::size_t>(readIndex_)]; }

private:
    std::array<std::array<Record, kCapacity>, 3> slots_{};
    std::array<int32_t, 3> counts_{};
    std::array<int32_t, 3> tags_{};
    int32_t writeIndex_ = 0;
    int32_t readIndex_ = 1;
    std::atomic<int32_t> latest_{2};
};

template <typename Record, uint32_t kSize> class EventRing {
    static_assert((kSize & (kSize - 1)) == 0, "the ring size must be a power of two");

public:
    // Producer side.
    bool Empty() const noexcept {
        return write_.load(std::memory_order_relaxed) == read_.load(std::memory_order_acquire);
    }
    // Stores the event unless kSize events are still waiting; returns whether it was stored.
    bool Push(const Record& record, int32_t tag) noexcept {
        const uint32_t w = write_.load(std::memory_order_relaxed);
        if (w - read_.load(std::memory_order_acquire) > kSize - 1) return false;
        entries_[w & (kSize - 1)] = record;
        tags_[w & (kSize - 1)] = tag;
        write_.store(w + 1, std::memory_order_release);
        return true;
    }

    // Consumer side. Walks the waiting events in order, copies those stamped with `tag`, skips the
    // others, and stops at the newest event or after `capacity` copies; every event walked is taken.
    int32_t Drain(Record* out, int32_t capacity, int32_t tag) noexcept {
        uint32_t r = read_.load(std::memory_order_relaxed);
        const uint32_t w = write_.load(std::memory_order_acquire);
        int32_t copied = 0;
        while (r != w && copied < capacity) {
            if (tags_[r & (kSize - 1)] == tag) out[copied++] = entries_[r & (kSize - 1)];
            ++r;
        }
        read_.store(r, std::memory_order_release);
        return copied;
    }
    // Drops every waiting event.
    void DiscardAll() noexcept {
        read_.store(write_.load(std::memory_order_acquire), std::memory_order_release);
    }
    uint32_t Pending() const noexcept {
        return write_.load(std::memory_order_acquire) - read_.load(std::memory_order_acquire);
    }

private:
    std::array<Record, kSize> entries_{};
    std::array<int32_t, kSize> tags_{};
    std::atomic<uint32_t> write_{0};
    std::atomic<uint32_t> read_{0};
};

} // namespace Orvane
