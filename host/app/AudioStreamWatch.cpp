#include "AudioStreamWatch.h"

namespace iplug {

void AudioStreamWatch::Report(const char* text) noexcept {
    int expected = kEmpty;
    // Only the first writer fills the slot; later reports while it is full only count.
    if (slot_.compare_exchange_strong(expected, kWriting, std::memory_order_acquire)) {
        size_t n = 0;
        for (; text && text[n] != '\0' && n + 1 < kTextCapacity; ++n) text_[n] = text[n];
        text_[n] = '\0';
        slot_.store(kFull, std::memory_order_release);
    }
    count_.fetch_add(1, std::memory_order_acq_rel);
}

std::string AudioStreamWatch::TakeText() {
    if (slot_.load(std::memory_order_acquire) != kFull) return {};
    std::string text(text_);
    slot_.store(kEmpty, std::memory_order_release);
    return text;
}

} // namespace iplug
