#include "AppMainWindow.h"

#include "AppCommands.h"
#include "EditorPlaceholder.h"
#include "IPlugAPPHost.h"
#include "IPlugAPPHostedPlug.h"
#include "PreferencesDialog.h"
#include "WindowFit.h"
#include "WindowScreenshot.h"

#include <QAction>
#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QTimerEvent>
#include <QWindow>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <iostream>

namespace mirelume::app {
namespace {

// Until the editor's view is attached, the area shows the product's name on its background.
class EditorArea final : public QWidget {
public:
    EditorArea(std::function<void(int, int)> onResize, QWidget* parent)
        : QWidget(parent), onResize_(std::move(onResize)) {
        setObjectName("editor-area");
    }
    void setShowsPlaceholder(bool shows) { showsPlaceholder_ = shows; }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!showsPlaceholder_) return;
        QPainter painter(this);
        mirelume::view::PaintEditorPlaceholder(painter, rect());
    }
    void resizeEvent(QResizeEvent*) override {
        if (onResize_) onResize_(width(), height());
    }

private:
    std::function<void(int, int)> onResize_;
    bool showsPlaceholder_ = true;
};

iplug::IPlugAPP* PluginOf(iplug::IPlugAPPHost* host) {
    if (!host) return nullptr;
    auto* hosted = dynamic_cast<iplug::IPlugAPPHostedPlug*>(host->GetPlug());
    return hosted ? hosted->Plug() : nullptr;
}

std::string VersionText(int vendorVersion) {
    return std::to_string((vendorVersion >> 16) & 0xFF) + "." + std::to_string((vendorVersion >> 8) & 0xFF) +
           "." + std::to_string(vendorVersion & 0xFF);
}

} // namespace

EditorGeometry EditorGeometryOf(const iplug::IPluginBase* plug) {
    EditorGeometry g;
    if (!plug) return g;
    const iplug::Config& c = plug->GetConfig();
    if (c.plugWidth > 0 && c.plugHeight > 0) {
        g.width = c.plugWidth;
        g.height = c.plugHeight;
    }
    g.minWidth = c.plugMinWidth > 0 ? c.plugMinWidth : g.width;
    g.minHeight = c.plugMinHeight > 0 ? c.plugMinHeight : g.height;
    g.maxWidth = c.plugMaxWidth > 0 ? c.plugMaxWidth : g.width;
    g.maxHeight = c.plugMaxHeight > 0 ? c.plugMaxHeight : g.height;
    g.hostResize = c.plugHostResize;
    return g;
}

AppMainWindow::AppMainWindow(iplug::IPlugAPPHost* host, AppWindowServices services)
    : host_(host), services_(std::move(services)), geometry_(EditorGeometryOf(PluginOf(host))) {
    setWindowTitle(QStringLiteral("Mirelume"));
    setObjectName("Mirelume");
    buildMenus();

    auto* area = new EditorArea([this](int w, int h) { editorAreaResized(w, h); }, this);
    area->setMinimumSize(geometry_.minWidth, geometry_.minHeight);
    area->setMaximumSize(geometry_.maxWidth, geometry_.maxHeight);
    area->resize(geometry_.width, geometry_.height);
    editorArea_ = area;
    setCentralWidget(area);

    editorOpened_ = host_ && host_->OpenWindow(area);
    area->setShowsPlaceholder(!editorOpened_);

    // The central area is exactly the editor's size; the menu bar sits above it.
    resize(geometry_.width, geometry_.height + menuBar()->sizeHint().height());

    // The audio library's news of a lost stream waits for the main thread: look for it a few
    // times a second, so the user learns why the sound stopped.
    if (host_) streamWatchTimer_ = startTimer(kStreamWatchIntervalMs);
}

AppMainWindow::~AppMainWindow() { destroyHostAndQuit(0); }

void AppMainWindow::buildMenus() {
    // Linux desktops have no global application menu, so the application menu comes first.
    QMenu* app = menuBar()->addMenu(QStringLiteral("&Mirelume"));
    addCommand(app, QStringLiteral("&About Mirelume"), kCommandAbout);
    app->addSeparator();
    addCommand(app, QStringLiteral("&Preferences..."), kCommandPreferences,
               QKeySequence(QStringLiteral("Ctrl+,")));
    app->addSeparator();
    addCommand(app, QStringLiteral("&Quit"), kCommandQuit, QKeySequence(QKeySequence::Quit));

    QMenu* debug = menuBar()->addMenu(QStringLiteral("&Debug"));
    addCommand(debug, QStringLiteral("&Save Screenshot"), kCommandSaveScreenshot,
               QKeySequence(QStringLiteral("Ctrl+Shift+S")));
}

