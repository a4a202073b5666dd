#pragma once
// The one Qt application of the editor benchmarks (offscreen, with the kit's fonts): every
// benchmark file of the program shares it, as Qt allows a single application object per process.
#include "kit/KitFonts.h"

#include <QApplication>
#include <QEvent>

// Lays out every widget whose layout was asked for, as the event loop would before painting.
inline void settleLayouts() { QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest); }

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
