// The kit MIDI input on a real JACK server: the port appears, a MIDI source registered later is
// connected without further calls, its events play the engine, and the port goes at stop.
#include "OrvaneKit/OrvaneMIDIInput.h"
#include "jackmidi/JackMidiBackend.h"

#include "JackServer.h"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <orvane.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using OrvaneKit::OrvaneMIDIInput;

namespace {
// Used both for creating the engine and for each render call, so the buffers below match what the
// engine was made for.
constexpr int kBlock = 512;

// Looks for the binary in each PATH folder without starting it. An unset PATH is read as empty and
// gives false, which makes the test skip instead of fail.
bool jackdInstalled() {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        if (std::filesystem::exists(std::filesystem::path(dir) / "jackd")) {
            return true;
        }
    }
    return false;
}

// A second program's MIDI output: each queued message leaves as one event in the next cycle.
class MidiSource {
public:
    MidiSource() {
        // JackNoStartServer makes the open fail if no server runs, instead of launching another
        // one. The port then stays null and ok() reports it.
        client_ = jack_client_open("kit-midi-source", JackNoStartServer, nullptr);
        if (client_ == nullptr) {
            return;
        }
        port_ = jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        // The port and the callback are set up before jack_activate, because process may run from
        // that moment on.
        jack_set_process_callback(client_, &MidiSource::process, this);
        jack_activate(client_);
    }
    ~MidiSource() {
        if (client_ != nullptr) {
            // Closing the client ends the callbacks, so process no longer runs when the mutex and
            // the queue are destroyed after this body.
            jack_client_close(client_);
        }
    }
    bool ok() const { return port_ != nullptr; }
    bool connectedTo(const std::string& port) const {
        return jack_port_connected_to(port_, port.c_str()) != 0;
    }
    void send(std::vector<std::uint8_t> bytes) {
        std::lock_guard lock(mutex_);
        queued_.push_back(std::move(bytes));
    }

private:
    static int process(jack_nframes_t frames, void* self) {
        auto* source = static_cast<MidiSource*>(self);
        void* buffer = jack_port_get_buffer(source->port_, frames);
        // JACK wants a MIDI output buffer cleared in each cycle. Doing so before the lock is tried
        // means a cycle that misses the lock sends nothing, not leftover data.
        jack_midi_clear_buffer(buffer);
        std::unique_lock lock(source->mutex_, std::try_to_lock); // test-only client: may wait a cycle
        if (!lock.owns_lock()) {
            return 0;
        }
        for (const auto& bytes : source->queued_) {
            // The events share frame offset 0. JACK needs offsets that do not decrease, and equal
            // ones keep the order in which they were queued.
            jack_midi_event_write(buffer, 0, bytes.data(), bytes.size());
        }
        source->queued_.clear();
        return 0;
    }

    jack_client_t* client_ = nullptr;
    jack_port_t* port_ = nullptr;
    std::mutex mutex_;
    std::vector<std::vector<std::uint8_t>> queued_;
};

// Polls about every 5 ms until the condition holds or the limit passes. The condition may do work
// of its own, as the rendering ones below do.
template <class Condition> bool waitFor(Condition condition, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(5ms);
    }
    // One last look after the deadline, so that a change during the final sleep still counts.
    return condition();
}
} // namespace

TEST(KitJackMidi, PlaysFromASourceRegisteredAfterStart) {
    if (!jackdInstalled()) {
        GTEST_SKIP() << "no jackd binary: install jackd2 to run the real MIDI test";
    }
    testing_support::JackServer server;
    ASSERT_TRUE(server.Running()) << "jackd did not start";

    ::OrvaneEngine* engine = orve_create(kBlock, 48000);
    ASSERT_NE(engine, nullptr);
    {
        // The input lives in this inner block so that it is destroyed before the engine it plays.
        // The plain pointer stays usable after the move because the input then owns the backend.
        auto backend = std::make_unique<jackmidi::JackMidiBackend>();
        jackmidi::JackMidiBackend* jack = backend.get();
        OrvaneMIDIInput input(engine, std::move(backend),
                              foundation::PreferenceSuite::inMemory("kit.jack.midi"));
        input.start();
        const std::string portName = jack->portFullName();
        ASSERT_EQ(portName, "Mirelume:Mirelume In");

        // The source is created only after start, so the connection has to come from the backend
        // noticing a new port, not from its first scan.
        MidiSource source;
        ASSERT_TRUE(source.ok());
        ASSERT_TRUE(waitFor([&] { return source.connectedTo(portName); }, 5000ms))
            << "the new source was not connected";

        std::array<float, kBlock> left{};
        std::array<float, kBlock> right{};
        const auto render = [&] {
            // Events waiting in the input are handed over before the block is rendered, so they
            // take effect in this block and not in the next.
            input.deliverPending();
            orve_render(engine, nullptr, left.data(), right.data(), kBlock);
        };
        const auto gated = [&](float note) {
            std::array<OrvaneVoiceSnapshotC, 64> voices{};
            const int n = orve_copy_voice_snapshot(engine, voices.data(), static_cast<int>(voices.size()));
            for (int i = 0; i < n; ++i) {
                const auto& v = voices[static_cast<std::size_t>(i)];
                // A voice counts only while its gate is open, so one that is merely fading out is
                // not taken for a held note.
                if (v.gated != 0 && v.midi_note == note) {
                    return true;
                }
            }
            return false;
        };
        // Two messages in one packet: a program change, which has a single data byte, and then
        // note-on 0x3C, which is note 60. Reading two data bytes for the first would swallow the
        // note's status byte.
        source.send({0xC0, 0x05, 0x90, 0x3C, 0x40});
        EXPECT_TRUE(waitFor(
            [&] {
                render();
                return gated(60.0f);
            },
            5000ms));

        // Controller 36 with value 100 ends at 100 / 127 * 1.25 = 0.984252. Passing 0.6 only shows
        // that the event arrived and the value is gliding; the exact check waits for the 200
        // further blocks, about 2.1 s of audio.
        source.send({0xB0, 36, 100});
        // The controller arrives on JACK's thread; then about 200 blocks of smoothing.
        ASSERT_TRUE(waitFor(
            [&] {
                render();
                return orve_get_delay_feedback(engine) > 0.6f;
            },
            5000ms));
        for (int i = 0; i < 200; ++i) {
            render();
        }
        EXPECT_NEAR(orve_get_delay_feedback(engine), 0.984252f, 1e-4f);

        input.stop();
        // A fresh client asks the server itself, so the answer does not depend on what the stopped
        // input believes about its port.
        jack_client_t* probe = jack_client_open("kit-midi-probe", JackNoStartServer, nullptr);
        ASSERT_NE(probe, nullptr);
        EXPECT_EQ(jack_port_by_name(probe, "Mirelume:Mirelume In"), nullptr);
        jack_client_close(probe);
    }
    orve_destroy(engine);
}
