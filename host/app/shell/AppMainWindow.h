#pragma once
// The application's main window: the editor area (or a placeholder of the editor's size while no
// editor view is attached), the menus, the command handler and the one path that closes the
// window, deletes the host and ends the application.
#include "AppMessages.h"

#include <QMainWindow>
#include <QPoint>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

class QAction;
class QDialog;

namespace iplug {
class IPlugAPPHost;
class IPluginBase;
} // namespace iplug

namespace mirelume::app {

// What the window reaches outside itself; tests replace the clock, the folder and the opener.
struct AppWindowServices {
    AppMessages* messages = nullptr;
    std::function<std::chrono::system_clock::time_point()> clock = [] {
        return std::chrono::system_clock::now();
    };
    // The folder for saved screenshots, ending in "/".
    std::function<std::string()> screenshotFolder;
    // Opens a saved file in the desktop's viewer.
    std::function<void(const std::string& path)> openFile;
    // Runs a modal dialog and returns its result; null runs it with exec().
    std::function<int(QDialog& dialog)> runDialog;
    // Ends the application with this status (after the host is gone).
    std::function<void(int status)> quit;
};

// The editor's size and limits, and whether the plug-in wants the window's size.
struct EditorGeometry {
    int width = 1280, height = 760;
    int minWidth = 1100, minHeight = 700;
    int maxWidth = 2560, maxHeight = 1600;
    bool hostResize = false;
};

EditorGeometry EditorGeometryOf(const iplug::IPluginBase* plug);

class AppMainWindow final : public QMainWindow {
public:
    AppMainWindow(iplug::IPlugAPPHost* host, AppWindowServices services);
    ~AppMainWindow() override;

    // Centres the window in its screen's available area (shrunk to fit it), shows it and, in
    // screenshot mode, arms the screenshot timer. Once the window manager has framed the window, the
    // frame is fitted inside that area too.
    void showCentred();

    // The one place commands are dispatched; false for an id it does not know.
    bool runCommand(int commandId);
    QAction* actionFor(int commandId) const;

    QWidget* editorArea() const { return editorArea_; }
    bool editorOpened() const { return editorOpened_; }
    // Whether the window looks for a lost audio stream a few times a second.
    bool watchingAudioStream() const { return streamWatchTimer_ != 0; }
    // The file a Save Screenshot at `when` writes.
    std::string screenshotPathAt(std::chrono::system_clock::time_point when) const;
    // The closing path: the plug-in closes its editor, the host is deleted, the loop is asked to end.
    void destroyHostAndQuit(int status = 0);

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void buildMenus();
    QAction* addCommand(QMenu* menu, const QString& text, int commandId, const QKeySequence& shortcut = {});
    void saveScreenshotCommand();
    void finishScreenshotMode();
    void editorAreaResized(int width, int height);
    // Places the window so that it and its frame lie inside its screen's available area (see
    // WindowFit.h); `at` keeps the client's top-left where it can, none centres it.
    void fitToScreen(std::optional<QPoint> at);
    // The plug-in's idle work and an idle stream watch rest while the window is minimised or hidden.
    void followVisibility();

    iplug::IPlugAPPHost* host_;
    AppWindowServices services_;
    EditorGeometry geometry_;
    QWidget* editorArea_ = nullptr;
    bool editorOpened_ = false;
    bool destroyed_ = false;
    int screenshotTimer_ = 0;
    int screenshotWaitedMs_ = 0;
    int streamWatchTimer_ = 0;
    // The window manager's frame has been measured and the window fitted with it.
    bool fittedWithFrame_ = false;
};

} // namespace mirelume::app
