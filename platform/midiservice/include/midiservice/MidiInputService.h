#pragma once
// A system MIDI service as a MIDI input sees it: a client with one input port whose packets and
// source changes reach a receiver, and a way to connect every current source. The services (JACK,
// fakes in tests) implement it here, below the kit that plays what they receive.
#include <cstdint>
#include <span>
#include <string_view>

namespace midiservice {

class MidiInputService {
public:
    class Receiver {
    public:
        // One packet of MIDI bytes, on the service's MIDI thread.
        virtual void receivePacket(std::span<const std::uint8_t> bytes) = 0;
        // A source appeared or went away; called where server calls are allowed.
        virtual void sourcesChanged() = 0;

    protected:
        ~Receiver() = default;
    };

    virtual ~MidiInputService() = default;
    // Opens the client and its input port; false when the service is not there.
    virtual bool open(std::string_view clientName, std::string_view portName, Receiver& receiver) = 0;
    // Connects every current source to the port (sources already connected stay so).
    virtual void connectAllSources() = 0;
    // Closes port and client; once it returns no handler runs any more.
    virtual void close() = 0;
};

} // namespace midiservice
