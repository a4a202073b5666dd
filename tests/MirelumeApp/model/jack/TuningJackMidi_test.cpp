// The tuning model's map installed on the kit's MIDI input, which listens on a real JACK server
// started by the test: a note sent by another JACK client plays at its retuned pitch, and plays
// plain again once the tuning is back to Standard.
#include "model/AutoPlayerDriver.h"
#include "model/RealEngine.h"
#include "model/TuningModel.h"

#include "JackServer.h"

#include <OrvaneKit/OrvaneMIDIInput.h>
#include <OrvaneKit/OrvanePatch.h>
#include <OrvaneKit/ScaleBank.h>
#include <jackmidi/JackMidiBackend.h>

#include <jack/jack.h>
#include <jack/midiport.h>
#include <orvane.h>

#include <gtest/gtest.h>

#include <array>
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

namespace {

// Looks for a jackd entry in each PATH directory without running it. An unset PATH becomes an
// empty list and gives false. The answer decides between skipping the test and failing it when the
// server does not come up.
bool jackdInstalled() {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (std::filesystem::exists(std::filesystem::path(dir) / "jackd")) return true;
    return false;
}

// Another program's MIDI output: each queued message leaves as one event in the next cycle.
class MidiSource {
public:
    // JackNoStartServer makes the open fail if no server is running instead of launching another
    // one. The callback has to be set before the client is activated. Either failure, of the
    // client or of the port, leaves port_ null, which is what ok() checks.
    MidiSource() {
        client_ = jack_client_open("tuning-midi-source", JackNoStartServer, nullptr);
        if (client_ == nullptr) return;
        port_ = jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        jack_set_process_callback(client_, &MidiSource::process, this);
        jack_activate(client_);
    }
    // Closing the client here ends the process calls before the mutex and the queue are destroyed.
    ~MidiSource() {
        if (client_ != nullptr) jack_client_close(client_);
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
    // Runs on JACK's thread, so it only tries the lock and never waits for send(); if the lock is
    // taken, the messages stay queued for a later cycle. The buffer is cleared before that, since
    // it has to be reset in every cycle, including one that sends nothing.
    static int process(jack_nframes_t frames, void* self) {
        auto* source = static_cast<MidiSource*>(self);
        void* buffer = jack_port_get_buffer(source->port_, frames);
        jack_midi_clear_buffer(buffer);
        std::unique_lock lock(source->mutex_, std::try_to_lock); // test-only client: may wait a cycle
        if (!lock.owns_lock()) return 0;
        // All events get frame offset 0, which keeps them in the order they were queued.
        for (const auto& bytes : source->queued_)
            jack_midi_event_write(buffer, 0, bytes.data(), bytes.size());
        source->queued_.clear();
        return 0;
    }

    jack_client_t* client_ = nullptr;
    jack_port_t* port_ = nullptr;
    std::mutex mutex_;
    std::vector<std::vector<std::uint8_t>> queued_;
};

// Polls about every 5 ms on the calling thread, so a condition may do work such as rendering a
// block. The check after the deadline catches a change during the last sleep and means the
// condition runs at least once.
template <class Condition> bool waitFor(Condition condition, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(5ms);
    }
    return condition();
}

TEST(TuningJackMidi, ANoteFromJackPlaysAtItsTunedPitch) {
    if (!jackdInstalled()) GTEST_SKIP() << "no jackd binary: install jackd2 to run the real MIDI test";
    // Declared before the clients so that it is destroyed after them.
    testing_support::JackServer server;
    ASSERT_TRUE(server.Running()) << "jackd did not start";

    MirelumeTest::RealEngine real;
    auto engine = std::make_shared<OrvaneKit::OrvaneEngine>(OrvaneKit::OrvaneEngine::adopting, real.h(),
                                                            MirelumeTest::RealEngine::kRate,
                                                            MirelumeTest::RealEngine::kBlock);
    MirelumeApp::AutoPlayerDriver::Setup setup;
    setup.engine = engine;
    setup.patch = std::make_shared<OrvaneKit::OrvanePatch>();
    setup.preferences = foundation::PreferenceSuite::inMemory("tuning-jack");
    auto driver = MirelumeApp::AutoPlayerDriver::make(setup);
    // Retuned pitches are counted from this note: 61 is one 19-EDO step above it, 60 + 12/19,
    // about 60.632.
    driver->setBaseNote(60);

    auto backend = std::make_unique<jackmidi::JackMidiBackend>();
    // Ownership moves into the input below; this pointer is kept to ask for the port name and is
    // good only while the input holds the backend.
    jackmidi::JackMidiBackend* jack = backend.get();
    auto input = std::make_shared<OrvaneKit::OrvaneMIDIInput>(
        real.h(), std::move(backend), foundation::PreferenceSuite::inMemory("tuning-jack-midi"));
    MirelumeApp::TuningModel::Services services;
    services.preferences = setup.preferences;
    services.scalesFolder = OrvaneKit::ScaleBank::folderOfThisModule();
    auto model = MirelumeApp::TuningModel::make(engine, driver, input, nullptr, services);
    // Index 0 is Standard, so 0 can double as "not found", and the assertion below stops the test
    // in that case.
    std::int64_t edo19 = 0;
    for (std::size_t i = 0; i < model->bankEntries.get().size(); ++i)
        if (model->bankEntries.get()[i].name == "19-EDO") edo19 = static_cast<std::int64_t>(i);
    ASSERT_GT(edo19, 0);
    model->selectBankScale(edo19);

    input->start();
    MidiSource source;
    ASSERT_TRUE(source.ok());
    // The test makes no connection itself; it waits until the ports are joined, as a note sent
    // earlier would reach nobody.
    ASSERT_TRUE(waitFor([&] { return source.connectedTo(jack->portFullName()); }, 5000ms));

    std::array<float, MirelumeTest::RealEngine::kBlock> left{}, right{};
    // Received MIDI is delivered before the block is rendered, so a note that has arrived can
    // sound in that same block.
    const auto render = [&] {
        input->deliverPending();
        orve_render(real.h(), nullptr, left.data(), right.data(), MirelumeTest::RealEngine::kBlock);
    };
    // Only gated voices count, and the tolerance of 1e-4 is far below the 0.37 semitones between
    // the tuned pitch and a plain 61.
    const auto gatedNear = [&](float pitch) {
        std::array<OrvaneVoiceSnapshotC, 64> voices{};
        const int n = orve_copy_voice_snapshot(real.h(), voices.data(), static_cast<int>(voices.size()));
        for (int i = 0; i < n; ++i) {
            const auto& v = voices[static_cast<std::size_t>(i)];
            if (v.gated != 0 && std::fabs(v.midi_note - pitch) < 1e-4f) return true;
        }
        return false;
    };
    source.send({0x90, 61, 0x60});
    EXPECT_TRUE(waitFor(
        [&] {
            render();
            return gatedNear(60.0f + 12.0f / 19.0f);
        },
        5000ms))
        << "note 61 did not play at 60 + 12/19";
    source.send({0x80, 61, 0});

    // Under 19-EDO, note 62 would sound at 60 + 24/19, about 61.263, so a voice at 62.0 shows that
    // the map no longer applies. The check looks for that pitch alone, so a leftover voice from
    // note 61 does not disturb it.
    model->selectBankScale(0);
    source.send({0x90, 62, 0x60});
    EXPECT_TRUE(waitFor(
        [&] {
            render();
            return gatedNear(62.0f);
        },
        5000ms))
        << "note 62 did not play plain after Standard";
    input->stop();
}

} // namespace
