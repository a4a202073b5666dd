// The Mirelume application: the standalone host in a Qt main window.
#include "AppCommandLine.h"
#include "AppCommands.h"
#include "AppMainWindow.h"
#include "AppMessages.h"
#include "IPlugAPPHost.h"
#include "IPlugAPPHostedPlug.h"
#include "QtMainQueueDriver.h"
#include "QuitSignals.h"
#include "ReturnEscapeKeyHook.h"
#include "foundation/Folders.h"
#include "foundation/PreferenceSuite.h"
#include "model/QvScriptedStart.h"
#include "model/QvUIScriptRunner.h"
#include "shell/services/QvEditorShellServices.h"

#include <QApplication>
#include <QPointer>
#include <QProcess>
#include <QScreen>

#include <iostream>
#include <memory>

int main(int argc, char** argv) {
    const mirelume::app::AppCommandLine commandLine = mirelume::app::ParseCommandLine(argc, argv);

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Mirelume"));
    // Lets the desktop match the window to the installed entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.brackwell.Mirelume"));
    // The window's destroy path ends the loop; closing the last window must not end it first.
    QApplication::setQuitOnLastWindowClosed(false);
    mirelume::app::InstallQtMainQueueDriver();
    mirelume::app::InstallReturnEscapeKeyHook(&application);

    mirelume::app::QtAppMessages messages;

    // Signals are caught from the start: one that arrives while the device and window are still
    // opening waits in the self-pipe and closes the window once the loop runs, instead of killing
    // the process before the settings are saved.
    QPointer<mirelume::app::AppMainWindow> windowRef;
    mirelume::app::InstallQuitSignals(&application, [&windowRef] {
        if (windowRef) windowRef->runCommand(mirelume::app::kCommandQuit);
    });

    // The editor answers the plug-in's editor calls before the plug-in object exists.
    MirelumeApp::registerEditorShellServices();

    // Load: the host, its settings, then the audio device. Results are not checked: a failing
    // device is reported by the host and the window still opens.
    iplug::IPlugAPPHost::Services services;
    services.makePlug = iplug::MakeProductPlug;
    // Every message of the host also reaches standard error, where a script or a log sees it.
    services.messageBox = [&messages](const std::string& text, const std::string& title) {
        std::cerr << title << ": " << text << std::endl;
        messages.show(text, title);
    };
    iplug::IPlugAPPHost* host = iplug::IPlugAPPHost::Create(std::move(services));
    if (!commandLine.screenshotPath.empty()) {
        host->SetScreenshotPath(commandLine.screenshotPath);
        host->SetNoIO(true);
    } else if (commandLine.noIO) {
        host->SetNoIO(true);
    }
    host->Init();
    host->TryToChangeAudio();

    // Loaded: the menus and the main window.
    int exitStatus = 0;
    mirelume::app::AppWindowServices windowServices;
    windowServices.messages = &messages;
    windowServices.screenshotFolder = [] { return foundation::Folders::temporary(); };
    windowServices.openFile = [](const std::string& path) {
        QProcess::startDetached(QStringLiteral("xdg-open"), {QString::fromStdString(path)});
    };
    windowServices.quit = [&exitStatus](int status) {
        exitStatus = status;
        QCoreApplication::exit(status);
    };
    auto window = std::make_unique<mirelume::app::AppMainWindow>(host, std::move(windowServices));
    messages.setParent(window.get());
    windowRef = window.get();
    window->showCentred();

    // A UI script's "big" resizes the window that holds the editor, inside its screen's free area.
    MirelumeApp::QvUIScriptRunner::shared().setBigWindowResize([&windowRef] {
        if (!windowRef) return;
        std::optional<MirelumeApp::QvWindowFrame> visible;
        if (QScreen* screen = windowRef->screen()) {
            const QRect area = screen->availableGeometry();
            visible = MirelumeApp::QvWindowFrame{double(area.x()), double(area.y()), double(area.width()),
                                                 double(area.height())};
        }
        MirelumeApp::QvBigWindow::resize(visible, [&windowRef](const MirelumeApp::QvWindowFrame& frame) {
            windowRef->setGeometry(qRound(frame.x), qRound(frame.y), qRound(frame.width),
                                   qRound(frame.height));
            const QWidget* editor = windowRef->editorArea();
            return std::optional(std::pair(double(editor->width()), double(editor->height())));
        });
    });

    application.exec();
    // What the editor left for the preferences' write behind reaches the files before the end.
    foundation::PreferenceSuite::flushAll();
    MirelumeApp::QvUIScriptRunner::shared().setBigWindowResize(nullptr);
    messages.setParent(nullptr);
    window.reset(); // destroys the host too, should the loop have ended another way
    iplug::IPlugAPPHost::sInstance.reset();
    foundation::MainQueue::main().installDriver(nullptr);
    return exitStatus;
}
