// The audio thread's promises: no allocation, the caller's floating-point mode kept, and clean
// hand-offs with a MIDI thread and a ring reader running at the same time.
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include <unistd.h>

#include "AllocationCounter.h"
#include "FakeEditorServices.h"
#include "PluginFixture.h"
#include "ScopedFlushDenormals.h"
#include "VocalithVoiceCounters.h"
#include "qv_bridge.h"
#include "qv_viz.h"

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

using host_test::PluginFixture;
using iplug::IMidiMsg;

namespace {

class AudioThread : public PluginFixture {
protected:
    // A busy session: both rings armed, capture and timing on, the auto-player and editor notes
    // on the MPE output.
    void busy() {
        qv_set_bench_telemetry_enabled(p(), true);
        qv_recording_set_enabled(&plug->recordingRing(), true);
        auto& analysis = plug->analysisRing();
        analysis.open(analysis.close());
        qv_set_to_particles_send(p(), 0.5f);
        qv_set_exciter_mode_shadow(p(), 6);
        for (std::size_t i = 0; i < inL.size(); ++i)
            inL[i] = inR[i] = 0.1 * std::sin(0.01 * static_cast<double>(i));
    }
};

TEST_F(AudioThread, AppProcessAllocatesNothingInABusySession) {
    start();
    busy();
    blocks(4); // the first blocks send the zone configuration and settle the engine
    std::vector<MidiActivityRecord> records(256);
    std::vector<float> l(4096), r(4096);
    testing_support::AllocationScope allocations;
    for (int b = 0; b < 1000; ++b) {
        plug->ProcessMidiMsg(IMidiMsg::NoteOn(0, 48 + b % 24, 90));
        plug->ProcessMidiMsg(IMidiMsg::ControlChange(0, 74, b % 128));
        plug->ProcessMidiMsg(IMidiMsg::NoteOff(0, 48 + (b + 12) % 24, 0, 30));
        const std::uint8_t device[3] = {0xB0, 71, static_cast<std::uint8_t>(b % 128)};
        plug->EnqueueDeviceMessage(device, 3);
        if (b % 10 == 0) orve_note_on_f(engine(), 60.5f + static_cast<float>(b % 7), 80);
        if (b % 10 == 5) orve_note_off_f(engine(), 60.5f + static_cast<float>((b - 5) % 7));
        block();
        if (b % 16 == 15) {
            // The readers drain on their own schedule.
            qv_drain_midi_activity(p(), records.data(), 256);
            qv_recording_drain(&plug->recordingRing(), l.data(), r.data(), 4096);
        }
    }
    EXPECT_EQ(allocations.Count(), 0);
    EXPECT_GT(midiOut.size(), 96u) << "editor notes went out as MPE";
}

// A loaded state whose patch wants other sung voices has them built on the thread that loads it.
// The audio thread only takes the finished voices: in the blocks that follow no voice is made or
// freed and nothing is allocated, and the notes are sung by the new voices.
TEST_F(AudioThread, SungVoicesOfALoadedStateAreBuiltByTheLoaderNeverInABlock) {
    host_test::FakeEditorServices editor;
    editor.onPush = [](OrvaneEngine* e) {
        orve_set_voice_sim(e, true);
        orve_set_voice_sim_body(e, 1.0f, 0.8f);
        orve_set_voice_sim_words(e, "sing a song");
    };
    start();
    blocks(4);
    float telemetry[336] = {};
    plug->ProcessMidiMsg(IMidiMsg::NoteOn(0, 57, 100));
    blocks(40);
    orve_voice_sim_telemetry(engine(), telemetry, 336);
    ASSERT_EQ(telemetry[0], 0.0f) << "no voice sings before the load";

    const std::uint8_t document[] = {'{', '}'};
    qv_store_editor_state(p(), document, 2);
    iplug::IByteChunk state;
    ASSERT_TRUE(plug->SerializeState(state));
    const std::int64_t createdBefore = vocalith_ffi::CreatedCount();
    ASSERT_EQ(plug->UnserializeState(state, 0), state.Size());
    const std::int64_t created = vocalith_ffi::CreatedCount();
    const std::int64_t destroyed = vocalith_ffi::DestroyedCount();
    EXPECT_EQ(created - createdBefore, 8) << "four voices for the body, four for the words";

    testing_support::AllocationScope allocations;
    for (int k = 0; k < 4; ++k) {
        plug->ProcessMidiMsg(IMidiMsg::NoteOn(0, 57 + k, 100));
        blocks(60);
        plug->ProcessMidiMsg(IMidiMsg::NoteOff(0, 57 + k, 0));
        blocks(20);
    }
    EXPECT_EQ(allocations.Count(), 0);
    EXPECT_EQ(vocalith_ffi::CreatedCount(), created) << "no voice is built in a block";
    EXPECT_EQ(vocalith_ffi::DestroyedCount(), destroyed) << "nor freed there";
    plug->ProcessMidiMsg(IMidiMsg::NoteOn(0, 57, 100));
    blocks(20);
    ASSERT_EQ(orve_voice_sim_telemetry(engine(), telemetry, 336), 1);
    ASSERT_EQ(telemetry[0], 1.0f) << "the new voices sing";
    EXPECT_GT(telemetry[6], 150.0f) << "at the higher voice of the new body";
}

// The shared tables of the sung voices (dictionary, inventory, vowel targets) are built once, by
// the thread that makes the plug-in object. A later load that brings other voices, and an audio
// thread singing them, build nothing more and allocate nothing.
TEST_F(AudioThread, SharedVoiceTablesAreBuiltOnceWhenThePluginIsMade) {
    host_test::FakeEditorServices editor;
    editor.onPush = [](OrvaneEngine* e) {
        orve_set_voice_sim(e, true);
        orve_set_voice_sim_body(e, 0.4f, 0.3f);
        orve_set_voice_sim_words(e, "bright morning zorblax");
    };
    start();
    ASSERT_EQ(vocalith_ffi::TableBuildCount(), 1);
    EXPECT_EQ(vocalith_ffi::TableBuilderThread(), static_cast<std::int64_t>(::gettid()))
        << "built by the thread that made the object";
    const std::uint8_t document[] = {'{', '}'};
    qv_store_editor_state(p(), document, 2);
    iplug::IByteChunk state;
    ASSERT_TRUE(plug->SerializeState(state));
    ASSERT_EQ(plug->UnserializeState(state, 0), state.Size());
    EXPECT_GT(orve_voice_sim_words_syllables(engine()), 3);

    std::int64_t audioThread = 0;
    std::int64_t allocated = -1;
    float telemetry[336] = {};
    std::thread audio([&] {
        audioThread = static_cast<std::int64_t>(::gettid());
        testing_support::AllocationScope allocations;
        for (int k = 0; k < 4; ++k) {
            plug->ProcessMidiMsg(IMidiMsg::NoteOn(0, 55 + 3 * k, 100));
            blocks(60);
            plug->ProcessMidiMsg(IMidiMsg::NoteOff(0, 55 + 3 * k, 0));
            blocks(10);
        }
        plug->ProcessMidiMsg(IMidiMsg::NoteOn(0, 60, 100));
        blocks(20);
        allocated = allocations.Count();
    });
    audio.join();
    EXPECT_EQ(allocated, 0);
    EXPECT_EQ(vocalith_ffi::TableBuildCount(), 1) << "nothing was built again";
    EXPECT_NE(vocalith_ffi::TableBuilderThread(), audioThread);
    ASSERT_EQ(orve_voice_sim_telemetry(engine(), telemetry, 336), 1);
    EXPECT_EQ(telemetry[0], 1.0f) << "the loaded voices sang";
}

TEST_F(AudioThread, TheCallersFloatingPointModeIsKept) {
    start();
    EXPECT_FALSE(fpenv::ScopedFlushDenormals::active());
    block();
    EXPECT_FALSE(fpenv::ScopedFlushDenormals::active()) << "flush-to-zero ends with the block";
#if defined(__x86_64__)
    const unsigned before = _mm_getcsr();
    _mm_setcsr(before | 0x6000); // round toward zero: a host's own setting
    block();
    EXPECT_EQ(_mm_getcsr(), before | 0x6000);
    _mm_setcsr(before);
#endif
}

TEST_F(AudioThread, AllOutputSamplesAreFiniteAndNullOutputChannelsAreSkipped) {
    start();
    plug->ProcessMidiMsg(IMidiMsg::NoteOn(0, 60, 127));
    double* oneOut[2] = {outL.data(), nullptr};
    for (int b = 0; b < 50; ++b) {
        plug->AppProcess(ins, oneOut, kBlock);
        for (int i = 0; i < kBlock; ++i) ASSERT_TRUE(std::isfinite(outL[static_cast<std::size_t>(i)]));
    }
    plug->AppProcess(nullptr, nullptr, kBlock);
    plug->AppProcess(nullptr, nullptr, 65);
}

// A MIDI thread queues device messages, the audio thread runs blocks and a reader drains the
// recording ring and the activity ring, all at once (run under ThreadSanitizer in CI).
TEST_F(AudioThread, MidiAudioAndReaderThreadsMeetOnlyThroughTheRings) {
    start();
    qv_set_bench_telemetry_enabled(p(), true);
    qv_recording_set_enabled(&plug->recordingRing(), true);
    std::atomic<bool> done{false};
    std::atomic<int> accepted{0};
    std::thread midi([&] {
        int i = 0;
        while (!done.load()) {
            const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(i % 2 ? 0x80 : 0x90),
                                           static_cast<std::uint8_t>(40 + i % 40), 90};
            if (plug->EnqueueDeviceMessage(bytes, 3)) accepted.fetch_add(1);
            ++i;
            std::this_thread::yield();
        }
    });
    std::atomic<std::uint64_t> drained{0};
    std::thread reader([&] {
        std::vector<float> l(4096), r(4096);
        std::vector<MidiActivityRecord> records(256);
        while (!done.load()) {
            qv_recording_drain(&plug->recordingRing(), l.data(), r.data(), 4096);
            drained.fetch_add(static_cast<std::uint64_t>(qv_drain_midi_activity(p(), records.data(), 256)));
            std::this_thread::yield();
        }
    });
    // Blocks run until the other two threads have met the audio thread however they were
    // scheduled: a loaded machine may start the MIDI thread or the reader only after hundreds of
    // blocks.
    std::thread audio([&] {
        for (int b = 0; b < 400 || accepted.load() < 200 || drained.load() == 0; ++b)
            plug->AppProcess(ins, outs, kBlock);
    });
    audio.join();
    done.store(true);
    midi.join();
    reader.join();
    plug->AppProcess(ins, outs, kBlock); // the last accepted messages
    EXPECT_GT(accepted.load(), 0);
    std::uint64_t seen = qv_midi_activity_dropped(p()) + drained.load();
    std::vector<MidiActivityRecord> records(256);
    while (int n = qv_drain_midi_activity(p(), records.data(), 256)) seen += static_cast<std::uint64_t>(n);
    EXPECT_EQ(seen, static_cast<std::uint64_t>(accepted.load())) << "every accepted message was handled once";
}

} // namespace
