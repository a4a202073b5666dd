#pragma once
// The one Qt application of the editor benchmarks (offscreen, with the kit's fonts): every
// benchmark file of the program shares it, as Qt allows a single application object per process.
#include "kit/KitFonts.h"

#include <QApplication>

inline QApplication& benchApplication() {
    static int argc = 1;
    static char name[] = "mirelume_editor_bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: a static application would be torn down after Qt's own statics at exit,
    // which crashed the program once every benchmark had run.
    static QApplication* a = new QApplication(argc, argv);
    static const bool fonts = MirelumeApp::loadKitFonts();
    (void)fonts;
    return *a;
}
