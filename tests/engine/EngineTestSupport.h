#pragma once
// Small helpers shared by the engine tests.
#include "orvane.h"

#include <algorithm>
#include <memory>
#include <vector>

struct EngineDeleter {
    void operator()(OrvaneEngine* e) const { orve_destroy(e); }
};
using EnginePtr = std::unique_ptr<OrvaneEngine, EngineDeleter>;

inline EnginePtr MakeEngine(int32_t block = 512, double rate = 48000.0) {
    return EnginePtr(orve_create(block, rate));
}

// The MIDI the engine queued for output since the last call.
inline std::vector<CMidiOutEvent> drain(OrvaneEngine* e, int capacity = 256) {
    std::vector<CMidiOutEvent> out(static_cast<size_t>(std::max(capacity, 1)));
    out.resize(static_cast<size_t>(orve_drain_midi_out(e, out.data(), capacity)));
    return out;
}

struct StereoBlock {
    explicit StereoBlock(int32_t frames, float fill = 0.0f) : left(frames, fill), right(frames, fill) {}
    std::vector<float> left, right;
    int32_t frames() const { return static_cast<int32_t>(left.size()); }
};
