#pragma once
// The screen room of things the editor hangs from a widget: popovers, sheets, menus and dialogs.
// A widget may sit in a panel shown through a graphics proxy, and inside a plug-in in a host's
// window on any screen; these answers cross both, so a window opened from it lands on the screen
// the user sees the widget on, as a window of its own.
#include "kit/model/PopoverPlacement.h"

#include <QRect>

class QDialog;
class QWidget;

namespace MirelumeApp {

// The widget's bounds on the screen, in global pixels (through a graphics proxy when embedded).
QRect globalBounds(const QWidget* widget);
// The available area of the screen under the widget's centre (else the widget's own screen, else
// the primary one); an empty rectangle when there is no screen at all.
QRect availableRoom(const QWidget* widget);
// The real window the widget is seen in: its top-level, or, for a panel embedded in a graphics
// proxy, the window of the view showing it. A dialog or menu parented to a widget inside a proxy
// would otherwise be drawn into the scene instead of opening as a window.
QWidget* presentingWindow(QWidget* widget);

// Gives a window made without a parent (a menu, a dialog) to `owner` as a window of its own: a
// graphics proxy around the owner takes a child window into its scene the moment it is parented,
// unless it is told to let it be. Returns the window.
void attachOwnWindow(QWidget* window, QWidget* owner);
template <class Window> Window* ownWindow(Window* window, QWidget* owner) {
    attachOwnWindow(window, owner);
    return window;
}

// Where a sheet goes over `owner` (a window, or null for the primary screen): centred across it,
// wholly on its screen.
QRect sheetGeometry(const QWidget* owner, QSize wanted);

// Shows a dialog asked for from inside a popover (a file picker, a confirmation) as a popup
// stacked over it, centred over the editor's window and on its screen. A dialog window of its own
// would make Qt close every open popup first, and with them the content that asked for it (and
// the dialog, its child). A click outside it or Escape cancels it. Owned by `owner`.
void presentOverPopovers(QDialog* dialog, QWidget* owner);

PlacementRect toPlacement(const QRect& r);
QRect fromPlacement(const PlacementRect& r);

} // namespace MirelumeApp
