/*
 * Creates a plain X11 window over a borrowed display connection, waits until it is mapped, and
 * later reads back its pixels or counts its child windows. Both reads start with XSync, so
 * requests already sent on this connection are handled before the answer is taken. The destructor
 * destroys the window but leaves the connection open, so the display must outlive this object.
 */
#include "X11ViewHost.h"

#include <X11/Xutil.h>

#include <algorithm>

namespace testhost {

using namespace vst3;

HostWindow::HostWindow(Display* display, int width, int height, std::uint32_t rgb)
    : display_(display), width_(width), height_(height) {
    const int screen = DefaultScreen(display_);
    // On the server's 24-bit true-colour visual a pixel value is the colour itself.
    window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), 0, 0, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), 0, 0, rgb);
    XStoreName(display_, window_, "Mirelume test host");
    XSelectInput(display_, window_, StructureNotifyMask);
    XMapWindow(display_, window_);
    // XMapWindow merely queues a request. The loop drops this connection's other events until the
    // window's own MapNotify comes, which needs the StructureNotifyMask selected before mapping.
    for (;;) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == MapNotify && event.xmap.window == window_) {
            break;
        }
    }
    XSync(display_, False);
}

HostWindow::~HostWindow() {
    XDestroyWindow(display_, window_);
    XSync(display_, False);
}

std::vector<std::uint32_t> HostWindow::capture() const {
    XSync(display_, False);
    XImage* image = XGetImage(display_, window_, 0, 0, static_cast<unsigned>(width_),
                              static_cast<unsigned>(height_), AllPlanes, ZPixmap);
    if (image == nullptr) {
        return {};
    }
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                   static_cast<std::size_t>(x)] =
                static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xFFFFFFu);
        }
    }
    XDestroyImage(image);
    return pixels;
}

int HostWindow::children() const {
    XSync(display_, False);
    Window root = 0, parent = 0;
    Window* list = nullptr;
    unsigned count = 0;
    // A failed query gives -1, so it cannot be taken for a window without children.
    if (XQueryTree(display_, window_, &root, &parent, &list, &count) == 0) {
        return -1;
    }
    if (list != nullptr) {
        XFree(list);
    }
    return static_cast<int>(count);
}

} // namespace testhost
