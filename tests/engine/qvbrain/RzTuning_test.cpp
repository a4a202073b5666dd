// The tuning object: tables, key, publication, MTS-ESP master and a reader on another thread.
#include "RzTuning.h"
#include "QvbrainNonFinite.h"

#include "../../platform/mts/FakeMtsControl.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace {

using rz::tuning::RzTuning;

using qvbrain_test::kInf;
using qvbrain_test::kNaN;

TEST(RzTuning, StartsIn12ToneEqualTemperamentAtA440) {
    const RzTuning tuning;
    EXPECT_EQ(tuning.revision(), 1);
    EXPECT_EQ(tuning.frequencyForNote(69), 440.0);
    EXPECT_EQ(tuning.frequencyForNote(57), 220.0);
    EXPECT_EQ(tuning.frequencyForNote(81), 880.0);
    EXPECT_NEAR(tuning.frequencyForNote(60), 261.6256, 1e-4);
    // The tuning's own table covers notes 0 to 127, and a note outside takes the nearest end.
    EXPECT_EQ(tuning.frequencyForNote(-20), tuning.frequencyForNote(0));
    EXPECT_EQ(tuning.frequencyForNote(500), tuning.frequencyForNote(127));
    EXPECT_EQ(tuning.fractionalMidiForDegree(0), 69.0f);
    EXPECT_EQ(tuning.fractionalMidiForDegree(3), 72.0f);
    // The lowest note is 69 degrees below the default key, which lands exactly on MIDI 0.
    EXPECT_EQ(tuning.fractionalMidiForDegree(-69), 0.0f);
}

TEST(RzTuning, KeyMovesReferenceAndRootAndPublishesTwice) {
    RzTuning tuning;
    tuning.setKey(60, 261.6256);
    // Reference and root are published one after the other, so a single call takes the revision
    // from 1 to 3.
    EXPECT_EQ(tuning.revision(), 3);
    EXPECT_EQ(tuning.rootNote(), 60);
    EXPECT_EQ(tuning.referenceNote(), 60);
    // Exact equality holds because the reference note gets the given frequency itself.
    EXPECT_EQ(tuning.frequencyForNote(60), 261.6256);
    EXPECT_NEAR(tuning.fractionalMidiForDegree(0), 60.0f, 1e-4f);
    EXPECT_NEAR(tuning.fractionalMidiForDegree(12), 72.0f, 1e-4f);
    EXPECT_EQ(tuning.table()->referenceNote, 60);
}

TEST(RzTuning, UnusableReferenceFrequencyKeepsThePreviousOne) {
    RzTuning tuning;
    tuning.setKey(62, 300.0);
    for (double hz : {0.0, -440.0, kNaN, kInf, -kInf}) {
        // Only the frequency is refused. The key still moves to 64, which therefore sounds at the
        // 300 Hz kept from the first call.
        tuning.setKey(64, hz);
        EXPECT_EQ(tuning.referenceHz(), 300.0) << hz;
        EXPECT_EQ(tuning.frequencyForNote(64), 300.0) << hz;
    }
    // All six calls publish twice, including the five with an unusable frequency: 1 + 12 = 13.
    EXPECT_EQ(tuning.revision(), 1 + 2 * 6);
}

TEST(RzTuning, FarKeysAndDegreesDoNotOverflow) {
    RzTuning tuning;
    // The distance from this key to note 0 is 2^31, one more than int can hold, so notes and
    // degrees have to be subtracted in a wider type. The largest int below tests the other
    // direction.
    tuning.setKey(std::numeric_limits<int>::min(), 440.0);
    EXPECT_TRUE(std::isfinite(tuning.frequencyForNote(0)));
    EXPECT_TRUE(std::isfinite(tuning.fractionalMidiForDegree(std::numeric_limits<int>::min())));
    tuning.setKey(std::numeric_limits<int>::max(), 440.0);
    EXPECT_TRUE(std::isfinite(tuning.frequencyForNote(127)));
    EXPECT_TRUE(std::isfinite(tuning.fractionalMidiForDegree(std::numeric_limits<int>::max())));
}

TEST(RzTuning, NineteenToneOctaveAndStep) {
    RzTuning tuning;
    tuning.setEqualTemperament(19);
    EXPECT_EQ(tuning.revision(), 2);
    EXPECT_NEAR(tuning.fractionalMidiForDegree(19) - tuning.fractionalMidiForDegree(0), 12.0f, 1e-4f);
    EXPECT_NEAR(tuning.fractionalMidiForDegree(1) - tuning.fractionalMidiForDegree(0), 12.0f / 19.0f, 1e-4f);
    // Each MIDI note is one degree, so an octave spans 19 notes and note 50 is half of 440 Hz.
    EXPECT_NEAR(tuning.frequencyForNote(69 - 19), 220.0, 1e-9);
}

