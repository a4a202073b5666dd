/*
 * Drives the standalone wrapper as a device thread and an audio callback would: messages are
 * enqueued, then AppProcess hands them to the plug before the block. RecordingPlug logs what
 * arrives, with 'm' for a short message, 's' for system exclusive and 'b' for the block, so one
 * string shows the order. Short messages and system exclusive wait in separate bounded rings, and
 * a full ring refuses instead of overwriting. The last test runs producer and audio on two threads
 * and compares what was accepted with what arrived.
 */
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "RecordingPlug.h"
#include "foundation/MainQueue.h"

using iplug::IMidiMsg;
using iplug::IPlugAPP;
using iplug_test::RecordingPlug;

namespace {

class AppWrapper : public ::testing::Test {
protected:
    // Declared before the plug, so it is constructed first and destroyed last, and the plug lives
    // entirely within the driver's lifetime.
    foundation::ManualDriver clock;
    RecordingPlug plug;
    double left[64] = {};
    double right[64] = {};
    double* outs[2] = {left, right};
};

TEST_F(AppWrapper, ShortMessagesBetweenBlocksReachTheProcessorInOrderBeforeTheBlock) {
    int accepted = 0;
    for (int i = 0; i < 40; ++i)
        accepted += plug.EnqueueMidiMsg(IMidiMsg(17, 0x90, static_cast<std::uint8_t>(i), 100)) ? 1 : 0;
    EXPECT_EQ(accepted, 32);
    plug.AppProcess(nullptr, outs, 64);
    EXPECT_EQ(plug.events, std::string(32, 'm') + "b");
    ASSERT_EQ(plug.midi.size(), 32u);
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(plug.midi[static_cast<std::size_t>(i)].mData1, i);
        EXPECT_EQ(plug.midi[static_cast<std::size_t>(i)].mOffset, 0)
            << "device MIDI plays at the block start";
    }
    EXPECT_EQ(plug.lastFrames, 64);
    EXPECT_TRUE(plug.EnqueueMidiMsg(IMidiMsg(0, 0x80, 1, 0))) << "the drained ring takes messages again";
}

TEST_F(AppWrapper, SystemExclusiveRingHoldsFourMessagesOfAtMost512Bytes) {
    std::vector<std::uint8_t> msg(512, 0x11);
    msg.front() = 0xF0;
    msg.back() = 0xF7;
    for (int i = 0; i < 4; ++i) {
        // Numbers the messages in their second byte, so the check below can tell that the last one
        // delivered is number 3.
        msg[1] = static_cast<std::uint8_t>(i);
        EXPECT_TRUE(plug.EnqueueSysEx(msg.data(), 512)) << i;
    }
    // Only 4 bytes long and still refused: the limit counts messages, not bytes.
    EXPECT_FALSE(plug.EnqueueSysEx(msg.data(), 4));
    plug.AppProcess(nullptr, outs, 64);
    EXPECT_EQ(plug.events, "ssssb");
    ASSERT_EQ(plug.sysex.size(), 4u);
    EXPECT_EQ(plug.sysex[3].size(), 512u);
    EXPECT_EQ(static_cast<std::uint8_t>(plug.sysex[3][1]), 3);

    std::vector<std::uint8_t> tooLong(513, 0x22);
    // The block above has emptied the ring, so this refusal comes from the length, one byte over
    // 512, and not from lack of room.
    EXPECT_FALSE(plug.EnqueueSysEx(tooLong.data(), 513));
    EXPECT_FALSE(plug.EnqueueDeviceMessage(tooLong.data(), tooLong.size()));
    EXPECT_FALSE(plug.EnqueueSysEx(tooLong.data(), 0));
    EXPECT_FALSE(plug.EnqueueSysEx(nullptr, 5));
}

TEST_F(AppWrapper, DeviceMessagesAreSortedIntoTheRingsBySize) {
    const std::uint8_t program[] = {0xC2, 0x05};
    const std::uint8_t threeByteSysEx[] = {0xF0, 0x7E, 0xF7};
    const std::uint8_t fourByteSysEx[] = {0xF0, 0x7E, 0x01, 0xF7};
    EXPECT_FALSE(plug.EnqueueDeviceMessage(program, 0));
    EXPECT_TRUE(plug.EnqueueDeviceMessage(program, 2));
    // Up to three bytes fit a short message, so even this system exclusive travels in the short
    // ring, with 0xF0 as its status. The four-byte one below goes to the other ring.
    EXPECT_TRUE(plug.EnqueueDeviceMessage(threeByteSysEx, 3));
    EXPECT_TRUE(plug.EnqueueDeviceMessage(fourByteSysEx, 4));
    plug.AppProcess(nullptr, outs, 64);
    EXPECT_EQ(plug.events, "mmsb");
    // The missing third byte of a two-byte message is filled with 0.
    EXPECT_EQ(plug.midi[0], IMidiMsg(0, 0xC2, 5, 0));
    EXPECT_EQ(plug.midi[1], IMidiMsg(0, 0xF0, 0x7E, 0xF7));
    EXPECT_EQ(plug.sysex[0], std::string("\xF0\x7E\x01\xF7", 4));
}

