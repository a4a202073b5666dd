#pragma once
// A person's hands and eyes on an X display: the mapped top-level windows as the server lists them
// (a window manager's frames looked through to the client inside), the area the window manager
// leaves to windows, pictures of the screen, and pointer and key input through XTest, which the
// server delivers exactly as it delivers a real device's events.
#include <QImage>
#include <QRect>

#include <string>
#include <vector>

struct _XDisplay; // Xlib's Display: its header's macros stay out of the tests' files

namespace journeys {

using XWindowId = unsigned long; // Xlib's Window

struct TopWindow {
    XWindowId id = 0;
    QRect frame;                   // on the screen, the client area only
    bool overrideRedirect = false; // a popup the window manager does not manage
    std::string name;              // WM_NAME, or empty
};

class XDesktop {
public:
    explicit XDesktop(const std::string& display);
    ~XDesktop();
    XDesktop(const XDesktop&) = delete;
    XDesktop& operator=(const XDesktop&) = delete;

    bool Ok() const { return display_ != nullptr; }
    QSize ScreenSize() const;
    // _NET_WORKAREA of the window manager, or the whole screen when it publishes none.
    QRect AvailableArea() const;
    // Whether a window manager has announced itself (its check window on the root).
    bool WindowManagerRunning() const;

    // Every viewable top-level window: override-redirect popups as they are, managed windows as the
    // client inside their frame. Stacking order, bottom first.
    std::vector<TopWindow> Windows() const;
    // The X window's current state: whether it is viewable and where its client area lies.
    bool Viewable(XWindowId id) const;

    QImage Capture(const QRect& area) const;

    void Move(QPoint at) const;
    void Click(QPoint at, unsigned button = 1) const;
    void Drag(QPoint from, QPoint to) const;
    // A touch held down: the left button pressed at the spot, and let go by Release.
    void Press(QPoint at) const;
    void Release() const;
    // Wheel notches: positive turns away from the user (button 4), negative towards (button 5).
    void Wheel(QPoint at, int notches) const;
    // A key by its keysym name ("Escape", "Return", "a"), with modifiers held ("Control_L", …).
    void Key(const std::string& name, const std::vector<std::string>& held = {}) const;
    // Types text as key presses (letters, digits, '/', '.', '_', '-' and space).
    void Type(const std::string& text) const;

private:
    void Button(unsigned button, bool down) const;
    void Sync() const;
    std::string NameOf(XWindowId w) const;
    bool IsClient(XWindowId w) const;

    _XDisplay* display_ = nullptr;
};

} // namespace journeys
