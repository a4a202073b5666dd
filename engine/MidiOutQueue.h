#pragma once
// Outgoing MIDI echoes of the notes the engine plays on its own initiative: a 256-entry
// ring filled by the main thread, a 64-entry list filled by the audio thread, both drained
// by the audio thread after each block.
#include "orvane.h"

#include <atomic>
#include <cstdint>

namespace Orvane {

class MidiOutQueue {
public:
    static constexpr uint32_t kRingSize = 256;
    static constexpr int32_t kAudioListSize = 64;

    // Main thread (single producer).
    void PushFromMain(const CMidiOutEvent& event) noexcept {
        const uint32_t write = ringWrite_.load(std::memory_order_relaxed);
        if (write - ringRead_.load(std::memory_order_acquire) >= kRingSize) {
            dropped_.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        ring_[write % kRingSize] = event;
        ringWrite_.store(write + 1, std::memory_order_release);
    }

    // Audio thread.
    void PushFromAudio(const CMidiOutEvent& event) noexcept {
        if (audioCount_ > kAudioListSize - 1) {
            dropped_.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        audioEvents_[audioCount_++] = event;
    }

    // Audio thread: audio-thread events first (beyond the capacity they are discarded),
    // then ring events up to min(256, capacity) in all.
    int Drain(CMidiOutEvent* out, int capacity) noexcept {
        if (!out || capacity <= 0) return 0;
        int total = 0;
        const int fromAudio = audioCount_ < capacity ? audioCount_ : capacity;
        for (; total < fromAudio; ++total) out[total] = audioEvents_[total];
        audioCount_ = 0;
        const int limit = capacity < static_cast<int>(kRingSize) ? capacity : static_cast<int>(kRingSize);
        uint32_t read = ringRead_.load(std::memory_order_relaxed);
        const uint32_t write = ringWrite_.load(std::memory_order_acquire);
        while (read != write && total < limit) out[total++] = ring_[read++ % kRingSize];
        ringRead_.store(read, std::memory_order_release);
        return total;
    }

    uint32_t Dropped() const noexcept { return dropped_.load(std::memory_order_relaxed); }
    uint32_t NextNoteId() noexcept { return noteIdCounter_.fetch_add(1, std::memory_order_relaxed) + 1; }

private:
    CMidiOutEvent ring_[kRingSize] = {};
    std::atomic<uint32_t> ringWrite_{0};
    std::atomic<uint32_t> ringRead_{0};
    CMidiOutEvent audioEvents_[kAudioListSize] = {};
    int32_t audioCount_ = 0;
    std::atomic<uint32_t> dropped_{0};
    std::atomic<uint32_t> noteIdCounter_{0};
};

inline CMidiOutEvent MakeMidiOutEvent(float note, uint32_t id, uint8_t velocity, uint8_t source,
                                      uint8_t kind) noexcept {
    CMidiOutEvent e{};
    e.note = note;
    e.note_id = id;
    e.velocity = velocity;
    e.source = source;
    e.kind = kind;
    e.frame_offset = 0;
    return e;
}

enum MidiOutSource : uint8_t { kSourceAutoPlayer = 1, kSourceEditor = 2, kSourceVisualStrum = 3 };
enum MidiOutKind : uint8_t { kKindNoteOn = 0, kKindNoteOff = 1, kKindRetune = 2 };

} // namespace Orvane
