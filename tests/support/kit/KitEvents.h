#pragma once
// Event delivery as the window system does it: every event goes to the widget's QWindow (where the
// pointer registry's filter sits), with points in window coordinates and time stamps from the main
// queue's (fake) clock. Mouse and key events take the window system's own road into Qt, so Qt makes
// double clicks from the time stamps as it does for a real mouse. Also: choosing a menu item and
// answering the typed-value dialog.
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

// A press never merges with the one before into a double click (its time stamp moves on if needed).
void press(QWindow* window, QPointF point, Qt::MouseButton button = Qt::LeftButton,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void release(QWindow* window, QPointF point, Qt::MouseButton button = Qt::LeftButton,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// A move with the buttons currently held.
void move(QWindow* window, QPointF point, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Press and release of the right button.
void rightClick(QWindow* window, QPointF point, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Two clicks within the double-click interval; widgets see press, release, double-click, release.
// The second press's time stamp is `gapMs` after the first (within the interval).
void doubleClick(QWindow* window, QPointF point, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                 Qt::MouseButton button = Qt::LeftButton, int gapMs = 0);
// Key press and release.
void key(QWindow* window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
         const QString& text = {});

// Triggers the enabled item with exactly this text (as set, or as the menu shows it) and closes the
// menu; false when there is none.
bool chooseMenuItem(QMenu* menu, const QString& text);
// Types into the open typed-value dialog and presses "Set" (or "Cancel"); false when none is open.
bool answerTypedValue(MirelumeApp::DesktopControlAffordances& affordances, const QString& text,
                      bool set = true);

} // namespace MirelumeTest::KitEvents
