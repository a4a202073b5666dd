// The device callback: fades, silence once the host lets go, sub-blocks through the FIFO, and
// closing on the teardown thread.
#include "AllocationCounter.h"
#include "FakePlug.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace apphost_testing {
namespace {

using iplug::IPlugAPPHost;
using namespace std::chrono_literals;

// Pumps buffers from a thread of its own, as the library's audio thread would, until the stream
// stops; every output buffer is kept.
class AudioThread {
public:
    AudioThread(FakeAudioBackend& backend, unsigned frames, unsigned outputs)
        : thread_([this, &backend, frames, outputs] {
              // Samples lie channel after channel, not interleaved: with 256 frames, index 256 is
              // the second output's first sample. The input is silent stereo.
              std::vector<double> out(size_t(frames) * outputs), in(size_t(frames) * 2, 0.0);
              // A non-zero result ends the loop, and the buffer from that last call is not kept.
              while (backend.Pump(out.data(), in.data(), frames) == 0) {
                  buffers.push_back(out);
                  std::this_thread::sleep_for(1ms);
              }
          }) {}
    ~AudioThread() { Join(); }
    void Join() {
        // The check lets a test join early to read buffers and the destructor join again. Joining
        // blocks until the stream stops, so the close must already be under way.
        if (thread_.joinable()) thread_.join();
    }
    std::vector<std::vector<double>> buffers;

private:
    // Declared after buffers because members are built in that order: the thread starts at once
    // and pushes into the vector.
    std::thread thread_;
};

// Devices and settings must be in place before Init, and TryToChangeAudio then starts the stream.
// The midi text is appended as a further settings section.
HostRig& Running(HostRig& rig, unsigned bufferFrames, const std::string& midi = "") {
    rig.audio->devices = {Device("system", 2, 2, {48000}, 48000, true, true)};
    rig.WriteSettings("[audio]\nindev=system\noutdev=system\nsr=48000\nbuffer=" +
                      std::to_string(bufferFrames) + "\n" + midi);
    auto& host = rig.Make();
    EXPECT_TRUE(host.Init());
    EXPECT_TRUE(host.TryToChangeAudio());
    return rig;
}

TEST(AppHostCallback, FirstBufferFadesInTheClosingBufferFadesOutThenSilence) {
    HostRig rig;
    Running(rig, 256);
    std::vector<double> out(512), in(512, 0.0);
    ASSERT_EQ(rig.Backend().Pump(out.data(), in.data(), 256), 0);
    // The plug-in's constant 1.0 shows the gain itself: 0 at frame 0, 0.5 at frame 128 and 255/256
    // at the end, so the next buffer carries on at 1.0 without a step.
    for (unsigned j = 0; j < 256; ++j) ASSERT_DOUBLE_EQ(out[j], j / 256.0) << j;
    ASSERT_EQ(rig.Backend().Pump(out.data(), in.data(), 256), 0);
    EXPECT_EQ(out, std::vector<double>(512, 1.0));

    // The fade-out needs a callback after the close is asked, so buffers must keep coming while
    // CloseAudio runs.
    AudioThread audio(rig.Backend(), 256, 2);
    EXPECT_TRUE(rig.host->CloseAudio());
    audio.Join();
    // Buffers before the close was asked are whole; the one during which it was asked fades to 0.
    size_t k = 0;
    while (k < audio.buffers.size() && audio.buffers[k][0] == 1.0) ++k;
    // The fading buffer starts at 255/256, so its first sample already differs from 1.0 and ends
    // the scan. Reaching the end instead would mean no fade was recorded.
    ASSERT_LT(k, audio.buffers.size());
    const std::vector<double>& fade = audio.buffers[k];
    for (unsigned j = 0; j < 256; ++j) {
        ASSERT_DOUBLE_EQ(fade[j], (255.0 - j) / 256.0) << j;
        ASSERT_DOUBLE_EQ(fade[256 + j], (255.0 - j) / 256.0) << j;
    }
    EXPECT_EQ(fade[255], 0.0);
    for (size_t later = k + 1; later < audio.buffers.size(); ++later)
        EXPECT_EQ(audio.buffers[later], std::vector<double>(512, 0.0));
    EXPECT_FALSE(rig.Backend().isStreamOpen());
}

TEST(AppHostCallback, CallbackWithoutItsHostWritesSilenceAndAsksToAbort) {
    IPlugAPPHost::AudioCallbackLifetime lifetime;
    // The lifetime block carries its own output count, so the callback can clear 2 * 100 samples
    // without a host.
    lifetime.outputs = 2;
    std::vector<double> out(2 * 100, 0.5);
    EXPECT_EQ(IPlugAPPHost::AudioCallback(out.data(), nullptr, 100, 0.0, 0, &lifetime), 2);
    EXPECT_EQ(out, std::vector<double>(200, 0.0));

    // Host still set but its mutex busy: the callback never waits.
    HostRig rig;
    auto& host = rig.Make(true);
    lifetime.host = &host;
    // Refilled so that the zeros checked next can only come from this call.
    std::fill(out.begin(), out.end(), 0.5);
    std::lock_guard busy(lifetime.mutex);
    EXPECT_EQ(IPlugAPPHost::AudioCallback(out.data(), nullptr, 100, 0.0, 0, &lifetime), 2);
    EXPECT_EQ(out, std::vector<double>(200, 0.0));
    // With no output buffer there is nothing to clear, and the answer stays the same.
    EXPECT_EQ(IPlugAPPHost::AudioCallback(nullptr, nullptr, 100, 0.0, 0, &lifetime), 2);
}

// A memoryless stereo plug-in that shows where its sub-blocks begin: left passes the input,
// right adds the frame's place in its sub-block to the input.
void BlockMarker(double** in, double** out, int frames) {
    for (int i = 0; i < frames; ++i) {
        out[0][i] = in[0][i];
        // Frame 16 of a sub-block adds 0.25 and frame 63 adds 63/64, so the ramp falls back to 0
        // wherever a new sub-block starts.
        out[1][i] = in[1][i] + i / 64.0;
    }
}

// A rising tone from 50 Hz at the start to 8050 Hz after 10 s, with a phase offset per channel so
// that swapped channels show. It depends on n alone, so the expected sample can be recomputed
// exactly.
double Sweep(size_t n, int channel) {
    const double t = n / 48000.0;
    return 0.5 * std::sin(2.0 * M_PI * (50.0 * t + 400.0 * t * t) + channel);
}

TEST(AppHostCallback, AnyDeviceBufferSizeGivesTheSubBlockOutputDelayedOnlyByTheFifo) {
    for (unsigned frames : {32u, 64u, 96u, 100u, 256u, 1000u, 4096u}) {
        HostRig rig;
        rig.plug.render = BlockMarker;
        rig.audio->forcedBufferFrames = frames;
        Running(rig, frames);
        // Multiples of 64 split evenly into sub-blocks and add no delay; other sizes add one
        // sub-block, so 100 frames give a latency of 164 while 256 stay at 256.
        const unsigned added = frames % 64 == 0 ? 0 : 64;
        EXPECT_EQ(rig.host->GetOutputLatencyFrames(), frames + added) << frames;

        const size_t total = 480000; // 10 s
        std::vector<double> in(size_t(frames) * 2), out(size_t(frames) * 2);
        // The last buffer may run past total: 118 buffers of 4096 make 483328 frames, which the
        // extra room holds.
        std::vector<double> left(total + frames), right(total + frames);
        int64_t allocations = 0;
        for (size_t start = 0; start < total; start += frames) {
            for (unsigned i = 0; i < frames; ++i) {
                in[i] = Sweep(start + i, 0);
                in[frames + i] = Sweep(start + i, 1);
            }
            {
                // The scope surrounds just the callback, leaving the test's own work out of the
                // count.
                testing_support::AllocationScope scope;
                ASSERT_EQ(rig.Backend().Pump(out.data(), in.data(), frames), 0);
                allocations += scope.Count();
            }
            std::copy_n(out.begin(), frames, left.begin() + long(start));
            std::copy_n(out.begin() + frames, frames, right.begin() + long(start));
        }
        EXPECT_EQ(allocations, 0) << frames;
        // The first device buffer is faded in (input and output); compare from where it no
        // longer reaches.
        size_t mismatches = 0;
        // For 100 frames this starts at t = 164, which is input sample 100. That is frame 36 of
        // its sub-block, so the right channel expects 36/64 = 0.5625 on top.
        for (size_t t = frames + added; t < total; ++t) {
            const size_t s = t - added;
            mismatches += left[t] != Sweep(s, 0);
            mismatches += right[t] != Sweep(s, 1) + double(s % 64) / 64.0;
        }
        EXPECT_EQ(mismatches, 0u) << frames;
        AudioThread audio(rig.Backend(), frames, 2);
        rig.host->CloseAudio();
    }
}

TEST(AppHostCallback, HangingCloseFailsAfterTwoSecondsAndBlocksChangesUntilItFinishes) {
    HostRig rig;
    Running(rig, 256);
    // Longer than the host's two-second limit, so the close is still running when CloseAudio gives
    // up.
    rig.audio->closeDelay = 3000ms;
    FakeAudioBackend* library = rig.backends.back();
    {
        AudioThread audio(*library, 256, 2);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(rig.host->CloseAudio());
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_GE(waited, 1900ms);
        // The upper bound lies below the 3000 ms delay, proving that the host did not wait for the
        // library.
        EXPECT_LT(waited, 2500ms);
    }
    auto& host = *rig.host;
    EXPECT_FALSE(host.CloseAudio());
    EXPECT_FALSE(host.TryToChangeAudioDriverType());
    EXPECT_FALSE(host.TryToChangeAudio());
    EXPECT_FALSE(host.InitAudio(0, 0, 48000, 256));
    while (rig.audio->closes == 0) std::this_thread::sleep_for(10ms);
    // A counted close need not mean the teardown has handed the library back yet, hence the short
    // pause.
    std::this_thread::sleep_for(20ms);
    rig.audio->closeDelay = 0ms;
    EXPECT_TRUE(host.CloseAudio());
    EXPECT_EQ(host.GetAudio(), library) << "the library object comes back from the teardown";
    // Still one backend after the reopening below would be asked for: the returned library is used
    // again, not replaced.
    EXPECT_EQ(rig.audio->backendsCreated, 1);
    EXPECT_TRUE(host.TryToChangeAudio());
    EXPECT_EQ(rig.audio->opens, 2);
}

TEST(AppHostCallback, DestroyingARunningHostIsBoundedAndThePlugInGoesLast) {
    HostRig rig;
    Running(rig, 256, "[midi]\nindev=virtual input\noutdev=virtual output\n");
    // Without open ports the order check below would pass for nothing.
    ASSERT_FALSE(rig.midi->callback == nullptr || rig.midi->outputOpen.empty()) << "ports open";
    rig.audio->closeDelay = 3000ms;
    bool portsClosedFirst = false;
    rig.plug.onDestroy = [&] {
        portsClosedFirst = rig.midi->callback == nullptr && rig.midi->outputOpen.empty();
    };
    const auto start = std::chrono::steady_clock::now();
    // No thread pumps here, so no fade-out buffer arrives, and the library's close hangs as well;
    // destruction must still end in time.
    rig.host.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3500ms);
    EXPECT_TRUE(rig.plug.destroyed);
    EXPECT_TRUE(portsClosedFirst);
}

