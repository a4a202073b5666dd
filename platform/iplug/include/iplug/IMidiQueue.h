#pragma once
// Incoming MIDI waiting for its block, kept in order of sample offset (equal offsets in order
// of arrival). The storage is reserved once at construction and never grows: adding happens on
// the audio thread, where an allocation is not allowed, so a message arriving at a full queue is
// dropped and counted instead.

#include <cstdint>
#include <vector>

#include "iplug/IMidi.h"

namespace iplug {

class IMidiQueue {
public:
    static constexpr int kDefaultCapacity = 4096;

    explicit IMidiQueue(int capacity = kDefaultCapacity);

    // Inserts by sample offset after every message with an offset not above its own.
    // False (and the drop counter increased) when the queue is full.
    bool Add(const IMidiMsg& msg) noexcept;
    // The earliest message; only valid when !Empty().
    const IMidiMsg& Peek() const noexcept { return storage_[front_]; }
    void Remove() noexcept;
    // Subtracts n from the offsets of every message still queued (they belong to later blocks).
    void Flush(int n) noexcept;
    void Clear() noexcept { front_ = back_ = 0; }

    bool Empty() const noexcept { return front_ == back_; }
    int ToDo() const noexcept { return back_ - front_; }
    int Capacity() const noexcept { return static_cast<int>(storage_.size()); }
    std::uint64_t DroppedCount() const noexcept { return dropped_; }

private:
    std::vector<IMidiMsg> storage_;
    int front_ = 0;
    int back_ = 0;
    std::uint64_t dropped_ = 0;
};

} // namespace iplug
