#pragma once
// Scriptable MIDI ports for tests: port lists set by the test, opens recorded, and input delivered
// through the installed callback as the library's thread would.
#include "audio/MidiBackend.h"

#include <memory>
#include <string>
#include <vector>

namespace mirelume::audio::testing {

struct FakeMidiSystem {
    std::vector<std::string> inputPorts;  // ports an input can open (other programs' outputs)
    std::vector<std::string> outputPorts; // ports an output can open
    bool createFails = false;
    int abandoned = 0; // ports let go of without closing

    // What the host did; read by the test.
    std::vector<std::string> inputClients, outputClients; // client names, one per object made
    int inputsAlive = 0, outputsAlive = 0;                // objects made and not yet destroyed
    unsigned inputQueueLimit = 0;
    std::string inputOpen, outputOpen; // "virtual:<name>", "port <n>:<name>" or empty
    bool sysexIgnored = true, timingIgnored = true, senseIgnored = true;
    MidiInputCallback callback = nullptr;
    void* userData = nullptr;
    std::vector<std::vector<uint8_t>> sent;

    // Delivers one message as the library's input thread would.
    void Deliver(std::vector<unsigned char> bytes) const {
        if (callback) callback(0.0, &bytes, userData);
    }
};

std::unique_ptr<MidiInput> MakeFakeMidiInput(std::shared_ptr<FakeMidiSystem> system,
                                             const std::string& client, unsigned queueLimit,
                                             std::string* error);
std::unique_ptr<MidiOutput> MakeFakeMidiOutput(std::shared_ptr<FakeMidiSystem> system,
                                               const std::string& client, std::string* error);

} // namespace mirelume::audio::testing
