/*
 * Fits a window in two steps: the client size is cut to the room the frame leaves, then its corner
 * is clamped or centred within that room.
 */
#include "WindowFit.h"

#include <algorithm>

namespace mirelume::app {

WindowFit FitWindow(const WindowFitRequest& request, std::optional<QPoint> at) {
    const QMargins& f = request.frame;
    const QSize room(std::max(0, request.available.width() - f.left() - f.right()),
                     std::max(0, request.available.height() - f.top() - f.bottom()));
    WindowFit fit;
    fit.minimum = request.minimum.boundedTo(room);
    // Never above the room, since the minimum is already cut to it; the clamps below rely on this
    // for left <= right.
    const QSize size = request.wanted.boundedTo(room).expandedTo(fit.minimum);

    // The band of client top-left corners that keep the frame inside the available area.
    const int left = request.available.x() + f.left();
    const int top = request.available.y() + f.top();
    // With left 10, room 980 and width 600 this is 390, so a requested x of 500 becomes 390.
    const int right = left + room.width() - size.width();
    const int bottom = top + room.height() - size.height();
    const QPoint place =
        at ? QPoint(std::clamp(at->x(), left, right), std::clamp(at->y(), top, bottom))
           : QPoint(left + (room.width() - size.width()) / 2, top + (room.height() - size.height()) / 2);
    fit.client = QRect(place, size);
    return fit;
}

} // namespace mirelume::app