TEST_F(AppWrapper, NullChannelListsArriveAsNullPointers) {
    plug.AppProcess(nullptr, nullptr, 64);
    EXPECT_EQ(plug.lastInputs[0], nullptr);
    EXPECT_EQ(plug.lastInputs[1], nullptr);
    EXPECT_EQ(plug.lastOutputs[0], nullptr);
    EXPECT_EQ(plug.lastOutputs[1], nullptr);
    double in0[64] = {}, in1[64] = {};
    double* ins[2] = {in0, in1};
    plug.AppProcess(ins, outs, 64);
    EXPECT_EQ(plug.lastInputs[1], in1);
    EXPECT_EQ(plug.lastOutputs[0], left);
    EXPECT_EQ(plug.NInChansConnected(), 2) << "declared channels start connected";
}

TEST_F(AppWrapper, AppProcessAllocatesNothing) {
    const std::uint8_t sysex[] = {0xF0, 1, 2, 3, 0xF7};
    testing_support::AllocationScope allocations;
    // Each round fills both rings exactly, so nothing is refused: 20 x 32 = 640 short messages
    // reach the log.
    for (int round = 0; round < 20; ++round) {
        for (int i = 0; i < 32; ++i) plug.EnqueueMidiMsg(IMidiMsg(0, 0x90, 60, 1));
        for (int i = 0; i < 4; ++i) plug.EnqueueSysEx(sysex, sizeof sysex);
        plug.AppProcess(nullptr, outs, 64);
    }
    // The recorder reserved its logs and keeps these short messages inside small strings, so any
    // allocation counted here is the wrapper's.
    EXPECT_EQ(allocations.Count(), 0);
    EXPECT_EQ(plug.midi.size(), 640u);
}

TEST_F(AppWrapper, LatencyIsTheHostsOrZero) {
    EXPECT_EQ(plug.GetOutputLatencyFrames(), 0u);
    EXPECT_EQ(plug.GetOutputLatencySeconds(), 0.0);
    struct Host : iplug::IPlugAPPHostInterface {
        std::uint32_t GetOutputLatencyFrames() const override { return 512; }
        double GetOutputLatencySeconds() const override { return 512.0 / 44100.0; }
    } host;
    // The instance keeps using the host it is given here, so the host is declared first and
    // outlives it.
    RecordingPlug hosted(1, iplug::InstanceInfo{iplug::EEdition::kApplication, &host});
    EXPECT_EQ(hosted.GetOutputLatencyFrames(), 512u);
    EXPECT_DOUBLE_EQ(hosted.GetOutputLatencySeconds(), 512.0 / 44100.0);
}

// A MIDI thread and an audio thread pass a million messages: every accepted message arrives once,
// in order, and nothing refused arrives.
TEST(AppWrapperThreads, ProducerAndAudioThreadLoseAndDuplicateNothing) {
    foundation::ManualDriver clock;
    RecordingPlug plug(1);
    constexpr std::uint32_t kMessages = 1000000;
    std::vector<std::uint32_t> accepted;
    accepted.reserve(kMessages);
    std::atomic<bool> done{false};
    std::vector<std::uint32_t> received;
    received.reserve(kMessages);

    std::thread audio([&] {
        double l[16], r[16];
        double* outs[2] = {l, r};
        for (;;) {
            // Read before the block, not after it. Once the flag is seen, the acquire load pairs
            // with the release store, so the final AppProcess sees the messages enqueued before
            // it; testing the flag after the block could leave the last ones in the ring.
            const bool finished = done.load(std::memory_order_acquire);
            plug.AppProcess(nullptr, outs, 16);
            for (const IMidiMsg& m : plug.midi)
                received.push_back(static_cast<std::uint32_t>(m.mStatus & 0x0F) << 14 |
                                   static_cast<std::uint32_t>(m.mData1) << 7 | m.mData2);
            plug.midi.clear();
            plug.events.clear();
            if (finished) break;
        }
    });
    for (std::uint32_t i = 0; i < kMessages; ++i) {
        const std::uint32_t code = i & 0x3FFFF;
        const IMidiMsg m(0, static_cast<std::uint8_t>(0x90 | (code >> 14)),
                         static_cast<std::uint8_t>((code >> 7) & 0x7F),
                         static_cast<std::uint8_t>(code & 0x7F));
        // A refused message is not tried again and does not enter the accepted list, so its
        // arrival would show as a difference.
        if (plug.EnqueueMidiMsg(m))
            accepted.push_back(code);
        else
            std::this_thread::yield();
    }
    done.store(true, std::memory_order_release);
    // The received list is a plain vector owned by the audio thread; only after the join may this
    // thread read it.
    audio.join();
    ASSERT_EQ(received.size(), accepted.size());
    EXPECT_EQ(received, accepted);
    // Without this floor of 10000, a run that refused nearly everything would still pass the
    // comparison.
    EXPECT_GT(accepted.size(), kMessages / 100);
}

} // namespace
