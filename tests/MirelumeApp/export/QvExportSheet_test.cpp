// The export sheet, its rows, the save dialog and the record row on Qt's offscreen platform, over
// the real export session driven by an exporter of the test's own and a recording session whose
// start and stop the test decides (the end-to-end tests run the real ones). Pictures of every
// state go to build/pictures/.
#include "export/QvExportFlow.h"
#include "export/QvExportFlowView.h"
#include "export/QvExportRows.h"
#include "export/QvExportSettingsView.h"
#include "export/QvRecordRow.h"
#include "kit/QvPopover.h"
#include "recording/QvExportSession.h"
#include "recording/QvRecordingSession.h"

#include <foundation/Folders.h>
#include <foundation/MainQueue.h>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "KitPictures.h"
#include "KitTestApp.h"

namespace {

namespace fs = std::filesystem;
using namespace MirelumeApp;
using OrvaneKit::ExportContainerFormat;
using OrvaneKit::QvExportSettings;
namespace KitPictures = MirelumeTest::KitPictures;

// The shown widget of that name, as what it is (those going away are hidden first).
template <class W> W* shown(QWidget* root, const char* name) {
    // A row being replaced can stay among the children for a while, so every widget of that name
    // is looked at and hidden ones are passed over. The first visible one decides: if it is not a
    // W, the result is null. Visibility is judged relative to root, so root itself need not be on
    // screen.
    for (QWidget* w : root->findChildren<QWidget*>(QString::fromUtf8(name)))
        if (w->isVisibleTo(root)) return dynamic_cast<W*>(w);
    return nullptr;
}

const QString kBenchReason =
    QString::fromUtf8("Recording not available for Signal Bench \xE2\x80\x94 use screen capture");

// Holds the export until released or cancelled, then ends as told.
class HeldExporter {
public:
    // Read on the export's own thread after the release, so a test sets it before it starts the
    // export.
    std::optional<OrvaneKit::ExportFailure> failure;
    // Atomic because the export's thread raises it while the test's thread reads it.
    std::atomic<int> calls{0};

    // Writes a small staged file, reports 0.5 and then blocks until one of three ends: cancelled,
    // failed or finished with the staged file. The 0.5 is the tests' signal that the export has
    // reached the hold. The function refers to this object, which therefore has to outlive any
    // running export.
    QvExportSession::Exporter exporter() {
        return [this](const OrvaneKit::RecordingHandle&, OrvaneKit::ExportResolution,
                      ExportContainerFormat format, std::function<bool()> isCancelled,
                      std::function<void(double)> report) -> OrvaneKit::ExportResult {
            ++calls;
            // The name depends only on the container, giving sheet.mov or sheet.mp4; the test on
            // the kept video looks for exactly this path.
            const fs::path staged = foundation::Folders::cache().path / "Exports" /
                                    ("sheet." + std::string(OrvaneKit::fileExtension(format)));
            fs::create_directories(staged.parent_path());
            // The temporary stream closes at the end of the statement, so the content is on file
            // before the path is handed over.
            std::ofstream(staged) << "movie";
            report(0.5);
            std::unique_lock lock(mutex_);
            // released_ is not reset, so a release before the export gets this far also counts,
            // and later exports from the same holder run straight through.
            while (!released_) {
                if (isCancelled()) {
                    fs::remove(staged);
                    return {{}, OrvaneKit::ExportCancelled{}};
                }
                // A cancel does not signal the condition variable, so the wait ends after 2 ms at
                // the latest to ask isCancelled again.
                wake_.wait_for(lock, std::chrono::milliseconds(2));
            }
            if (failure) return {{}, *failure};
            return {staged, std::nullopt};
        };
    }
    void release() {
        // The flag changes under the mutex, so the waiting thread cannot miss it between its check
        // and its wait.
        std::lock_guard lock(mutex_);
        released_ = true;
        wake_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool released_ = false;
};

// A recorder whose takes are the test's: `start` arms, `stop` publishes `take`.
class TakeSession final : public QvRecordingSession {
public:
    // Only the address of ring_ is passed on: the member is initialized after the base class, so
    // its value is not ready yet.
    TakeSession() : QvRecordingSession(&ring_) {}
    // Set before stop() is called; left empty, stop() publishes that there is no take.
    std::optional<fs::path> take;
    int starts = 0;
    void start() override {
        ++starts;
        isArmed.set(true);
    }
    void stop() override {
        // Disarmed first, so whoever reacts to the new take already finds the session idle.
        isArmed.set(false);
        lastTakeURL.set(take);
    }

private:
    int ring_ = 0;
};

// Gives each test its own folder, a real export session over the held exporter, and a list of the
// files the session asked to reveal. An export runs on another thread, while its results are taken
// in on the test's thread, so a test has to pump (pumpUntil) to see them.
class ExportSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        MirelumeTest::kitApp();
        folder =
            fs::temp_directory_path() / ("export-sheet-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        session =
            QvExportSession::make({held.exporter(), [this](const fs::path& f) { revealed.push_back(f); }});
    }
    void TearDown() override {
        // The dialog runner is shared by the whole process, so one left behind would answer
        // dialogs in later tests with references to locals that are gone.
        QvExportFlow::setDialogRunner({});
        // The order matters: an export still held is let go before the session waits for it, and
        // the folder is removed once no export can write to it any more.
        held.release();
        session->closeAndWait();
        fs::remove_all(folder);
    }

