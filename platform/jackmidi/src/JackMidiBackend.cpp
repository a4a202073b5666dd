/*
 * Receives MIDI from a JACK input port and hands each event to the receiver on JACK's process
 * thread. A port registration only raises a flag under the mutex; the worker thread then calls
 * sourcesChanged, where server calls are allowed. open starts the worker before activating the
 * client, and close stops the worker before closing the client, so the client outlives any
 * notification in progress.
 */
#include "jackmidi/JackMidiBackend.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <cstring>

namespace jackmidi {

namespace {
constexpr std::size_t kMaxPacketBytes = 256;
}

JackMidiBackend::~JackMidiBackend() { close(); }

bool JackMidiBackend::open(std::string_view clientName, std::string_view portName, Receiver& receiver) {
    // When already open, the new names and receiver are ignored and the first ones stay in use.
    if (client_ != nullptr) {
        return true;
    }
    const std::string client(clientName);
    const std::string port(portName);
    jack_status_t status{};
    client_ = jack_client_open(client.c_str(), JackNoStartServer, &status);
    if (client_ == nullptr) {
        return false;
    }
    port_ = jack_port_register(client_, port.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    receiver_ = &receiver;
    {
        std::lock_guard lock(mutex_);
        // close leaves quitting_ set, so without this reset a worker started by a reopen would
        // exit at once.
        quitting_ = false;
        reconnectWanted_ = false;
    }
    worker_ = std::thread([this] { reconnectLoop(); });
    // The callbacks have to be set before jack_activate, as JACK refuses them on an active client.
    // Any failure goes through close, which also ends the worker already running.
    if (port_ == nullptr || jack_set_process_callback(client_, &JackMidiBackend::process, this) != 0 ||
        jack_set_port_registration_callback(client_, &JackMidiBackend::portRegistered, this) != 0 ||
        jack_activate(client_) != 0) {
        close();
        return false;
    }
    return true;
}

void JackMidiBackend::close() {
    if (worker_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            quitting_ = true;
        }
        wake_.notify_all();
        // This waits for a running sourcesChanged to return, so close must not be called from
        // inside it: the worker would be joining itself.
        worker_.join();
    }
    if (client_ != nullptr) {
        // Closing deactivates first: no callback runs once it returns.
        jack_client_close(client_);
    }
    client_ = nullptr;
    port_ = nullptr;
    receiver_ = nullptr;
}

std::string JackMidiBackend::portFullName() const {
    return port_ != nullptr ? std::string(jack_port_name(port_)) : std::string();
}

void JackMidiBackend::connectAllSources() {
    if (client_ == nullptr || port_ == nullptr) {
        return;
    }
    const char** sources = jack_get_ports(client_, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput);
    if (sources == nullptr) {
        return;
    }
    const char* destination = jack_port_name(port_);
    for (const char** s = sources; *s != nullptr; ++s) {
        if (!jack_port_connected_to(port_, *s)) {
            jack_connect(client_, *s, destination); // a port gone meanwhile just fails
        }
    }
    // The list of names was allocated by JACK and must be released with its own function.
    jack_free(sources);
}

int JackMidiBackend::process(unsigned frames, void* self) {
    auto* backend = static_cast<JackMidiBackend*>(self);
    // The port buffer is valid for the current cycle only, so it is fetched anew each time.
    void* buffer = jack_port_get_buffer(backend->port_, frames);
    const std::uint32_t count = jack_midi_get_event_count(buffer);
    for (std::uint32_t i = 0; i < count; ++i) {
        jack_midi_event_t event{};
        if (jack_midi_event_get(&event, buffer, i) != 0 || event.buffer == nullptr) {
            continue;
        }
        backend->receiver_->receivePacket({event.buffer, std::min<std::size_t>(event.size, kMaxPacketBytes)});
    }
    return 0;
}

void JackMidiBackend::portRegistered(unsigned, int, void* self) {
    auto* backend = static_cast<JackMidiBackend*>(self);
    {
        std::lock_guard lock(backend->mutex_);
        backend->reconnectWanted_ = true;
    }
    backend->wake_.notify_one();
}

void JackMidiBackend::reconnectLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return reconnectWanted_ || quitting_; });
        if (quitting_) {
            return;
        }
        // The flag is cleared before the call, so a port registered meanwhile causes another pass.
        // Several registrations before the worker wakes merge into one.
        reconnectWanted_ = false;
        // Released during the call so that portRegistered never waits for the receiver's work.
        lock.unlock();
        receiver_->sourcesChanged();
        lock.lock();
    }
}

} // namespace jackmidi
