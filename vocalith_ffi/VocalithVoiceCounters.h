#pragma once
// Live-object counters of the voice handles, so tests can prove that every voice made is
// also destroyed (and destroyed off the audio thread by whoever made it), and how often and by
// which thread the shared tables were built.
#include <cstdint>

namespace vocalith_ffi {
int64_t CreatedCount() noexcept;
int64_t DestroyedCount() noexcept;
// Times the shared tables were built: 1 once anything has built them, never more.
int TableBuildCount() noexcept;
// The operating system's id (gettid) of the thread that built them; 0 before.
int64_t TableBuilderThread() noexcept;
} // namespace vocalith_ffi
