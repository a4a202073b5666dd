#include "iplug/IMidiQueue.h"

#include <algorithm>

namespace iplug {

IMidiQueue::IMidiQueue(int capacity) : storage_(static_cast<std::size_t>(std::max(1, capacity))) {}

bool IMidiQueue::Add(const IMidiMsg& msg) noexcept {
    const int capacity = Capacity();
    if (back_ - front_ >= capacity) {
        ++dropped_;
        return false;
    }
    if (back_ == capacity) {
        // Slide the live messages to the start of the storage to make room at the end.
        std::copy(storage_.begin() + front_, storage_.begin() + back_, storage_.begin());
        back_ -= front_;
        front_ = 0;
    }
    // Messages usually arrive in order: search from the back.
    int pos = back_;
    while (pos > front_ && storage_[pos - 1].mOffset > msg.mOffset) {
        storage_[pos] = storage_[pos - 1];
        --pos;
    }
    storage_[pos] = msg;
    ++back_;
    return true;
}

void IMidiQueue::Remove() noexcept {
    if (front_ < back_) ++front_;
    if (front_ == back_) front_ = back_ = 0;
}

void IMidiQueue::Flush(int n) noexcept {
    for (int i = front_; i < back_; ++i) {
        const long long offset = static_cast<long long>(storage_[i].mOffset) - n;
        storage_[i].mOffset = static_cast<int>(std::clamp<long long>(offset, 0, 0x7FFFFFFF));
    }
}

} // namespace iplug
