#pragma once
// Restart click guard: a fresh onset fades the previous sound out over 3 ms, keeps
// 9 ms of silence, then fades in with a raised cosine until 30 ms after the onset.
// It counts output samples, so it spans render calls of any size.
#include <cstdint>

namespace vocalith_ffi {

class ClickGuard {
public:
    explicit ClickGuard(double sampleRate) noexcept;

    void arm() noexcept { position_ = 0; }
    bool idle() const noexcept { return position_ == kIdle; }
    void apply(float* out, int n) noexcept;

private:
    static constexpr uint64_t kIdle = ~uint64_t{0};
    uint64_t fadeOutEnd_;
    uint64_t silenceEnd_;
    uint64_t fadeInEnd_;
    uint64_t position_ = kIdle;
};

} // namespace vocalith_ffi
