/*
 * Watches key presses on the native window that shows an overlay, by way of an event filter. A
 * press is first offered to the focused text field as an editing shortcut, then to the Escape
 * action; one that neither takes carries on to the window. The filter is moved when the catcher is
 * reparented, shown or given a new window handle.
 */
#include "kit/QvKeyCatchers.h"

#include "kit/ProxyCrossing.h"

#include <QApplication>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWindow>

namespace MirelumeApp {

namespace QvTextEditKeys {

KeyModifiers modifiersOf(Qt::KeyboardModifiers m) {
    return {.shift = m.testFlag(Qt::ShiftModifier),
            .control = m.testFlag(Qt::MetaModifier),
            .option = m.testFlag(Qt::AltModifier),
            .command = m.testFlag(Qt::ControlModifier)};
}

QWidget* hostWindowOf(const QWidget* widget) {
    QWidget* top = widget ? widget->window() : nullptr;
    while (top) {
        // Each turn steps out of one embedded panel, so nested panels resolve to the outermost
        // window.
        QGraphicsView* view = viewEmbedding(top);
        if (!view) break;
        top = view->window();
    }
    return top;
}

namespace {

// A template, because the three edit classes share these calls by name but have no common base
// that declares them. The result is true even if the call changed nothing, such as an undo with no
// history, so the key still counts as taken.
template <class Edit> bool send(Edit* edit, TextEditAction action) {
    switch (action) {
        case TextEditAction::paste:
            edit->paste();
            break;
        case TextEditAction::copy:
            edit->copy();
            break;
        case TextEditAction::cut:
            edit->cut();
            break;
        case TextEditAction::selectAll:
            edit->selectAll();
            break;
        case TextEditAction::undo:
            edit->undo();
            break;
        case TextEditAction::redo:
            edit->redo();
            break;
    }
    return true;
}

} // namespace

bool perform(const QKeyEvent& event, const QWidget* window) {
    if (!window) return false;
    QWidget* focus = QApplication::focusWidget();
    // Both sides are resolved through their embedding views, so a field and a catcher in different
    // panels of one window still match.
    if (!focus || hostWindowOf(focus) != hostWindowOf(window)) return false;
    auto* line = qobject_cast<QLineEdit*>(focus);
    auto* text = qobject_cast<QTextEdit*>(focus);
    auto* plain = qobject_cast<QPlainTextEdit*>(focus);
    if (!line && !text && !plain) return false;

    // Letters arrive as their upper-case key codes whatever Shift or Caps Lock say.
    const int key = event.key();
    if (key < Qt::Key_A || key > Qt::Key_Z) return false;
    // The offset from Key_A picks the lower-case letter: Key_C is 2 past it and becomes 'c'.
    const auto action =
        textEditAction(modifiersOf(event.modifiers()), U'a' + static_cast<char32_t>(key - Qt::Key_A));
    if (!action) return false;
    if (line) return send(line, *action);
    if (text) return send(text, *action);
    return send(plain, *action);
}

} // namespace QvTextEditKeys

QvEscapeKeyCatcher::QvEscapeKeyCatcher(std::function<void()> onEscape, QWidget* parent)
    : QWidget(parent), onEscape_(std::move(onEscape)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    resize(0, 0);
    attach();
}

QvEscapeKeyCatcher::~QvEscapeKeyCatcher() { detach(); }

bool QvEscapeKeyCatcher::performKeyEquivalent(const QKeyEvent& event) {
    if (QvTextEditKeys::perform(event, this)) return true;
    if (event.key() != Qt::Key_Escape) return false;
    if (!escapeCloses(QvTextEditKeys::modifiersOf(event.modifiers()),
                      event.modifiers().testFlag(Qt::KeypadModifier)))
        return false;
    if (!onEscape_) return false;
    // The action may take this catcher out of the tree (and delete it): call a copy.
    const auto onEscape = onEscape_;
    // The catcher may be gone once this returns, so no member may be touched after it.
    onEscape();
    return true;
}

bool QvEscapeKeyCatcher::event(QEvent* e) {
    switch (e->type()) {
        case QEvent::ParentChange:
            detach();
            attach();
            break;
        case QEvent::Show:
        case QEvent::WinIdChange:
            // The window may have had no native handle at an earlier attempt; if the same one is
            // already watched, this does nothing.
            attach();
            break;
        default:
            break;
    }
    return QWidget::event(e);
}

bool QvEscapeKeyCatcher::eventFilter(QObject* watched, QEvent* e) {
    if (watched == watched_ && e->type() == QEvent::KeyPress)
        return performKeyEquivalent(*static_cast<QKeyEvent*>(e));
    return QWidget::eventFilter(watched, e);
}

void QvEscapeKeyCatcher::setWatching(bool watching) {
    watching_ = watching;
    // Installed again rather than kept: the window asks its newest filter first.
    detach();
    attach();
}

void QvEscapeKeyCatcher::attach() {
    // With watching off, setWatching amounts to a plain detach, and later show or reparent events
    // cannot switch it back on.
    if (!watching_) return;
    QWidget* host = QvTextEditKeys::hostWindowOf(this);
    QWindow* window = host ? host->windowHandle() : nullptr;
    // Leaving an unchanged window alone keeps this filter's place in the order; installing it
    // again would move it to the front.
    if (window == watched_) return;
    detach();
    if (!window) return;
    watched_ = window;
    window->installEventFilter(this);
}

void QvEscapeKeyCatcher::detach() {
    // The guarded pointer turns null when the window is destroyed, so there may be nothing to
    // remove the filter from.
    if (watched_) watched_->removeEventFilter(this);
    watched_ = nullptr;
}

} // namespace MirelumeApp
