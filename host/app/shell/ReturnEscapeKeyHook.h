#pragma once
// Return and Escape pressed on a focused control that is not a text field go to that control's own
// key handling before anything else: no application shortcut takes them, so a button, list or the
// editor's own controls answer them as their users expect. Text fields keep their usual handling,
// and keys with modifiers (other than the keypad's) are left to the application.
#include <QObject>

class QCoreApplication;
class QKeyEvent;

namespace mirelume::app {

class ReturnEscapeKeyHook final : public QObject {
public:
    explicit ReturnEscapeKeyHook(QObject* parent = nullptr) : QObject(parent) {}

    // Whether a key event aimed at `target` is one the hook delivers itself.
    static bool Takes(const QObject* target, const QKeyEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool delivering_ = false;
};

// Installs the hook on the application (owned by it).
void InstallReturnEscapeKeyHook(QCoreApplication* application);

} // namespace mirelume::app
