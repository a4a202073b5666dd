// The hero's record chip without a display: when it shows and what, what a press does with an
// armed take, a finished take, no take and a warning, the export step deferred to the next
// main-queue turn, and the elapsed time's text.
#include "recording/QvRecordChip.h"

#include <foundation/MainQueue.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

using namespace MirelumeApp;
using OrvaneKit::VisualizerSkinID;

// A session whose stop yields the take the test decides (the recorder's stand-in yields none).
class TakeSession final : public QvRecordingSession {
public:
    // The base is built before `ring_`, so it receives the address of a member that is not
    // initialised yet. Only a non-null handle is wanted: what it points at is an int, so nothing
    // may read it as a ring, and the overridden start and stop below don't.
    TakeSession() : QvRecordingSession(&ring_) {}
    // Empty until a test sets it, so by default a stop ends without a take.
    std::optional<std::filesystem::path> take;
    // Stands in for the recorder: arms without files, and a stop publishes `take` as the take.
    void start() override { isArmed.set(true); }
    // A stop while not armed returns early and leaves `lastTakeURL` as it was. An armed one lowers
    // `isArmed` first and then publishes `take`; an empty `take` replaces the URL of an earlier
    // take.
    void stop() override {
        if (!isArmed.get()) return;
        isArmed.set(false);
        lastTakeURL.set(take);
    }

private:
    int ring_ = 0;
};

// Seconds are cut, not rounded (59.9 stays 0:59), and minutes run on without hours: 3725 = 62 * 60
// + 5. NaN, infinity and negatives read as zero. A huge finite value is held at the largest 32-bit
// int: 2147483647 = 35791394 * 60 + 7.
TEST(RecordChip, FormattedElapsed) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {{0, "0:00"},           {59.9, "0:59"},
                 {60, "1:00"},          {65.4, "1:05"},
                 {3725, "62:05"},       {std::nan(""), "0:00"},
                 {-3, "0:00"},          {std::numeric_limits<double>::infinity(), "0:00"},
                 {1e300, "35791394:07"}};
    for (const auto& c : cases) EXPECT_EQ(formattedElapsed(c.seconds), c.text) << c.seconds;
}

TEST(RecordChip, WhatShowsForEachState) {
    using K = QvRecordChipKind;
    // The ring is present in every case here, so a case differs only by its skin and the one field
    // it sets.
    const auto state = [](VisualizerSkinID skin) {
        QvRecordChipState s;
        s.hasBuffer = true;
        s.selected = skin;
        return s;
    };
    const auto check = [](const char* name, const QvRecordChipState& s, K kind) {
        EXPECT_EQ(recordChipKind(s), kind) << name;
        // The two functions must agree: `recordChipHasState` is true for a body and false for both
        // the bench and nothing.
        EXPECT_EQ(recordChipHasState(s), kind == K::body) << name;
    };
    check("idle, vocal tract", state(VisualizerSkinID::vocalTract), K::bench);
    check("idle, signal bench", state(VisualizerSkinID::signalBench), K::bench);
    check("idle, another skin", state(VisualizerSkinID::cloud), K::none);
    auto zero = state(VisualizerSkinID::cloud);
    // A count that is present but zero is no warning; it must give the same result as no count.
    zero.lastTakeDroppedFrames = 0;
    check("no frame dropped", zero, K::none);
    // This skin alone gives the bench, as checked above, so the case shows that a warning outranks
    // it.
    auto dropped = state(VisualizerSkinID::signalBench);
    dropped.lastTakeDroppedFrames = 12;
    check("dropped frames over the bench", dropped, K::body);
    auto error = state(VisualizerSkinID::cloud);
    error.lastError = "Disk full";
    check("an error", error, K::body);
    auto armed = state(VisualizerSkinID::cloud);
    armed.armed = true;
    check("armed", armed, K::body);
    auto popover = state(VisualizerSkinID::cloud);
    popover.showingStopExport = true;
    check("its popover open", popover, K::body);
}

TEST(RecordChip, FaceTextsAndColours) {
    // One state is carried through the whole test and changed step by step, so the order of the
    // steps matters.
    QvRecordChipState s;
    s.hasBuffer = true;
    s.lastTakeDroppedFrames = 12;
    QvRecordChipFace face = recordChipFace(s);
    EXPECT_EQ(face.icon, "record.circle");
    EXPECT_EQ(face.iconColour, QvRecordChipFace::IconColour::chip);
    EXPECT_FALSE(face.showsElapsed);
    EXPECT_EQ(face.droppedWarning, "12 frames dropped during the last take");
    EXPECT_FALSE(face.errorWarning);
    EXPECT_EQ(face.help, "Dismiss this warning (record from the visualizer picker)");
    EXPECT_EQ(face.accessibleLabel, "Dismiss recording warning");
    EXPECT_TRUE(face.enabled);

    // The largest count must be printed in full as unsigned; passing through a signed or narrower
    // type would change the digits.
    s.lastTakeDroppedFrames = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(recordChipFace(s).droppedWarning, "18446744073709551615 frames dropped during the last take");

    s.armed = true;
    // The warning is taken away so that the texts below come from the armed state alone.
    s.lastTakeDroppedFrames.reset();
    face = recordChipFace(s);
    EXPECT_EQ(face.icon, "record.circle.fill");
    EXPECT_EQ(face.iconColour, QvRecordChipFace::IconColour::red);
    EXPECT_TRUE(face.showsElapsed);
    EXPECT_EQ(face.help, "Stop recording");
    EXPECT_EQ(face.accessibleLabel, "Stop recording");

    // An error is the help text, whatever else holds; without a ring the chip cannot be pressed.
    s.lastError = "Could not open the take file";
    // `armed` is still true from the step above, so the error has to displace "Stop recording" in
    // the help.
    s.hasBuffer = false;
    face = recordChipFace(s);
    EXPECT_EQ(face.help, "Could not open the take file");
    EXPECT_EQ(face.errorWarning, "Could not open the take file");
    EXPECT_FALSE(face.enabled);
}

