#pragma once
// The tests' own JACK client: a MIDI output that writes events at exact frames, a MIDI input and
// two audio inputs that record into memory. It also waits for other programs' ports and makes connections
// itself, so the test never starts short-lived clients while the program under test registers.
#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

class JackTestClient {
public:
    explicit JackTestClient(const std::string& name = "mirelume-probe", double maxSeconds = 20.0);
    ~JackTestClient();
    JackTestClient(const JackTestClient&) = delete;
    JackTestClient& operator=(const JackTestClient&) = delete;

    bool Ok() const { return client_ != nullptr; }
    std::string MidiOutName() const;
    std::string MidiInName() const;
    std::string InputName(int channel) const;

    // Frames processed since activation; events and recordings use this clock.
    uint64_t Now() const { return frames_.load(std::memory_order_acquire); }
    // Queues a MIDI message to leave at the given frame. Call in frame order.
    bool Schedule(uint64_t frame, std::vector<uint8_t> bytes);

    bool WaitForPort(const std::string& name, std::chrono::milliseconds limit) const;
    bool WaitForFrames(uint64_t frame, std::chrono::milliseconds limit) const;
    bool Connect(const std::string& source, const std::string& destination);
    std::vector<std::string> Ports(const char* pattern = nullptr) const;
    std::vector<std::string> Connections(const std::string& port) const;
    // Whether a client of that name is on the server, with ports or without.
    bool HasClient(const std::string& name) const;

    // Recorded samples of input channel 0 or 1, frames [from, to) of the clock above; only the
    // latest `maxSeconds` are kept, and frames not processed yet are left out.
    std::vector<float> Recorded(int channel, uint64_t from, uint64_t to) const;

    // A MIDI message that reached the input: the frame it arrived at, its first three bytes.
    struct Received {
        uint64_t frame = 0;
        std::vector<uint8_t> bytes;
    };
    // Everything the MIDI input has taken so far (at most kMidiInCapacity messages; longer ones,
    // such as system exclusive, keep their first three bytes).
    std::vector<Received> MidiReceived() const;
    static constexpr size_t kMidiInCapacity = 8192;

private:
    static int Process(jack_nframes_t frames, void* self);

    struct Event {
        uint64_t frame;
        uint8_t bytes[3];
        uint8_t size;
    };

    jack_client_t* client_ = nullptr;
    jack_port_t* midiOut_ = nullptr;
    jack_port_t* midiIn_ = nullptr;
    jack_port_t* inputs_[2] = {nullptr, nullptr};
    std::vector<float> recording_[2];
    std::vector<Event> events_;
    std::atomic<size_t> eventCount_{0};
    size_t nextEvent_ = 0; // process thread only
    std::atomic<uint64_t> frames_{0};
    std::vector<Event> received_; // sized once, filled by the process thread
    std::atomic<size_t> receivedCount_{0};
};

} // namespace testing_support
