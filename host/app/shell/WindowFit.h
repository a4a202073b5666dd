#pragma once
// Where a top-level window goes on its screen: its frame (the client area and the window manager's
// decorations around it) wholly inside the screen's available area, the client at the size it asks
// for where that fits and shrunk to what fits where it does not. A minimum that cannot fit gives
// way to the screen, as a system that keeps every window on the visible screen does.
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace mirelume::app {

struct WindowFitRequest {
    QRect available; // the screen's area for windows (without panels and docks)
    QMargins frame;  // the decorations around the client; none until the window manager has framed it
    QSize wanted;    // the client size the window asks for
    QSize minimum;   // the smallest client size its content allows
};

struct WindowFit {
    QRect client;  // the client area's place and size on the screen
    QSize minimum; // the minimum to apply: the request's, cut to what the screen holds
};

// Centres the window in the available area when `at` is none; otherwise keeps the client's
// top-left `at` where the frame stays inside, and moves it just far enough in where it would not.
WindowFit FitWindow(const WindowFitRequest& request, std::optional<QPoint> at = std::nullopt);

} // namespace mirelume::app
