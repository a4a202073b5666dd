// The poller ticking at 60 Hz on the main thread while a writer thread processes the plug-in
// object's blocks at real-time pace, as the audio thread does: the object's MIDI-activity and
// block-cost rings, its analysis ring and the engine's telemetry are read across threads (run
// under ThreadSanitizer in CI).
#include "BenchPollFixture.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using bench_test::BenchPollOnPlugin;
using iplug::IMidiMsg;
using namespace MirelumeApp;

TEST_F(BenchPollOnPlugin, TicksAgainstARealTimeAudioThread) {
    using Clock = std::chrono::steady_clock;
    openBench();
    poll->setActive(true);
    constexpr int kNotes = 8;
    std::atomic<bool> done{false};
    std::atomic<int> blocksDone{0};
    const auto start = Clock::now();
    // Two seconds of 64-frame blocks, each started no earlier than its place in real time, with a
    // note every quarter second.
    std::thread writer([&] {
        const auto blockLength = std::chrono::duration<double>(kBlock / kRate);
        const int total = static_cast<int>(2.0 * kRate / kBlock);
        for (int b = 0; b < total; ++b) {
            std::this_thread::sleep_until(start +
                                          std::chrono::duration_cast<Clock::duration>(blockLength * b));
            if (b % 188 == 0 && b / 188 < kNotes) plug->ProcessMidiMsg(IMidiMsg::NoteOn(0, 60 + b / 188, 90));
            block();
            blocksDone.store(b + 1, std::memory_order_release);
        }
        done.store(true, std::memory_order_release);
    });
    int ticks = 0;
    while (!done.load(std::memory_order_acquire)) {
        poll->tick(std::chrono::duration<double>(Clock::now() - start).count() + 100.0);
        ++ticks;
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    writer.join();
    poll->tick(std::chrono::duration<double>(Clock::now() - start).count() + 100.0);

    EXPECT_GT(ticks, 0);
    EXPECT_EQ(poll->midiLog.count, kNotes) << "every note-on was drained once";
    EXPECT_EQ(poll->midiDropped, 0u);
    EXPECT_GT(poll->costCount, 0);
    EXPECT_EQ(poll->blockFrames, kBlock);
    EXPECT_GT(blocksDone.load(), 0);
}

} // namespace
