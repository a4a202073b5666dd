#pragma once
// Note gestures from the main thread, handed to the audio thread. The resonator voices
// are single-threaded, so the editor's notes and strums are queued here and played at
// the start of the next render. Single producer (main thread), single consumer (audio).
#include <atomic>
#include <cstdint>

namespace Orvane {

struct EngineCommand {
    enum class Kind : uint8_t { NoteOn, NoteOff, AllNotesOff, VisualStrumNoteOn, VisualStrumRelease };
    Kind kind = Kind::NoteOn;
    float note = 0.0f;
    int32_t velocity = 0;
    int32_t exciterMode = 0;
};

class EngineCommandQueue {
public:
    static constexpr uint32_t kCapacity = 512;

    // False when full: the command is lost (the caller's echo has already been sent).
    bool Push(const EngineCommand& command) noexcept {
        const uint32_t write = write_.load(std::memory_order_relaxed);
        if (write - read_.load(std::memory_order_acquire) >= kCapacity) {
            dropped_.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        slots_[write % kCapacity] = command;
        write_.store(write + 1, std::memory_order_release);
        return true;
    }

    template <typename Handler> void Drain(Handler&& handle) noexcept {
        uint32_t read = read_.load(std::memory_order_relaxed);
        const uint32_t write = write_.load(std::memory_order_acquire);
        while (read != write) handle(slots_[read++ % kCapacity]);
        read_.store(read, std::memory_order_release);
    }

    uint32_t Dropped() const noexcept { return dropped_.load(std::memory_order_relaxed); }

private:
    EngineCommand slots_[kCapacity];
    std::atomic<uint32_t> write_{0};
    std::atomic<uint32_t> read_{0};
    std::atomic<uint32_t> dropped_{0};
};

} // namespace Orvane
