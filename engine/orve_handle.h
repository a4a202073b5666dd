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
} // namespace Orvane
