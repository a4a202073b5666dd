// The RtAudio and RtMidi adapters against a real JACK server of the test's own.
#include "JackServer.h"
#include "JackTestClient.h"
#include "audio/AudioBackend.h"
#include "audio/MidiBackend.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <iostream>
#include <optional>
#include <mutex>
#include <thread>

namespace mirelume::audio {
namespace {

using namespace std::chrono_literals;
using testing_support::JackServer;
using testing_support::JackTestClient;

struct Tone {
    std::atomic<uint64_t> frames{0};
    std::atomic<int> callbacks{0};
};

// Writes 0.25 on the left output and the running frame count / 2^20 on the right, so the recording
// shows both the level and the order of the frames.
int WriteRamp(void* out, void*, unsigned frames, double, unsigned, void* user) {
    auto* tone = static_cast<Tone*>(user);
    auto* o = static_cast<double*>(out);
    const uint64_t start = tone->frames.fetch_add(frames);
    for (unsigned i = 0; i < frames; ++i) {
        o[i] = 0.25;
        o[frames + i] = double((start + i) % 1024) / 1024.0;
    }
    tone->callbacks.fetch_add(1);
    return 0;
}

struct ErrorLog {
    std::mutex mutex;
    std::vector<std::string> texts;
    AudioErrorCallback Callback() {
        return [this](AudioErrorType, const std::string& text) {
            std::lock_guard lock(mutex);
            texts.push_back(text);
        };
    }
};

TEST(RtAudioOnJack, ListsTheServerAndOpensANamedStreamAtTheServerPeriod) {
    JackServer server;
    ASSERT_TRUE(server.Running());
    auto backend = MakeRtAudioBackend(unsigned(AudioDriver::Jack));
    ASSERT_TRUE(backend);
    ErrorLog errors;
    backend->setErrorCallback(errors.Callback());

    const std::vector<unsigned> ids = backend->getDeviceIds();
    ASSERT_EQ(ids.size(), 1u);
    const auto info = backend->getDeviceInfo(ids[0]);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->name, "system");
    EXPECT_EQ(info->inputChannels, 2u);
    EXPECT_EQ(info->outputChannels, 2u);
    EXPECT_TRUE(info->isDefaultInput && info->isDefaultOutput);
    EXPECT_EQ(info->preferredSampleRate, 48000u);
    EXPECT_EQ(info->sampleRates, std::vector<unsigned>{48000});

    // A rate the server does not run at is refused, with the library's text reported once.
    Tone tone;
    AudioStreamParameters out{ids[0], 2, 0};
    unsigned frames = 512;
    EXPECT_NE(backend->openStream(&out, nullptr, 44100, frames, &WriteRamp, &tone, "Mirelume"), kAudioOk);
    EXPECT_FALSE(backend->isStreamOpen());
    ASSERT_EQ(errors.texts.size(), 1u);
    EXPECT_NE(errors.texts[0].find("44100"), std::string::npos);

