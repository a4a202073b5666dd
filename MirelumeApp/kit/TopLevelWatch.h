#pragma once
// Follows the top-level widget and the native window a view sits in, so the view's own event
// filter hears them being shown, minimised or exposed. Both are held weakly: either may go before
// the view (a host closing its window, a view moved to another parent).
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace MirelumeApp {

class TopLevelWatch {
public:
    // Watches `view`'s current top level and native window with `filter`, leaving the ones it
    // watched before. Call again whenever either may have changed (shown, re-parented).
    void follow(QWidget* view, QObject* filter);
    // Stops watching; for the filter's destructor.
    void release(QObject* filter);
    // Whether `object` is one of the watched two.
    bool watches(const QObject* object) const {
        return object && (object == topLevel_.data() || object == window_.data());
    }

private:
    QPointer<QWidget> topLevel_;
    QPointer<QWindow> window_;
};

} // namespace MirelumeApp
