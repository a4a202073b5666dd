/*
 * Creates the application on the first call, loads the fonts into it and returns the same object
 * from then on.
 */
#include "KitTestApp.h"

#include "kit/KitFonts.h"

#include <QApplication>

namespace MirelumeTest {

QApplication& kitApp() {
    // Static because QApplication keeps references to argc and argv.
    static int argc = 1;
    static char name[] = "widget_kit_tests";
    static char* argv[] = {name, nullptr};
    // Must come before the constructor, which reads it; a platform already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = [] {
        auto* a = new QApplication(argc, argv);
        MirelumeApp::loadKitFonts();
        return a;
    }();
    return *app;
}

} // namespace MirelumeTest
