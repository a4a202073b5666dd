#pragma once
// The window half of our test host's view part: an X11 window of the host's own for the
// plug-in's view to embed into, captured and inspected through Xlib.
#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "vst3/Com.h"
#include "Png.h"
#include "RunLoopFrame.h"

namespace testhost {

// A top-level window of the host's, filled with one colour.
class HostWindow {
public:
    HostWindow(Display* display, int width, int height, std::uint32_t rgb);
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    Window id() const { return window_; }
    // The window's pixels as 0xRRGGBB, row after row (empty when the capture fails).
    std::vector<std::uint32_t> capture() const;
    // How many windows the X server lists as the window's children.
    int children() const;

    int width() const { return width_; }
    int height() const { return height_; }

private:
    Display* display_;
    Window window_ = 0;
    int width_, height_;
};

} // namespace testhost
