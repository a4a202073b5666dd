#pragma once
// Scroll-wheel and right-click routing for the editor's controls. Each control carries a beacon;
// every window that holds beacons gets an event filter on its QWindow, which sees wheel events and
// right-button presses before Qt hands them to a widget, finds the beacon under the pointer (the
// smallest visible one) and gives it the event. Routed events are consumed, so nothing else under
// the pointer reacts to them. Left presses, drags and keys pass untouched.
//
// The registry is scoped to the editor's own windows: a window's filter goes with its last beacon
// or with the window, and beacons are held weakly (a destroyed control is forgotten), so inside a
// plug-in nothing of ours stays on the host's event path once the editor is gone.
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <functional>
#include <vector>

class QAbstractScrollArea;
class QMouseEvent;
class QWheelEvent;
class QWidget;
class QWindow;

namespace MirelumeApp {

class DesktopPointerBeacon final : public QObject {
public:
    // Attaches to `control` (and is destroyed with it). The beacon's area is the control's frame.
    explicit DesktopPointerBeacon(QWidget* control);
    ~DesktopPointerBeacon() override;

    QWidget* control() const { return control_; }

    QString label;
    float resetTarget = 0.0f;
    std::function<void(QWheelEvent*)> onScroll;
    std::function<void(QMouseEvent*, QWidget* control)> onContextMenu;

    // Re-reads which window the control is in (the beacon does this itself on show, hide and
    // re-parenting; call it after embedding a panel in a graphics proxy).
    void syncWindow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* control_;
};

namespace DesktopPointerRegistry {

// The part of the widget visible in the window it appears in, in that window's coordinates
// (device-independent pixels); empty when nothing shows. Every ancestor clips; a panel shown
// through a QGraphicsProxyWidget is mapped through the proxy and its view.
QRectF clippedWindowRect(const QWidget* widget);
// The QWindow a widget appears in (through a graphics proxy's view when embedded), or null.
QWindow* windowOf(const QWidget* widget);

// Marks a popover's or sheet's window: there a wheel over content that can scroll scrolls it,
// instead of stepping the control under the pointer (which the user may not even see whole).
void letWheelScroll(QWidget* window);
// The scrolling area around `control` that a wheel over it scrolls instead of stepping it (only in
// a marked window), or null: the innermost one that can still move the wheel's way, else the
// innermost that scrolls at all.
QAbstractScrollArea* wheelScrollTarget(const QWidget* control, const QWheelEvent* wheel);

// The beacon that receives events at a point of a window, or null.
DesktopPointerBeacon* beacon(QWindow* window, QPointF windowPoint);

// The control-geometry dump: CTLGEO lines then the CTLWIN line, sorted as text.
std::vector<std::string> geometryLines();

// For tests and diagnostics.
std::size_t registeredCount();
bool windowHasFilter(const QWindow* window);

} // namespace DesktopPointerRegistry
} // namespace MirelumeApp
