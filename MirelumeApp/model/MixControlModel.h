#pragma once
// The texture-mix fader's rules without the drawing: the readout ("ORVANE" at the resonator's
// end, "PARTICLES" at the particles' end, a whole percentage between) and the one write path:
// the caller's mix, then the engine with the mix read back, then the patch with the mix read
// again, on every write (a reset and a write of the current value included). It keeps no value
// of its own. Main thread only.
#include "OrvaneKit/OrvaneEngine.h"
#include "OrvaneKit/OrvanePatch.h"

#include <functional>
#include <string>

namespace MirelumeApp {

class MixControlModel {
public:
    static constexpr float kDefault = 0.65f;
    static constexpr const char* kAccessibilityLabel = "Mix";

    // `mix` reads and `setMix` writes the caller's texture mix, 0 (resonator) to 1 (particles).
    MixControlModel(OrvaneKit::OrvaneEngine& engine, std::function<float()> mix,
                    std::function<void(float)> setMix, OrvaneKit::OrvanePatch& patch);

    float value() const { return mix_ ? mix_() : 0.0f; }
    void write(float value);
    std::string readout() const { return readout(value()); }
    // m ≤ 0.001 "ORVANE"; m ≥ 0.999 "PARTICLES"; else m × 100 in single precision cut toward zero,
    // then "%".
    static std::string readout(float mix);

private:
    OrvaneKit::OrvaneEngine& engine_;
    std::function<float()> mix_;
    std::function<void(float)> setMix_;
    OrvaneKit::OrvanePatch& patch_;
};

} // namespace MirelumeApp