TEST(RzTuning, ManyToneTemperamentStepsEvenlyAcrossAllNotes) {
    RzTuning tuning;
    tuning.setEqualTemperament(200);
    EXPECT_EQ(tuning.scale().noteCount, 128);
    // 6 cents per note, including across the 128-degree wrap.
    for (int note = 1; note < 128; ++note)
        EXPECT_NEAR(1200.0 * std::log2(tuning.frequencyForNote(note) / tuning.frequencyForNote(note - 1)),
                    6.0, 1e-9)
            << note;
}

TEST(RzTuning, NoDegreesPutEveryNoteAtTheReference) {
    RzTuning tuning;
    tuning.setEqualTemperament(0);
    // With zero degrees there is nothing to wrap by, so the tuning has to treat this case apart
    // from the usual division into periods.
    for (int note : {0, 69, 127}) EXPECT_EQ(tuning.frequencyForNote(note), 440.0);
    EXPECT_EQ(tuning.fractionalMidiForDegree(5), 69.0f);
}

TEST(RzTuning, ScalaReplacesTheScaleAndKeepsTheKey) {
    RzTuning tuning;
    tuning.setKey(60, 256.0);
    ASSERT_TRUE(tuning.loadScala("! x\nThree\n3\n100.0\n3/2\n2/1\n").ok());
    // The key published twice and the scale once: 1 + 2 + 1 = 4.
    EXPECT_EQ(tuning.revision(), 4);
    EXPECT_EQ(tuning.frequencyForNote(60), 256.0);
    EXPECT_NEAR(tuning.frequencyForNote(62), 384.0, 1e-9); // 3/2
    EXPECT_NEAR(tuning.frequencyForNote(63), 512.0, 1e-9); // next period
    // One note below the key is the top degree of the period below: 3/2 halved is 0.75, so 192 Hz.
    EXPECT_NEAR(tuning.frequencyForNote(59), 256.0 * 0.75, 1e-9);
}

TEST(RzTuning, RefusedScalaChangesNothing) {
    RzTuning tuning;
    tuning.setEqualTemperament(19);
    const auto before = tuning.table();
    for (const char* text : {"Desc\n2\n0\n2/1", "Desc\nx\n", "Desc\n4\n1/0\n"}) {
        EXPECT_FALSE(tuning.loadScala(text).ok());
        EXPECT_EQ(tuning.revision(), 2);
        // This compares the table handles, so a refused text must not even publish a new table
        // with equal contents.
        EXPECT_EQ(tuning.table(), before);
        EXPECT_EQ(tuning.scale().noteCount, 19);
    }
}

TEST(RzTuning, ExtremeScalaStillGivesFiniteFrequencies) {
    RzTuning tuning;
    const char* texts[] = {
        "Huge period\n1\n1000000000.0\n",
        "Deep period\n1\n-1000000000.0\n",
        "Wide ratio\n2\n1e300/1e-300\n99999999999999999999999999999/1\n",
    };
    // One note of the first scale is 1e9 cents, or some 833333 octaves, far beyond what a double
    // frequency can hold. The exponent has to be limited both ways: overflow gives infinity, and
    // underflow gives 0 Hz, whose logarithm is not finite.
    for (const char* text : texts) {
        ASSERT_TRUE(tuning.loadScala(text).ok()) << text;
        for (int note = 0; note < 128; ++note) {
            const double hz = tuning.frequencyForNote(note);
            EXPECT_TRUE(std::isfinite(hz) && hz > 0.0) << text << " note " << note;
            // The default key is 69, so degree note - 69 covers the same notes as the frequency
            // check above.
            EXPECT_TRUE(std::isfinite(tuning.fractionalMidiForDegree(note - 69))) << text << " note " << note;
        }
    }
}

TEST(RzTuning, ReaderOnAnotherThreadAlwaysSeesACompleteTable) {
    RzTuning tuning;
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!done.load()) {
            // Both values must come from this one handle. Asking the tuning twice could return two
            // tables with different keys, which would count as torn although each is complete.
            const auto table = tuning.table();
            // Every published table is built around its own reference: a mix would break this.
            const double atReference = table->frequencyHz[static_cast<size_t>(table->referenceNote)];
            if (atReference != table->referenceHz) torn.fetch_add(1);
            (void)tuning.frequencyForNote(60);
        }
    });
    // Successive calls change both the key, within 40 to 89, and the frequency, so a half-replaced
    // table could not pass unnoticed.
    for (int i = 0; i < 2000; ++i) tuning.setKey(40 + i % 50, 100.0 + i);
    done.store(true);
    // The reader uses tuning and both atomics by reference, so it has to finish before they go out
    // of scope; destroying a thread that is still joinable also ends the program.
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(tuning.revision(), 1 + 2 * 2000);
}

