// A take recorded and exported in the editor of the real plug-in object, the way a user does it:
// "Record a take" in the skin picker, the blocks rendered at real-time pace on a thread of the test
// (the host's audio thread) while the hero draws, the record chip to stop, and the stop/export
// popover's sheet through Qt's own save dialog to a square MP4, checked with ffprobe; "Done" closes
// the sheet. Closing the editor during a second export leaves no file behind.
#include "KitPictures.h"
#include "KitTestApp.h"
#include "PluginFixture.h"

#include "Ffprobe.h"
#include "export/QvExportFlowView.h"
#include "export/QvExportSettingsView.h"
#include "kit/OrvaneSelector.h"
#include "kit/QvPopover.h"
#include "qv_editor.h"
#include "recording/QvExportSession.h"
#include "shell/QvEditorRootView.h"
#include "shell/QvHeroChips.h"
#include "shell/QvStudioLayoutV2.h"
#include "shell/services/QvEditorShellServices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace MirelumeApp;
using Clock = std::chrono::steady_clock;

class ExportOnPlugin : public host_test::PluginFixture {
protected:
    ExportOnPlugin() {
        MirelumeTest::kitApp();
        registerEditorShellServices();
        char pattern[] = "/tmp/export-on-plugin-XXXXXX";
        folder = ::mkdtemp(pattern);
        // The export stages its file in the cache folder: a private one while this test runs.
        if (const char* cache = std::getenv("XDG_CACHE_HOME")) keptCache = cache;
        ::setenv("XDG_CACHE_HOME", (folder / "cache").c_str(), 1);
    }
    ~ExportOnPlugin() override {
        playing = false;
        if (audio.joinable()) audio.join();
        if (plug) plug->CloseWindow();
        QApplication::processEvents();
        qv::registerEditorServices(nullptr);
        if (keptCache)
            ::setenv("XDG_CACHE_HOME", keptCache->c_str(), 1);
        else
            ::unsetenv("XDG_CACHE_HOME");
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // The host's audio thread: blocks at real-time pace, a note now and then.
    void startAudio() {
        audio = std::thread([this] {
            const auto period = std::chrono::duration<double>(kBlock / kRate);
            auto due = Clock::now();
            for (std::int64_t b = 0; playing; ++b) {
                if (b % 100 == 0)
                    plug->ProcessMidiMsg(iplug::IMidiMsg::NoteOn(0, 60 + static_cast<int>(b / 100 % 5), 100));
                block();
                due += std::chrono::duration_cast<Clock::duration>(period);
                std::this_thread::sleep_until(due);
            }
        });
    }
    // The editor's main thread: its queue, its timers (the hero's frames among them) and Qt.
    template <class F> void runUntil(F done, double seconds) {
        const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                 std::chrono::duration<double>(seconds));
        while (!done() && Clock::now() < deadline) {
            clock.advance(1.0 / 60.0);
            QApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
    }
    template <class W> static W* shown(QWidget* root, const char* name) {
        for (QWidget* w : root->findChildren<QWidget*>(QString::fromUtf8(name)))
            if (w->isVisibleTo(root)) return dynamic_cast<W*>(w);
        return nullptr;
    }
    static void choose(QWidget* settings, const char* group, int segment) {
        auto* selector = shown<OrvaneSelector>(settings, group);
        ASSERT_TRUE(selector) << group;
        auto* strip = selector->strip();
        QTest::mouseClick(strip, Qt::LeftButton, {}, strip->segmentRect(segment).center().toPoint());
    }

    fs::path folder;
    std::optional<std::string> keptCache;
    std::atomic<bool> playing{true};
    std::thread audio;
};

TEST_F(ExportOnPlugin, ATakeRecordedInTheEditorIsExportedThroughTheRecordChipsSheet) {
    start();
    reset();
    QWidget parent;
    parent.resize(1280, 760);
    parent.show();
    auto* root = dynamic_cast<QvEditorRootView*>(static_cast<QWidget*>(plug->OpenWindow(&parent)));
    ASSERT_NE(root, nullptr);
    QApplication::processEvents();
    QvStudioLayoutV2* layout = root->studioLayout();
    ASSERT_NE(layout, nullptr);
    layout->model().maximized.set(false);
    root->vizSelectionStore().selected.set(OrvaneKit::VisualizerSkinID::cloud);
    QApplication::processEvents();
    QvHeroChips& chips = *layout->heroChips();
    QvExportSession& exports = root->exportSession();
    startAudio();
    runUntil([] { return false; }, 0.3);

    // The skin picker's "Record a take": armed, the picker closed in the same click.
    chips.skinPickerButton()->click();
    ASSERT_TRUE(chips.skinPickerPopover()->isOpen());
    auto* record = shown<QAbstractButton>(chips.skinPickerPopover()->content(), "qv-record-row");
    ASSERT_TRUE(record);
    QTest::mouseClick(record, Qt::LeftButton);
    ASSERT_TRUE(root->recording().isArmed.get()) << root->recording().lastError.get().value_or("");
    runUntil([] { return false; }, 0.2);
    EXPECT_FALSE(chips.skinPickerPopover()->isOpen());
    runUntil([] { return false; }, 1.0);

    // The chip stops the take and opens the sheet on it.
    chips.recordChip()->click();
    playing = false;
    audio.join();
    ASSERT_TRUE(root->recording().lastTakeURL.get()) << root->recording().lastError.get().value_or("");
    QvPopover* popover = chips.stopExportPopover();
    ASSERT_TRUE(popover->isOpen());
    auto* sheet = dynamic_cast<QvExportFlowView*>(popover->content());
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->state(), QvExportSheetState::settings);
    QWidget* settings = sheet->settingsView();
    choose(settings, "qv-export-orientation", 1);
    choose(settings, "qv-export-format", 1);

