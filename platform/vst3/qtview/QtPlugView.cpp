#include "qtview/QtPlugView.h"

#include <QCoreApplication>
#include <QResizeEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "qtview/QtInProcess.h"

namespace vst3qt {
namespace {

using namespace vst3;

// Qt's own X events are read as they arrive; the timer covers Qt's timers and posted events.
constexpr TimerInterval kTimerMs = 10;

// The widget embedded in the host's window. Whatever it holds (the editor, or the placeholder)
// fills it, so a size from the host reaches the editor.
class Container final : public QWidget {
public:
    Container() {
        setObjectName(QStringLiteral("vst3-editor-container"));
        setAttribute(Qt::WA_NativeWindow);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            child->setGeometry(0, 0, event->size().width(), event->size().height());
        }
    }
};

int32 widthOf(const ViewRect& r) { return r.right - r.left; }
int32 heightOf(const ViewRect& r) { return r.bottom - r.top; }

} // namespace

IPlugView* QtPlugView::create(EditorClient& client, FUnknown* owner,
                              PlaceholderFactory placeholder) noexcept {
    try {
        return new QtPlugView(client, owner, std::move(placeholder));
    } catch (...) {
        return nullptr;
    }
}

QtPlugView::QtPlugView(EditorClient& client, FUnknown* owner, PlaceholderFactory placeholder)
    : client_(client), owner_(owner), placeholder_(std::move(placeholder)), limits_(client.editorSize()) {
    size_ = ViewRect{0, 0, limits_.width, limits_.height};
    if (owner_ != nullptr) {
        owner_->addRef();
    }
    viewCreated();
}

QtPlugView::~QtPlugView() {
    if (attached_) {
        removed();
    }
    if (frame_ != nullptr) {
        frame_->release();
    }
    viewDestroyed();
    if (owner_ != nullptr) {
        owner_->release();
    }
}

tresult QtPlugView::queryInterface(const TUID iid, void** obj) {
    if (obj == nullptr) {
        return kInvalidArgument;
    }
    *obj = nullptr;
    if (answers<IPlugView>(this, iid, obj) || answers<IEventHandler>(this, iid, obj) ||
        answers<ITimerHandler>(this, iid, obj)) {
        refs_.add();
        return kResultOk;
    }
    return kNoInterface;
}

uint32 QtPlugView::addRef() { return refs_.add(); }

uint32 QtPlugView::release() {
    const uint32 left = refs_.drop();
    if (left == 0) {
        delete this;
    }
    return left;
}

tresult QtPlugView::isPlatformTypeSupported(FIDString type) {
    return type != nullptr && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultTrue
                                                                                    : kResultFalse;
}

tresult QtPlugView::attached(void* parent, FIDString type) {
    if (attached_ || parent == nullptr || isPlatformTypeSupported(type) != kResultTrue) {
        return kResultFalse;
    }
    try {
        // Qt runs only from the host's loop, so a frame without one gets no view at all.
        ComPtr<IRunLoop> loop;
        if (frame_ != nullptr) {
            loop = ComPtr<IPlugFrame>::share(frame_).query<IRunLoop>();
        }
        if (!loop || !ensureApplication()) {
            return kResultFalse;
        }
        // The X11 window id arrives in the pointer's bits.
        hostWindow_ = QWindow::fromWinId(static_cast<WId>(reinterpret_cast<std::uintptr_t>(parent)));
        container_ = new Container();
        container_->winId(); // its own X window now, to be parented into the host's
        container_->windowHandle()->setParent(hostWindow_);
        container_->setGeometry(0, 0, widthOf(size_), heightOf(size_));
        if (!client_.openEditor(container_) && placeholder_) {
            placeholder_(container_)->setGeometry(0, 0, widthOf(size_), heightOf(size_));
        }
        container_->show();

        runLoop_ = std::move(loop);
        if (xcb_connection_t* connection = xConnection()) {
            fd_ = xcb_get_file_descriptor(connection);
            if (runLoop_->registerEventHandler(this, fd_) != kResultOk) {
                fd_ = -1; // the timer still drives Qt, a little later
            }
        }
        runLoop_->registerTimer(this, kTimerMs);
        attached_ = true;
        return kResultOk;
    } catch (...) {
        attached_ = true;
        removed();
        return kResultFalse;
    }
}

tresult QtPlugView::removed() {
    if (!attached_) {
        return kResultFalse;
    }
    attached_ = false;
    try {
        client_.closeEditor();
    } catch (...) {
    }
    // The container first: its window is Qt's child of the host's window object.
    delete container_;
    container_ = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete hostWindow_;
    hostWindow_ = nullptr;
    // The host may look at its window right away: a round trip makes sure the X server has
    // destroyed the child (flushing alone leaves it to the server's order of clients).
    if (xcb_connection_t* connection = xConnection()) {
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
    if (runLoop_) {
        if (fd_ >= 0) {
            runLoop_->unregisterEventHandler(this);
        }
        runLoop_->unregisterTimer(this);
        runLoop_.reset();
    }
    fd_ = -1;
    return kResultOk;
}

tresult QtPlugView::onWheel(float) { return kResultFalse; }
// Keys reach Qt's widgets from the X server directly.
tresult QtPlugView::onKeyDown(char16, int16, int16) { return kResultFalse; }
tresult QtPlugView::onKeyUp(char16, int16, int16) { return kResultFalse; }

tresult QtPlugView::getSize(ViewRect* size) {
    if (size == nullptr) {
        return kInvalidArgument;
    }
    *size = size_;
    return kResultOk;
}

tresult QtPlugView::onSize(ViewRect* newSize) {
    if (newSize == nullptr) {
        return kInvalidArgument;
    }
    size_ = *newSize;
    try {
        if (container_ != nullptr) {
            container_->setGeometry(0, 0, widthOf(size_), heightOf(size_));
        }
        client_.editorResized(widthOf(size_), heightOf(size_));
    } catch (...) {
        return kInternalError;
    }
    return kResultOk;
}

tresult QtPlugView::onFocus(TBool) { return kResultOk; }

tresult QtPlugView::setFrame(IPlugFrame* frame) {
    if (frame != nullptr) {
        frame->addRef();
    }
    if (frame_ != nullptr) {
        frame_->release();
    }
    frame_ = frame;
    return kResultOk;
}

tresult QtPlugView::canResize() { return kResultTrue; }

tresult QtPlugView::checkSizeConstraint(ViewRect* rect) {
    if (rect == nullptr) {
        return kInvalidArgument;
    }
    const int32 width = std::clamp(widthOf(*rect), limits_.minWidth, limits_.maxWidth);
    const int32 height = std::clamp(heightOf(*rect), limits_.minHeight, limits_.maxHeight);
    rect->right = rect->left + width;
    rect->bottom = rect->top + height;
    return kResultTrue;
}

void QtPlugView::onFDIsSet(FileDescriptor) { turn(); }

void QtPlugView::onTimer() { turn(); }

void QtPlugView::turn() {
    try {
        pumpEvents();
        client_.runMainThreadWork();
        client_.deliverToHost();
    } catch (...) {
        // The host's loop must never see an exception.
    }
}

bool QtPlugView::requestSize(int32 width, int32 height) {
    if (frame_ == nullptr) {
        return false;
    }
    ViewRect wanted{0, 0, width, height};
    checkSizeConstraint(&wanted);
    return frame_->resizeView(this, &wanted) == kResultOk;
}

} // namespace vst3qt
