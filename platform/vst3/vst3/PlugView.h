/*
 * Describes the calls among a plug-in's editor view, the host window around it and the host's
 * event loop. The host attaches, sizes and removes an IPlugView, and gives it an IPlugFrame
 * through setFrame, which the view calls to ask for a new size. On Linux, objects implementing
 * IEventHandler or ITimerHandler are registered with IRunLoop, which calls them back when a
 * descriptor is ready or an interval has passed.
 */
#pragma once
// The editor view inside a host window and, on Linux, the host's run loop that drives it
// (timers and file descriptors instead of a message loop of our own).
#include <cstddef>

#include "vst3/FUnknown.h"

namespace vst3 {

// Compared as text and not by address, since host and module each have their own copy of the
// string.
inline constexpr FIDString kPlatformTypeX11EmbedWindowID = "X11EmbedWindowID";

// Holds edges and not a size: width is right - left and height is bottom - top.
struct ViewRect {
    int32 left;
    int32 top;
    int32 right;
    int32 bottom;
};
static_assert(sizeof(ViewRect) == 16);

// Declared ahead because the view and the frame refer to each other.
class IPlugFrame;

class IPlugView : public FUnknown {
public:
    using Base = FUnknown;
    virtual tresult isPlatformTypeSupported(FIDString type) = 0;
    // parent is untyped; type says how to interpret it, so check type before casting.
    virtual tresult attached(void* parent, FIDString type) = 0;
    virtual tresult removed() = 0;
    virtual tresult onWheel(float distance) = 0;
    virtual tresult onKeyDown(char16 key, int16 keyCode, int16 modifiers) = 0;
    virtual tresult onKeyUp(char16 key, int16 keyCode, int16 modifiers) = 0;
    virtual tresult getSize(ViewRect* size) = 0;
    virtual tresult onSize(ViewRect* newSize) = 0;
    virtual tresult onFocus(TBool state) = 0;
    virtual tresult setFrame(IPlugFrame* frame) = 0;
    virtual tresult canResize() = 0;
    virtual tresult checkSizeConstraint(ViewRect* rect) = 0;

    static constexpr Iid iid = makeIid(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);

protected:
    ~IPlugView() = default;
};

class IPlugFrame : public FUnknown {
public:
    using Base = FUnknown;
    virtual tresult resizeView(IPlugView* view, ViewRect* newSize) = 0;

    static constexpr Iid iid = makeIid(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);

protected:
    ~IPlugFrame() = default;
};

using FileDescriptor = int;
using TimerInterval = uint64;

class IEventHandler : public FUnknown {
public:
    using Base = FUnknown;
    virtual void onFDIsSet(FileDescriptor fd) = 0;

    static constexpr Iid iid = makeIid(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);

protected:
    ~IEventHandler() = default;
};

class ITimerHandler : public FUnknown {
public:
    using Base = FUnknown;
    virtual void onTimer() = 0;

    static constexpr Iid iid = makeIid(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9);

protected:
    ~ITimerHandler() = default;
};

class IRunLoop : public FUnknown {
public:
    using Base = FUnknown;
    virtual tresult registerEventHandler(IEventHandler* handler, FileDescriptor fd) = 0;
    // Takes no descriptor, so the handler pointer alone identifies what to remove; pass the same
    // pointer that was registered.
    virtual tresult unregisterEventHandler(IEventHandler* handler) = 0;
    virtual tresult registerTimer(ITimerHandler* handler, TimerInterval milliseconds) = 0;
    // A timer is likewise found by its handler pointer, so the handler has to outlive its
    // registration.
    virtual tresult unregisterTimer(ITimerHandler* handler) = 0;

    static constexpr Iid iid = makeIid(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);

protected:
    ~IRunLoop() = default;
};

} // namespace vst3
