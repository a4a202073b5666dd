// The take recorder's readers of the recording ring, against a ring of the plug-in's type.
#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <numeric>
#include <vector>

#include "qv_viz.h"
#include "telemetry/StereoPushBuffer.h"

namespace {

using Ring = qvviz::RecordingPushBuffer;

// Frames numbered from `first`: left k, right -k.
void pushNumbered(Ring& ring, int first, int count, std::size_t expectStored) {
    std::vector<float> l(static_cast<std::size_t>(count)), r(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // A float holds whole numbers exactly up to 2^24, and the largest number pushed in these
        // tests is 702999, so the drained values can be compared with exact equality.
        l[static_cast<std::size_t>(i)] = static_cast<float>(first + i);
        r[static_cast<std::size_t>(i)] = -static_cast<float>(first + i);
    }
    // The ring reports how many frames it stored. A block that doesn't fit is cut short instead of
    // refused, so a caller that overfills the ring passes the smaller number here.
    ASSERT_EQ(ring.push(l.data(), r.data(), count), expectStored);
}

// Drains up to max frames and checks they continue the numbering at `next`.
int drainNumbered(Ring& ring, int& next, int max = 4096) {
    std::vector<float> l(static_cast<std::size_t>(max)), r(static_cast<std::size_t>(max));
    // `next` belongs to the caller and moves on by one per frame, so the numbering is checked
    // across calls as well as inside one. A lost or repeated frame shows up as a mismatch from
    // that point on.
    const int n = qv_recording_drain(&ring, l.data(), r.data(), max);
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(l[static_cast<std::size_t>(i)], static_cast<float>(next)) << i;
        EXPECT_EQ(r[static_cast<std::size_t>(i)], -static_cast<float>(next)) << i;
        ++next;
    }
    return n;
}

// The first push time is compared with readings from this function, so both have to be seconds on
// CLOCK_MONOTONIC.
double monotonicSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

} // namespace

TEST(RecordingReaders, ArmingDrainingInChunksAndTheFirstPushTime) {
    auto ring = std::make_unique<Ring>();
    EXPECT_EQ(ring->state(), 0u);
    float l[16], r[16];
    EXPECT_EQ(qv_recording_drain(ring.get(), l, r, 16), 0) << "never enabled";
    qv_recording_set_enabled(ring.get(), true);
    // Bit 63 is set, the epoch in the 14 bits from bit 48 is 1, and the frame count in the low
    // bits is 0.
    EXPECT_EQ(ring->state(), 0x8001000000000000ull);
    // Zero stands for "nothing pushed since arming".
    EXPECT_EQ(qv_recording_first_push_time(ring.get()), 0.0);

    const double before = monotonicSeconds();
    pushNumbered(*ring, 0, 10000, 10000);
    const double after = monotonicSeconds();
    const double first = qv_recording_first_push_time(ring.get());
    EXPECT_GE(first, before);
    EXPECT_LE(first, after);
    pushNumbered(*ring, 10000, 1, 1);
    EXPECT_EQ(qv_recording_first_push_time(ring.get()), first) << "set once per arming";

    int next = 0;
    // 10001 frames are waiting: 4096 + 4096 + 1808 uses up the first push of 10000, the next call
    // finds the single frame of the second push, and the last finds none.
    EXPECT_EQ(drainNumbered(*ring, next), 4096);
    EXPECT_EQ(drainNumbered(*ring, next), 4096);
    EXPECT_EQ(drainNumbered(*ring, next, 1808), 1808);
    EXPECT_EQ(drainNumbered(*ring, next), 1);
    EXPECT_EQ(drainNumbered(*ring, next), 0);

    // A null ring, a null channel or a count of zero or less has to give 0 from every reader.
    EXPECT_EQ(qv_recording_drain(ring.get(), nullptr, r, 16), 0);
    EXPECT_EQ(qv_recording_drain(ring.get(), l, nullptr, 16), 0);
    EXPECT_EQ(qv_recording_drain(ring.get(), l, r, 0), 0);
    EXPECT_EQ(qv_recording_drain(ring.get(), l, r, -5), 0);
    EXPECT_EQ(qv_recording_drain(nullptr, l, r, 16), 0);
    EXPECT_EQ(qv_recording_dropped_frames(nullptr), 0u);
    EXPECT_EQ(qv_recording_sample_rate(nullptr), 0.0);
    EXPECT_EQ(qv_recording_first_push_time(nullptr), 0.0);
    qv_recording_set_enabled(nullptr, true);
}

