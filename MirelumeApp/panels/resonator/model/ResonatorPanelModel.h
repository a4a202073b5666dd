#pragma once
// The resonator panel's excitation filter: cutoff, resonance, mode and key tracking as the panel
// holds them, with one callback per value. A new value calls its callback only when it differs
// from the old one by `!=`, so a re-read of an unchanged filter costs the engine nothing, while a
// NaN (never equal to anything) always goes through. A negative cutoff or resonance means "not
// set": the engine chooses, and the labels stay empty.
#include <functional>
#include <string>

namespace MirelumeApp {

class ResonatorPanelModel {
public:
    using Callback = std::function<void(float)>;

    float excitationCutoffHz() const { return cutoffHz_; }
    float excitationResonance() const { return resonance_; }
    float excitationMode() const { return mode_; }
    float excitationKeyTrack() const { return keyTrack_; }

    void setExcitationCutoffHz(float v) { assign(cutoffHz_, v, onCutoffChange); }
    void setExcitationResonance(float v) { assign(resonance_, v, onResonanceChange); }
    void setExcitationMode(float v) { assign(mode_, v, onModeChange); }
    void setExcitationKeyTrack(float v) { assign(keyTrack_, v, onKeyTrackChange); }

    Callback onCutoffChange;
    Callback onResonanceChange;
    Callback onModeChange;
    Callback onKeyTrackChange;

    // "LP→BP 50% 800 Hz"; empty while the cutoff is not set (negative or not a number). A cutoff
    // above the engine's 21000 Hz ceiling, infinity included, reads as that ceiling.
    std::string excitationCutoffLabel() const;
    // "30%"; empty while the resonance is not set.
    std::string excitationResonanceLabel() const;

    // The filter mode's name: "LP" at or below 0 (and for NaN), "HP" at or above 1, "BP" at one
    // half, else the blend between two of them with its whole percentage.
    static std::string modeLabel(float mode);

    static constexpr float kCutoffCeilingHz = 21000.0f;

private:
    static void assign(float& value, float next, const Callback& changed) {
        if (!(next != value)) return;
        value = next;
        if (changed) changed(next);
    }

    float cutoffHz_ = -1.0f;
    float resonance_ = -1.0f;
    float mode_ = 0.0f;
    float keyTrack_ = 1.0f;
};

} // namespace MirelumeApp