    // Export…: the popover closes, Qt's dialog asks where (answered from a timer), and the popover
    // comes back on the running export.
    int dialogs = 0;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible()) {
                ++dialogs;
                EXPECT_EQ(dialog->windowTitle(), "Export Video");
                dialog->findChild<QLineEdit*>("fileNameEdit")
                    ->setText(QString::fromStdString((folder / "from the chip").string()));
                static_cast<QDialog*>(dialog)->accept();
            }
    });
    answer.start(10);
    QTest::mouseClick(shown<QAbstractButton>(settings, "qv-export-run"), Qt::LeftButton);
    EXPECT_FALSE(popover->isOpen());
    runUntil([&] { return exports.isExporting.get() && popover->isOpen(); }, 60);
    answer.stop();
    EXPECT_EQ(dialogs, 1);
    ASSERT_TRUE(popover->isOpen()) << exports.lastError.get().value_or("");
    EXPECT_EQ(dynamic_cast<QvExportFlowView*>(popover->content())->state(), QvExportSheetState::exporting);
    MirelumeTest::KitPictures::save(MirelumeTest::KitPictures::widget(popover, 0, 1), "-exporting");

    // Finished: the sheet names the file; "Done" clears it and closes the sheet.
    runUntil([&] { return !exports.isExporting.get(); }, 120);
    ASSERT_FALSE(exports.lastError.get()) << *exports.lastError.get();
    const fs::path movie = folder / "from the chip.mp4";
    ASSERT_EQ(exports.lastExportURL.get(), movie);
    QApplication::processEvents();
    auto* finished = dynamic_cast<QvExportFlowView*>(popover->content());
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->state(), QvExportSheetState::finished);
    QApplication::processEvents();
    EXPECT_EQ(popover->content()->size(), popover->content()->sizeHint()) << "the popover follows the sheet";
    MirelumeTest::KitPictures::save(MirelumeTest::KitPictures::widget(popover, 0, 1), "-finished");
    const auto streams = media_testing::ffprobeStreams(movie);
    ASSERT_FALSE(streams.is_null());
    int video = 0;
    for (const auto& stream : streams)
        if (stream.value("codec_type", "") == "video") {
            ++video;
            EXPECT_EQ(stream.value("codec_name", ""), "h264");
            EXPECT_EQ(stream.value("width", 0), 1080);
            EXPECT_EQ(stream.value("height", 0), 1080);
        }
    EXPECT_EQ(video, 1);
    QTest::mouseClick(shown<QAbstractButton>(finished, "qv-export-done"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(exports.lastExportURL.get());
    EXPECT_FALSE(popover->isOpen());

    // A second export, and the editor closes while it runs: it is cancelled and waited for, and
    // neither the staging folder nor the destination keeps a file.
    auto session = exports.shared_from_this();
    session->exportTake(*root->recording().lastTakeURL.get(),
                        {OrvaneKit::ExportAspectPreset::landscape, OrvaneKit::ExportResolutionTier::uhd4k,
                         OrvaneKit::ExportContainerFormat::mov},
                        folder / "closed.mov");
    ASSERT_TRUE(session->isExporting.get());
    plug->CloseWindow();
    QApplication::processEvents();
    EXPECT_FALSE(session->hasTask()) << "the export's thread ended with the editor";
    const fs::path staging = folder / "cache" / "Mirelume" / "Exports";
    EXPECT_TRUE(!fs::exists(staging) || fs::is_empty(staging));
    EXPECT_FALSE(fs::exists(folder / "closed.mov"));
}

} // namespace
