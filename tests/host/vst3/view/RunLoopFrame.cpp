/*
 * Gives a plug-in view its frame and drives its callbacks from one thread. Registration takes a
 * reference on each handler and stores it in a list; unregistering releases it. runFor sleeps in
 * poll() until a descriptor is ready or the next timer is due, then calls the handlers still in
 * those lists. Callbacks run only inside runFor, so nothing fires between calls to it.
 */
#include "RunLoopFrame.h"

#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>

namespace testhost {

using namespace vst3;

tresult RunLoopFrame::queryInterface(const TUID iid, void** obj) {
    if (obj == nullptr) {
        return kInvalidArgument;
    }
    *obj = nullptr;
    // With offersRunLoop_ false, a request for IRunLoop ends in kNoInterface, with *obj left null.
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
    // Counts requests, whatever onSize then answers.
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
    // Drops every descriptor registered for this handler. The predicate runs once per entry, so
    // each addRef gets exactly one release.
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
    // A zero interval would be due on every pass, and poll() would never sleep.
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

void RunLoopFrame::runFor(std::chrono::milliseconds duration, _XDisplay* own) {
    const Clock::time_point deadline = Clock::now() + duration;
    for (;;) {
        const Clock::time_point now = Clock::now();
        // Tested only between passes, so a slow callback can overrun the duration; a zero duration
        // returns without polling.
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
        // An overdue timer makes this negative, which poll() would take as waiting forever, hence
        // the clamp to 0. With a timer due in 16 ms and the deadline 250 ms away, it waits at most
        // 16.
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(wake - now).count();
        ::poll(fds.data(), fds.size(), static_cast<int>(std::max<long long>(wait, 0)));

        // Handlers may unregister (themselves or others) while the loop calls them.
        const std::vector<Handler> ready = handlers_;
        // fds was filled in the order of handlers_, so index i matches in both; the entry for own
        // comes last and is not visited here.
        for (std::size_t i = 0; i < ready.size(); ++i) {
            if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0 &&
                fdRegistered(ready[i].handler, ready[i].fd)) {
                ++fdCalls_;
                ready[i].handler->onFDIsSet(ready[i].fd);
            }
        }
        if (own != nullptr) {
            // Drained whatever poll() reported, as Xlib may already hold events in its queue.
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
            // Called last because onTimer may change timers_ and invalidate the iterator.
            t.handler->onTimer();
        }
    }
}

} // namespace testhost
