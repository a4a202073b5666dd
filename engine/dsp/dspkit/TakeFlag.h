#pragma once
// Takes a request flag another thread sets: true when it was set (and is now clear). A plain load
// comes before the locked exchange, because on the audio thread the flag is nearly always clear.
#include <atomic>

namespace dspkit {

inline bool TakeFlag(std::atomic<bool>& flag) noexcept {
    return flag.load(std::memory_order_acquire) && flag.exchange(false, std::memory_order_acq_rel);
}

} // namespace dspkit