class RzTuningMts : public ::testing::Test {
protected:
    // A fixture member is built before the test body and destroyed after it, so the fake library
    // outlives each tuning that registers with it.
    FakeMtsControl fake;
};

TEST_F(RzTuningMts, MasterFrequenciesWinWhileTheMasterRuns) {
    RzTuning tuning;
    EXPECT_TRUE(tuning.connectMts());
    EXPECT_EQ(fake.liveClients(), 1);
    EXPECT_EQ(tuning.frequencyForNote(69), 440.0); // no master yet

    fake.setMaster(true, 432.0);
    EXPECT_EQ(tuning.frequencyForNote(69), 432.0);
    // The master is asked with channel -1, as the tuning has no MIDI channel to pass on.
    EXPECT_EQ(fake.lastChannel(), -1);
    EXPECT_EQ(tuning.frequencyForNote(200), 432.0);
    // The note sent to the master is masked, 200 & 127 = 72, whereas the own table would clamp 200
    // to 127.
    EXPECT_EQ(fake.lastNote(), 200 & 127);
    // The master's 432 Hz is converted back to a pitch: 12 * log2(432 / 440) is about -0.318, so
    // degree 0 reads near 68.682.
    EXPECT_NEAR(tuning.fractionalMidiForDegree(0), 69.0f + 12.0f * std::log2(432.0f / 440.0f), 1e-4f);

    fake.setMaster(false, 432.0);
    // The tuning is still registered here; a stopped master alone brings the own table back.
    EXPECT_EQ(tuning.frequencyForNote(69), 440.0);
}

TEST_F(RzTuningMts, UnusableMasterAnswersFallBackToTheTable) {
    RzTuning tuning;
    ASSERT_TRUE(tuning.connectMts());
    for (double hz : {0.0, -5.0, kNaN, kInf, -kInf}) {
        fake.setMaster(true, hz);
        // The fallback is decided on each answer, since the master still counts as running while
        // it returns these values.
        EXPECT_EQ(tuning.frequencyForNote(57), 220.0) << hz;
        EXPECT_EQ(tuning.fractionalMidiForDegree(0), 69.0f) << hz;
    }
}

TEST_F(RzTuningMts, ConnectionIsHeldOnceAndReleasedOnDisconnectAndDestruction) {
    {
        RzTuning tuning;
        EXPECT_TRUE(tuning.connectMts());
        // A second connect reports success but keeps the one registration, so a single disconnect
        // is enough to release it.
        EXPECT_TRUE(tuning.connectMts());
        EXPECT_EQ(fake.liveClients(), 1);
        tuning.disconnectMts();
        EXPECT_FALSE(tuning.mtsConnected());
        EXPECT_EQ(fake.liveClients(), 0);
        // Disconnecting twice must not deregister twice, which would push the client count below
        // zero.
        tuning.disconnectMts();
        EXPECT_EQ(fake.liveClients(), 0);
        fake.setMaster(true, 500.0);
        // A running master has no effect on a tuning that has disconnected.
        EXPECT_EQ(tuning.frequencyForNote(69), 440.0);
        EXPECT_TRUE(tuning.connectMts());
        EXPECT_EQ(fake.liveClients(), 1);
    }
    EXPECT_EQ(fake.liveClients(), 0);
}

TEST_F(RzTuningMts, RefusedRegistrationLeavesTheTableInCharge) {
    fake.refuseClients(true);
    fake.setMaster(true, 500.0);
    RzTuning tuning;
    EXPECT_FALSE(tuning.connectMts());
    EXPECT_FALSE(tuning.mtsConnected());
    // The master runs at 500 Hz, but without a registration it is not consulted.
    EXPECT_EQ(tuning.frequencyForNote(69), 440.0);
}

TEST(RzTuningWithoutMtsLibrary, AnswersFromItsOwnTable) {
    // Points the library search at a path that does not exist, replacing any value already set.
    // The checks that follow are EXPECTs, so a failure still reaches the unsetenv and later tests
    // in the same process do not inherit the path.
    setenv(mts::Library::kPathVariable, "/nonexistent/libMTS.so", 1);
    RzTuning tuning;
    EXPECT_FALSE(tuning.connectMts());
    EXPECT_EQ(tuning.frequencyForNote(57), 220.0);
    unsetenv(mts::Library::kPathVariable);
}

} // namespace
