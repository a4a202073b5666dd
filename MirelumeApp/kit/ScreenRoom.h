#pragma once
// The screen room of things the editor hangs from a widget: popovers, sheets, menus and dialogs.
// A widget may sit in a panel shown through a graphics proxy, and inside a plug-in in a host's
// window on any screen; these answers cross both, so a window opened from it lands on the screen
// the user sees the widget on, as a window of its own.
#include "kit/model/PopoverPlacement.h"

#include <QRect>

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

PlacementRect toPlacement(const QRect& r);
QRect fromPlacement(const PlacementRect& r);

} // namespace MirelumeApp
