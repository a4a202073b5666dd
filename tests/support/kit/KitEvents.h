#pragma once
// Event delivery as the window system does it: every event is sent to the widget's QWindow (where
// the pointer registry's filter sits), with points in window coordinates and time stamps from the
// main queue's (fake) clock. Also: choosing a menu item and answering the typed-value dialog.
#include <QPointF>
#include <QString>
#include <Qt>

class QMenu;
class QWidget;
class QWindow;

namespace MirelumeApp {
class DesktopControlAffordances;
}

namespace MirelumeTest::KitEvents {

QWindow* windowOf(QWidget* widget);
// A point of `widget` in its window's coordinates.
QPointF windowPoint(QWidget* widget, QPointF local);
QPointF centreInWindow(QWidget* widget);

// A wheel event of whole or fractional lines (120 eighths of a degree per line). The functions
// return whether the window handled the event (by a widget or by the pointer registry).
bool wheelLines(QWindow* window, QPointF point, double linesY, double linesX = 0.0,
                Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// A trackpad-style event with a pixel delta in points.
bool wheelPixels(QWindow* window, QPointF point, QPointF pixels,
                 Qt::KeyboardModifiers modifiers = Qt::NoModifier);

bool press(QWindow* window, QPointF point, Qt::MouseButton button = Qt::LeftButton,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier);
bool release(QWindow* window, QPointF point, Qt::MouseButton button = Qt::LeftButton,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier);
bool move(QWindow* window, QPointF point, Qt::MouseButtons buttons = Qt::NoButton,
          Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Press and release of the right button.
void rightClick(QWindow* window, QPointF point, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// What the window system delivers for a double click: press, release, double-click, release.
void doubleClick(QWindow* window, QPointF point, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Key press and release; true if the press was accepted.
bool key(QWindow* window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
         const QString& text = {});

// Triggers the enabled item with exactly this text and closes the menu; false when there is none.
bool chooseMenuItem(QMenu* menu, const QString& text);
// Types into the open typed-value dialog and presses "Set" (or "Cancel"); false when none is open.
bool answerTypedValue(MirelumeApp::DesktopControlAffordances& affordances, const QString& text,
                      bool set = true);

} // namespace MirelumeTest::KitEvents
