#pragma once
// Hands a small record from a control thread to the audio thread. Two copies: the
// writer fills the unpublished one and flips; the reader copies the published one
// inside a reader count the writer waits on, so the reader never waits.
#include <atomic>
#include <mutex>
#include <thread>

namespace Orvane {

template <typename T> class ControlSnapshot {
public:
    // Control thread. `finish` may adjust the new copy before it is published; it sees
    // the previously published copy.
    template <typename Finish> void update(const T& value, Finish&& finish) {
        std::lock_guard<std::mutex> lock(writer_);
        const int published = index_.load(std::memory_order_acquire);
        while (readers_.load(std::memory_order_acquire) != 0) std::this_thread::yield();
        copies_[1 - published] = value;
        finish(copies_[1 - published], static_cast<const T&>(copies_[published]));
        index_.exchange(1 - published, std::memory_order_acq_rel);
    }
    void update(const T& value) {
        update(value, [](T&, const T&) {});
    }

    // Any thread, lock-free.
    T read() const noexcept {
        readers_.fetch_add(1, std::memory_order_acq_rel);
        const T copy = copies_[index_.load(std::memory_order_acquire)];
        readers_.fetch_sub(1, std::memory_order_acq_rel);
        return copy;
    }

private:
    T copies_[2] = {};
    std::atomic<int> index_{0};
    mutable std::atomic<int> readers_{0};
    std::mutex writer_;
};

} // namespace Orvane