QAction* AppMainWindow::addCommand(QMenu* menu, const QString& text, int commandId,
                                   const QKeySequence& shortcut) {
    QAction* action = menu->addAction(text);
    action->setData(commandId);
    action->setObjectName(QStringLiteral("qv-cmd-%1").arg(commandId));
    if (!shortcut.isEmpty()) action->setShortcut(shortcut);
    connect(action, &QAction::triggered, this, [this, commandId] { runCommand(commandId); });
    return action;
}

QAction* AppMainWindow::actionFor(int commandId) const {
    return findChild<QAction*>(QStringLiteral("qv-cmd-%1").arg(commandId));
}

void AppMainWindow::showCentred() {
    // The frame is not known before the window manager has framed the window: the first fit is of
    // the client alone, and the frame is fitted in as soon as it is measured (see event()).
    fitToScreen(std::nullopt);
    show();
    if (host_ && !host_->ScreenshotPath().empty())
        screenshotTimer_ = startTimer(kScreenshotDelayMs, Qt::PreciseTimer);
}

bool AppMainWindow::runCommand(int commandId) {
    if (destroyed_) return false;
    switch (commandId) {
        case kCommandAbout: {
            const iplug::IPlugAPP* plug = PluginOf(host_);
            const std::string product = plug ? plug->GetConfig().productName : "Mirelume";
            const std::string maker = plug ? plug->GetConfig().mfrName : "Brackwell";
            const std::string version = plug ? VersionText(plug->GetConfig().vendorVersion) : "";
            if (services_.messages)
                services_.messages->show(product + " " + version + " by " + maker + "\nBuilt on " + __DATE__,
                                         "Mirelume");
            return true;
        }
        case kCommandPreferences: {
            if (!host_) return true;
            PreferencesDialog dialog(*host_, this);
            const int result = services_.runDialog ? services_.runDialog(dialog) : dialog.exec();
            // The dialog applies what changed; the settings file follows once it ends with OK.
            if (result == kPrefOk && host_) host_->UpdateINI();
            return true;
        }
        case kCommandQuit:
            close();
            return true;
        case kCommandReadManual:
            if (services_.messages) services_.messages->show("See the manual", "Mirelume");
            return true;
        case kCommandSaveScreenshot:
            saveScreenshotCommand();
            return true;
        default:
            return false;
    }
}

std::string AppMainWindow::screenshotPathAt(std::chrono::system_clock::time_point when) const {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[32] = {};
    std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &local);
    const std::string folder =
        services_.screenshotFolder ? services_.screenshotFolder() : std::string("/tmp/");
    return folder + "Mirelume_screenshot_" + stamp + ".png";
}

void AppMainWindow::saveScreenshotCommand() {
    const std::string path = screenshotPathAt(services_.clock());
    if (!SaveWindowScreenshot(editorArea_, path)) {
        if (services_.messages) services_.messages->show("Failed to save screenshot", "Error");
        return;
    }
    if (services_.messages &&
        services_.messages->askYesNo("Screenshot saved to:\n" + path + "\n\nOpen it?", "Screenshot Saved") &&
        services_.openFile)
        services_.openFile(path);
}

void AppMainWindow::timerEvent(QTimerEvent* event) {
    if (streamWatchTimer_ != 0 && event->timerId() == streamWatchTimer_) {
        if (host_) host_->WatchAudioStream();
        return;
    }
    if (event->timerId() != screenshotTimer_) {
        QMainWindow::timerEvent(event);
        return;
    }
    killTimer(screenshotTimer_);
    screenshotTimer_ = 0;
    // The picture is the window as a user sees it once the visualizer has drawn.
    bool preparing = false;
    if (editorArea_)
        for (const QWidget* w : editorArea_->findChildren<QWidget*>())
            preparing = preparing || w->property(kPreparingPictureProperty).toBool();
    if (preparing && screenshotWaitedMs_ < kScreenshotPatienceMs) {
        screenshotWaitedMs_ += kScreenshotPollMs;
        screenshotTimer_ = startTimer(kScreenshotPollMs, Qt::PreciseTimer);
        return;
    }
    finishScreenshotMode();
}