const QvExportSettings kSquareUhdMp4{OrvaneKit::ExportAspectPreset::square,
                                     OrvaneKit::ExportResolutionTier::uhd4k,
                                     OrvaneKit::ExportContainerFormat::mp4};

// Members are built in this order and destroyed in reverse: the manual main queue exists before
// the sessions and outlives them, and `exportSession` can only be bound once its owner is made.
class RecordChipPress : public ::testing::Test {
protected:
    foundation::ManualDriver clock;
    TakeSession recording;
    std::shared_ptr<QvExportSession> exportSessionOwner = QvExportSession::make();
    QvExportSession& exportSession = *exportSessionOwner;
    foundation::Published<bool> showingStopExport{nullptr, false};
};

TEST_F(RecordChipPress, NotArmedDismissesTheWarnings) {
    recording.lastError.set("Disk full");
    recording.lastTakeDroppedFrames.set(3);
    pressRecordChip(recording, exportSession, showingStopExport);
    EXPECT_FALSE(recording.lastError.get());
    EXPECT_FALSE(recording.lastTakeDroppedFrames.get());
    EXPECT_FALSE(showingStopExport.get());
}

TEST_F(RecordChipPress, AStopWithATakeOpensTheExportOnItAndOneWithoutDoesNot) {
    recording.start();
    ASSERT_TRUE(recording.isArmed.get());
    pressRecordChip(recording, exportSession, showingStopExport);
    EXPECT_FALSE(recording.isArmed.get());
    EXPECT_FALSE(showingStopExport.get()) << "no take, no popover";

    recording.take = "/tmp/take-1.wav";
    // Results left by an earlier export; the press that opens the popover on a new take must clear
    // both.
    exportSession.lastExportURL.set(std::filesystem::path("/tmp/old.mp4"));
    exportSession.lastError.set("old failure");
    recording.start();
    pressRecordChip(recording, exportSession, showingStopExport);
    EXPECT_TRUE(showingStopExport.get());
    EXPECT_FALSE(exportSession.lastExportURL.get());
    EXPECT_FALSE(exportSession.lastError.get());
}

TEST_F(RecordChipPress, WithoutARingNothingArms) {
    // A plain session rather than `TakeSession`, whose start arms whatever the ring is.
    QvRecordingSession bare;
    bare.start();
    EXPECT_FALSE(bare.isArmed.get());
}

TEST_F(RecordChipPress, ExportClosesFirstAndReopensOnlyWhenTheSavePanelStartedOne) {
    for (bool confirmed : {false, true}) {
        showingStopExport.set(true);
        int runs = 0;
        // Starts true so that the check for false at the end passes only if the callback ran and
        // saw the popover closed.
        bool openWhilePanelRan = true;
        exportFromStopPopover(
            "/tmp/take-2.wav", kSquareUhdMp4, exportSession, showingStopExport,
            [&](const std::filesystem::path& take, const QvExportSettings& settings,
                QvExportSession& session) {
                ++runs;
                openWhilePanelRan = showingStopExport.get();
                EXPECT_EQ(take, "/tmp/take-2.wav");
                EXPECT_EQ(settings, kSquareUhdMp4);
                EXPECT_EQ(&session, &exportSession);
                return confirmed;
            },
            std::make_shared<int>(0));
        EXPECT_FALSE(showingStopExport.get()) << "closed before the panel";
        EXPECT_EQ(runs, 0) << "the panel waits for the next turn";
        clock.runPending();
        // The owner went before the turn (its token was dropped at once): the turn does nothing.
        EXPECT_EQ(runs, 0);

        // Held past `runPending`, unlike the temporary token above, which died with its statement;
        // that the first callback never ran shows the pending step does not keep its token alive.
        auto alive = std::make_shared<int>(0);
        showingStopExport.set(true);
        exportFromStopPopover(
            "/tmp/take-2.wav", kSquareUhdMp4, exportSession, showingStopExport,
            [&](const std::filesystem::path&, const QvExportSettings&, QvExportSession&) {
                ++runs;
                openWhilePanelRan = showingStopExport.get();
                return confirmed;
            },
            alive);
        // The callback captures this pass's locals by reference, so the queue has to be drained
        // before the pass ends.
        clock.runPending();
        EXPECT_EQ(runs, 1);
        EXPECT_FALSE(openWhilePanelRan);
        // The popover comes back only on the pass where the callback returns true; on the other it
        // stays closed.
        EXPECT_EQ(showingStopExport.get(), confirmed);
    }
}

} // namespace