    // A take the session accepts (an anchor beside a name); its telemetry is not needed here.
    fs::path take(const std::string& name) {
        const fs::path audio = folder / (name + ".caf");
        std::ofstream(audio) << "caf";
        const OrvaneKit::PerformanceClockAnchor anchor{0, 0};
        // The write hands back an error if there is one, so false means the sidecar was written.
        EXPECT_FALSE(anchor.write(OrvaneKit::PerformanceClockAnchor::sidecarURL(audio)));
        return audio;
    }
    // Runs the manual main queue and Qt's events in turn until the condition holds, sleeping 1 ms
    // between rounds so the export's thread can proceed. After 60 s it records a failure and
    // returns; the assertion ends this function, not the calling test.
    template <class F> void pumpUntil(F done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            driver.runPending();
            QApplication::processEvents();
            if (done()) return;
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the condition never held";
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // The second round takes care of events posted during the first. Then the view is sized to its
    // new content, and a last round lets the layout follow.
    void settle(QWidget* view) {
        QApplication::processEvents();
        QApplication::processEvents();
        view->adjustSize();
        QApplication::processEvents();
    }
    static void savePicture(QWidget* view, const QString& name) {
        const QString saved = KitPictures::save(KitPictures::widget(view));
        const QString wanted = QFileInfo(saved).dir().filePath(name + ".png");
        // QFile::rename refuses an existing target, so the last run's picture is removed first.
        QFile::remove(wanted);
        EXPECT_TRUE(QFile::rename(saved, wanted)) << wanted.toStdString();
    }
    template <class W = QWidget> static W* child(QWidget* view, const char* name) {
        return shown<W>(view, name);
    }
    static void click(QWidget* view, const char* name) {
        auto* button = child<QAbstractButton>(view, name);
        ASSERT_TRUE(button) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Members are destroyed from the last to the first, so the session goes before the exporter it
    // calls, and the driver after both.
    foundation::ManualDriver driver;
    HeldExporter held;
    std::shared_ptr<QvExportSession> session;
    std::vector<fs::path> revealed;
    fs::path folder;
};

// ---- The sheet --------------------------------------------------------------------------------

class FlowSheet : public ExportSheetTest {
protected:
    // Builds the sheet with callbacks that only note what was asked. The sheet's Export button
    // therefore adds to `exported` and starts nothing; a test that wants a running export calls
    // the session itself.
    std::unique_ptr<QvExportFlowView> sheet(const fs::path& takeFile) {
        QvExportFlowViewInputs in;
        in.exportSession = session.get();
        in.take = takeFile;
        in.onExport = [this](const QvExportSettings& s) { exported.push_back(s); };
        in.onDismiss = [this] { ++dismissals; };
        auto view = std::make_unique<QvExportFlowView>(std::move(in));
        view->show();
        settle(view.get());
        return view;
    }
    std::vector<QvExportSettings> exported;
    int dismissals = 0;
};

TEST_F(FlowSheet, AFinishedExportIsShownUntilDone) {
    // Publishing the result by hand puts the sheet in its finished state without an export. The
    // file does not exist, and nothing here opens it.
    session->lastExportURL.set(folder / "My take.mp4");
    auto view = sheet(take("take-A"));
    EXPECT_EQ(view->state(), QvExportSheetState::finished);
    auto* row = shown<QvExportCompletionRow>(view.get(), "qv-export-completion-row");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text()->text(), "Exported My take.mp4");
    EXPECT_EQ(row->width(), QvExportFlowView::kCompletionWidth);
    savePicture(view.get(), "export_sheet_finished");
    click(view.get(), "qv-export-reveal");
    EXPECT_EQ(revealed, std::vector<fs::path>{folder / "My take.mp4"});
    click(view.get(), "qv-export-done");
    // Done clears the session's result as well as dismissing, which is why the same view falls
    // back to its settings below.
    EXPECT_FALSE(session->lastExportURL.get());
    EXPECT_EQ(dismissals, 1);
    settle(view.get());
    EXPECT_EQ(view->state(), QvExportSheetState::settings);
}

TEST_F(FlowSheet, AFailedExportShowsItsMessageAboveFreshSettings) {
    // Set before the export starts, since the exporter reads it from its own thread.
    held.failure = OrvaneKit::ExportError{OrvaneKit::ExportError::Case::cannotCreateWriter, {}};
    auto view = sheet(take("take-B"));
    ASSERT_EQ(view->state(), QvExportSheetState::settings);
    EXPECT_FALSE(view->errorLine());
    EXPECT_EQ(view->settingsView()->model().durationText(), "\xE2\x80\x94") << "no telemetry: no duration";

    // Started with square, 4K and MP4, none of them a default, so the later check for default
    // settings shows that the sheet did not take over the failed export's choices.
    session->exportTake(take("take-B"),
                        {OrvaneKit::ExportAspectPreset::square, OrvaneKit::ExportResolutionTier::uhd4k,
                         ExportContainerFormat::mp4},
                        folder / "out.mp4");
    // Waits until the exporter is in its hold, so the sheet can be looked at in mid-export. 0.5
    // has an exact binary form, so equality is enough.
    pumpUntil([&] { return session->progressClock.progress.get() == 0.5; });
    settle(view.get());
    EXPECT_EQ(view->state(), QvExportSheetState::exporting);
    savePicture(view.get(), "export_sheet_exporting");
    held.release();
    pumpUntil([&] { return !session->isExporting.get(); });
    settle(view.get());
    ASSERT_EQ(view->state(), QvExportSheetState::settings);
    ASSERT_TRUE(view->errorLine());
    EXPECT_EQ(view->errorLine()->text()->text(), "Couldn't create the output video file.");
    EXPECT_LE(view->errorLine()->text()->width(), QvExportFlowView::kErrorWidth);
    EXPECT_EQ(view->settingsView()->model().settings(), QvExportSettings{})
        << "Landscape (16:9), 1080p, MOV again";
    savePicture(view.get(), "export_sheet_settings_error");
    // Searches below the settings view alone, so the button clicked belongs to the fresh settings.
    click(view->settingsView(), "qv-export-run");
    EXPECT_EQ(exported, std::vector<QvExportSettings>{QvExportSettings{}});
}

// A finished video that could not be put in a folder that has gone: the line says where it is
// kept and why, and "Save Elsewhere…" asks for another place and moves it there.
TEST_F(FlowSheet, AVideoThatCouldNotBeSavedIsOfferedForSavingElsewhere) {
    auto view = sheet(take("take-K"));
    // The folder "gone" is never created: the exporter itself succeeds, and moving the finished
    // file to its destination is what fails.
    session->exportTake(take("take-K"), {}, folder / "gone" / "out.mov");
    held.release();
    pumpUntil([&] { return !session->isExporting.get(); });
    settle(view.get());
    const fs::path kept = foundation::Folders::cache().path / "Exports" / "sheet.mov";
    ASSERT_EQ(view->state(), QvExportSheetState::settings);
    ASSERT_TRUE(view->errorLine());
    EXPECT_EQ(view->errorLine()->text()->text().toStdString(),
              std::string(QvExportSession::kSaveFailedPrefix) + "No such file or directory. " +
                  QvExportSession::kKeptAtPrefix + kept.string() + ".");
    ASSERT_TRUE(view->errorLine()->actionButton());
    EXPECT_EQ(view->errorLine()->actionButton()->text(), QString::fromUtf8(QvExportFlowView::kSaveElsewhere));
    savePicture(view.get(), "export_sheet_kept_video");

    std::vector<QString> proposed;
    // The runner takes the place of showing the dialog: it receives the prepared QFileDialog and
    // returns the chosen path, or nothing for a cancel. It answers without an extension, so the
    // .mov expected below has to be added by the flow.
    QvExportFlow::setDialogRunner([&](QFileDialog& d) -> std::optional<fs::path> {
        proposed.push_back(d.selectedFiles().value(0));
        return folder / "elsewhere";
    });
    click(view.get(), "qv-export-error-action");
    pumpUntil([&] { return session->lastExportURL.get().has_value(); });
    settle(view.get());
    ASSERT_EQ(proposed.size(), 1u);
    // The dialog may hold the proposed name with or without its suffix, so both are accepted.
    EXPECT_TRUE(proposed[0].endsWith("sheet.mov") || proposed[0].endsWith("sheet"))
        << proposed[0].toStdString();
    EXPECT_EQ(session->lastExportURL.get(), folder / "elsewhere.mov");
    EXPECT_EQ(view->state(), QvExportSheetState::finished);
    std::ifstream in(folder / "elsewhere.mov");
    // The word the exporter wrote shows that the kept video itself arrived, and the next check
    // that it was moved rather than copied.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "movie");
    EXPECT_FALSE(fs::exists(kept));
}

// The click reaches the exporter through isCancelled, which ends the hold and removes the staged
// file. A cancel is an outcome of its own and not an error, so no error line appears and nothing
// is left at the destination.
TEST_F(FlowSheet, CancellingTheExportLeadsBackToSettingsWithoutAMessage) {
    auto view = sheet(take("take-C"));
    session->exportTake(take("take-C"), {}, folder / "out.mov");
    pumpUntil([&] { return session->progressClock.progress.get() == 0.5; });
    settle(view.get());
    ASSERT_EQ(view->state(), QvExportSheetState::exporting);
    auto* progress = shown<QvExportProgressRow>(view.get(), "qv-export-progress-row");
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->width(), QvExportFlowView::kProgressWidth);
    EXPECT_EQ(child<QLabel>(view.get(), "qv-export-title")->text(), "Exporting");
    EXPECT_EQ(progress->percent()->text(), "50%");
    click(view.get(), "qv-export-cancel-running");
    pumpUntil([&] { return !session->isExporting.get(); });
    settle(view.get());
    EXPECT_EQ(view->state(), QvExportSheetState::settings);
    EXPECT_FALSE(view->errorLine());
    EXPECT_FALSE(fs::exists(folder / "out.mov"));
    savePicture(view.get(), "export_sheet_settings");
}

TEST_F(ExportSheetTest, TheProgressRowShowsRoundedPercentages) {
    QvExportProgressClock clock;
    int cancels = 0;
    QvExportProgressRow row(clock, [&] { ++cancels; });
    // 0.125 is 12.5 percent and has to show as 13%, so the value is rounded and not cut. The step
    // from 1 back to 0 checks that the row also follows a falling value.
    for (const auto& [progress, text] :
         {std::pair{0.125, "13%"}, std::pair{0.5, "50%"}, std::pair{1.0, "100%"}, std::pair{0.0, "0%"}}) {
        clock.progress.set(progress);
        // Read straight after the set, with no events run in between, so the row has to update
        // within the set itself.
        EXPECT_EQ(row.percent()->text(), text);
        EXPECT_EQ(row.bar()->value(), progress);
    }
    EXPECT_EQ(row.cancelButton()->objectName(), "qv-export-cancel-running");
    QTest::mouseClick(row.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(cancels, 1);
}

// ---- The save dialog --------------------------------------------------------------------------

TEST_F(ExportSheetTest, TheSaveDialogProposesTheTakeAndOffersOnlyTheContainer) {
    const fs::path takeFile = take("take-5D1C0B3A-0000-4000-8000-00000000ABCD");
    const QvExportSettings mp4{OrvaneKit::ExportAspectPreset::landscape,
                               OrvaneKit::ExportResolutionTier::hd1080, ExportContainerFormat::mp4};
    auto dialog = QvExportFlow::makeSaveDialog(takeFile, mp4);
    EXPECT_EQ(dialog->windowTitle(), "Export Video");
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->nameFilters(), QStringList{"MP4 video (*.mp4)"});
    EXPECT_EQ(dialog->defaultSuffix(), "mp4");
    EXPECT_FALSE(dialog->testOption(QFileDialog::ReadOnly));
    // Qt's own dialog is needed here, as a native one has no fileNameEdit child to look into.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->text(), "take-5D1C0B3A-0000-4000-8000-00000000ABCD");

    // Cancelled: false, the session untouched.
    int changes = 0;
    // Counts every announced change of the session; it has to be still zero after the cancelled
    // dialog.
    auto watch = session->onObjectWillChange([&] { ++changes; });
    std::vector<QString> seenTitles;
    QvExportFlow::setDialogRunner([&](QFileDialog& d) -> std::optional<fs::path> {
        seenTitles.push_back(d.windowTitle());
        return std::nullopt;
    });
    EXPECT_FALSE(QvExportFlow::runSavePanel(takeFile, mp4, *session));
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(held.calls, 0);

    // Confirmed with a name of another type: the container's extension is added, the export starts.
    QvExportFlow::setDialogRunner(
        [&](QFileDialog&) -> std::optional<fs::path> { return folder / "clip.mov"; });
    EXPECT_TRUE(QvExportFlow::runSavePanel(takeFile, mp4, *session));
    EXPECT_TRUE(session->isExporting.get());
    held.release();
    pumpUntil([&] { return !session->isExporting.get(); });
    // The extension is added and not exchanged: clip.mov as an MP4 export becomes clip.mov.mp4.
    EXPECT_EQ(session->lastExportURL.get(), folder / "clip.mov.mp4");
    EXPECT_TRUE(fs::exists(folder / "clip.mov.mp4"));
    // One title, because the second runner does not record any.
    EXPECT_EQ(seenTitles, std::vector<QString>{"Export Video"});
}

// No runner is set, so the real dialog opens and blocks inside runSavePanel. The timer is queued
// beforehand and fires within the dialog's own event loop, where it finds the dialog among the
// top-level widgets and answers it.
TEST_F(ExportSheetTest, TheModalDialogIsAnsweredFromTheTopLevelWidgets) {
    const fs::path takeFile = take("take-D");
    // Cancelled through its own Cancel button, then accepted with a typed name.
    for (const bool accept : {false, true}) {
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible()) {
                    if (!accept) {
                        dialog->reject();
                        return;
                    }
                    // A name of another type: the dialog itself gives it the container's extension.
                    dialog->findChild<QLineEdit*>("fileNameEdit")
                        ->setText(QString::fromStdString((folder / "typed.mp4").string()));
                    // The cast is needed because accept is protected in QFileDialog but public in
                    // QDialog; the call is virtual, so QFileDialog's own version still runs.
                    static_cast<QDialog*>(dialog)->accept(); // the dialog checks the name first
                    EXPECT_EQ(dialog->selectedFiles(),
                              QStringList{QString::fromStdString((folder / "typed.mp4.mov").string())});
                    return;
                }
        });
        // Returns once the timer has answered the dialog, so the lambda's references to the loop's
        // variables stay valid: false on the first pass, true on the second.
        EXPECT_EQ(QvExportFlow::runSavePanel(takeFile, {}, *session), accept);
    }
    EXPECT_TRUE(session->isExporting.get());
    held.release();
    pumpUntil([&] { return !session->isExporting.get(); });
    EXPECT_EQ(session->lastExportURL.get(), folder / "typed.mp4.mov");
}

