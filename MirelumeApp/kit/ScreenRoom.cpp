#include "kit/ScreenRoom.h"

#include "kit/ProxyCrossing.h"

#include <QGraphicsView>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace MirelumeApp {

QRect globalBounds(const QWidget* widget) {
    if (!widget) return {};
    // Both corners mapped: a panel shown scaled through a proxy is smaller on screen than its size.
    const QPoint topLeft = widget->mapToGlobal(QPoint(0, 0));
    const QPoint bottomRight = widget->mapToGlobal(QPoint(widget->width(), widget->height()));
    return QRect(topLeft, QSize(std::max(0, bottomRight.x() - topLeft.x()),
                                std::max(0, bottomRight.y() - topLeft.y())));
}

QRect availableRoom(const QWidget* widget) {
    QScreen* screen = nullptr;
    if (widget) {
        screen = QGuiApplication::screenAt(globalBounds(widget).center());
        if (!screen) screen = widget->screen();
    }
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QWidget* presentingWindow(QWidget* widget) {
    QWidget* top = widget ? widget->window() : nullptr;
    // Panels may nest proxies (a fitted panel inside a cover inside a fitted arrangement).
    for (int depth = 0; top && depth < 8; ++depth) {
        QGraphicsView* view = viewEmbedding(top);
        if (!view) break;
        top = view->window();
    }
    return top;
}

PlacementRect toPlacement(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

QRect fromPlacement(const PlacementRect& r) { return QRect(r.x, r.y, r.width, r.height); }

} // namespace MirelumeApp
