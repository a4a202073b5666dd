/*
 * Runs a JACK client whose process callback trades MIDI and audio with the test's thread without
 * locks. The test thread queues outgoing events and reads what arrived; the callback sends due
 * events, stores incoming MIDI and samples, and moves the frame clock on. Each side fills its
 * slots first and then publishes a counter with release order, which the other side loads with
 * acquire. The buffers get their size before activation and keep it, so the callback doesn't
 * allocate for them. Check Ok() after construction: most of the other calls use the client or its
 * ports without a null test.
 */
#include "JackTestClient.h"

#include <jack/midiport.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

namespace testing_support {

JackTestClient::JackTestClient(const std::string& name, double maxSeconds) {
    // A loaded machine can leave the server briefly unable to take a client; a test waits for it
    // rather than failing on the first refusal.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The deadline is checked after an attempt, so at least one is made. JackNoStartServer makes a
    // missing server a failed open instead of launching one.
    for (;;) {
        jack_status_t status{};
        client_ = jack_client_open(name.c_str(), JackNoStartServer, &status);
        if (client_ || std::chrono::steady_clock::now() >= end) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!client_) return;
    // At 48000 Hz the default 20 seconds give 960000 samples per channel. The capacity must be at
    // least 1, because Process and Recorded take frame numbers modulo it.
    const size_t capacity = size_t(maxSeconds * jack_get_sample_rate(client_));
    recording_[0].assign(capacity, 0.0f);
    recording_[1].assign(capacity, 0.0f);
    // Slots aren't reused, so this is the number of events one client can schedule in its whole
    // life.
    events_.resize(4096);
    received_.resize(kMidiInCapacity);
    midiOut_ = jack_port_register(client_, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    midiIn_ = jack_port_register(client_, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    inputs_[0] = jack_port_register(client_, "in_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    inputs_[1] = jack_port_register(client_, "in_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(client_, &JackTestClient::Process, this);
    // Activation comes last because Process may run from then on and uses the ports and buffers
    // above. A failure here closes the client, so that Ok() reports false.
    if (!midiOut_ || !midiIn_ || !inputs_[0] || !inputs_[1] || jack_activate(client_) != 0) {
        jack_client_close(client_);
        client_ = nullptr;
    }
}

JackTestClient::~JackTestClient() {
    if (client_) {
        // Stops the callback before the members it writes to are destroyed.
        jack_deactivate(client_);
        jack_client_close(client_);
    }
}

bool JackTestClient::HasClient(const std::string& name) const {
    if (!client_) return false;
    char* uuid = jack_get_uuid_for_client_name(client_, name.c_str());
    if (!uuid) return false;
    // JACK allocated the string; only its presence matters here.
    jack_free(uuid);
    return true;
}

std::string JackTestClient::MidiOutName() const { return jack_port_name(midiOut_); }
std::string JackTestClient::MidiInName() const { return jack_port_name(midiIn_); }
std::string JackTestClient::InputName(int channel) const { return jack_port_name(inputs_[channel]); }

// Takes 1 to 3 bytes and returns false for other sizes or once the slots are used up. Only one
// thread may call it: the slot index is read and later stored as separate steps.
bool JackTestClient::Schedule(uint64_t frame, std::vector<uint8_t> bytes) {
    const size_t n = eventCount_.load(std::memory_order_relaxed);
    if (n >= events_.size() || bytes.empty() || bytes.size() > 3) return false;
    Event& e = events_[n];
    e.frame = frame;
    e.size = uint8_t(bytes.size());
    std::memcpy(e.bytes, bytes.data(), bytes.size());
    // Published after the slot is filled, so Process can't see a half-written event.
    eventCount_.store(n + 1, std::memory_order_release);
    return true;
}

int JackTestClient::Process(jack_nframes_t frames, void* arg) {
    auto* self = static_cast<JackTestClient*>(arg);
    const uint64_t start = self->frames_.load(std::memory_order_relaxed);
    void* midi = jack_port_get_buffer(self->midiOut_, frames);
    // JACK wants a MIDI output buffer cleared in every cycle before events are written, even when
    // none are due.
    jack_midi_clear_buffer(midi);
    const size_t count = self->eventCount_.load(std::memory_order_acquire);
    while (self->nextEvent_ < count) {
        const Event& e = self->events_[self->nextEvent_];
        // Stops at the first event beyond this cycle, so one queued out of order would wait behind
        // it. With start 1024 and 256 frames, frame 1100 leaves at offset 76, a late frame 900 at
        // offset 0, and frame 1280 waits for the next cycle.
        if (e.frame >= start + frames) break;
        const jack_nframes_t offset = e.frame > start ? jack_nframes_t(e.frame - start) : 0;
        jack_midi_event_write(midi, offset, e.bytes, e.size);
        ++self->nextEvent_;
    }
    void* midiIn = jack_port_get_buffer(self->midiIn_, frames);
    const jack_nframes_t arrived = jack_midi_get_event_count(midiIn);
    size_t kept = self->receivedCount_.load(std::memory_order_relaxed);
    // Once the store is full, later messages are dropped and the earlier ones stay.
    for (jack_nframes_t i = 0; i < arrived && kept < self->received_.size(); ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, midiIn, i) != 0 || event.size == 0) continue;
        Event& e = self->received_[kept++];
        e.frame = start + event.time;
        e.size = uint8_t(std::min<size_t>(event.size, 3));
        std::memcpy(e.bytes, event.buffer, e.size);
    }
    self->receivedCount_.store(kept, std::memory_order_release);
    for (int c = 0; c < 2; ++c) {
        const auto* in = static_cast<const float*>(jack_port_get_buffer(self->inputs_[c], frames));
        std::vector<float>& rec = self->recording_[c];
        // A ring: the latest `maxSeconds` stay, so a long session keeps recording.
        for (jack_nframes_t i = 0; i < frames; ++i) rec[(start + i) % rec.size()] = in[i];
    }
    // Stored last, so a reader that sees the new clock also finds this cycle's samples and MIDI in
    // place.
    self->frames_.store(start + frames, std::memory_order_release);
    return 0;
}

bool JackTestClient::WaitForPort(const std::string& name, std::chrono::milliseconds limit) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    // Looks once even with a zero limit.
    do {
        if (jack_port_by_name(client_, name.c_str())) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

// True means every frame before the given one has been processed, so a recording that ends there
// is complete.
bool JackTestClient::WaitForFrames(uint64_t frame, std::chrono::milliseconds limit) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (Now() < frame) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

bool JackTestClient::Connect(const std::string& source, const std::string& destination) {
    const int r = jack_connect(client_, source.c_str(), destination.c_str());
    // EEXIST says the two ports are already connected, which is the state the caller wanted.
    return r == 0 || r == EEXIST;
}

std::vector<std::string> JackTestClient::Ports(const char* pattern) const {
    std::vector<std::string> out;
    const char** ports = jack_get_ports(client_, pattern, nullptr, 0);
    // JACK returns null instead of an empty list when no port matches, hence the test of p itself.
    for (const char** p = ports; p && *p; ++p) out.emplace_back(*p);
    jack_free(ports);
    return out;
}

std::vector<std::string> JackTestClient::Connections(const std::string& port) const {
    std::vector<std::string> out;
    jack_port_t* p = jack_port_by_name(client_, port.c_str());
    if (!p) return out;
    // This call also covers ports owned by other clients, unlike jack_port_get_connections. An
    // unknown port has already given an empty list.
    const char** list = jack_port_get_all_connections(client_, p);
    for (const char** c = list; c && *c; ++c) out.emplace_back(*c);
    jack_free(list);
    return out;
}

std::vector<JackTestClient::Received> JackTestClient::MidiReceived() const {
    // Slots below this count are never written again, so they can be copied while the callback
    // adds more.
    const size_t n = receivedCount_.load(std::memory_order_acquire);
    std::vector<Received> out;
    for (size_t i = 0; i < n; ++i)
        out.push_back({received_[i].frame,
                       std::vector<uint8_t>(received_[i].bytes, received_[i].bytes + received_[i].size)});
    return out;
}

std::vector<float> JackTestClient::Recorded(int channel, uint64_t from, uint64_t to) const {
    const std::vector<float>& rec = recording_[channel];
    const uint64_t now = Now();
    to = std::min(to, now);
    // Clips the start to the oldest frame still in the ring, then to the end, so a reversed range
    // comes out empty. With 960000 slots and the clock at 1000000, a request from 0 starts at
    // 40000.
    from = std::min(std::max(from, now > rec.size() ? now - rec.size() : 0), to);
    std::vector<float> out;
    out.reserve(size_t(to - from));
    for (uint64_t f = from; f < to; ++f) out.push_back(rec[f % rec.size()]);
    return out;
}

} // namespace testing_support
