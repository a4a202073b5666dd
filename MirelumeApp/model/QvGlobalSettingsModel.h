#pragma once
// What the settings panel shows, without Qt: its size, whether the controller switch and the MIDI
// settings show, and the texts that follow the edition and the plug-in's controller switch. Read
// from the facade at every rebuild; the panel keeps nothing of its own.
#include <string>

namespace MirelumeApp {

class QvEngineFacade;

struct QvGlobalSettingsModel {
    static constexpr int kWidth = 360;
    static constexpr int kTallHeight = 560;
    static constexpr int kShortHeight = 300;

    static constexpr const char* kDelayHelp =
        "How a delay handles a time change. Fade crossfades to the new time. Tape glides, which sweeps "
        "the pitch. Applies to the Studio panel's delay and to the cloud engine's looping delay.";
    static constexpr const char* kSwitchLabel = "Respond to MIDI CC";
    static constexpr const char* kCaptionOff =
        "Off: the host's own automation and MIDI learn control the "
        "parameters. Turn on to use the CC map below, for example with "
        "Korvalt.";
    static constexpr const char* kCaptionOn =
        "CCs from the host (a controller, or a MIDI FX such as Korvalt) "
        "move the controls below. If the host also automates a control, "
        "the last one to move it wins.";
    static constexpr const char* kHostedNote = "Every MIDI channel the host sends.";
    static constexpr const char* kApplicationNote = "MIDI input device and channel: Preferences (Ctrl+,).";

    struct State {
        bool hosted = false;
        bool midiCcOn = false;
        bool showsSwitch() const { return hosted; }
        bool showsMidiSettings() const { return !hosted || midiCcOn; }
        int height() const { return hosted && !midiCcOn ? kShortHeight : kTallHeight; }
        std::string caption() const { return midiCcOn ? kCaptionOn : kCaptionOff; }
        std::string channelNote() const { return hosted ? kHostedNote : kApplicationNote; }
        bool operator==(const State&) const = default;
    };

    static State state(QvEngineFacade& facade);
};

} // namespace MirelumeApp
