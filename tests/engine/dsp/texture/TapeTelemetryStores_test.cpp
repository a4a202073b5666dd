/*
 * Exercises the two stores that hand telemetry from a writer to a reader: one keeps just the
 * newest batch, the other queues events in order. The triple buffer is filled through its write
 * slot, published with a count and a tag, and seen by the reader after it takes the latest. The
 * ring takes tagged events one at a time and gives back those of the requested tag. The threaded
 * test covers the triple buffer; the ring is tested on one thread.
 */
#include "texture/TapeTelemetryStores.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using Orvane::EventRing;
using Orvane::TripleBuffer;

struct Pair {
    int32_t a = 0;
    int32_t b = 0;
};

TEST(TapeTelemetryStores, TripleBufferReaderGetsTheNewestSlotAndKeepsItUntilAFresherOne) {
    TripleBuffer<Pair, 4> store;
    store.TakeLatest();
    EXPECT_EQ(store.ReadCount(), 0) << "nothing published yet";

    // Three publishes without a take in between: rounds 1 and 2 are lost on purpose, and the
    // reader finds round 3 with tag 13.
    for (int32_t round = 1; round <= 3; ++round) {
        Pair* slot = store.WriteSlot();
        slot[0] = {round, -round};
        store.Publish(1, 10 + round);
    }
    store.TakeLatest();
    ASSERT_EQ(store.ReadCount(), 1);
    EXPECT_EQ(store.ReadSlot()[0].a, 3) << "the reader skips to the newest slot";
    EXPECT_EQ(store.ReadTag(), 13);

    store.TakeLatest();
    EXPECT_EQ(store.ReadSlot()[0].a, 3) << "without a new publish the same slot is read again";

    // The writer's next slot is never the one the reader holds.
    for (int32_t round = 4; round <= 9; ++round) {
        EXPECT_NE(store.WriteSlot(), store.ReadSlot());
        store.WriteSlot()[0] = {round, 0};
        store.Publish(1, round);
        EXPECT_EQ(store.ReadSlot()[0].a, 3) << "publishing never touches the reader's slot";
    }
}

TEST(TapeTelemetryStores, TripleBufferCarriesWholeSlotsAcrossThreads) {
    TripleBuffer<Pair, 8> store;
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int32_t round = 1; round < 200000 && !stop; ++round) {
            Pair* slot = store.WriteSlot();
            // The count runs from 1 to 8 and follows from the round, which is also the tag, so the
            // reader can work out what a whole slot must hold. Round 15 gives 1 + 7 = 8 pairs of
            // {15, 45}.
            const int32_t count = 1 + round % 8;
            for (int32_t i = 0; i < count; ++i) slot[i] = {round, round * 3};
            store.Publish(count, round);
        }
    });
    int32_t lastRound = 0;
    for (int32_t reads = 0; reads < 20000; ++reads) {
        store.TakeLatest();
        const int32_t round = store.ReadTag();
        const int32_t count = store.ReadCount();
        // Rounds start at 1, so tag 0 means the writer has not published yet.
        if (round == 0) continue;
        // Equal rounds are allowed, because a take without a fresh publish reads the same slot
        // again.
        ASSERT_GE(round, lastRound) << "slots arrive in order";
        ASSERT_EQ(count, 1 + round % 8);
        for (int32_t i = 0; i < count; ++i) {
            ASSERT_EQ(store.ReadSlot()[i].a, round) << "a slot is never torn";
            ASSERT_EQ(store.ReadSlot()[i].b, round * 3);
        }
        lastRound = round;
    }
    stop = true;
    writer.join();
}

TEST(TapeTelemetryStores, EventRingDropsWhenFullAndDrainsInOrderByTag) {
    EventRing<Pair, 8> ring;
    EXPECT_TRUE(ring.Empty());
    for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(ring.Push({i, 0}, i % 2), i < 8) << "event " << i;
    EXPECT_EQ(ring.Pending(), 8u);

    Pair out[8];
    // Capacity 2 with tag 0: events 0 and 2 are copied (the overflow dropped 8 and 9 rather than
    // write over them); 1 is walked past and taken.
    ASSERT_EQ(ring.Drain(out, 2, 0), 2);
    EXPECT_EQ(out[0].a, 0);
    EXPECT_EQ(out[1].a, 2);
    EXPECT_EQ(ring.Pending(), 5u) << "the walk stops at the capacity";

    // Events 3 to 7 are left. This drain returns the odd ones and also consumes 4 and 6, whose tag
    // is 0, so the ring ends up empty.
    ASSERT_EQ(ring.Drain(out, 8, 1), 3);
    EXPECT_EQ(out[0].a, 3);
    EXPECT_EQ(out[1].a, 5);
    EXPECT_EQ(out[2].a, 7);
    EXPECT_TRUE(ring.Empty());

    EXPECT_TRUE(ring.Push({20, 0}, 0));
    EXPECT_TRUE(ring.Push({21, 0}, 0));
    ring.DiscardAll();
    EXPECT_EQ(ring.Pending(), 0u);
    EXPECT_EQ(ring.Drain(out, 8, 0), 0);
}

} // namespace
