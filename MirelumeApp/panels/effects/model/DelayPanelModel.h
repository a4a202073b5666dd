#pragma once
// The delay card's state and edits: mix, feedback, time and tone positions 0..1 and the SYNC and
// PING-PONG switches. Each edit goes to the engine's setter, then into its one patch field;
// `reseed` re-reads all six from the patch and writes nothing. The TIME readout reads the same
// position two ways (free milliseconds, or a tempo division while synced), so SYNC never moves the
// knob.
#include "OrvaneKit/OrvaneModTarget.h"
#include "OrvaneKit/OrvaneParamSpec.h"

#include <array>
#include <optional>
#include <string>

namespace OrvaneKit {
class OrvaneEngine;
class OrvanePatch;
} // namespace OrvaneKit

namespace MirelumeApp {

class DelayPanelModel {
public:
    enum class Knob { mix, feedback, time, tone };
    enum class Pill { sync, pingPong };

    struct KnobRow {
        Knob knob;
        const char* label;
        float defaultValue;
        std::optional<OrvaneKit::OrvaneParamAddress> address;
        std::optional<OrvaneKit::OrvaneModTarget> movement;
    };
    static const std::array<KnobRow, 4>& knobs();
    static constexpr float kKnobSize = 50;

    DelayPanelModel(OrvaneKit::OrvaneEngine* engine, OrvaneKit::OrvanePatch* patch)
        : engine_(engine), patch_(patch) {}
    void setTargets(OrvaneKit::OrvaneEngine* engine, OrvaneKit::OrvanePatch* patch) {
        engine_ = engine;
        patch_ = patch;
    }

    float mix = 0.0f;
    float feedback = 0.5f;
    float time = 0.5f;
    float tone = 0.5f;
    bool sync = false;
    bool pingPong = false;

    float value(Knob knob) const;
    // The view value only (what a knob's binding writes before its change arrives).
    void store(Knob knob, float v);
    // A knob's change: the view value, the engine, then the patch's field.
    void set(Knob knob, float v);
    bool on(Pill pill) const { return pill == Pill::sync ? sync : pingPong; }
    // Inverts the switch, tells the engine, then the patch; returns the new state.
    bool toggle(Pill pill);
    void reseed();

    // The knob's readout at a value: TIME follows `sync`, TONE names its side.
    std::string readout(Knob knob, float v) const;
    static std::string timeReadout(float v, bool synced);
    static std::string toneReadout(float v);
    static const char* pillTitle(Pill pill) { return pill == Pill::sync ? "SYNC" : "PING-PONG"; }

private:
    OrvaneKit::OrvaneEngine* engine_;
    OrvaneKit::OrvanePatch* patch_;
};

} // namespace MirelumeApp