    JackTestClient probe;
    ASSERT_TRUE(probe.Ok());
    frames = 512;
    ASSERT_EQ(backend->openStream(&out, nullptr, 48000, frames, &WriteRamp, &tone, "Mirelume"), kAudioOk);
    EXPECT_EQ(frames, 256u);
    EXPECT_GT(backend->getStreamLatency(), 0);
    ASSERT_EQ(backend->startStream(), kAudioOk);
    ASSERT_TRUE(probe.WaitForPort("Mirelume:outport 0", 10s));
    EXPECT_EQ(probe.Connections("Mirelume:outport 0"), std::vector<std::string>{"system:playback_1"});
    ASSERT_TRUE(probe.Connect("Mirelume:outport 0", probe.InputName(0)));
    ASSERT_TRUE(probe.Connect("Mirelume:outport 1", probe.InputName(1)));
    const uint64_t from = probe.Now() + 2 * 256;
    ASSERT_TRUE(probe.WaitForFrames(from + 4800, 10s));
    const auto left = probe.Recorded(0, from, from + 4800);
    const auto right = probe.Recorded(1, from, from + 4800);
    for (float s : left) ASSERT_FLOAT_EQ(s, 0.25f);
    // Frames arrive in order; on a loaded machine the probe itself may miss whole periods, which
    // moves the ramp on by a multiple of the 256-frame period.
    for (size_t i = 1; i < right.size(); ++i) {
        const long step = std::lround((right[i] - right[i - 1]) * 1024.0f);
        ASSERT_EQ(((step - 1) % 256 + 256) % 256, 0) << i;
    }
    EXPECT_EQ(backend->stopStream(), kAudioOk);
    backend->closeStream();
    EXPECT_FALSE(backend->isStreamOpen());
    EXPECT_EQ(errors.texts.size(), 1u);
}

// A server killed under a running stream: the loss is reported once, the stream reads as stopped
// but stays open until the program closes it (the audio library would otherwise close the client
// on a thread of its own while the server's notification thread is still inside the library's
// handler, and the cancellation that close sends that thread either ends the program or leaves
// standard error failed for good), and the program's own close returns. Twice, so a stream opened
// after a loss is watched as the first was.
TEST(RtAudioOnJack, AServerKilledUnderTheStreamIsReportedAndTheProgramClosesTheStreamItself) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::optional<JackServer> server(std::in_place);
        ASSERT_TRUE(server->Running());
        auto backend = MakeRtAudioBackend(unsigned(AudioDriver::Jack));
        ASSERT_TRUE(backend);
        ErrorLog errors;
        backend->setErrorCallback(errors.Callback());
        const std::vector<unsigned> ids = backend->getDeviceIds();
        ASSERT_FALSE(ids.empty());
        Tone tone;
        AudioStreamParameters out{ids[0], 2, 0};
        unsigned frames = 256;
        ASSERT_EQ(backend->openStream(&out, nullptr, 48000, frames, &WriteRamp, &tone, "Mirelume"), kAudioOk);
        ASSERT_EQ(backend->startStream(), kAudioOk);
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (tone.callbacks.load() < 4 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        ASSERT_GE(tone.callbacks.load(), 4);

        server->Kill();
        const auto reported = [&] {
            std::lock_guard lock(errors.mutex);
            return !errors.texts.empty();
        };
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (!reported() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(10ms);
        ASSERT_TRUE(reported());
        EXPECT_FALSE(backend->isStreamRunning());
        EXPECT_TRUE(backend->isStreamOpen()) << "nothing closed the stream behind the program's back";
        // Give a close the library might have started a moment to run into the handler's output.
        std::this_thread::sleep_for(200ms);
        EXPECT_TRUE(std::cerr.good());
        backend->closeStream();
        EXPECT_FALSE(backend->isStreamOpen());
        {
            std::lock_guard lock(errors.mutex);
            ASSERT_EQ(errors.texts.size(), 1u);
            EXPECT_NE(errors.texts[0].find("JACK server"), std::string::npos) << errors.texts[0];
        }
        // The same name again takes the killed server's place in JACK's list of servers.
        server.reset();
        server.emplace();
        ASSERT_TRUE(server->Running());
    }
}

TEST(RtAudioOnJack, EveryDriverIndexKeepsItsPlaceAndOutsideTheListMakesNothing) {
    EXPECT_EQ(MakeRtAudioBackend(3), nullptr);
    for (unsigned d = 0; d < kAudioDriverCount; ++d)
        EXPECT_NE(MakeRtAudioBackend(d), nullptr) << kAudioDriverNames[d];
}

struct Received {
    std::mutex mutex;
    std::vector<std::vector<unsigned char>> messages;
};

void Collect(double, std::vector<unsigned char>* message, void* user) {
    auto* r = static_cast<Received*>(user);
    std::lock_guard lock(r->mutex);
    r->messages.push_back(*message);
}

TEST(RtMidiOnJack, VirtualInputReceivesNotesAndRealPortsAreListed) {
    JackServer server;
    ASSERT_TRUE(server.Running());
    JackTestClient probe;
    ASSERT_TRUE(probe.Ok());
    std::string error;
    auto in = MakeRtMidiInput(MidiApi::Jack, "RtMidi Input Client", 100, &error);
    ASSERT_TRUE(in) << error;
    Received received;
    in->setCallback(&Collect, &received);
    in->ignoreTypes(false, true, false);
    ASSERT_TRUE(in->openVirtualPort("To Mirelume"));
    ASSERT_TRUE(probe.WaitForPort("RtMidi Input Client:To Mirelume", 10s));

    // Our probe's MIDI output is a port the input can open by number.
    bool listed = false;
    for (unsigned i = 0; i < in->getPortCount(); ++i) listed |= in->getPortName(i) == probe.MidiOutName();
    EXPECT_TRUE(listed);

    ASSERT_TRUE(probe.Connect(probe.MidiOutName(), "RtMidi Input Client:To Mirelume"));
    const uint64_t at = probe.Now() + 512;
    probe.Schedule(at, {0x90, 69, 64});
    probe.Schedule(at + 100, {0x80, 69, 0});
    ASSERT_TRUE(probe.WaitForFrames(at + 4096, 10s));
    std::this_thread::sleep_for(50ms);
    {
        std::lock_guard lock(received.mutex);
        ASSERT_EQ(received.messages.size(), 2u);
        EXPECT_EQ(received.messages[0], (std::vector<unsigned char>{0x90, 69, 64}));
    }
    in->cancelCallback();
    in->closePort();

    // A virtual output counts as open until it is closed (those who send ask first), and what it
    // sends reaches the program connected to it.
    auto out = MakeRtMidiOutput(MidiApi::Jack, "RtMidi Output Client", &error);
    ASSERT_TRUE(out) << error;
    EXPECT_FALSE(out->isPortOpen());
    ASSERT_TRUE(out->openVirtualPort("From Mirelume"));
    EXPECT_TRUE(out->isPortOpen());
    ASSERT_TRUE(probe.WaitForPort("RtMidi Output Client:From Mirelume", 10s));
    bool connected = false;
    for (int i = 0; i < 100 && !connected; ++i) {
        connected = probe.Connect("RtMidi Output Client:From Mirelume", probe.MidiInName());
        if (!connected) std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(connected);
    const uint8_t note[] = {0x90, 60, 100};
    EXPECT_TRUE(out->sendMessage(note, 3));
    for (int i = 0; i < 200 && probe.MidiReceived().empty(); ++i) std::this_thread::sleep_for(10ms);
    const auto arrived = probe.MidiReceived();
    ASSERT_EQ(arrived.size(), 1u);
    EXPECT_EQ(arrived[0].bytes, (std::vector<uint8_t>{0x90, 60, 100}));
    out->closePort();
    EXPECT_FALSE(out->isPortOpen());
}

TEST(RtMidiOnJack, TheAlsaSequencerIsChosenExplicitlyAndMayBeAbsent) {
    // Containers have no /dev/snd/seq: creation must fail cleanly, not throw.
    std::string error;
    auto in = MakeRtMidiInput(MidiApi::AlsaSequencer, "RtMidi Input Client", 100, &error);
    EXPECT_TRUE(in || !error.empty());
}

} // namespace
} // namespace mirelume::audio