TEST(RecordingReaders, AFullRingDropsTheRestAndDrainsAcrossTheStorageEndInOrder) {
    auto ring = std::make_unique<Ring>();
    qv_recording_set_enabled(ring.get(), true);
    // The ring holds 131072 frames, so 140000 - 131072 = 8928 are dropped from the end of the
    // block and the frames already stored stay intact.
    pushNumbered(*ring, 0, 140000, 131072);
    EXPECT_EQ(qv_recording_dropped_frames(ring.get()), 8928u);
    int next = 0;
    int total = 0;
    while (const int n = drainNumbered(*ring, next)) total += n;
    EXPECT_EQ(total, 131072);

    // The stream now starts 131072 frames in: the next window wraps the storage end.
    pushNumbered(*ring, 500000, 3000, 3000);
    next = 500000;
    ASSERT_EQ(drainNumbered(*ring, next, 1000), 1000);
    // 1000 of the 3000 frames were read, so 2000 still occupy the ring and only 129072 of the
    // 200000 fit.
    pushNumbered(*ring, 503000, 200000, 131072 - 2000);
    // The dropped count adds up over pushes and isn't reset by draining: 8928 + 70928 = 79856.
    EXPECT_EQ(qv_recording_dropped_frames(ring.get()), 8928u + 200000u - 129072u);
    total = 0;
    while (const int n = drainNumbered(*ring, next)) total += n;
    // The 2000 frames left over and the 129072 new ones are numbered without a gap from 501000, so
    // one run of `next` covers both pushes.
    EXPECT_EQ(total, 131072);
}

TEST(RecordingReaders, DisablingDiscardsUnreadFramesAndARateChangeKeepsTheRingClosed) {
    auto ring = std::make_unique<Ring>();
    qv_recording_set_enabled(ring.get(), true);
    pushNumbered(*ring, 0, 500, 500);
    qv_recording_set_enabled(ring.get(), false);
    float l[600], r[600];
    EXPECT_EQ(qv_recording_drain(ring.get(), l, r, 600), 0);
    // A closed ring stores nothing, so these ten frames must not appear after the next arming.
    pushNumbered(*ring, 500, 10, 0);
    qv_recording_set_enabled(ring.get(), true);
    pushNumbered(*ring, 1000, 20, 20);
    int next = 1000;
    EXPECT_EQ(drainNumbered(*ring, next, 600), 20) << "only the frames pushed after the new arming";

    pushNumbered(*ring, 2000, 30, 30);
    qv_recording_set_enabled(ring.get(), true);
    EXPECT_EQ(qv_recording_drain(ring.get(), l, r, 600), 0) << "enabling an open ring restarts it empty";

    ring->beginRateChange();
    // Arming is refused between the two rate change calls. Finishing the change records the new
    // rate but leaves the ring closed, so the reader has to enable it once more.
    qv_recording_set_enabled(ring.get(), true);
    EXPECT_FALSE(ring->armed());
    ring->finishRateChange(96000.0);
    EXPECT_EQ(qv_recording_sample_rate(ring.get()), 96000.0);
    EXPECT_FALSE(ring->armed()) << "the reader arms it again";
    qv_recording_set_enabled(ring.get(), true);
    EXPECT_TRUE(ring->armed());
}
