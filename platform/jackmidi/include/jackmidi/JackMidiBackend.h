#pragma once
// The kit MIDI input's service on JACK. Each JACK MIDI event is one packet (its first 256 bytes
// reach the receiver, on JACK's process thread). Port registrations anywhere on the server make a
// worker thread of ours reconnect every MIDI output: JACK forbids server calls inside its own
// notification callbacks.
#include "midiservice/MidiInputService.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

typedef struct _jack_client jack_client_t;
typedef struct _jack_port jack_port_t;

namespace jackmidi {

class JackMidiBackend final : public midiservice::MidiInputService {
public:
    JackMidiBackend() = default;
    ~JackMidiBackend() override;

    bool open(std::string_view clientName, std::string_view portName, Receiver& receiver) override;
    void connectAllSources() override;
    void close() override;

    // The port's full name ("Mirelume:Mirelume In") while open, else empty.
    std::string portFullName() const;

private:
    static int process(unsigned frames, void* self);
    static void portRegistered(unsigned port, int registered, void* self);
    void reconnectLoop();

    jack_client_t* client_ = nullptr;
    jack_port_t* port_ = nullptr;
    Receiver* receiver_ = nullptr;

    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool reconnectWanted_ = false;
    bool quitting_ = false;
};

} // namespace jackmidi
