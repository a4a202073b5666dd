#pragma once
// Fixed-size FIFO of note events for one resonator voice. The voice takes at most one event per
// 24-frame step, so a burst of notes becomes a strum; a full queue drops new events rather than
// allocate. Single-threaded: the engine hands notes over on the audio thread.
#include <array>
#include <cstddef>
#include <cstdint>

namespace Orvane {

struct NoteEvent {
    float note = 0.0f;     // MIDI note of a note-on
    float velocity = 1.0f; // 0.2..1
    int32_t offNote = 0;   // MIDI note of a note-off
    bool isOff = false;
};

class NoteEventQueue {
public:
    static constexpr int32_t kCapacity = 16;

    void Clear() noexcept { readIndex_ = writeIndex_ = count_ = 0; }
    int32_t Count() const noexcept { return count_; }
    bool Full() const noexcept { return count_ >= kCapacity; }

    // False (and nothing stored) when the queue is full.
    bool Push(const NoteEvent& event) noexcept {
        if (Full()) return false;
        events_[static_cast<std::size_t>(writeIndex_)] = event;
        writeIndex_ = (writeIndex_ + 1) % kCapacity;
        ++count_;
        return true;
    }

    // False when the queue is empty.
    bool Pop(NoteEvent& event) noexcept {
        if (count_ == 0) return false;
        event = events_[static_cast<std::size_t>(readIndex_)];
        readIndex_ = (readIndex_ + 1) % kCapacity;
        --count_;
        return true;
    }

private:
    std::array<NoteEvent, kCapacity> events_{};
    int32_t readIndex_ = 0;
    int32_t writeIndex_ = 0;
    int32_t count_ = 0;
};

} // namespace Orvane
