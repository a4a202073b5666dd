#pragma once
// The frame our test host gives a plug-in's view, as a Linux VST3 host does: IPlugFrame, and
// IRunLoop answered by a single-threaded poll() loop over the descriptors and timers the plug-in
// registers. Nothing here knows the plug-in's toolkit (and no Xlib header is needed to use it).
#include <chrono>
#include <cstddef>
#include <vector>

#include "vst3/Com.h"
#include "vst3/PlugView.h"

struct _XDisplay; // Xlib's Display

namespace testhost {

class RunLoopFrame final : public vst3::IPlugFrame, public vst3::IRunLoop {
public:
    // A frame that answers only IPlugFrame when `offersRunLoop` is false.
    explicit RunLoopFrame(bool offersRunLoop = true) : offersRunLoop_(offersRunLoop) {}

    vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override;
    vst3::uint32 addRef() override { return refs_.add(); }
    vst3::uint32 release() override { return refs_.drop(); }

    // IPlugFrame: the host takes every size the view asks for.
    vst3::tresult resizeView(vst3::IPlugView* view, vst3::ViewRect* newSize) override;

    // IRunLoop
    vst3::tresult registerEventHandler(vst3::IEventHandler* handler, vst3::FileDescriptor fd) override;
    vst3::tresult unregisterEventHandler(vst3::IEventHandler* handler) override;
    vst3::tresult registerTimer(vst3::ITimerHandler* handler, vst3::TimerInterval milliseconds) override;
    vst3::tresult unregisterTimer(vst3::ITimerHandler* handler) override;

    // Runs the loop for `duration`: ready descriptors and due timers call their handlers; events
    // of the host's own X connection `own` (if any) are read and dropped.
    void runFor(std::chrono::milliseconds duration, _XDisplay* own = nullptr);

    std::size_t registrations() const { return handlers_.size() + timers_.size(); }
    std::size_t timerCalls() const { return timerCalls_; }
    std::size_t fdCalls() const { return fdCalls_; }
    std::size_t resizes() const { return resizes_; }

private:
    using Clock = std::chrono::steady_clock;
    struct Handler {
        vst3::IEventHandler* handler;
        int fd;
    };
    struct Timer {
        vst3::ITimerHandler* handler;
        std::chrono::milliseconds interval;
        Clock::time_point due;
    };
    bool fdRegistered(vst3::IEventHandler* handler, int fd) const;

    vst3::RefCount refs_;
    bool offersRunLoop_;
    std::vector<Handler> handlers_;
    std::vector<Timer> timers_;
    std::size_t timerCalls_ = 0, fdCalls_ = 0, resizes_ = 0;
};

} // namespace testhost
