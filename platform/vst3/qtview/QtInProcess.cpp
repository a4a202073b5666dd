#include "qtview/QtInProcess.h"

#include <QApplication>
#include <QGuiApplication>

#include <atomic>
#include <clocale>
#include <cstdio>
#include <string>

#include "wrapper/ModuleExitHooks.h"

namespace vst3qt {
namespace {

// The application this module started (null while the host's own, or none, is in use).
QApplication* gOwnApplication = nullptr;
int gViews = 0;
bool gPumping = false;

// How long one turn from the host's loop may spend in Qt: short enough never to stall the host.
constexpr int kPumpBudgetMs = 5;

// Qt removes the arguments it reads, so they live as long as the application.
int gArgc = 3;
char gArg0[] = "vst3-editor";
char gArg1[] = "-platform";
char gArg2[] = "xcb";
char* gArgv[] = {gArg0, gArg1, gArg2, nullptr};

bool displayReachable() {
    xcb_connection_t* probe = xcb_connect(nullptr, nullptr);
    const bool ok = xcb_connection_has_error(probe) == 0;
    xcb_disconnect(probe);
    return ok;
}

void releaseAtModuleExit() {
    // With a view still open the application stays: the module is never unloaded, and the view's
    // widgets need it until the host removes them.
    if (gOwnApplication == nullptr || gViews > 0) {
        return;
    }
    delete gOwnApplication;
    gOwnApplication = nullptr;
}

} // namespace

bool ensureApplication() {
    if (QCoreApplication::instance() != nullptr) {
        if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr ||
            xConnection() == nullptr) {
            std::fputs("Mirelume: the host's Qt application does not run widgets on X11; no editor\n",
                       stderr);
            return false;
        }
        return true;
    }
    if (!displayReachable()) {
        std::fputs("Mirelume: no X display to show the editor on (is DISPLAY set?)\n", stderr);
        return false;
    }
    // The embedding is X11 whatever QT_QPA_PLATFORM says ("-platform" wins over it). Qt sets the
    // process's C locale from the environment; the host's own choice is kept.
    const std::string hostLocale = std::setlocale(LC_ALL, nullptr);
    gOwnApplication = new QApplication(gArgc, gArgv);
    std::setlocale(LC_ALL, hostLocale.c_str());
    QApplication::setQuitOnLastWindowClosed(false);
    vst3::addModuleExitHook(&releaseAtModuleExit);
    if (xConnection() == nullptr) {
        std::fputs("Mirelume: Qt started without its X11 connection; no editor\n", stderr);
        return false;
    }
    return true;
}

xcb_connection_t* xConnection() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (app == nullptr) {
        return nullptr;
    }
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

void pumpEvents() {
    if (gPumping || gOwnApplication == nullptr || QCoreApplication::instance() != gOwnApplication) {
        return;
    }
    gPumping = true;
    QCoreApplication::processEvents(QEventLoop::AllEvents, kPumpBudgetMs);
    // Outside any event loop, deferred deletes only happen when asked for.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    gPumping = false;
}

void viewCreated() { ++gViews; }

void viewDestroyed() {
    if (gViews > 0) {
        --gViews;
    }
}

} // namespace vst3qt
