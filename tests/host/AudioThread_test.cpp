// The audio thread's promises: no allocation, the caller's floating-point mode kept, and clean
// hand-offs with a MIDI thread and a ring reader running at the same time.
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "AllocationCounter.h"
#include "PluginFixture.h"
#include "ScopedFlushDenormals.h"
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

} // namespace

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
