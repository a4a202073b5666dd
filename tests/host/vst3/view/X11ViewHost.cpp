#include "X11ViewHost.h"

#include <X11/Xutil.h>
#include <poll.h>

#include <algorithm>

namespace testhost {

using namespace vst3;

tresult RunLoopFrame::queryInterface(const TUID iid, void** obj) {
    if (obj == nullptr) {
        return kInvalidArgument;
    }
    *obj = nullptr;
    if (answers<IPlugFrame>(this, iid, obj) || (offersRunLoop_ && answers<IRunLoop>(this, iid, obj))) {
        refs_.add();
        return kResultOk;
    }
    return kNoInterface;
}

tresult RunLoopFrame::resizeView(IPlugView* view, ViewRect* newSize) {
    if (view == nullptr || newSize == nullptr) {
        return kInvalidArgument;
    }
    ++resizes_;
    return view->onSize(newSize);
}

tresult RunLoopFrame::registerEventHandler(IEventHandler* handler, FileDescriptor fd) {
    if (handler == nullptr || fd < 0) {
        return kInvalidArgument;
    }
    handler->addRef();
    handlers_.push_back({handler, fd});
    return kResultOk;
}

tresult RunLoopFrame::unregisterEventHandler(IEventHandler* handler) {
    const auto end = std::remove_if(handlers_.begin(), handlers_.end(), [&](const Handler& h) {
        if (h.handler != handler) {
            return false;
        }
        h.handler->release();
        return true;
    });
    if (end == handlers_.end()) {
        return kInvalidArgument;
    }
    handlers_.erase(end, handlers_.end());
    return kResultOk;
}

tresult RunLoopFrame::registerTimer(ITimerHandler* handler, TimerInterval milliseconds) {
    if (handler == nullptr || milliseconds == 0) {
        return kInvalidArgument;
    }
    handler->addRef();
    const std::chrono::milliseconds interval(milliseconds);
    timers_.push_back({handler, interval, Clock::now() + interval});
    return kResultOk;
}

tresult RunLoopFrame::unregisterTimer(ITimerHandler* handler) {
    const auto end = std::remove_if(timers_.begin(), timers_.end(), [&](const Timer& t) {
        if (t.handler != handler) {
            return false;
        }
        t.handler->release();
        return true;
    });
    if (end == timers_.end()) {
        return kInvalidArgument;
    }
    timers_.erase(end, timers_.end());
    return kResultOk;
}

bool RunLoopFrame::fdRegistered(IEventHandler* handler, int fd) const {
    return std::any_of(handlers_.begin(), handlers_.end(),
                       [&](const Handler& h) { return h.handler == handler && h.fd == fd; });
}

void RunLoopFrame::runFor(std::chrono::milliseconds duration, Display* own) {
    const Clock::time_point deadline = Clock::now() + duration;
    for (;;) {
        const Clock::time_point now = Clock::now();
        if (now >= deadline) {
            return;
        }
        Clock::time_point wake = deadline;
        for (const Timer& t : timers_) {
            wake = std::min(wake, t.due);
        }
        std::vector<pollfd> fds;
        for (const Handler& h : handlers_) {
            fds.push_back({h.fd, POLLIN, 0});
        }
        if (own != nullptr) {
            fds.push_back({ConnectionNumber(own), POLLIN, 0});
        }
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(wake - now).count();
        ::poll(fds.data(), fds.size(), static_cast<int>(std::max<long long>(wait, 0)));

        // Handlers may unregister (themselves or others) while the loop calls them.
        const std::vector<Handler> ready = handlers_;
        for (std::size_t i = 0; i < ready.size(); ++i) {
            if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0 &&
                fdRegistered(ready[i].handler, ready[i].fd)) {
                ++fdCalls_;
                ready[i].handler->onFDIsSet(ready[i].fd);
            }
        }
        if (own != nullptr) {
            while (XPending(own) > 0) {
                XEvent event;
                XNextEvent(own, &event);
            }
        }
        const Clock::time_point after = Clock::now();
        const std::vector<Timer> timers = timers_;
        for (const Timer& t : timers) {
            auto it = std::find_if(timers_.begin(), timers_.end(),
                                   [&](const Timer& x) { return x.handler == t.handler; });
            if (it == timers_.end() || it->due > after) {
                continue;
            }
            // After a stall the timer fires once and keeps its period from now.
            it->due = std::max(it->due + it->interval, after);
            ++timerCalls_;
            t.handler->onTimer();
        }
    }
}

HostWindow::HostWindow(Display* display, int width, int height, std::uint32_t rgb)
    : display_(display), width_(width), height_(height) {
    const int screen = DefaultScreen(display_);
    // On the server's 24-bit true-colour visual a pixel value is the colour itself.
    window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), 0, 0, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), 0, 0, rgb);
    XStoreName(display_, window_, "Mirelume test host");
    XSelectInput(display_, window_, StructureNotifyMask);
    XMapWindow(display_, window_);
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
    if (XQueryTree(display_, window_, &root, &parent, &list, &count) == 0) {
        return -1;
    }
    if (list != nullptr) {
        XFree(list);
    }
    return static_cast<int>(count);
}

} // namespace testhost
