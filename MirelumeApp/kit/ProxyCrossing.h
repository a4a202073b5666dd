#pragma once
// Where a walk up the widget tree goes on from the top-level of a panel embedded in a graphics
// scene: the first view showing the proxy that embeds it. Every walk that crosses from a panel to
// the window showing it (environment lookups, the pointer registry, key catchers) crosses here.
class QGraphicsView;
class QWidget;

namespace MirelumeApp {

// The view showing `top` through its proxy; null when `top` is not a proxy's widget right now (no
// proxy, or one that is letting go of it), when the proxy is in no scene, or the scene in no view.
// A view being destroyed has already left its scene's views, so it is never returned.
QGraphicsView* viewEmbedding(const QWidget* top);

} // namespace MirelumeApp