// ---- The record row ---------------------------------------------------------------------------

class RecordRowTest : public ExportSheetTest {
protected:
    // A reason makes recording unavailable; without one the row works normally. The width is fixed
    // so that wrapping and shortening of texts do not depend on the content.
    std::unique_ptr<QvRecordRow> row(std::optional<std::string> reason = std::nullopt) {
        QvRecordRowInputs in;
        in.recording = &recording;
        in.exportSession = session.get();
        in.dismiss = [this] { ++dismissals; };
        in.unavailableReason = std::move(reason);
        auto view = std::make_unique<QvRecordRow>(std::move(in));
        view->setFixedWidth(348);
        view->show();
        settle(view.get());
        return view;
    }
    TakeSession recording;
    int dismissals = 0;
};

TEST_F(RecordRowTest, TheSignalBenchReasonDisablesRecording) {
    auto view = row(kBenchReason.toStdString());
    EXPECT_FALSE(view->recordButton()->isEnabled());
    EXPECT_EQ(view->subtitle()->text(), kBenchReason);
    EXPECT_EQ(view->recordButton()->toolTip(), kBenchReason);
    savePicture(view.get(), "record_row_unavailable");
    // A click on the disabled button must have no effect at all: no start, and the picker stays
    // open.
    QTest::mouseClick(view->recordButton(), Qt::LeftButton);
    EXPECT_EQ(recording.starts, 0);
    EXPECT_EQ(dismissals, 0);
}

