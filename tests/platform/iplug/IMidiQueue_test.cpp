/*
 * Checks a fixed-capacity MIDI queue that hands messages out by ascending sample offset, and the
 * decoding of status bytes. Add sorts on entry, Peek and Remove work on the earliest message, and
 * Flush shifts what remains by one block length.
 */
#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "iplug/IMidiQueue.h"

using iplug::IMidiMsg;
using iplug::IMidiQueue;

TEST(IMidiQueue, KeepsOffsetOrderWithTiesInArrivalOrder) {
    IMidiQueue q(16);
    q.Add(IMidiMsg::NoteOn(0, 60, 100, 5));
    q.Add(IMidiMsg::NoteOn(0, 61, 100, 0));
    q.Add(IMidiMsg::NoteOn(0, 62, 100, 5));
    ASSERT_EQ(q.ToDo(), 3);
    EXPECT_EQ(q.Peek().mData1, 61);
    q.Remove();
    EXPECT_EQ(q.Peek().mData1, 60);
    q.Remove();
    EXPECT_EQ(q.Peek().mData1, 62);
    q.Remove();
    EXPECT_TRUE(q.Empty());
}

TEST(IMidiQueue, FlushMovesWaitingMessagesIntoTheNextBlock) {
    IMidiQueue q(4);
    q.Add(IMidiMsg::NoteOn(0, 60, 100, 70));
    // The offset 70 lies past a 64-frame block, so it becomes 70 - 64 = 6 in the next one.
    q.Flush(64);
    EXPECT_EQ(q.Peek().mOffset, 6);
}

TEST(IMidiQueue, FullQueueDropsAndCountsWithoutAllocating) {
    IMidiQueue q; // 4096 messages
    EXPECT_EQ(q.Capacity(), 4096);
    testing_support::AllocationScope allocations;
    int accepted = 0;
    // Offsets fall from 4096 to 0, so each message belongs in front of those stored. The last one,
    // offset 0, finds the queue full and is the single drop.
    for (int i = 0; i < 4097; ++i) accepted += q.Add(IMidiMsg::NoteOn(0, i & 0x7F, 1, 4096 - i)) ? 1 : 0;
    // Drain half and refill, so insertion also runs after the storage has slid.
    for (int i = 0; i < 2048; ++i) q.Remove();
    for (int i = 0; i < 2048; ++i) q.Add(IMidiMsg::NoteOn(0, 1, 1, i));
    EXPECT_EQ(allocations.Count(), 0);
    EXPECT_EQ(accepted, 4096);
    EXPECT_EQ(q.ToDo(), 4096);
    EXPECT_EQ(q.DroppedCount(), 1u);
    int last = -1;
    while (!q.Empty()) {
        EXPECT_GE(q.Peek().mOffset, last);
        last = q.Peek().mOffset;
        q.Remove();
    }
}

TEST(IMidiMsg, KindsAndChannels) {
    // The high nibble 9 gives the kind and the low nibble 3 the channel; velocity 0 does not turn
    // it into another kind.
    EXPECT_EQ(IMidiMsg(0, 0x93, 60, 0).Kind(), IMidiMsg::EKind::kNoteOn);
    EXPECT_EQ(IMidiMsg(0, 0x93, 60, 0).Channel(), 3);
    EXPECT_EQ(IMidiMsg(0, 0xB0, 123, 0).Kind(), IMidiMsg::EKind::kControlChange);
    EXPECT_EQ(IMidiMsg(0, 0xF8, 0, 0).Kind(), IMidiMsg::EKind::kSystem);
    EXPECT_EQ(IMidiMsg(0, 0xF8, 0, 0).Channel(), -1);
    EXPECT_EQ(IMidiMsg(0, 0x40, 0, 0).Kind(), IMidiMsg::EKind::kNone);
}
