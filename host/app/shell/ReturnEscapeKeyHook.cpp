#include "ReturnEscapeKeyHook.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace mirelume::app {
namespace {

bool IsTextField(const QObject* target) {
    if (qobject_cast<const QLineEdit*>(target) || qobject_cast<const QTextEdit*>(target) ||
        qobject_cast<const QPlainTextEdit*>(target) || qobject_cast<const QAbstractSpinBox*>(target))
        return true;
    const auto* combo = qobject_cast<const QComboBox*>(target);
    return combo && combo->isEditable();
}

} // namespace

bool ReturnEscapeKeyHook::Takes(const QObject* target, const QKeyEvent& event) {
    if (!target || !target->isWidgetType() || IsTextField(target)) return false;
    // The keypad flag only says where the key sits; Enter on the keypad counts as Return.
    if ((event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    const int key = event.key();
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
}

bool ReturnEscapeKeyHook::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress) return false;
    if (!Takes(watched, *static_cast<QKeyEvent*>(event))) return false;
    if (type == QEvent::ShortcutOverride) {
        // Accepting the override keeps the key from every shortcut, also while the key press is
        // being delivered below (Qt asks again for a key press it did not receive from the system).
        event->accept();
        return true;
    }
    if (delivering_) return false;
    // Straight to the control; what it leaves unhandled travels up its parents as usual.
    delivering_ = true;
    QCoreApplication::sendEvent(watched, event);
    delivering_ = false;
    // Reported as handled, so the key is not offered to the parents a second time.
    event->accept();
    return true;
}

void InstallReturnEscapeKeyHook(QCoreApplication* application) {
    if (!application) return;
    application->installEventFilter(new ReturnEscapeKeyHook(application));
}

} // namespace mirelume::app