TEST_F(RecordRowTest, RecordingStartsAndClosesInOneClickAndTheNewTakeReplacesTheOld) {
    // Only the path is published, no file is written; the row shows its name without the
    // extension.
    recording.lastTakeURL.set(folder / "take-OLD.caf");
    auto view = row();
    EXPECT_EQ(view->recordButton()->objectName(), "qv-record-row");
    EXPECT_EQ(view->recordButton()->accessibleName(), "Record a take");
    EXPECT_EQ(view->title()->text(), "Record a take");
    EXPECT_EQ(child<QvMiddleElidedLabel>(view.get(), "qv-record-saved")->text(), "Saved take-OLD");
    savePicture(view.get(), "record_row_saved_take");

    QTest::mouseClick(view->recordButton(), Qt::LeftButton);
    EXPECT_EQ(recording.starts, 1);
    EXPECT_EQ(dismissals, 1);
    settle(view.get());
    EXPECT_FALSE(view->recordButton()->isEnabled());
    EXPECT_EQ(view->title()->text(), QString::fromUtf8("Recording\xE2\x80\xA6"));
    EXPECT_EQ(view->subtitle()->text(), "Stop from the chip on the visualizer.");
    EXPECT_EQ(view->recordButton()->accessibleName(), "Recording in progress");
    EXPECT_EQ(view->icon()->symbol(), "record.circle.fill");
    EXPECT_FALSE(view->exportButton()) << "the earlier take is hidden";
    savePicture(view.get(), "record_row_armed");

    // stop() publishes whatever `take` holds at that moment, so it is filled in first.
    recording.take = folder / "take-X.caf";
    recording.stop();
    settle(view.get());
    EXPECT_EQ(child<QvMiddleElidedLabel>(view.get(), "qv-record-saved")->text(), "Saved take-X");
    EXPECT_TRUE(view->exportButton()->isEnabled());
}

