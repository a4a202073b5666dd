#pragma once
// Live-object counters of the voice handles, so tests can prove that every voice made is
// also destroyed (and destroyed off the audio thread by whoever made it).
#include <cstdint>

namespace vocalith_ffi {
int64_t CreatedCount() noexcept;
int64_t DestroyedCount() noexcept;
} // namespace vocalith_ffi
