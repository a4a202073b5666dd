// A take recorded and exported the way a user does it, with real parts: the real plug-in object
// rendered at real-time pace by a thread of the test (the host's audio thread, pushing into its
// real recording ring), the real visualizer host core drawing the particle cloud on the GPU layer
// (llvmpipe) and offering its frames, the recording session, and the record row inside the real
// skin picker sheet on Qt's offscreen platform; the export runs through the real export session
// and replay driver, the save dialog is Qt's own, and the video is checked with ffprobe and by
// decoding it. Reveal is proven against a private session bus on which the test is the file manager.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <utility>

#include "ExportTakeFixture.h"
#include "Ffprobe.h"
#include "KitPictures.h"
#include "KitTestApp.h"
#include "MovieDecoder.h"
#include "OrvaneKit/OrvaneFavoritesStore.h"
#include "foundation/PreferenceSuite.h"
#include "PluginFixture.h"
#include "RecordingRig.h"
#include "export/QvDesktopReveal.h"
#include "export/QvExportRows.h"
#include "export/QvRecordRow.h"
#include "export/replay/ReplayExporter.h"
#include "kit/OrvaneSelector.h"
#include "kit/QvPopover.h"
#include "model/VisualizerSelectionStore.h"
#include "recording/HostMediaClock.h"
#include "recording/QvExportSession.h"
#include "recording/QvRecordingSession.h"
#include "visualizers/gpu/QvVizHostCore.h"
#include "vizhost/VisualizerPickerSheet.h"

