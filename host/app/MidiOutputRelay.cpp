#include "MidiOutputRelay.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <pthread.h>

namespace iplug {

MidiOutputRelay::MidiOutputRelay(int quietPollsBeforeSleep) : quietPollsBeforeSleep_(quietPollsBeforeSleep) {
    sem_init(&wake_, 0, 0);
    thread_ = std::thread([this] { Run(); });
}

MidiOutputRelay::~MidiOutputRelay() {
    {
        std::lock_guard lock(outputMutex_);
        stop_ = true;
    }
    outputChanged_.notify_all();
    WakeSender();
    thread_.join();
    sem_destroy(&wake_);
}

bool MidiOutputRelay::Push(const uint8_t* bytes, size_t size) noexcept {
    if (!bytes || size == 0) return false;
    const size_t head = head_.load(std::memory_order_relaxed);
    const size_t next = (head + 1) % ring_.size();
    if (next == tail_.load(std::memory_order_acquire) || size > kSysExBytes) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    Record& r = ring_[head];
    r.size = uint16_t(size);
    if (size <= 3) {
        std::memcpy(r.bytes, bytes, size);
    } else {
        // System-exclusive bodies live in a few fixed slots, handed out in turn.
        if (sysexFree_.load(std::memory_order_acquire) == 0) {
            dropped_.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        sysexFree_.fetch_sub(1, std::memory_order_acq_rel);
        const size_t slot = sysexNext_.load(std::memory_order_relaxed);
        sysexNext_.store((slot + 1) % kSysExCapacity, std::memory_order_relaxed);
        std::memcpy(sysex_[slot].data(), bytes, size);
        r.sysexSlot = uint8_t(slot);
    }
    // Sequentially consistent with the sender's flag and look (SleepUntilPushed): either it sees
    // this message or this push sees it asleep.
    head_.store(next, std::memory_order_seq_cst);
    WakeSender();
    return true;
}

void MidiOutputRelay::WakeSender() noexcept {
    if (asleep_.exchange(false, std::memory_order_seq_cst)) sem_post(&wake_);
}

void MidiOutputRelay::SetOutput(mirelume::audio::MidiOutput* output) {
    {
        std::lock_guard lock(outputMutex_);
        // What queued while there was no port is stale: it goes here, when the port comes, and
        // not when the sender next wakes, which on a busy machine can be after the first messages
        // meant for the new port were queued.
        if (output_ == nullptr && output != nullptr) DropQueued();
        output_ = output;
    }
    outputChanged_.notify_all();
}

void MidiOutputRelay::Flush() { Drain(); }

bool MidiOutputRelay::Drain() {
    std::lock_guard lock(outputMutex_);
    size_t tail = tail_.load(std::memory_order_relaxed);
    const bool any = tail != head_.load(std::memory_order_acquire);
    while (tail != head_.load(std::memory_order_acquire)) {
        const Record& r = ring_[tail];
        const uint8_t* bytes = r.size <= 3 ? r.bytes : sysex_[r.sysexSlot].data();
        if (output_ && output_->isPortOpen()) output_->sendMessage(bytes, r.size);
        if (r.size > 3) sysexFree_.fetch_add(1, std::memory_order_acq_rel);
        tail = (tail + 1) % ring_.size();
        tail_.store(tail, std::memory_order_release);
    }
    return any;
}

void MidiOutputRelay::DropQueued() noexcept {
    size_t tail = tail_.load(std::memory_order_relaxed);
    while (tail != head_.load(std::memory_order_acquire)) {
        if (ring_[tail].size > 3) sysexFree_.fetch_add(1, std::memory_order_acq_rel);
        tail = (tail + 1) % ring_.size();
        tail_.store(tail, std::memory_order_release);
    }
}

void MidiOutputRelay::Run() {
    // A millisecond of polling keeps the audio thread free of any wake-up call while messages
    // flow. Without a port every message would only be dropped, so the thread sleeps until it is
    // given a port (or told to stop); what queued meanwhile is dropped as the port comes
    // (SetOutput). After a second with nothing to send it sleeps until the next push, so a program
    // that plays nothing does not wake for it at all, and the first message after a pause leaves at
    // once.
    ::pthread_setname_np(::pthread_self(), "midi.out"); // told apart in per-thread CPU listings
    int quietPolls = 0;
    while (!stop_.load()) {
        {
            std::unique_lock lock(outputMutex_);
            if (output_ == nullptr)
                outputChanged_.wait(lock, [this] { return output_ != nullptr || stop_.load(); });
        }
        turns_.fetch_add(1, std::memory_order_relaxed);
        quietPolls = Drain() ? 0 : quietPolls + 1;
        if (quietPolls >= quietPollsBeforeSleep_) {
            SleepUntilPushed();
            quietPolls = 0;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    Drain();
}

void MidiOutputRelay::SleepUntilPushed() {
    asleep_.store(true, std::memory_order_seq_cst);
    // A push after the last drain may have found the flag still down and posted nothing.
    if (head_.load(std::memory_order_seq_cst) != tail_.load(std::memory_order_relaxed) || stop_.load()) {
        // Taking the flag back means no post is coming; else a waker took it and its post is due.
        if (asleep_.exchange(false, std::memory_order_seq_cst)) return;
    }
    while (sem_wait(&wake_) != 0 && errno == EINTR) {
    }
}

} // namespace iplug
