#pragma once
// Fixed-capacity history of float samples behind the scrolling traces. Readers start at head + 1
// (the oldest sample) and walk forward to head (the newest); `pushCount` tells them new data came.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace MirelumeApp {

struct QvRing {
    std::vector<float> storage;
    std::size_t head = 0;
    std::uint64_t pushCount = 0;

    explicit QvRing(std::size_t capacity = 0) : storage(capacity, 0.0f) {}

    std::size_t capacity() const { return storage.size(); }

    void push(float sample) {
        // An empty ring has nowhere to store the sample; it stays as it is.
        if (storage.empty()) return;
        head = head + 1 == storage.size() ? 0 : head + 1;
        storage[head] = sample;
        ++pushCount;
    }

    // Overwrites every sample; `head` and `pushCount` stay, so watchers of pushCount see no news.
    void fill(float value) {
        for (float& s : storage) s = value;
    }

    // The i-th sample from the oldest (i = 0) to the newest (i = capacity - 1).
    float oldestFirst(std::size_t i) const { return storage[(head + 1 + i) % storage.size()]; }
};

} // namespace MirelumeApp
