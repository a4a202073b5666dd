#pragma once
// Small helpers shared by the engine tests.
#include "orvane.h"

#include <memory>
#include <vector>

struct EngineDeleter {
    void operator()(OrvaneEngine* e) const { orve_destroy(e); }
};
using EnginePtr = std::unique_ptr<OrvaneEngine, EngineDeleter>;

inline EnginePtr MakeEngine(int32_t block = 512, double rate = 48000.0) {
    return EnginePtr(orve_create(block, rate));
}

struct StereoBlock {
    explicit StereoBlock(int32_t frames, float fill = 0.0f) : left(frames, fill), right(frames, fill) {}
    std::vector<float> left, right;
    int32_t frames() const { return static_cast<int32_t>(left.size()); }
};
