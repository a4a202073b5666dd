/*
 * Sends wheel, mouse and key input to a QWindow, and drives menus and the typed-value dialog
 * through their own widgets. Wheel events are sent directly, so their handling can be reported to
 * the caller, while mouse and key events enter through Qt's input handlers and the event loop is
 * then run. The mouse helpers share a clock offset, the last press's stamp and the set of held
 * buttons. That state lives as long as the process, so a press left without a release keeps its
 * button held for the events that follow, even in a later test.
 */
#include "KitEvents.h"

#include "kit/DesktopControlAffordances.h"

#include "foundation/MainQueue.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <QGuiApplication>
#include <QStyleHints>
#include <QtTest/QTest>

namespace MirelumeTest::KitEvents {
namespace {

// Time stamps follow the main queue's (fake) clock. Presses that are not meant as a double click are
// moved past the double-click interval after the last one, so a test's separate clicks stay apart.
std::int64_t clockOffsetMs = 0;
// Far enough back that the first press is not mistaken for a second one: at time 0 it already lies
// 1'000'000 ms after this value.
std::int64_t lastPressMs = -1'000'000;

// Event stamps are in milliseconds, so the uptime is scaled down before the offset is added.
std::int64_t nowMs() { return foundation::uptime() / 1'000'000 + clockOffsetMs; }

// Gives a press its stamp and remembers it for the next one. Every press must come through here,
// or the next separate click is measured from the wrong press.
std::int64_t pressStamp(bool mayDoubleClick) {
    std::int64_t t = nowMs();
    const std::int64_t interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    if (!mayDoubleClick && t - lastPressMs <= interval) {
        // Moves the clock to one millisecond past the interval. With the last press at 1000, an
        // interval of 400 and a time of 1100, the offset grows by 301 and the press is stamped
        // 1401. The offset stays, so the release and moves that follow are not stamped earlier
        // than their press.
        clockOffsetMs += lastPressMs + interval + 1 - t;
        t = nowMs();
    }
    lastPressMs = t;
    return t;
}

bool deliver(QWindow* window, QInputEvent& event) {
    event.setTimestamp(static_cast<ulong>(nowMs()));
    // Qt events start out accepted, so without this the result would be true even when nothing
    // took the event.
    event.setAccepted(false);
    const bool handled = QCoreApplication::sendEvent(window, &event);
    return handled || event.isAccepted();
}

// Mouse events take the window system's road (QGuiApplication makes double clicks from the time
// stamps and the interval, as it does for a real mouse).
Qt::MouseButtons heldButtons = Qt::NoButton;

void mouse(QWindow* window, QEvent::Type type, QPointF point, Qt::MouseButton button,
           Qt::KeyboardModifiers modifiers, std::int64_t stamp) {
    // Updated before the event goes out, because Qt's button state includes the button on its
    // press and no longer includes it on its release.
    if (type == QEvent::MouseButtonPress) heldButtons |= button;
    if (type == QEvent::MouseButtonRelease) heldButtons &= ~button;
    qt_handleMouseEvent(window, point, window->mapToGlobal(point), heldButtons, button, type, modifiers,
                        static_cast<int>(stamp));
    QCoreApplication::processEvents();
}

} // namespace

// Null until the top-level widget has a native window, so show the window before sending events to
// it.
QWindow* windowOf(QWidget* widget) { return widget->window()->windowHandle(); }

QPointF windowPoint(QWidget* widget, QPointF local) {
    // Only the widget's origin is mapped in whole points; adding the local point afterwards keeps
    // its fraction. An origin of (10, 20) and a local point of (2.5, 3) give (12.5, 23).
    return QPointF(widget->mapTo(widget->window(), QPoint(0, 0))) + local;
}

QPointF centreInWindow(QWidget* widget) {
    return windowPoint(widget, QPointF(widget->width() / 2.0, widget->height() / 2.0));
}

bool wheelLines(QWindow* window, QPointF point, double linesY, double linesX,
                Qt::KeyboardModifiers modifiers) {
    // Half a line becomes an angle of 60. The pixel delta stays empty and there is no scroll
    // phase, as with a plain mouse wheel.
    const QPoint angle(qRound(linesX * 120), qRound(linesY * 120));
    QWheelEvent e(point, window->mapToGlobal(point), QPoint(), angle, Qt::NoButton, modifiers,
                  Qt::NoScrollPhase, false);
    return deliver(window, e);
}

bool wheelPixels(QWindow* window, QPointF point, QPointF pixels, Qt::KeyboardModifiers modifiers) {
    // Deltas are rounded to whole pixels, so one of 0.4 arrives as 0. The same numbers serve as
    // pixel and angle delta.
    const QPoint px = pixels.toPoint();
    QWheelEvent e(point, window->mapToGlobal(point), px, px, Qt::NoButton, modifiers, Qt::ScrollUpdate,
                  false);
    return deliver(window, e);
}

void press(QWindow* window, QPointF point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    mouse(window, QEvent::MouseButtonPress, point, button, modifiers, pressStamp(false));
}

void release(QWindow* window, QPointF point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    mouse(window, QEvent::MouseButtonRelease, point, button, modifiers, nowMs());
}

void move(QWindow* window, QPointF point, Qt::KeyboardModifiers modifiers) {
    mouse(window, QEvent::MouseMove, point, Qt::NoButton, modifiers, nowMs());
}

void rightClick(QWindow* window, QPointF point, Qt::KeyboardModifiers modifiers) {
    press(window, point, Qt::RightButton, modifiers);
    release(window, point, Qt::RightButton, modifiers);
}

void doubleClick(QWindow* window, QPointF point, Qt::KeyboardModifiers modifiers, Qt::MouseButton button,
                 int gapMs) {
    mouse(window, QEvent::MouseButtonPress, point, button, modifiers, pressStamp(false));
    mouse(window, QEvent::MouseButtonRelease, point, button, modifiers, nowMs());
    // Advancing the offset, not just one stamp, keeps the second release from being stamped before
    // its press. The next press then uses pressStamp(true), which leaves this gap as it is.
    clockOffsetMs += gapMs;
    mouse(window, QEvent::MouseButtonPress, point, button, modifiers, pressStamp(true));
    mouse(window, QEvent::MouseButtonRelease, point, button, modifiers, nowMs());
}

void key(QWindow* window, int k, Qt::KeyboardModifiers modifiers, const QString& text) {
    qt_handleKeyEvent(window, QEvent::KeyPress, k, modifiers, text);
    qt_handleKeyEvent(window, QEvent::KeyRelease, k, modifiers, text);
    QCoreApplication::processEvents();
}

// Searches the menu's own entries in order, without descending into submenus.
bool chooseMenuItem(QMenu* menu, const QString& text) {
    if (!menu) return false;
    for (QAction* action : menu->actions()) {
        // The entry as written, or as the menu shows it (a model's "S&H" is stored as "S&&H").
        if (action->isSeparator() || (action->text() != text && action->iconText() != text)) continue;
        // A disabled match ends the search, so a later entry with the same text is not tried.
        if (!action->isEnabled()) return false;
        // Closed first, so the action runs with the menu already dismissed, even if it opens
        // something itself.
        menu->close();
        action->trigger();
        return true;
    }
    return false;
}

bool answerTypedValue(MirelumeApp::DesktopControlAffordances& affordances, const QString& text, bool set) {
    QDialog* dialog = affordances.typedValueDialog();
    if (!dialog || !dialog->isVisible()) return false;
    auto* field = dialog->findChild<QLineEdit*>(MirelumeApp::TypedValueDialogNames::field);
    auto* box = dialog->findChild<QDialogButtonBox*>();
    if (!field || !box) return false;
    field->setText(text);
    // The buttons are told apart by their visible text, so a renamed button makes this return
    // false, with the field already filled in.
    for (QAbstractButton* b : box->buttons())
        if (b->text() == (set ? QStringLiteral("Set") : QStringLiteral("Cancel"))) {
            b->click();
            QApplication::processEvents();
            return true;
        }
    return false;
}

} // namespace MirelumeTest::KitEvents