namespace {

using namespace MirelumeApp;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kBlockFrames = 256;

// The shown widget of that name, as what it is (those going away are hidden first).
template <class W> W* shown(QWidget* root, const char* name) {
    for (QWidget* w : root->findChildren<QWidget*>(QString::fromUtf8(name)))
        if (w->isVisibleTo(root)) return dynamic_cast<W*>(w);
    return nullptr;
}

class ExportRoad : public host_test::PluginFixture {
protected:
    ExportRoad() {
        MirelumeTest::kitApp();
        char pattern[] = "/tmp/export-road-XXXXXX";
        folder = ::mkdtemp(pattern);
        ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (folder / "cache").c_str(), 1);
    }
    ~ExportRoad() override {
        stopAudio();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // The plug-in at 48 kHz with its analysis ring open for the visualizer.
    void prepare() {
        start();
        reset(kRate, kBlockFrames);
        auto& analysis = plug->analysisRing();
        analysis.open(analysis.close());
    }
    // Its audio thread: 256-frame blocks at real-time pace, a note every half second.
    void startAudio() {
        audio = std::thread([this] {
            const auto period = std::chrono::duration<double>(kBlockFrames / kRate);
            auto due = Clock::now();
            for (std::int64_t b = 0; playing; ++b) {
                if (b % 94 == 0) {
                    static const int notes[] = {48, 55, 60, 64};
                    plug->ProcessMidiMsg(iplug::IMidiMsg::NoteOn(0, notes[(b / 94) % 4], 100));
                    plug->ProcessMidiMsg(iplug::IMidiMsg::NoteOff(0, notes[(b / 94 + 3) % 4], 0, 0));
                }
                block(kBlockFrames);
                due += std::chrono::duration_cast<Clock::duration>(period);
                std::this_thread::sleep_until(due);
            }
        });
    }
    void stopAudio() {
        playing = false;
        if (audio.joinable()) audio.join();
    }

    // The host core draws 60 frames a second on the main thread; the main queue and Qt follow.
    void drawFor(QvVizHostCore& core, double seconds) {
        const auto end = Clock::now() +
                         std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        auto due = Clock::now();
        while (Clock::now() < end) {
            core.step({320, 180}, {320, 180}, OrvaneKit::VizQuality::high, VizTouchState::idle,
                      hostMediaClockSeconds());
            clock.advance(1.0 / 60.0);
            QApplication::processEvents();
            due += std::chrono::microseconds(16667);
            std::this_thread::sleep_until(due);
        }
    }
    template <class F> void pumpUntil(F done, int seconds = 180) {
        const auto deadline = Clock::now() + std::chrono::seconds(seconds);
        while (!done()) {
            clock.runPending();
            QApplication::processEvents();
            if (done()) return;
            ASSERT_LT(Clock::now(), deadline) << "the condition never held";
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    static void click(QWidget* root, const char* name) {
        auto* button = shown<QAbstractButton>(root, name);
        ASSERT_TRUE(button) << name;
        ASSERT_TRUE(button->isEnabled()) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    static void choose(QWidget* settings, const char* group, int segment) {
        auto* selector =
            static_cast<OrvaneSelector*>(settings->findChild<QWidget*>(QString::fromUtf8(group)));
        ASSERT_TRUE(selector) << group;
        auto* strip = selector->strip();
        QTest::mouseClick(strip, Qt::LeftButton, {}, strip->segmentRect(segment).center().toPoint());
    }

    fs::path folder;
    std::atomic<bool> playing{true};
    std::thread audio;
};

TEST_F(ExportRoad, ATakeRecordedFromThePickersRowExportsToASquareMp4) {
    prepare();
    QvVizDiagnostics diagnostics(false);
    QvVizHostCore::Setup setup;
    setup.engine = engine();
    setup.analysisBuffer = &plug->analysisRing();
    setup.replaySeed = 7;
    auto core = std::make_unique<QvVizHostCore>(setup, diagnostics, hostMediaClockSeconds());
    auto recording = std::make_shared<QvRecordingSession>(&plug->recordingRing());
    core->setRecordingSession(recording);
    auto exportSession = QvExportSession::make({replayExporter(), {}});

    auto suite = foundation::PreferenceSuite::inMemory("export-road");
    VisualizerSelectionStore store{suite, [] { return false; }};
    OrvaneKit::OrvaneFavoritesStore favorites{suite};
    bool pickerShown = true;
    QvRecordRow* row = nullptr;
    VisualizerPickerSheet sheet(
        store, favorites, VizHiResSetting::shared(), {}, [&] { pickerShown = false; },
        [&]() -> QWidget* {
            row = new QvRecordRow(
                {recording.get(), exportSession.get(), [&] { pickerShown = false; }, std::nullopt});
            return row;
        });
    sheet.show();
    QApplication::processEvents();
    ASSERT_TRUE(row);

    startAudio();
    drawFor(*core, 0.5);
    click(&sheet, "qv-record-row");
    ASSERT_TRUE(recording->armed()) << recording->lastError.get().value_or("");
    EXPECT_FALSE(pickerShown) << "one click starts the take and closes the picker";
    drawFor(*core, 1.0);
    recording->stop(); // as the record chip does
    stopAudio();
    ASSERT_TRUE(recording->lastTakeURL.get()) << recording->lastError.get().value_or("");
    const auto take = recording_testing::readCaf(*recording->lastTakeURL.get());
    ASSERT_TRUE(take.ok);
    QApplication::processEvents();

    // Export…: Square (1:1) and MP4 in the settings, then Qt's own dialog, answered from a timer.
    click(&sheet, "qv-record-export");
    ASSERT_TRUE(row->exportPopover()->isOpen());
    QWidget* settings = row->exportPopover()->content();
    ASSERT_TRUE(settings);
    choose(settings, "qv-export-orientation", 1);
    choose(settings, "qv-export-format", 1);
    const fs::path destination = folder / "videos" / "my take";
    fs::create_directories(destination.parent_path());
    int dialogs = 0;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible()) {
                ++dialogs;
                EXPECT_EQ(dialog->windowTitle(), "Export Video");
                EXPECT_EQ(dialog->nameFilters(), QStringList{"MP4 video (*.mp4)"});
                auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
                ASSERT_TRUE(name) << "Qt's own dialog";
                EXPECT_EQ(name->text().toStdString(), recording->lastTakeURL.get()->stem().string());
                name->setText(QString::fromStdString(destination.string()));
                static_cast<QDialog*>(dialog)->accept(); // the dialog checks the name first
            }
    });
    answer.start(10);
    pickerShown = true;
    click(settings, "qv-export-run");
    EXPECT_FALSE(pickerShown) << "the picker closes before the modal dialog";
    pumpUntil([&] { return exportSession->isExporting.get() || exportSession->lastError.get(); });
    answer.stop();
    EXPECT_EQ(dialogs, 1);
    ASSERT_FALSE(exportSession->lastError.get()) << *exportSession->lastError.get();
    QApplication::processEvents();
    EXPECT_TRUE(shown<QvExportProgressRow>(row, "qv-export-progress-row"));
    EXPECT_FALSE(row->exportButton()->isEnabled());

    pumpUntil([&] { return shown<QvExportCompletionRow>(row, "qv-export-completion-row") != nullptr; });
    ASSERT_FALSE(exportSession->lastError.get()) << *exportSession->lastError.get();
    const fs::path movie = folder / "videos" / "my take.mp4";
    EXPECT_EQ(exportSession->lastExportURL.get(), movie);
    EXPECT_EQ(shown<QvExportCompletionRow>(row, "qv-export-completion-row")->text()->text(),
              "Exported my take.mp4");
    EXPECT_TRUE(fs::is_empty(folder / "cache" / "Mirelume" / "Exports"));
    QApplication::processEvents();
    MirelumeTest::KitPictures::save(MirelumeTest::KitPictures::widget(&sheet, 0, 1), "-picker");

    const auto streams = media_testing::ffprobeStreams(movie);
    ASSERT_FALSE(streams.is_null());
    double slots = 0;
    for (const auto& stream : streams) {
        if (stream.value("codec_type", "") == "video") {
            EXPECT_EQ(stream.value("codec_name", ""), "h264");
            EXPECT_EQ(stream.value("profile", ""), "High");
            EXPECT_EQ(stream.value("width", 0), 1080);
            EXPECT_EQ(stream.value("height", 0), 1080);
            EXPECT_EQ(stream.value("r_frame_rate", ""), "30/1");
            slots = std::stod(stream.value("nb_frames", "0"));
            EXPECT_NEAR(std::stod(stream.value("duration", "0")), slots / 30.0, 1e-6);
        } else if (stream.value("codec_type", "") == "audio") {
            EXPECT_EQ(stream.value("codec_name", ""), "aac");
            EXPECT_EQ(stream.value("sample_rate", ""), "48000");
            EXPECT_EQ(stream.value("channels", 0), 2);
        }
    }
    EXPECT_GE(slots, 25) << "about a second of pictures";

    const auto decoded = media_testing::decodeMovie(movie);
    EXPECT_EQ(static_cast<double>(decoded.frames.size()), slots);
    std::size_t varied = 0;
    for (const auto& frame : decoded.frames) {
        const auto [lo, hi] = std::minmax_element(frame.luma.begin(), frame.luma.end());
        if (*hi - *lo > 24) ++varied;
    }
    EXPECT_GE(varied * 2, decoded.frames.size()) << "the notes show in at least half the pictures";
    ASSERT_EQ(decoded.channels, 2);
    // The whole take is heard (AAC's priming and the anchor's shift aside, within 50 ms).
    EXPECT_GE(static_cast<double>(decoded.audio[0].size()), static_cast<double>(take.left.size()) - 2400.0);
}

// The file manager on a private session bus: it owns FileManager1 and records what it is asked to
// show, answering from the bus's own thread while the caller waits on the main thread.
class FileManagerStandIn final : public QDBusVirtualObject {
public:
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != "org.freedesktop.FileManager1" || message.member() != "ShowItems")
            return false;
        {
            std::lock_guard lock(mutex);
            shown += message.arguments().value(0).toStringList();
        }
        connection.send(message.createReply());
        return true;
    }
    QString introspect(const QString&) const override { return {}; }
    QStringList taken() {
        std::lock_guard lock(mutex);
        return std::exchange(shown, {});
    }

