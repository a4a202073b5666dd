// The kit MIDI input on the real engine, its packets delivered by the fake MIDI service.
#include "OrvaneKit/OrvaneMIDIInput.h"

#include "AllocationCounter.h"
#include "FakeMidiBackend.h"

#include <orvane.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

using namespace OrvaneKit;
using Bytes = std::vector<std::uint8_t>;

namespace {
constexpr int kBlock = 512;

// Owns the engine through a raw pointer. The fake backend belongs to the input, so fake is valid
// just as long as input is.
class MidiInputOnEngine : public ::testing::Test {
protected:
    void SetUp() override {
        engine = orve_create(kBlock, 48000);
        ASSERT_NE(engine, nullptr);
        auto backend = std::make_unique<FakeMidiBackend>(counts);
        // Taken before the move, after which the local pointer is null.
        fake = backend.get();
        input = std::make_unique<OrvaneMIDIInput>(
            engine, std::move(backend), foundation::PreferenceSuite::inMemory("kit.midi.engine.test"));
        input->start();
    }
    void TearDown() override {
        // The input holds the engine's pointer, so it has to go first.
        input.reset();
        orve_destroy(engine);
    }

    // Whoever renders delivers the pending notes first.
    bool renderBlock() {
        input->deliverPending();
        orve_render(engine, nullptr, left.data(), right.data(), kBlock);
        for (int i = 0; i < kBlock; ++i) {
            if (!std::isfinite(left[static_cast<std::size_t>(i)]) ||
                !std::isfinite(right[static_cast<std::size_t>(i)])) {
                return false;
            }
        }
        return true;
    }

    // Tells whether a held voice plays this exact pitch. The float comparison is exact, so it
    // suits untuned whole notes.
    bool noteGated(float note) {
        std::array<OrvaneVoiceSnapshotC, 64> voices{};
        const int n = orve_copy_voice_snapshot(engine, voices.data(), static_cast<int>(voices.size()));
        for (int i = 0; i < n; ++i) {
            if (voices[static_cast<std::size_t>(i)].gated != 0 &&
                voices[static_cast<std::size_t>(i)].midi_note == note) {
                return true;
            }
        }
        return false;
    }

    ::OrvaneEngine* engine = nullptr;
    FakeMidiBackend::Counts counts;
    FakeMidiBackend* fake = nullptr;
    std::unique_ptr<OrvaneMIDIInput> input;
    std::array<float, kBlock> left{};
    std::array<float, kBlock> right{};
};

TEST_F(MidiInputOnEngine, NotesAndControllersReachTheEngine) {
    // A program change has one data byte, where the note-on after it has two. A parser that
    // assumed two would lose step and miss note 60.
    fake->deliver({{0xC0, 0x05, 0x90, 0x3C, 0x40}});
    ASSERT_TRUE(renderBlock());
    EXPECT_TRUE(noteGated(60.0f));
    // Controller 36 is the delay feedback row; its smoothed value arrives through applyMidiCc.
    fake->deliver({{0xB0, 36, 100}});
    // 200 blocks of 512 frames are about 2.1 seconds at 48 kHz, time for the smoothed value to
    // settle.
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(renderBlock());
    }
    // 100 / 127 * 1.25 = 0.984252.
    EXPECT_NEAR(orve_get_delay_feedback(engine), 0.984252f, 1e-4f);
    fake->deliver({{0x80, 0x3C, 0x00}});
    ASSERT_TRUE(renderBlock());
    EXPECT_FALSE(noteGated(60.0f));
}

TEST_F(MidiInputOnEngine, PacketHandlerAndDeliveryAllocateNothing) {
    input->setTuningMap([](int n) { return static_cast<float>(n) + 0.25f; });
    const Bytes packet{0x90, 0x3C, 0x40, 0xB0, 0x07, 0x64, 0x80, 0x3C, 0x00, 0xF8, 0xB0, 0x7B, 0x00};
    // Opened after the tuning map and the packet have been built, since both may allocate. The
    // packet mixes notes, controllers and a one-byte clock message.
    testing_support::AllocationScope scope;
    for (int i = 0; i < 10; ++i) {
        input->receivePacket(packet);
        input->deliverPending();
    }
    EXPECT_EQ(scope.Count(), 0);
}

// Run under ThreadSanitizer too: one thread plays while another delivers and renders.
TEST_F(MidiInputOnEngine, PlayingWhileRendering) {
    std::atomic<bool> done{false};
    std::thread midi([&] {
        for (int i = 0; i < 300; ++i) {
            const auto note = static_cast<std::uint8_t>(48 + i % 24);
            const Bytes packet{0x90, note, 0x50, 0xB0, 36, static_cast<std::uint8_t>(i % 128),
                               0x80, note, 0x00};
            input->receivePacket(packet);
        }
        done = true;
    });
    bool finite = true;
    while (!done.load()) {
        // renderBlock stands first so that rendering goes on after a bad block; the other way
        // round, && would skip it.
        finite = renderBlock() && finite;
    }
    midi.join();
    // Takes in packets that arrived between the loop's last render and the end of the thread.
    finite = renderBlock() && finite;
    EXPECT_TRUE(finite);
}

} // namespace
