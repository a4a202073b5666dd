#include "kit/DesktopPointerRegistry.h"

#include "kit/ProxyCrossing.h"
#include "kit/model/DesktopControlProbe.h"

#include <QEvent>
#include <QGraphicsProxyWidget>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

namespace MirelumeApp {
namespace {

class WindowFilter;

struct Entry {
    DesktopPointerBeacon* beacon;
    QPointer<QWindow> window;
};

// Main thread only, like every widget.
struct Registry {
    std::vector<Entry> entries; // registration order
    std::map<QWindow*, WindowFilter*> filters;
};

Registry& registry() {
    static Registry r;
    return r;
}

void refreshFilters();

class WindowFilter final : public QObject {
public:
    explicit WindowFilter(QWindow* window) : QObject(window), window_(window) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_) return false;
        const auto type = event->type();
        if (type == QEvent::Wheel) {
            auto* wheel = static_cast<QWheelEvent*>(event);
            auto* b = DesktopPointerRegistry::beacon(window_, wheel->position());
            if (!b) return false;
            // In a cut popover or sheet the wheel scrolls it; the control under the pointer stays.
            if (QAbstractScrollArea* area = DesktopPointerRegistry::wheelScrollTarget(b->control(), wheel)) {
                QCoreApplication::sendEvent(area->verticalScrollBar(), wheel);
                return true;
            }
            report(b, 22, wheel->position());
            if (b->onScroll) b->onScroll(wheel);
            return true;
        }
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::RightButton) return false;
            auto* b = DesktopPointerRegistry::beacon(window_, mouse->position());
            if (!b) return false;
            // Qt follows the second press of a double click with a double-click event; the press
            // was routed already, so the extra event is only kept from the widgets.
            if (type == QEvent::MouseButtonDblClick) return true;
            report(b, 3, mouse->position());
            if (b->onContextMenu) b->onContextMenu(mouse, b->control());
            return true;
        }
        return false;
    }

private:
    static void report(const DesktopPointerBeacon* b, int type, QPointF p) {
        if (!DesktopControlProbe::enabled()) return;
        char buf[96];
        std::snprintf(buf, sizeof buf, " type=%d pt=(%d,%d)", type, static_cast<int>(p.x()),
                      static_cast<int>(p.y()));
        DesktopControlProbe::send("CTLROUTE label=" + b->label.toStdString() + buf);
    }

    QPointer<QWindow> window_;
};

void refreshFilters() {
    auto& r = registry();
    std::map<QWindow*, bool> wanted;
    for (const auto& e : r.entries)
        if (e.window) wanted[e.window.data()] = true;
    for (auto it = r.filters.begin(); it != r.filters.end();) {
        if (!wanted.count(it->first)) {
            // Later, not now: the last beacon may go from inside the filter's own handler.
            it->first->removeEventFilter(it->second);
            it->second->deleteLater();
            it = r.filters.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& entry : wanted) {
        // A plain variable: clang 14 cannot capture a structured binding in a lambda.
        auto* const window = entry.first;
        if (r.filters.count(window)) continue;
        auto* filter = new WindowFilter(window);
        r.filters[window] = filter;
        // The filter is the window's child and goes with it; forget it then.
        QObject::connect(window, &QObject::destroyed, filter, [window, filter] {
            auto& filters = registry().filters;
            if (auto found = filters.find(window); found != filters.end() && found->second == filter)
                filters.erase(found);
        });
    }
}

bool shownInWindow(const QWidget* w) {
    // isVisible covers hidden ancestors up to the top-level; an embedded panel's top-level counts
    // as shown only while its proxy is, and the view showing it is shown in turn.
    if (!w->isVisible()) return false;
    const QWidget* top = w->window();
    if (auto* proxy = top->graphicsProxyWidget()) {
        if (!proxy->isVisible()) return false;
        const QGraphicsView* view = viewEmbedding(top);
        return view && shownInWindow(view);
    }
    return true;
}

// A rectangle of the widget's coordinates cut to the widget and to each ancestor, in the
// coordinates of its top-level. One walk up the parents, moving the rectangle into each parent's
// coordinates (no repeated mapTo).
QRectF clippedInTopLevel(const QWidget* w, QRectF r) {
    r = r.intersected(QRectF(QPointF(0, 0), QSizeF(w->size())));
    if (r.isEmpty()) return {};
    for (const QWidget* cur = w; !cur->isWindow() && cur->parentWidget(); cur = cur->parentWidget()) {
        r.translate(cur->pos());
        r = r.intersected(QRectF(QPointF(0, 0), QSizeF(cur->parentWidget()->size())));
        if (r.isEmpty()) return {};
    }
    return r;
}

// A rectangle of the widget's coordinates in the window it appears in, cut by everything on the
// way. A panel shown through a graphics proxy continues in the viewport of the view showing it,
// which may itself sit in a panel shown through another proxy (the effects dock inside the
// particles column): each crossing maps through its proxy's scene and its view, then goes on up.
QRectF windowRect(const QWidget* w, const QRectF& local) {
    const QRectF r = clippedInTopLevel(w, local);
    if (r.isEmpty()) return {};
    const QWidget* top = w->window();
    auto* proxy = top->graphicsProxyWidget();
    if (!proxy) return r;
    auto* view = viewEmbedding(top);
    if (!view) return {};
    // Top-level coordinates are the proxy's item coordinates.
    const QRectF inScene = proxy->sceneTransform().mapRect(r);
    const QRectF inViewport = view->viewportTransform().mapRect(inScene);
    return windowRect(view->viewport(), inViewport);
}

} // namespace