TEST_F(RecordRowTest, IdleWithoutATake) {
    auto view = row();
    EXPECT_TRUE(view->recordButton()->isEnabled());
    EXPECT_EQ(view->subtitle()->text(), "Captures the visuals and the audio together.");
    EXPECT_EQ(view->icon()->symbol(), "record.circle");
    EXPECT_FALSE(view->exportButton());
    savePicture(view.get(), "record_row_idle");
}

TEST_F(RecordRowTest, AnExportRunsFromTheRowAndShowsItsProgressThenItsFile) {
    const fs::path takeFile = take("take-E");
    recording.lastTakeURL.set(takeFile);
    auto view = row();
    // Has to be in place before Export is clicked, as the dialog runs later, from the event loop.
    // The name has no extension, so row.mov below also shows that the default container was used.
    QvExportFlow::setDialogRunner([&](QFileDialog&) -> std::optional<fs::path> { return folder / "row"; });

    click(view.get(), "qv-record-export");
    ASSERT_TRUE(view->exportPopover()->isOpen());
    auto* settings = qobject_cast<QWidget*>(view->exportPopover()->content());
    ASSERT_TRUE(settings);
    // Export… in the settings: the popover closes and the dialog runs on the next turn.
    click(settings, "qv-export-run");
    EXPECT_FALSE(view->exportPopover()->isOpen());
    EXPECT_EQ(dismissals, 1) << "the picker closes before the modal dialog";
    // The dialog has not run yet when the click returns, so the exporter's first call is waited
    // for before its progress.
    pumpUntil([&] { return held.calls == 1; });
    pumpUntil([&] { return session->progressClock.progress.get() == 0.5; });
    settle(view.get());
    EXPECT_FALSE(view->exportButton()->isEnabled());
    EXPECT_TRUE(shown<QvExportProgressRow>(view.get(), "qv-export-progress-row"));
    EXPECT_FALSE(shown<QvExportCompletionRow>(view.get(), "qv-export-completion-row"));
    savePicture(view.get(), "record_row_exporting");

    held.release();
    pumpUntil([&] { return !session->isExporting.get(); });
    settle(view.get());
    EXPECT_EQ(session->lastExportURL.get(), folder / "row.mov") << "MOV, the settings' start value";
    auto* completion = shown<QvExportCompletionRow>(view.get(), "qv-export-completion-row");
    ASSERT_TRUE(completion);
    EXPECT_EQ(completion->text()->text(), "Exported row.mov");
    savePicture(view.get(), "record_row_exported");
    // Done clears the session's result, and the completion row goes with it.
    click(view.get(), "qv-export-done");
    settle(view.get());
    EXPECT_FALSE(session->lastExportURL.get());
    EXPECT_FALSE(shown<QvExportCompletionRow>(view.get(), "qv-export-completion-row"));
}

