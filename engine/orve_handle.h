#pragma once
// Conversions between the opaque C handle and the engine object.
#include "OrvaneEngineImpl.h"
#include "orvane.h"

namespace Orvane {
inline OrvaneEngineImpl* FromHandle(OrvaneEngine* e) noexcept {
    return reinterpret_cast<OrvaneEngineImpl*>(e);
}
inline OrvaneEngine* ToHandle(OrvaneEngineImpl* engine) noexcept {
    return reinterpret_cast<OrvaneEngine*>(engine);
}

// The flat functions' null-handle rule in one place: a setter does nothing, a getter
// returns its neutral value.
template <typename Fn> inline void WithEngine(OrvaneEngine* e, Fn&& fn) {
    if (OrvaneEngineImpl* engine = FromHandle(e)) fn(*engine);
}
template <typename T, typename Fn> inline T ReadEngine(OrvaneEngine* e, T neutral, Fn&& fn) {
    OrvaneEngineImpl* engine = FromHandle(e);
    return engine ? static_cast<T>(fn(*engine)) : neutral;
}
} // namespace Orvane