void AppMainWindow::finishScreenshotMode() {
    const std::string path = host_ ? host_->ScreenshotPath() : std::string();
    const bool saved = SaveWindowScreenshot(editorArea_, path);
    // A script running the screenshot mode learns from the status whether a picture was written.
    if (!saved) std::cerr << "Failed to save screenshot: " << path << std::endl;
    destroyHostAndQuit(saved ? 0 : 1);
    close();
}

void AppMainWindow::editorAreaResized(int width, int height) {
    if (!geometry_.hostResize || isMinimized()) return;
    if (iplug::IPlugAPP* plug = PluginOf(host_)) plug->OnParentWindowResize(width, height);
}

bool AppMainWindow::event(QEvent* event) {
    const bool handled = QMainWindow::event(event);
    const QEvent::Type type = event->type();
    // Shown, hidden, minimised or restored: the idle work follows whether anyone can see it.
    if (type == QEvent::Show || type == QEvent::Hide || type == QEvent::WindowStateChange) followVisibility();
    // Framing moves the client (or resizes it), and the window manager activates the window it has
    // just framed: the first of these after mapping finds the frame's margins.
    const bool framing = type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show ||
                         type == QEvent::WindowActivate;
    if (framing && !fittedWithFrame_ && isVisible() && windowHandle() &&
        !windowHandle()->frameMargins().isNull()) {
        fittedWithFrame_ = true;
        if (!isMaximized() && !isFullScreen()) fitToScreen(geometry().topLeft());
    }
    return handled;
}

void AppMainWindow::fitToScreen(std::optional<QPoint> at) {
    // An offscreen platform draws into memory: its nominal screen cuts nothing off, and pictures
    // of the editor are taken there at the editor's own size.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return;
    QScreen* screen = windowHandle() && windowHandle()->screen() ? windowHandle()->screen()
                                                                 : QGuiApplication::primaryScreen();
    if (!screen) return;
    const int menu = menuBar()->sizeHint().height();
    WindowFitRequest request;
    request.available = screen->availableGeometry();
    request.frame = isVisible() && windowHandle() ? windowHandle()->frameMargins() : QMargins();
    request.wanted = isVisible() ? size() : QSize(geometry_.width, geometry_.height + menu);
    request.minimum = QSize(geometry_.minWidth, geometry_.minHeight + menu);
    const WindowFit fit = FitWindow(request, at);
    // A screen too small for the editor's minimum wins over it: the window stays on the screen.
    if (editorArea_ && fit.minimum != request.minimum)
        editorArea_->setMinimumSize(fit.minimum.width(), std::max(0, fit.minimum.height() - menu));
    if (fit.client != geometry()) setGeometry(fit.client);
}

void AppMainWindow::closeEvent(QCloseEvent* event) {
    destroyHostAndQuit(0);
    event->accept();
}

// The plug-in's idle work only keeps the parameters (and the editor showing them) in step with
// controller moves the engine has already taken: with nobody looking it waits, and catches up on
// the way back. The stream watch rests too while there is no stream to watch (no devices, or one
// already lost); a running stream keeps it, so a lost device is still handled at once.
void AppMainWindow::followVisibility() {
    if (destroyed_) return;
    const bool away = isMinimized() || !isVisible();
    if (iplug::IPlugAPP* plug = PluginOf(host_)) plug->SetIdlePaused(away);
    const bool watch = host_ && (!away || host_->AudioStreamWatched());
    if (!watch && streamWatchTimer_ != 0) {
        killTimer(streamWatchTimer_);
        streamWatchTimer_ = 0;
    } else if (watch && streamWatchTimer_ == 0) {
        streamWatchTimer_ = startTimer(kStreamWatchIntervalMs);
    }
}

void AppMainWindow::destroyHostAndQuit(int status) {
    if (destroyed_) return;
    // Whatever the idle work held back while the window was away reaches the plug-in's state first.
    if (iplug::IPlugAPP* plug = PluginOf(host_)) plug->SetIdlePaused(false);
    destroyed_ = true;
    if (screenshotTimer_) killTimer(screenshotTimer_);
    screenshotTimer_ = 0;
    if (streamWatchTimer_) killTimer(streamWatchTimer_);
    streamWatchTimer_ = 0;
    if (host_) {
        host_->CloseWindow();
        // The host's destructor closes audio and MIDI and deletes the plug-in object.
        if (iplug::IPlugAPPHost::sInstance.get() == host_) iplug::IPlugAPPHost::sInstance.reset();
        host_ = nullptr;
    }
    if (services_.quit) services_.quit(status);
}

} // namespace mirelume::app