TEST(AppHostCallback, OrdinaryShutdownClosesEverythingBeforeThePlugIn) {
    HostRig rig;
    Running(rig, 256);
    // Starts at -1 so that a hook that never ran is not taken for zero live backends.
    int aliveAtPlugDestruction = -1;
    rig.plug.onDestroy = [&] { aliveAtPlugDestruction = rig.audio->backendsAlive; };
    {
        AudioThread audio(rig.Backend(), 256, 2);
        const auto start = std::chrono::steady_clock::now();
        rig.host.reset();
        EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms) << "the fade-out buffer came at once";
    }
    EXPECT_EQ(aliveAtPlugDestruction, 0);
}

TEST(AppHostCallback, FadesScaleEachChannelRun) {
    std::vector<double> up(8, 1.0), down(8, 1.0);
    IPlugAPPHost::ApplyFades(up.data(), 2, 4, false);
    IPlugAPPHost::ApplyFades(down.data(), 2, 4, true);
    // Over 4 frames the gain is j/4 going up and (3 - j)/4 going down, starting afresh at index 4,
    // where the second channel begins.
    EXPECT_EQ(up, (std::vector<double>{0, 0.25, 0.5, 0.75, 0, 0.25, 0.5, 0.75}));
    EXPECT_EQ(down, (std::vector<double>{0.75, 0.5, 0.25, 0, 0.75, 0.5, 0.25, 0}));
}

} // namespace
} // namespace apphost_testing