TEST_F(RecordRowTest, ALongErrorWrapsOntoSeveralLines) {
    recording.lastTakeURL.set(folder / "take-F.caf");
    recording.lastError.set(
        "The take could not be written to the disk. The disk may be full or removed. Free "
        "some space and record the take again.");
    session->lastError.set("Couldn't read the recorded audio for this take.");
    auto view = row();
    // Both errors use the same object name, so all matches are collected: one line for the export
    // session and one for the recording.
    const auto lines = view->findChildren<QWidget*>("qv-export-error-line");
    ASSERT_EQ(lines.size(), 2);
    // The recording's line is the later of the two; its text is the long one.
    QLabel* recordingError = dynamic_cast<QvExportErrorLine*>(lines.back())->text();
    EXPECT_EQ(recordingError->text().toStdString(), *recording.lastError.get()) << "never cut";
    EXPECT_TRUE(recordingError->wordWrap());
    // At least two lines high shows that the text wrapped; at least the height Qt computes for
    // this width shows that no line is cut off.
    EXPECT_GE(recordingError->height(), 2 * recordingError->fontMetrics().lineSpacing());
    EXPECT_GE(recordingError->height(), recordingError->heightForWidth(recordingError->width()));
    savePicture(view.get(), "record_row_error");
}

} // namespace
