#pragma once
// The application's audio and MIDI settings, as kept in the settings file and edited in the
// preferences dialog.
#include <cstdint>
#include <string>

namespace iplug {

struct AppState {
    std::string audioInputDevice = "Built-in Input";
    std::string audioOutputDevice = "Built-in Output";
    std::string midiInputDevice = "off";
    std::string midiOutputDevice = "off";
    uint32_t audioDriverType = 0;
    uint32_t sampleRate = 44100;
    uint32_t bufferSize = 512;
    uint32_t midiInputChannel = 0; // 0 = all, 1..16
    uint32_t midiOutputChannel = 0;
    uint32_t audioInputChannelLeft = 1; // 1-based device channels
    uint32_t audioInputChannelRight = 2;
    uint32_t audioOutputChannelLeft = 1;
    uint32_t audioOutputChannelRight = 2;

    bool operator==(const AppState&) const = default;
};

} // namespace iplug
