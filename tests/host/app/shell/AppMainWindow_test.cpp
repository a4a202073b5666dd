// The main window over the product's plug-in object, without any device, offscreen.
#include "QtTestApp.h"
#include "AppCommands.h"
#include "AppMainWindow.h"
#include "IPlugAPPHost.h"
#include "IPlugAPPHostedPlug.h"
#include "foundation/Folders.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using mirelume::app::AppMainWindow;

namespace {

// One message as it was raised; `question` tells an askYesNo from a plain show.
struct Box {
    std::string text, title;
    bool question;
};

// Records each message and returns at once, so no modal box can hold up an offscreen run waiting
// for a click.
class RecordedMessages final : public mirelume::app::AppMessages {
public:
    void show(const std::string& text, const std::string& title) override {
        boxes.push_back({text, title, false});
    }
    bool askYesNo(const std::string& text, const std::string& title) override {
        boxes.push_back({text, title, true});
        return answerYes;
    }
    std::vector<Box> boxes;
    // No is the default, so a test has to ask for the Yes branch that opens the file.
    bool answerYes = false;
};

// 2026-12-16 09:41:14 in local time.
std::chrono::system_clock::time_point FixedClock() {
    std::tm local{};
    // std::tm counts years from 1900 and months from 0, so 126 and 11 here mean December 2026.
    local.tm_year = 2026 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 16;
    local.tm_hour = 9;
    local.tm_min = 41;
    local.tm_sec = 14;
    // A negative value lets mktime work out daylight saving itself, so the time reads 09:41:14 in
    // the zone of the machine running the test.
    local.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

// Each test gets its own host and a window over it. What would reach the user or end the process
// (messages, opening a file, quitting) goes into members the tests read back.
class AppWindow : public ::testing::Test {
protected:
    void SetUp() override {
        app_testing::EnsureQtApp();
        std::random_device random;
        // The random suffix keeps test processes running side by side out of each other's settings
        // and screenshots.
        folder_ = fs::temp_directory_path() / ("mirelume_window_" + std::to_string(random()));
        fs::create_directories(folder_);
        iplug::IPlugAPPHost::Services services;
        services.makePlug = iplug::MakeProductPlug;
        // Host messages join the window's in one list, so a test that expects an exact number of
        // boxes also fails on an unexpected notice from the host.
        services.messageBox = [this](const std::string& text, const std::string& title) {
            messages_.show(text, title);
        };
        services.settingsFolder = [this] { return std::optional(folder_); };
        // The returned pointer is only borrowed: the host is owned by IPlugAPPHost::sInstance,
        // which TearDown resets.
        host_ = iplug::IPlugAPPHost::Create(std::move(services));
        // Has to come before Init, so that the host already knows to do without devices when it
        // starts.
        host_->SetNoIO(true);
        host_->Init();

        mirelume::app::AppWindowServices window;
        window.messages = &messages_;
        window.clock = FixedClock;
        // Reads the member at each call, so a test may change screenshotFolder_ after the window
        // has been built.
        window.screenshotFolder = [this] { return screenshotFolder_; };
        window.openFile = [this](const std::string& path) { opened_.push_back(path); };
        // Only notes the status, because really quitting would end the test program.
        window.quit = [this](int status) { quitStatus_ = status; };
        window_ = std::make_unique<AppMainWindow>(host_, std::move(window));
    }
    void TearDown() override {
        // The window goes before the host because it was built on the raw host pointer. After the
        // quit test sInstance is already empty, and resetting it again does nothing.
        window_.reset();
        iplug::IPlugAPPHost::sInstance.reset();
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    fs::path folder_;
    std::string screenshotFolder_ = "/tmp/";
    RecordedMessages messages_;
    std::vector<std::string> opened_;
    // Stays empty until the window asks to quit, which keeps "not asked" apart from a status of 0.
    std::optional<int> quitStatus_;
    iplug::IPlugAPPHost* host_ = nullptr;
    std::unique_ptr<AppMainWindow> window_;
};

TEST_F(AppWindow, CentralAreaIsTheEditorsSizeWithTheMenuBarAbove) {
    window_->showCentred();
    // Showing and resizing take effect through queued events, so the sizes are read only after
    // these have been handled.
    QApplication::processEvents();
    EXPECT_EQ(window_->windowTitle(), "Mirelume");
    EXPECT_FALSE(window_->editorOpened()); // no editor is linked yet: the placeholder shows
    EXPECT_EQ(window_->editorArea()->size(), QSize(1280, 760));
    EXPECT_EQ(window_->width(), 1280);
    // 760 belongs to the editor area alone; the menu bar adds its height on top, whatever the
    // style makes it.
    EXPECT_EQ(window_->height(), 760 + window_->menuBar()->height());
    EXPECT_EQ(window_->editorArea()->minimumSize(), QSize(1100, 700));
    EXPECT_EQ(window_->editorArea()->maximumSize(), QSize(2560, 1600));

    // Saving a picture does not create missing folders, so this one must exist first.
    fs::create_directories(MIRELUME_PICTURES_DIR);
    EXPECT_TRUE(window_->grab().save(MIRELUME_PICTURES_DIR "/app-main-window.png", "PNG"));
}

TEST_F(AppWindow, EditorAreaStaysWithinTheEditorsLimits) {
    window_->showCentred();
    // resize sets the whole window, while the expected value is the area below the menu bar.
    // 500x400 is raised to the minimum 1100x700 and 4000x3000 is cut to 2560x1600; 1500x900 lies
    // within the limits, so only the menu bar's height comes off.
    for (const auto& [asked, expected] :
         {std::pair{QSize(500, 400), QSize(1100, 700)}, std::pair{QSize(4000, 3000), QSize(2560, 1600)},
          std::pair{QSize(1500, 900), QSize(1500, 900 - window_->menuBar()->height())}}) {
        window_->resize(asked);
        QApplication::processEvents();
        EXPECT_EQ(window_->editorArea()->size(), expected) << asked.width() << "x" << asked.height();
    }
}

TEST_F(AppWindow, MenusCarryTheirCommandsAndShortcuts) {
    const auto menus = window_->menuBar()->actions();
    ASSERT_EQ(menus.size(), 2);
    EXPECT_EQ(menus[0]->text(), "&Mirelume");
    EXPECT_EQ(menus[1]->text(), "&Debug");

    // `menu` is the index in the menu bar, so each action is also checked to sit in the right menu
    // and not merely to exist.
    struct Item {
        int menu;
        int id;
        QString text;
        QKeySequence shortcut;
    };
    const Item items[] = {
        {0, mirelume::app::kCommandAbout, "&About Mirelume", {}},
        {0, mirelume::app::kCommandPreferences, "&Preferences...", QKeySequence("Ctrl+,")},
        {0, mirelume::app::kCommandQuit, "&Quit", QKeySequence(QKeySequence::Quit)},
        {1, mirelume::app::kCommandSaveScreenshot, "&Save Screenshot", QKeySequence("Ctrl+Shift+S")},
    };
    for (const Item& item : items) {
        QAction* action = window_->actionFor(item.id);
        ASSERT_NE(action, nullptr) << item.id;
        // The action carries its command id as data, which ties the menu entry to the id it was
        // looked up by.
        EXPECT_EQ(action->data().toInt(), item.id);
        EXPECT_EQ(action->text(), item.text);
        EXPECT_EQ(action->shortcut(), item.shortcut) << item.id;
        EXPECT_TRUE(menus[item.menu]->menu()->actions().contains(action)) << item.id;
    }
    // About, separator, Preferences, separator, Quit.
    EXPECT_EQ(menus[0]->menu()->actions().size(), 5);
    // The counts catch extra entries, which the loop over the expected items would miss.
    EXPECT_EQ(menus[1]->menu()->actions().size(), 1);
    // The manual command has no menu entry, yet runCommand still accepts it, as the next test
    // shows.
    EXPECT_EQ(window_->actionFor(mirelume::app::kCommandReadManual), nullptr);
}

TEST_F(AppWindow, AboutAndManualShowTheirNotices) {
    window_->actionFor(mirelume::app::kCommandAbout)->trigger();
    EXPECT_TRUE(window_->runCommand(mirelume::app::kCommandReadManual));
    // An unknown id returns false and raises no message, so the count below stays at two.
    EXPECT_FALSE(window_->runCommand(12345));
    ASSERT_EQ(messages_.boxes.size(), 2u);
    EXPECT_EQ(messages_.boxes[0].title, "Mirelume");
    EXPECT_EQ(messages_.boxes[0].text, std::string("Mirelume 1.4.1 by Brackwell\nBuilt on ") + __DATE__);
    EXPECT_EQ(messages_.boxes[1].text, "See the manual");
    EXPECT_EQ(messages_.boxes[1].title, "Mirelume");
}

TEST_F(AppWindow, SaveScreenshotNamesTheFileByTimeAndOffersToOpenIt) {
    // The slash is part of the folder setting, because the file name is appended to it directly.
    screenshotFolder_ = folder_.string() + "/";
    messages_.answerYes = true;
    window_->actionFor(mirelume::app::kCommandSaveScreenshot)->trigger();

    // The digits are FixedClock's date and time: 2026-12-16 gives 20261216 and 09:41:14 gives
    // 094114.
    const std::string path = folder_.string() + "/Mirelume_screenshot_20261216_094114.png";
    ASSERT_EQ(messages_.boxes.size(), 1u);
    EXPECT_EQ(messages_.boxes[0].title, "Screenshot Saved");
    EXPECT_EQ(messages_.boxes[0].text, "Screenshot saved to:\n" + path + "\n\nOpen it?");
    EXPECT_TRUE(messages_.boxes[0].question);
    EXPECT_EQ(opened_, std::vector<std::string>{path});
    QImage picture(QString::fromStdString(path));
    // The picture has the editor area's size, so the menu bar is not in it.
    EXPECT_EQ(picture.size(), QSize(1280, 760));

    messages_.answerYes = false;
    messages_.boxes.clear();
    opened_.clear();
    // The clock stands still, so the second screenshot gets the same name. Without removing the
    // first one, the check that the file exists would pass even if nothing were written.
    fs::remove(path);
    window_->runCommand(mirelume::app::kCommandSaveScreenshot);
    EXPECT_TRUE(opened_.empty()); // No leaves the file alone
    EXPECT_TRUE(fs::exists(path));
}

TEST_F(AppWindow, ScreenshotFolderFromTheEnvironmentGetsOneTrailingSlash) {
    const char* saved = std::getenv("TMPDIR");
    // Copied before the loop, because setenv and unsetenv may invalidate the pointer getenv
    // returned.
    const std::string restore = saved ? saved : "";
    struct Case {
        const char* tmpdir; // null: unset
        const char* expected;
    };
    const Case cases[] = {
        {nullptr, "/tmp/Mirelume_screenshot_20261216_094114.png"},
        {"/x/y/", "/x/y/Mirelume_screenshot_20261216_094114.png"},
        {"/x/y", "/x/y/Mirelume_screenshot_20261216_094114.png"},
    };
    for (const Case& c : cases) {
        if (c.tmpdir)
            ::setenv("TMPDIR", c.tmpdir, 1);
        else
            ::unsetenv("TMPDIR");
        // Read again for each case, since the variable has just changed. Only a path is computed,
        // so /x/y need not exist: "/x/y" gains a slash and "/x/y/" keeps its single one.
        screenshotFolder_ = foundation::Folders::temporary();
        EXPECT_EQ(window_->screenshotPathAt(FixedClock()), c.expected) << (c.tmpdir ? c.tmpdir : "unset");
    }
    // A variable that was unset is unset again and not set to an empty string, because later tests
    // in this process see the same environment.
    if (saved)
        ::setenv("TMPDIR", restore.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

TEST_F(AppWindow, AFailedScreenshotSaysSo) {
    screenshotFolder_ = folder_.string() + "/no/such/folder/";
    window_->runCommand(mirelume::app::kCommandSaveScreenshot);
    // A single box means the failure notice replaces the offer to open the file and does not
    // follow it.
    ASSERT_EQ(messages_.boxes.size(), 1u);
    EXPECT_EQ(messages_.boxes[0].text, "Failed to save screenshot");
    EXPECT_EQ(messages_.boxes[0].title, "Error");
    EXPECT_TRUE(opened_.empty());
}

TEST_F(AppWindow, IdleTimersRestWhileTheWindowIsMinimisedOrHidden) {
    // The host hands out its plug-in through a general interface; the cast reaches the wrapper
    // that holds the IPlugAPP whose idle timer is checked.
    auto* hosted = dynamic_cast<iplug::IPlugAPPHostedPlug*>(host_->GetPlug());
    ASSERT_NE(hosted, nullptr);
    iplug::IPlugAPP* plug = hosted->Plug();
    ASSERT_NE(plug, nullptr);
    window_->showCentred();
    QApplication::processEvents();
    EXPECT_TRUE(plug->IdleRunning()) << "shown";
    EXPECT_TRUE(window_->watchingAudioStream()) << "shown";

    // Each way away and back, in the order a user meets them.
    // Without devices there is no stream to watch either: the watch rests with the idle work.
    struct Step {
        const char* what;
        std::function<void(QWidget&)> act;
        bool running;
    };
    const Step steps[] = {
        {"minimised", [](QWidget& w) { w.setWindowState(w.windowState() | Qt::WindowMinimized); }, false},
        {"restored", [](QWidget& w) { w.setWindowState(w.windowState() & ~Qt::WindowMinimized); }, true},
        {"hidden", [](QWidget& w) { w.hide(); }, false},
        {"shown again", [](QWidget& w) { w.show(); }, true},
        {"minimised, then hidden",
         [](QWidget& w) {
             // Two reasons to rest at once: showing the window again removes only one of them, so
             // the next step still expects the timers stopped until the window is restored too.
             w.setWindowState(w.windowState() | Qt::WindowMinimized);
             w.hide();
         },
         false},
        {"shown, still minimised", [](QWidget& w) { w.show(); }, false},
        {"restored once more", [](QWidget& w) { w.setWindowState(w.windowState() & ~Qt::WindowMinimized); },
         true},
    };
    // The steps build on each other: each acts on the state the one before left, so they cannot be
    // reordered or run alone.
    for (const Step& step : steps) {
        step.act(*window_);
        QApplication::processEvents();
        EXPECT_EQ(plug->IdleRunning(), step.running) << step.what;
        EXPECT_EQ(window_->watchingAudioStream(), step.running) << step.what;
    }
}

TEST_F(AppWindow, QuitDeletesTheHostOnce) {
    window_->showCentred();
    window_->actionFor(mirelume::app::kCommandQuit)->trigger();
    EXPECT_EQ(quitStatus_, std::optional(0));
    // The host is gone as soon as the command returns, before TearDown, so host_ dangles from here
    // on and must not be used.
    EXPECT_EQ(iplug::IPlugAPPHost::sInstance, nullptr);
    EXPECT_FALSE(window_->isVisible());
    // Commands after the window was destroyed do nothing.
    EXPECT_FALSE(window_->runCommand(mirelume::app::kCommandAbout));
    // About would have added a box, so an empty list confirms that the command did nothing.
    EXPECT_TRUE(messages_.boxes.empty());
}

} // namespace
