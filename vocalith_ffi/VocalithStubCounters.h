#pragma once
// Live-object counters of the placeholder voice, so tests can prove that every
// voice made is also destroyed. The physical voice replaces the placeholder.
#include <cstdint>

namespace vocalith::stub {
int64_t CreatedCount() noexcept;
int64_t DestroyedCount() noexcept;
} // namespace vocalith::stub
