/*
 * Moves an event filter along as a view's top level or native window changes, touching only the
 * one that differs.
 */
#include "kit/TopLevelWatch.h"

namespace MirelumeApp {

void TopLevelWatch::follow(QWidget* view, QObject* filter) {
    QWidget* top = view ? view->window() : nullptr;
    if (top != topLevel_) {
        if (topLevel_) topLevel_->removeEventFilter(filter);
        topLevel_ = top;
        // A view that is its own top level is recorded but gets no filter here.
        if (top && top != view) top->installEventFilter(filter);
    }
    QWindow* handle = top ? top->windowHandle() : nullptr;
    if (handle != window_) {
        if (window_) window_->removeEventFilter(filter);
        window_ = handle;
        if (handle) handle->installEventFilter(filter);
    }
}

void TopLevelWatch::release(QObject* filter) {
    if (window_) window_->removeEventFilter(filter);
    if (topLevel_) topLevel_->removeEventFilter(filter);
    window_ = nullptr;
    topLevel_ = nullptr;
}

} // namespace MirelumeApp
