#pragma once
// The plug-in's editor view in a VST3 host on Linux: a Qt widget embedded into the X11 window the
// host gives ("X11EmbedWindowID"), with Qt driven only from the host's run loop (a handler on Qt's
// X connection and a 10 ms timer), so the plug-in runs no event loop of its own in the host's
// process. The plug-in's editor opens inside it; while it has none, a placeholder fills it.
#include <functional>

#include "vst3/Com.h"
#include "vst3/PlugView.h"
#include "wrapper/EditorClient.h"

class QWidget;
class QWindow;

namespace vst3qt {

class QtPlugView final : public vst3::IPlugView, public vst3::IEventHandler, public vst3::ITimerHandler {
public:
    // Makes the widget shown while the plug-in opens no editor of its own, filling `parent`.
    using PlaceholderFactory = std::function<QWidget*(QWidget* parent)>;

    // The view with one reference. It keeps `owner` (the plug-in object behind `client`) alive.
    static vst3::IPlugView* create(vst3::EditorClient& client, vst3::FUnknown* owner,
                                   PlaceholderFactory placeholder) noexcept;

    // FUnknown (one object for all three interfaces)
    vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override;
    vst3::uint32 addRef() override;
    vst3::uint32 release() override;

    // IPlugView
    vst3::tresult isPlatformTypeSupported(vst3::FIDString type) override;
    vst3::tresult attached(void* parent, vst3::FIDString type) override;
    vst3::tresult removed() override;
    vst3::tresult onWheel(float distance) override;
    vst3::tresult onKeyDown(vst3::char16 key, vst3::int16 keyCode, vst3::int16 modifiers) override;
    vst3::tresult onKeyUp(vst3::char16 key, vst3::int16 keyCode, vst3::int16 modifiers) override;
    vst3::tresult getSize(vst3::ViewRect* size) override;
    vst3::tresult onSize(vst3::ViewRect* newSize) override;
    vst3::tresult onFocus(vst3::TBool state) override;
    vst3::tresult setFrame(vst3::IPlugFrame* frame) override;
    vst3::tresult canResize() override;
    vst3::tresult checkSizeConstraint(vst3::ViewRect* rect) override;

    // IEventHandler, ITimerHandler: the host's loop calls in.
    void onFDIsSet(vst3::FileDescriptor fd) override;
    void onTimer() override;

    // A size the editor asks for, clamped to its limits, goes to the host's frame; true when the
    // host took it (it then calls onSize).
    bool requestSize(vst3::int32 width, vst3::int32 height);

private:
    QtPlugView(vst3::EditorClient& client, vst3::FUnknown* owner, PlaceholderFactory placeholder);
    ~QtPlugView();

    void turn();

    vst3::RefCount refs_;
    vst3::EditorClient& client_;
    vst3::FUnknown* owner_;
    PlaceholderFactory placeholder_;
    vst3::EditorSize limits_;
    vst3::ViewRect size_{};
    vst3::IPlugFrame* frame_ = nullptr;
    vst3::ComPtr<vst3::IRunLoop> runLoop_;
    int fd_ = -1;
    QWindow* hostWindow_ = nullptr; // the host's window as Qt sees it (foreign, not ours to destroy)
    QWidget* container_ = nullptr;
    bool attached_ = false;
};

} // namespace vst3qt
