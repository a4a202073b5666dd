#pragma once
// The reverb card's state and edits: wet mix, size and damping follow the two-step rule of the
// sound panels (the engine's setter, then the one patch field); the hold is the engine's flag
// alone and never reaches the patch. `reseed` re-reads everything and writes nothing.
#include "OrvaneKit/OrvaneParamSpec.h"
#include "OrvaneKit/OrvaneModTarget.h"

#include <array>
#include <string>

namespace OrvaneKit {
class OrvaneEngine;
class OrvanePatch;
} // namespace OrvaneKit

namespace MirelumeApp {

class ReverbTailModel {
public:
    enum class Knob { wet, size, damp };

    struct KnobRow {
        Knob knob;
        const char* label;
        float defaultValue;
        OrvaneKit::OrvaneParamAddress address;
        OrvaneKit::OrvaneModTarget movement;
    };
    static const std::array<KnobRow, 3>& knobs();
    static constexpr float kKnobSize = 50;

    ReverbTailModel(OrvaneKit::OrvaneEngine* engine, OrvaneKit::OrvanePatch* patch)
        : engine_(engine), patch_(patch) {}
    void setTargets(OrvaneKit::OrvaneEngine* engine, OrvaneKit::OrvanePatch* patch) {
        engine_ = engine;
        patch_ = patch;
    }

    float mix = 0.3f;
    float size = 0.5f;
    float damping = 0.5f;
    bool frozen = false;

    float value(Knob knob) const;
    // A knob's change: the view value, the engine, then the patch's field.
    void set(Knob knob, float v);
    // Inverts the hold and tells the engine; returns the new state.
    bool toggleHold();
    void reseed();

    static std::string holdWord(bool held) { return held ? "HOLDING" : "HOLD"; }

private:
    OrvaneKit::OrvaneEngine* engine_;
    OrvaneKit::OrvanePatch* patch_;
};

} // namespace MirelumeApp
