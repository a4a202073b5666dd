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

namespace MirelumeTest::KitEvents {
namespace {

ulong stamp() { return static_cast<ulong>(foundation::uptime() / 1'000'000); }

bool deliver(QWindow* window, QInputEvent& event) {
    event.setTimestamp(stamp());
    event.setAccepted(false);
    const bool handled = QCoreApplication::sendEvent(window, &event);
    return handled || event.isAccepted();
}

bool mouse(QWindow* window, QEvent::Type type, QPointF point, Qt::MouseButton button,
           Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    QMouseEvent e(type, point, point, window->mapToGlobal(point), button, buttons, modifiers);
    return deliver(window, e);
}

} // namespace

QWindow* windowOf(QWidget* widget) { return widget->window()->windowHandle(); }

QPointF windowPoint(QWidget* widget, QPointF local) {
    return QPointF(widget->mapTo(widget->window(), QPoint(0, 0))) + local;
}

QPointF centreInWindow(QWidget* widget) {
    return windowPoint(widget, QPointF(widget->width() / 2.0, widget->height() / 2.0));
}

bool wheelLines(QWindow* window, QPointF point, double linesY, double linesX,
                Qt::KeyboardModifiers modifiers) {
    const QPoint angle(qRound(linesX * 120), qRound(linesY * 120));
    QWheelEvent e(point, window->mapToGlobal(point), QPoint(), angle, Qt::NoButton, modifiers,
                  Qt::NoScrollPhase, false);
    return deliver(window, e);
}

bool wheelPixels(QWindow* window, QPointF point, QPointF pixels, Qt::KeyboardModifiers modifiers) {
    const QPoint px = pixels.toPoint();
    QWheelEvent e(point, window->mapToGlobal(point), px, px, Qt::NoButton, modifiers, Qt::ScrollUpdate,
                  false);
    return deliver(window, e);
}

bool press(QWindow* window, QPointF point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    return mouse(window, QEvent::MouseButtonPress, point, button, button, modifiers);
}

bool release(QWindow* window, QPointF point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    return mouse(window, QEvent::MouseButtonRelease, point, button, Qt::NoButton, modifiers);
}

bool move(QWindow* window, QPointF point, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    return mouse(window, QEvent::MouseMove, point, Qt::NoButton, buttons, modifiers);
}

void rightClick(QWindow* window, QPointF point, Qt::KeyboardModifiers modifiers) {
    press(window, point, Qt::RightButton, modifiers);
    release(window, point, Qt::RightButton, modifiers);
}

void doubleClick(QWindow* window, QPointF point, Qt::KeyboardModifiers modifiers) {
    press(window, point, Qt::LeftButton, modifiers);
    release(window, point, Qt::LeftButton, modifiers);
    mouse(window, QEvent::MouseButtonDblClick, point, Qt::LeftButton, Qt::LeftButton, modifiers);
    release(window, point, Qt::LeftButton, modifiers);
}

bool key(QWindow* window, int k, Qt::KeyboardModifiers modifiers, const QString& text) {
    QKeyEvent down(QEvent::KeyPress, k, modifiers, text);
    const bool accepted = deliver(window, down);
    QKeyEvent up(QEvent::KeyRelease, k, modifiers, text);
    deliver(window, up);
    return accepted;
}

bool chooseMenuItem(QMenu* menu, const QString& text) {
    if (!menu) return false;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() || action->text() != text) continue;
        if (!action->isEnabled()) return false;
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
    for (QAbstractButton* b : box->buttons())
        if (b->text() == (set ? QStringLiteral("Set") : QStringLiteral("Cancel"))) {
            b->click();
            QApplication::processEvents();
            return true;
        }
    return false;
}

} // namespace MirelumeTest::KitEvents
