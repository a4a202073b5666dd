#pragma once
// A real 48 kHz engine made by the flat interface and wrapped in the kit's adopting engine object,
// as the plug-in hands its engine to the editor; read results back through orve_get_*.
#include "OrvaneKit/OrvaneEngine.h"

#include <foundation/MainQueue.h>

#include <orvane.h>

#include <memory>
#include <vector>

namespace MirelumeTest {

struct RealEngine {
    static constexpr double kRate = 48000.0;
    static constexpr int kBlock = 512;

    RealEngine()
        : handle(orve_create(kBlock, kRate), &orve_destroy),
          engine(OrvaneKit::OrvaneEngine::adopting, handle.get(), kRate, kBlock) {}

    ::OrvaneEngine* h() const { return handle.get(); }

    // Blocks of silence: settings that take effect at a block boundary take effect.
    void render(int blocks) {
        std::vector<float> in(kBlock, 0.0f), left(kBlock), right(kBlock);
        for (int i = 0; i < blocks; ++i) orve_render(h(), in.data(), left.data(), right.data(), kBlock);
    }

    foundation::ManualDriver mainQueue; // published values and timers run on a manual clock
    std::unique_ptr<::OrvaneEngine, void (*)(::OrvaneEngine*)> handle;
    OrvaneKit::OrvaneEngine engine;
};

} // namespace MirelumeTest
