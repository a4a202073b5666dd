#pragma once
// Keyboard handling for editor overlays. `QvEscapeKeyCatcher` is an invisible widget an overlay
// puts into its tree: while it is there, it watches its window's key presses before the focused
// widget sees them, hands the standard editing shortcuts to the focused text field
// (`QvTextEditKeys`), and turns Escape pressed alone into the overlay's close action.
//
// The rules name Command, Control and Option as the editor's home platform does; on Qt they are
// Ctrl, Meta and Alt. Qt does not report Caps Lock as a modifier, so Caps Lock cannot hold Escape
// back here.
#include "kit/model/KeyCatcherRules.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QKeyEvent;
class QWindow;

namespace MirelumeApp {

namespace QvTextEditKeys {

// The four modifiers the rules look at: Command = Ctrl, Control = Meta, Option = Alt.
KeyModifiers modifiersOf(Qt::KeyboardModifiers modifiers);
// The window an embedded widget really sits in (through the graphics views that show it).
QWidget* hostWindowOf(const QWidget* widget);
// Performs an editing shortcut on the line edit or text edit that has focus in `window`; false
// (nothing done) when the key is not a shortcut or focus is elsewhere.
bool perform(const QKeyEvent& event, const QWidget* window);

} // namespace QvTextEditKeys

class QvEscapeKeyCatcher final : public QWidget {
public:
    explicit QvEscapeKeyCatcher(std::function<void()> onEscape, QWidget* parent = nullptr);
    ~QvEscapeKeyCatcher() override;

    // The overlay's current close action replaces the one it was made with.
    void setOnEscape(std::function<void()> onEscape) { onEscape_ = std::move(onEscape); }
    // Whether it is watching a window's keys.
    bool active() const { return !watched_.isNull(); }
    // An overlay that comes and goes can keep one catcher: switched off it watches nothing;
    // switched on it watches its window again, before every catcher switched on or made earlier.
    void setWatching(bool watching);
    bool watching() const { return watching_; }

    // Editing shortcuts first, then Escape; true when the key was taken.
    bool performKeyEquivalent(const QKeyEvent& event);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void attach();
    void detach();

    std::function<void()> onEscape_;
    QPointer<QWindow> watched_;
    bool watching_ = true;
};

} // namespace MirelumeApp
