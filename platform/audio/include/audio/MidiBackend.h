#pragma once
// MIDI ports as the application host uses them: one input and one output object, each listing the
// system's ports and opening a real or a virtual one. Shaped after RtMidi so tests can use fakes;
// nothing here throws.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mirelume::audio {

enum class MidiApi { AlsaSequencer, Jack };

// Called on the library's own thread with one whole message.
using MidiInputCallback = void (*)(double timeDelta, std::vector<unsigned char>* message, void* userData);

class MidiPort {
public:
    virtual ~MidiPort() = default;
    virtual unsigned getPortCount() = 0;
    virtual std::string getPortName(unsigned index) = 0;
    // Each returns false after printing the library's text to standard error.
    virtual bool openPort(unsigned index, const std::string& portName) = 0;
    virtual bool openVirtualPort(const std::string& portName) = 0;
    virtual void closePort() = 0;
    virtual bool isPortOpen() const = 0;
    // The MIDI system went away under the port (a JACK server killed): let go of it without a
    // word to the system, whose client library may crash on a closed connection. Afterwards the
    // object may only be destroyed.
    virtual void abandon() = 0;
};

class MidiInput : public MidiPort {
public:
    virtual void setCallback(MidiInputCallback callback, void* userData) = 0;
    virtual void cancelCallback() = 0;
    virtual void ignoreTypes(bool sysex, bool timing, bool activeSensing) = 0;
};

class MidiOutput : public MidiPort {
public:
    virtual bool sendMessage(const uint8_t* bytes, size_t size) = 0;
};

// Null (with the library's text in *error) when the library cannot create the object.
std::unique_ptr<MidiInput> MakeRtMidiInput(MidiApi api, const std::string& clientName, unsigned queueLimit,
                                           std::string* error);
std::unique_ptr<MidiOutput> MakeRtMidiOutput(MidiApi api, const std::string& clientName, std::string* error);

// The MIDI interface that goes with an audio driver: JACK MIDI beside JACK audio, else the ALSA
// sequencer.
inline MidiApi MidiApiForDriver(unsigned driverIndex) {
    return driverIndex == 2 ? MidiApi::Jack : MidiApi::AlsaSequencer;
}

} // namespace mirelume::audio