private:
    std::mutex mutex;
    QStringList shown;
};

TEST(ExportReveal, TheFileManagerIsAskedForExactlyTheExportedFile) {
    MirelumeTest::kitApp();
    // A bus of the test's own, so that nothing reaches a desktop the tests may run on.
    FILE* started = ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null", "r");
    ASSERT_TRUE(started);
    char address[512] = {}, pid[64] = {};
    const bool read = std::fgets(address, sizeof address, started) && std::fgets(pid, sizeof pid, started);
    ::pclose(started);
    ASSERT_TRUE(read) << "dbus-daemon did not start";
    std::string bus = address;
    bus.erase(bus.find_last_not_of("\r\n") + 1);
    const pid_t daemon = static_cast<pid_t>(std::atol(pid));
    ASSERT_GT(daemon, 0);
    // The bus goes with the test, whatever way it ends.
    const std::shared_ptr<void> stopBus(nullptr, [daemon](void*) { ::kill(daemon, SIGTERM); });
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);

    QDBusConnection manager = QDBusConnection::connectToBus(QString::fromStdString(bus), "file-manager");
    ASSERT_TRUE(manager.isConnected());
    // It answers from a thread of its own, since the caller blocks the main thread until it does.
    QThread answering;
    answering.start();
    FileManagerStandIn fileManager;
    fileManager.moveToThread(&answering);
    ASSERT_TRUE(manager.registerVirtualObject("/org/freedesktop/FileManager1", &fileManager));
    ASSERT_TRUE(manager.registerService("org.freedesktop.FileManager1"));

    const fs::path file = "/tmp/videos/Exported Take #1.mp4";
    auto session = QvExportSession::make({{}, revealInFileManager});
    session->revealLastExport();
    EXPECT_TRUE(fileManager.taken().isEmpty()) << "no export, nothing to show";
    session->lastExportURL.set(file);
    session->revealLastExport();
    EXPECT_EQ(fileManager.taken(), QStringList{"file:///tmp/videos/Exported%20Take%20%231.mp4"});

    manager.unregisterObject("/org/freedesktop/FileManager1");
    answering.quit();
    answering.wait();
}

