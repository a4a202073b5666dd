/*
 * Puts the application's notices and questions on screen as Qt message boxes, holding notices back
 * while there is no parent window. show() collects early notices in held_, and setParent() moves
 * that list into one queued call that opens them as non-modal boxes. Once a parent is set, a
 * notice blocks its caller until it is answered; a question blocks with or without one.
 */
#include "AppMessages.h"

#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace mirelume::app {

void QtAppMessages::setParent(QWidget* parent) {
    parent_ = parent;
    if (!parent_ || held_.empty()) return;
    // Queued, so the boxes come up after the window has been shown, on top of it.
    QMetaObject::invokeMethod(
        parent_,
        [window = QPointer<QWidget>(parent_), held = std::exchange(held_, {})] {
            // The QPointer becomes null if the window is destroyed before the queued call runs.
            if (!window) return;
            for (const auto& [text, title] : held) {
                auto* box = new QMessageBox(QMessageBox::Information, QString::fromStdString(title),
                                            QString::fromStdString(text), QMessageBox::Ok, window);
                // Nothing waits for these boxes, so each deletes itself when closed.
                box->setAttribute(Qt::WA_DeleteOnClose);
                box->setWindowModality(Qt::NonModal);
                box->show();
            }
        },
        Qt::QueuedConnection);
}

void QtAppMessages::show(const std::string& text, const std::string& title) {
    if (!parent_) {
        held_.emplace_back(text, title);
        return;
    }
    QMessageBox::information(parent_, QString::fromStdString(title), QString::fromStdString(text));
}

bool QtAppMessages::askYesNo(const std::string& text, const std::string& title) {
    // No is the default button, so a stray Enter does not agree.
    return QMessageBox::question(parent_, QString::fromStdString(title), QString::fromStdString(text),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

} // namespace mirelume::app
