#pragma once
// News of a failing audio stream, carried from the audio library's threads to the main thread.
// The library reports errors on whichever thread meets them: on the main thread they answer a call
// the main thread made (a probe, an open) and are printed at once; on the library's own threads
// (the device callback's, or one it starts when a server drops the stream) they say the running
// stream is in trouble. There the watch only counts and keeps the first text in a fixed buffer:
// no lock, no allocation, no output on those threads.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace iplug {

class AudioStreamWatch {
public:
    static constexpr size_t kTextCapacity = 256;

    // The thread that makes the watch is the main thread.
    AudioStreamWatch() : mainThread_(std::this_thread::get_id()) {}

    bool OnMainThread() const noexcept { return std::this_thread::get_id() == mainThread_; }

    // Any thread: one error of the running stream.
    void Report(const char* text) noexcept;
    // Errors reported so far.
    uint64_t Count() const noexcept { return count_.load(std::memory_order_acquire); }
    // Main thread: the first text reported since the last take (empty when none), then forgets it.
    std::string TakeText();

private:
    enum : int { kEmpty, kWriting, kFull };
    const std::thread::id mainThread_;
    std::atomic<uint64_t> count_{0};
    std::atomic<int> slot_{kEmpty};
    char text_[kTextCapacity] = {};
};

} // namespace iplug