DesktopPointerBeacon::DesktopPointerBeacon(QWidget* control) : QObject(control), control_(control) {
    control->installEventFilter(this);
    syncWindow();
}

DesktopPointerBeacon::~DesktopPointerBeacon() {
    auto& entries = registry().entries;
    const auto before = entries.size();
    entries.erase(
        std::remove_if(entries.begin(), entries.end(), [this](const Entry& e) { return e.beacon == this; }),
        entries.end());
    if (entries.size() != before) refreshFilters();
}

bool DesktopPointerBeacon::eventFilter(QObject* watched, QEvent* event) {
    if (watched == control_) {
        switch (event->type()) {
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::ParentChange:
                syncWindow();
                break;
            default:
                break;
        }
    }
    return false;
}

void DesktopPointerBeacon::syncWindow() {
    QWindow* window = DesktopPointerRegistry::windowOf(control_);
    auto& entries = registry().entries;
    auto it =
        std::find_if(entries.begin(), entries.end(), [this](const Entry& e) { return e.beacon == this; });
    if (window) {
        if (it == entries.end())
            entries.push_back({this, window});
        else if (it->window != window)
            it->window = window;
        else
            return;
    } else {
        if (it == entries.end()) return;
        entries.erase(it);
    }
    refreshFilters();
}

namespace DesktopPointerRegistry {

namespace {
constexpr const char* kWheelScrolls = "qvWheelScrolls";
}

void letWheelScroll(QWidget* window) {
    if (window) window->setProperty(kWheelScrolls, true);
}

QAbstractScrollArea* wheelScrollTarget(const QWidget* control, const QWheelEvent* wheel) {
    if (!control || !control->window()->property(kWheelScrolls).toBool()) return nullptr;
    const int delta =
        wheel ? (wheel->pixelDelta().y() != 0 ? wheel->pixelDelta().y() : wheel->angleDelta().y()) : 0;
    QAbstractScrollArea* scrolling = nullptr;
    for (QWidget* w = control->parentWidget(); w && !w->isWindow(); w = w->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(w);
        if (!area) continue;
        const QScrollBar* bar = area->verticalScrollBar();
        if (bar->maximum() <= bar->minimum()) continue;
        // The innermost area that can still move this way; else the innermost that scrolls at all.
        const bool moves = delta < 0 ? bar->value() < bar->maximum() : bar->value() > bar->minimum();
        if (moves) return area;
        if (!scrolling) scrolling = area;
    }
    return scrolling;
}

QWindow* windowOf(const QWidget* widget) {
    if (!widget) return nullptr;
    const QWidget* top = widget->window();
    if (top->graphicsProxyWidget()) {
        auto* view = viewEmbedding(top);
        return view ? windowOf(view) : nullptr;
    }
    return top->windowHandle();
}

QRectF clippedWindowRect(const QWidget* widget) {
    if (!widget) return {};
    return windowRect(widget, QRectF(QPointF(0, 0), QSizeF(widget->size())));
}

DesktopPointerBeacon* beacon(QWindow* window, QPointF point) {
    if (!window) return nullptr;
    DesktopPointerBeacon* candidate = nullptr;
    qreal best = 0.0;
    for (const auto& e : registry().entries) {
        if (e.window != window || !shownInWindow(e.beacon->control())) continue;
        const QRectF r = clippedWindowRect(e.beacon->control());
        if (r.isEmpty() || !r.contains(point)) continue;
        const qreal area = r.width() * r.height();
        if (!candidate || area < best) {
            candidate = e.beacon;
            best = area;
        }
    }
    return candidate;
}

std::vector<std::string> geometryLines() {
    std::vector<std::string> lines;
    const auto screens = QGuiApplication::screens();
    if (screens.isEmpty()) return lines;
    const qreal top = screens.first()->geometry().top();
    char buf[320];
    for (const auto& e : registry().entries) {
        if (!e.window) continue;
        const QRect frame = e.window->frameGeometry();
        std::snprintf(buf, sizeof buf, "CTLWIN x=%.0f y=%.0f w=%.0f h=%.0f", double(frame.x()),
                      double(frame.y() - top), double(frame.width()), double(frame.height()));
        lines.emplace_back(buf);
        break;
    }
    for (const auto& e : registry().entries) {
        if (!e.window || !shownInWindow(e.beacon->control())) continue;
        const QRectF r = clippedWindowRect(e.beacon->control());
        if (r.isEmpty()) continue;
        const QPointF origin(e.window->mapToGlobal(QPoint(0, 0)));
        const QRectF s = r.translated(origin);
        const double y = s.top() - top;
        std::snprintf(
            buf, sizeof buf,
            "CTLGEO label=%s x=%.1f y=%.1f w=%.1f h=%.1f cx=%.0f cy=%.0f wx=%.1f wy=%.1f default=%.4f",
            e.beacon->label.toStdString().c_str(), s.left(), y, s.width(), s.height(), s.center().x(),
            y + s.height() / 2.0, r.center().x(), r.center().y(), double(e.beacon->resetTarget));
        lines.emplace_back(buf);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::size_t registeredCount() { return registry().entries.size(); }

bool windowHasFilter(const QWindow* window) {
    return registry().filters.count(const_cast<QWindow*>(window)) != 0;
}

} // namespace DesktopPointerRegistry
} // namespace MirelumeApp
