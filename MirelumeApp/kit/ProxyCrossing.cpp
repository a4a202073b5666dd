/*
 * Follows a top-level widget to its graphics proxy, the proxy's scene and that scene's first view,
 * returning null at the first link that is missing.
 */
#include "kit/ProxyCrossing.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QWidget>

namespace MirelumeApp {

QGraphicsView* viewEmbedding(const QWidget* top) {
    if (!top) return nullptr;
    const QGraphicsProxyWidget* proxy = top->graphicsProxyWidget();
    if (!proxy || proxy->widget() != top) return nullptr;
    const QGraphicsScene* scene = proxy->scene();
    if (!scene) return nullptr;
    const auto views = scene->views();
    return views.isEmpty() ? nullptr : views.first();
}

} // namespace MirelumeApp
