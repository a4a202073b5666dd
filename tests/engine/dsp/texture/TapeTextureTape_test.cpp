// Tape memory, capacities, loop lengths and what a new Init keeps.
#include <gtest/gtest.h>

#include "TapeTextureTestSupport.h"

namespace {

using Orvane::TapeTexture;
using tape_test::MakeTape;

struct CapacityCase {
    float rate;
    int32_t m; // max(floor(16 * rate), 2048)
    int32_t usable;
};

// The capacities follow from one block of 4 * m + 32 bytes: divide by the bytes per frame, which
// are 4, 2, 2 and 1 for modes 0 to 3, and keep back 8 frames. At 48 kHz the block is 3072032
// bytes, so mode 0 gets 768008 - 8 = 768000 frames and mode 3 gets 3072024. The usable length
// stays at m in each mode, so a change of format does not change the longest loop on offer.
TEST(TapeTextureTape, EveryFormatHoldsSixteenSecondsInTheSameMemory) {
    const CapacityCase cases[] = {
        {48000.0f, 768000, 768000},
        {44100.0f, 705600, 705600},
        {100.0f, 2048, 2048}, // 16 s would be 1600 samples: the 2048 floor wins
    };
    for (const CapacityCase& c : cases) {
        auto tape = MakeTape(0, 0, c.rate);
        EXPECT_EQ(tape->tapeBytes(), 4 * c.m + 32);
        EXPECT_EQ(tape->RawCapacity(0), c.m);
        EXPECT_EQ(tape->RawCapacity(1), 2 * c.m + 8);
        EXPECT_EQ(tape->RawCapacity(2), 2 * c.m + 8);
        EXPECT_EQ(tape->RawCapacity(3), 4 * c.m + 24);
        for (int32_t mode = 0; mode < 4; ++mode)
            EXPECT_EQ(tape->UsableCapacity(mode), c.usable) << "mode " << mode;
    }
}

// The raw seconds are the capacity over the rate, for example 1536008 / 48000 = 32.000167. Modes
// outside 0 to 3 give 0 and do not index past the formats.
TEST(TapeTextureTape, CapacityInSecondsAt48k) {
    auto tape = MakeTape(0, 0);
    EXPECT_FLOAT_EQ(tape->CapacitySeconds(0), 16.0f);
    EXPECT_NEAR(tape->CapacitySeconds(1), 32.000167f, 1e-5f);
    EXPECT_NEAR(tape->CapacitySeconds(2), 32.000167f, 1e-5f);
    EXPECT_NEAR(tape->CapacitySeconds(3), 64.0005f, 1e-4f);
    for (int32_t mode = 0; mode < 4; ++mode) EXPECT_FLOAT_EQ(tape->MaxLengthSeconds(mode), 16.0f);
    EXPECT_EQ(tape->CapacitySeconds(4), 0.0f);
    EXPECT_EQ(tape->MaxLengthSeconds(-1), 0.0f);
}

TEST(TapeTextureTape, RequestedLengthFollowsTheBufferSettings) {
    auto tape = MakeTape(0, 0);
    EXPECT_EQ(tape->activeLength(), 6 * 48000) << "Init's 6 seconds";

    struct Case {
        bool sync;
        float seconds, beats, bpm;
        int32_t expected;
    };
    // The synced length is beats * 60 / BPM seconds, and the result is held between 2048 and the
    // usable 768000 samples. NaN ends at the lower bound and infinity at the upper one.
    const Case cases[] = {
        {false, 2.0f, 4.0f, 120.0f, 96000},
        {false, 0.04f, 4.0f, 120.0f, 2048}, // 1920 samples are raised to 2048
        {false, 100.0f, 4.0f, 120.0f, 768000},
        {true, 2.0f, 4.0f, 120.0f, 96000}, // 4 beats at 120 BPM: 2 s
        {true, 2.0f, 4.0f, 30.0f, 384000}, // at 30 BPM: 8 s
        {true, 2.0f, 4.0f, 0.0f, 96000},   // no tempo: the seconds
        {false, std::nanf(""), 4.0f, 120.0f, 2048},
        {false, INFINITY, 4.0f, 120.0f, 768000},
    };
    for (const Case& c : cases) {
        tape->bufferSync = c.sync;
        tape->bufferLengthSeconds = c.seconds;
        tape->bufferSyncBeats = c.beats;
        tape->tempo = c.bpm;
        // The request is worked out from the settings as they stand, so no Process call is needed
        // between the assignments and this check.
        EXPECT_EQ(tape->RequestedLengthForMode(0), c.expected) << c.seconds << " s, sync " << c.sync;
    }
}

TEST(TapeTextureTape, ActiveLengthIsTheRequestClippedToTheRawCapacity) {
    struct Case {
        int32_t tapeMode;
        int32_t requested;
        int32_t expected;
    };
    // A length written directly is limited by the raw capacity, not by the usable one: mode 2
    // accepts 1536008 samples, twice what the buffer settings can ask for. Small and negative
    // requests are raised to 2048.
    const Case cases[] = {
        {0, 2000000000, 768000}, {2, 2000000000, 1536008}, {3, 2000000000, 3072024}, {0, 100, 2048},
        {1, -5, 2048},           {0, 123456, 123456},
    };
    for (const Case& c : cases) {
        auto tape = MakeTape(c.tapeMode, 0);
        tape->requestedLength = c.requested;
        tape->Process(nullptr, nullptr, nullptr, nullptr, 0); // a 0-frame call still applies a length
        EXPECT_EQ(tape->activeLength(), c.expected) << "mode " << c.tapeMode << " asking " << c.requested;
        EXPECT_FLOAT_EQ(tape->BufferLengthSeconds(), static_cast<float>(c.expected) / 48000.0f);
    }
}

TEST(TapeTextureTape, ReInitKeepsSettingsAndTheRecordingUnlessTheRateChanges) {
    auto tape = MakeTape(0, 1);
    tape->cloudSize = 0.9f;
    tape->headPan[2] = 0.1f;
    tape->freeze = true;
    tape->bufferLengthSeconds = 3.0f;
    const tape_test::Stereo known = tape_test::Constant(1000, 0.5f, -0.25f);
    // The signal is written although freeze is already set, so this debug write does not depend on
    // recording being allowed.
    tape->DebugWriteKnownTapeSignal(known.left.data(), known.right.data(), 1000);

    // Same rate, so the memory is kept. The 9 seconds are ignored in favour of the 3 set above,
    // which become active as 144000 samples.
    tape->Init(48000.0f, 9.0f);
    EXPECT_FLOAT_EQ(tape->cloudSize, 0.9f);
    EXPECT_FLOAT_EQ(tape->headPan[2], 0.1f);
    EXPECT_FLOAT_EQ(tape->bufferLengthSeconds, 3.0f) << "only the first Init takes the seconds";
    EXPECT_EQ(tape->activeLength(), 3 * 48000);
    EXPECT_EQ(tape->activeEngineMode(), 1);
    EXPECT_TRUE(tape->freeze) << "the recording survived, so did the freeze";
    EXPECT_NEAR(tape->DebugDecodeSample(0, 500), 0.5f, 1e-3f);
    EXPECT_NEAR(tape->DebugDecodeSample(1, 500), -0.25f, 1e-3f);

    // A new rate needs a different amount of memory, 16 * 44100 = 705600 samples per channel, so
    // the recording is lost. Freeze is released with it, since a frozen empty tape could not take
    // in anything new, while the sound settings stay.
    tape->Init(44100.0f, 9.0f);
    EXPECT_EQ(tape->RawCapacity(0), 705600);
    EXPECT_FALSE(tape->freeze);
    EXPECT_EQ(tape->DebugDecodeSample(0, 500), 0.0f) << "new memory starts silent";
    EXPECT_FLOAT_EQ(tape->cloudSize, 0.9f);
}

TEST(TapeTextureTape, UnusableSampleRatesFallBackTo48k) {
    for (float rate : {0.0f, -1.0f, std::nanf(""), INFINITY}) {
        TapeTexture tape;
        tape.Init(rate, 6.0f);
        EXPECT_EQ(tape.sampleRate(), 48000.0f);
        EXPECT_EQ(tape.RawCapacity(0), 768000);
    }
}

TEST(TapeTextureTape, KnownSignalLandsInEachFormat) {
    // Left 0.5, right -0.25: stereo formats keep both, mono formats their mean.
    const tape_test::Stereo known = tape_test::Constant(64, 0.5f, -0.25f);
    struct Case {
        int32_t mode;
        float left, right;
        float tolerance;
    };
    // The mean is (0.5 - 0.25) / 2 = 0.125, and a mono format returns it for both channels. Modes
    // 1 and 3 store samples more coarsely and need the wider tolerances.
    const Case cases[] = {{0, 0.5f, -0.25f, 1e-4f},
                          {1, 0.5f, -0.25f, 0.02f},
                          {2, 0.125f, 0.125f, 1e-4f},
                          {3, 0.125f, 0.125f, 0.01f}};
    for (const Case& c : cases) {
        auto tape = MakeTape(c.mode, 0);
        tape->DebugWriteKnownTapeSignal(known.left.data(), known.right.data(), 64);
        EXPECT_NEAR(tape->DebugDecodeSample(0, 10), c.left, c.tolerance) << "mode " << c.mode;
        EXPECT_NEAR(tape->DebugDecodeSample(1, 10), c.right, c.tolerance) << "mode " << c.mode;
        EXPECT_EQ(tape->DebugDecodeSample(0, 100), 0.0f);
        EXPECT_EQ(tape->DebugDecodeSample(0, -1), 0.0f);
        EXPECT_EQ(tape->DebugDecodeSample(0, 1 << 30), 0.0f) << "outside the memory reads 0";
        EXPECT_NEAR(tape->WriteHeadNorm(), 64.0f / static_cast<float>(tape->activeLength()), 1e-9f);
    }
    // 16-bit stereo: the right channel starts half-way through the storage.
    auto tape = MakeTape(0, 0);
    tape->DebugWriteKnownTapeSignal(known.left.data(), known.right.data(), 64);
    EXPECT_EQ(tape->DebugRawInt16Read(1, 10), tape->DebugDecodeSample(1, 10));
    EXPECT_EQ(tape->DebugRawInt16Read(0, 10), tape->DebugDecodeSample(0, 10));
    // A quarter of the bytes is the number of 16-bit samples in each half of the storage. As the
    // right channel starts at the half, this index is the first one beyond the block and must read
    // 0.
    EXPECT_EQ(tape->DebugRawInt16Read(1, tape->tapeBytes() / 4), 0.0f) << "past the end of the tape";

    tape->DebugResyncWriteHeads();
    EXPECT_EQ(tape->WriteHeadNorm(), 0.0f);
}

} // namespace