// Closing the editor while the real exporter writes: the export is cancelled and waited for, its
// part-written file is gone, nothing reaches the destination and nothing is published afterwards.
class ExportClosing : public export_testing::ExportTakeTest {};

TEST_F(ExportClosing, ClosingDuringAnExportStopsItAndLeavesNoFile) {
    MirelumeTest::kitApp();
    foundation::ManualDriver driver;
    const auto handle = makeTake(export_testing::evenRecords(60, 30.0), 96000);
    ASSERT_FALSE(
        handle.clockAnchor.write(OrvaneKit::PerformanceClockAnchor::sidecarURL(handle.audioFileURL)));
    auto session = QvExportSession::make({replayExporter(), {}});
    const fs::path destination = folder / "closed.mp4";
    session->exportTake(handle.audioFileURL,
                        {OrvaneKit::ExportAspectPreset::square, OrvaneKit::ExportResolutionTier::hd1080,
                         OrvaneKit::ExportContainerFormat::mp4},
                        destination);
    ASSERT_TRUE(session->isExporting.get()) << session->lastError.get().value_or("");
    // Part of the video is written: the file exists in the staging folder.
    const auto deadline = Clock::now() + std::chrono::seconds(120);
    while (session->progressClock.progress.get() <= 0.0 && Clock::now() < deadline) {
        driver.runPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_GT(session->progressClock.progress.get(), 0.0);
    ASSERT_LT(session->progressClock.progress.get(), 1.0) << "caught too late to prove anything";
    session->closeAndWait();
    EXPECT_FALSE(session->hasTask());
    EXPECT_TRUE(fs::is_empty(exportsFolder()));
    driver.runPending();
    EXPECT_TRUE(session->isExporting.get()) << "nothing published after closing";
    EXPECT_FALSE(session->lastExportURL.get());
    EXPECT_FALSE(fs::exists(destination));
}

} // namespace
