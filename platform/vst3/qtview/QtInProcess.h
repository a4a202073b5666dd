#pragma once
// The one Qt application of the process, as a plug-in module sees it: the host's own when the host
// is a Qt program, else one this module starts on the host's UI thread and drives only from the
// host's run loop (it never runs an event loop of its own).
#include <xcb/xcb.h>

namespace vst3qt {

// Makes sure a QApplication on X11 exists. False (with one line on standard error) when there
// is no X display to reach, or the host's own Qt does not run on X11; nothing is created then.
bool ensureApplication();
// The X connection Qt uses (null before `ensureApplication` succeeded).
xcb_connection_t* xConnection();

// Lets Qt do what is due (window system events, timers, posted events, deferred deletes) within a
// small time budget. Does nothing when called from inside itself, or when the host's own Qt loop
// runs the application.
void pumpEvents();

// Views that exist; the application this module started is deleted at the module's last exit
// only while none does.
void viewCreated();
void viewDestroyed();

} // namespace vst3qt
