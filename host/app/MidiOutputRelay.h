#pragma once
// Carries the plug-in's MIDI output off the audio thread. The audio thread only writes into a
// preallocated ring (a full ring drops and counts); a thread of its own sends the messages in
// order through the output port, since sending can make system calls and allocate.
#include "audio/MidiBackend.h"

#include <semaphore.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

namespace iplug {

class MidiOutputRelay {
public:
    static constexpr size_t kShortCapacity = 1024;
    static constexpr size_t kSysExCapacity = 8;
    static constexpr size_t kSysExBytes = 512;

    // The sender polls every millisecond while messages flow and sleeps until the next push after
    // this many polls found nothing (a second).
    static constexpr int kQuietPolls = 1000;

    explicit MidiOutputRelay(int quietPollsBeforeSleep = kQuietPolls);
    ~MidiOutputRelay();
    MidiOutputRelay(const MidiOutputRelay&) = delete;
    MidiOutputRelay& operator=(const MidiOutputRelay&) = delete;

    // Audio thread.
    bool Push(const uint8_t* bytes, size_t size) noexcept;

    // Main thread: the port the sender writes to (null: messages are taken and dropped).
    void SetOutput(mirelume::audio::MidiOutput* output);
    uint64_t Dropped() const { return dropped_.load(std::memory_order_relaxed); }
    // Sends whatever is queued now, on the calling thread (tests, shutdown).
    void Flush();
    // How many times the sender has looked at the ring: it stands still while the sender sleeps.
    uint64_t SenderTurns() const { return turns_.load(std::memory_order_relaxed); }

private:
    struct Record {
        uint16_t size;
        uint8_t bytes[3];
        uint8_t sysexSlot;
    };
    void Run();
    // Sender: waits for the next push, unless one came since the last look.
    void SleepUntilPushed();
    // Any thread: ends the sender's sleep; the audio thread's only wake-up call, made once for the
    // first message after a quiet spell and never while messages flow.
    void WakeSender() noexcept;
    // Sends what is queued; whether there was anything.
    bool Drain();
    // Takes every queued message without sending it; with outputMutex_ held.
    void DropQueued() noexcept;

    std::array<Record, kShortCapacity + 1> ring_{};
    std::array<std::array<uint8_t, kSysExBytes>, kSysExCapacity> sysex_{};
    std::atomic<size_t> head_{0}, tail_{0};
    std::atomic<size_t> sysexNext_{0}, sysexFree_{kSysExCapacity};
    std::atomic<uint64_t> dropped_{0};
    std::mutex outputMutex_; // sender thread and main thread only
    std::condition_variable outputChanged_;
    mirelume::audio::MidiOutput* output_ = nullptr;
    std::atomic<bool> stop_{false};
    const int quietPollsBeforeSleep_;
    // Posted only by whoever takes asleep_ down, so it never holds more than one post.
    sem_t wake_{};
    std::atomic<bool> asleep_{false};
    std::atomic<uint64_t> turns_{0};
    std::thread thread_;
};

} // namespace iplug
