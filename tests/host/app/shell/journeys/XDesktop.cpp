/*
 * Drives an X display from outside the application: it lists windows, captures the screen and
 * injects pointer and key input through XTest. All methods share the one connection opened by the
 * constructor, and they use it unchecked, so it must have opened. Pointer gestures are built from
 * Move and Button, which wait for the server and then pause, so each step is processed before the
 * next is sent. Windows relies on IsClient to tell application windows from the frames around
 * them.
 */
#include "XDesktop.h"

#include <X11/Xlib.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <thread>

namespace journeys {

namespace {

// A window that vanishes between the listing and a question about it is not an error here.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

// Pointer events closer together than a person's hand moves can be folded by the server and by Qt
// into one; a few milliseconds between them keep each one seen.
void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(15)); }

} // namespace

XDesktop::XDesktop(const std::string& display) {
    display_ = XOpenDisplay(display.c_str());
    // Xlib's default handler ends the process on a protocol error. The handler is set for the
    // whole process, not just this connection.
    if (display_) XSetErrorHandler(&IgnoreErrors);
}

XDesktop::~XDesktop() {
    if (display_) XCloseDisplay(display_);
}

QSize XDesktop::ScreenSize() const {
    const int s = DefaultScreen(display_);
    return {DisplayWidth(display_, s), DisplayHeight(display_, s)};
}

QRect XDesktop::AvailableArea() const {
    const QRect whole(QPoint(0, 0), ScreenSize());
    // With True the atom is only looked up, never created; None means no client has ever named it,
    // so the property cannot exist.
    const Atom workarea = XInternAtom(display_, "_NET_WORKAREA", True);
    if (workarea == None) return whole;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    QRect area = whole;
    if (XGetWindowProperty(display_, DefaultRootWindow(display_), workarea, 0, 4, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) == Success &&
        data && format == 32 && count >= 4) {
        // Xlib hands out format 32 items as longs, even where a long has 64 bits. The first four
        // are x, y, width and height of the first desktop.
        const auto* v = reinterpret_cast<const long*>(data);
        area = QRect(int(v[0]), int(v[1]), int(v[2]), int(v[3])).intersected(whole);
    }
    if (data) XFree(data);
    return area;
}

bool XDesktop::WindowManagerRunning() const {
    const Atom check = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The atom may exist merely because some client asked for it, so the property itself must be
    // present on the root window.
    const bool found = XGetWindowProperty(display_, DefaultRootWindow(display_), check, 0, 1, False,
                                          XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
                       count == 1;
    if (data) XFree(data);
    return found;
}

std::string XDesktop::NameOf(Window w) const {
    char* name = nullptr;
    std::string text;
    if (XFetchName(display_, w, &name) && name) text = name;
    if (name) XFree(name);
    return text;
}

bool XDesktop::IsClient(Window w) const {
    const Atom state = XInternAtom(display_, "WM_STATE", True);
    if (state == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Asking for a property the window lacks still returns Success, with the type left None; the
    // type therefore decides.
    const bool has = XGetWindowProperty(display_, w, state, 0, 2, False, AnyPropertyType, &type, &format,
                                        &count, &after, &data) == Success &&
                     type != None;
    if (data) XFree(data);
    return has;
}

bool XDesktop::Viewable(XWindowId id) const {
    XWindowAttributes a{};
    return XGetWindowAttributes(display_, id, &a) && a.map_state == IsViewable;
}

// Lists viewable windows in root coordinates. The server reports the root's children from bottom
// to top, so later entries generally lie above earlier ones.
std::vector<TopWindow> XDesktop::Windows() const {
    std::vector<TopWindow> found;
    const Window root = DefaultRootWindow(display_);
    Window rootBack = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display_, root, &rootBack, &parent, &children, &count)) return found;
    const auto add = [&](Window w, bool overrideRedirect) {
        XWindowAttributes a{};
        // Clients found inside a frame arrive here unchecked, so an unmapped one is dropped at
        // this point.
        if (!XGetWindowAttributes(display_, w, &a) || a.map_state != IsViewable) return;
        int x = 0, y = 0;
        Window child = 0;
        // A framed client's own x and y are relative to its parent; translating its origin gives
        // the place on the screen.
        XTranslateCoordinates(display_, w, root, 0, 0, &x, &y, &child);
        found.push_back({w, QRect(x, y, a.width, a.height), overrideRedirect, NameOf(w)});
    };
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(display_, children[i], &a) || a.map_state != IsViewable) continue;
        // Such windows, menus and tooltips for example, bypass the window manager and have no
        // frame to search.
        if (a.override_redirect) {
            add(children[i], true);
            continue;
        }
        if (IsClient(children[i])) {
            add(children[i], false);
            continue;
        }
        // A window manager's frame: the client is a descendant carrying WM_STATE.
        std::vector<Window> pending{children[i]};
        while (!pending.empty()) {
            const Window w = pending.back();
            pending.pop_back();
            Window r = 0, p = 0, *inner = nullptr;
            unsigned n = 0;
            if (!XQueryTree(display_, w, &r, &p, &inner, &n)) continue;
            // The search stops at a client and does not descend into it, so its inner widgets are
            // not listed.
            for (unsigned k = 0; k < n; ++k) {
                if (IsClient(inner[k]))
                    add(inner[k], false);
                else
                    pending.push_back(inner[k]);
            }
            if (inner) XFree(inner);
        }
    }
    if (children) XFree(children);
    return found;
}

QImage XDesktop::Capture(const QRect& area) const {
    // XGetImage fails for an area reaching off the screen. After clipping, an area starting at x =
    // -10 yields an image whose column 0 is screen column 0.
    const QRect clipped = area.intersected(QRect(QPoint(0, 0), ScreenSize()));
    if (clipped.isEmpty()) return {};
    XImage* shot = XGetImage(display_, DefaultRootWindow(display_), clipped.x(), clipped.y(),
                             unsigned(clipped.width()), unsigned(clipped.height()), AllPlanes, ZPixmap);
    if (!shot) return {};
    QImage image(clipped.size(), QImage::Format_RGB32);
    for (int y = 0; y < clipped.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < clipped.width(); ++x)
            row[x] = QRgb(XGetPixel(shot, x, y) & 0xFFFFFFu) | 0xFF000000u;
    }
    XDestroyImage(shot);
    return image;
}

void XDesktop::Sync() const { XSync(display_, False); }

void XDesktop::Move(QPoint at) const {
    // Screen -1 means the one the pointer is on, and CurrentTime, being zero, asks for no delay.
    XTestFakeMotionEvent(display_, -1, at.x(), at.y(), CurrentTime);
    Sync();
    Pause();
}

void XDesktop::Button(unsigned button, bool down) const {
    XTestFakeButtonEvent(display_, button, down ? True : False, CurrentTime);
    Sync();
    Pause();
}

void XDesktop::Click(QPoint at, unsigned button) const {
    // A pointer already at the spot may never report the crossing a widget waits for: arrive from
    // one pixel aside.
    Move(at + QPoint(1, 1));
    Move(at);
    Button(button, true);
    Button(button, false);
}

void XDesktop::Drag(QPoint from, QPoint to) const {
    Move(from + QPoint(1, 1));
    Move(from);
    Button(1, true);
    constexpr int kSteps = 12;
    // Multiplying before dividing makes the last step land exactly on the target. A drag of 120
    // pixels moves in steps of 10, enough motion for a widget to recognise a drag.
    for (int i = 1; i <= kSteps; ++i) Move(from + (to - from) * i / kSteps);
    Button(1, false);
}

// Leaves button 1 held until Release, so a caller can move or capture in between.
void XDesktop::Press(QPoint at) const {
    Move(at + QPoint(1, 1));
    Move(at);
    Button(1, true);
}

void XDesktop::Release() const { Button(1, false); }

void XDesktop::Wheel(QPoint at, int notches) const {
    Move(at + QPoint(1, 1));
    Move(at);
    // X reports wheel turns as buttons: 4 is up, 5 is down. Notches of -3 give three clicks of
    // button 5; zero only moves the pointer.
    const unsigned button = notches > 0 ? 4 : 5;
    for (int i = 0; i < std::abs(notches); ++i) {
        Button(button, true);
        Button(button, false);
    }
}

void XDesktop::Key(const std::string& name, const std::vector<std::string>& held) const {
    std::vector<KeyCode> modifiers;
    for (const std::string& m : held)
        modifiers.push_back(XKeysymToKeycode(display_, XStringToKeysym(m.c_str())));
    const KeyCode key = XKeysymToKeycode(display_, XStringToKeysym(name.c_str()));
    // An unknown key name ends here, before any modifier goes down, so none is left held.
    if (key == 0) return;
    for (KeyCode m : modifiers) XTestFakeKeyEvent(display_, m, True, CurrentTime);
    XTestFakeKeyEvent(display_, key, True, CurrentTime);
    XTestFakeKeyEvent(display_, key, False, CurrentTime);
    // Modifiers come up in reverse order, after the key, as fingers leave a chord.
    for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m)
        XTestFakeKeyEvent(display_, *m, False, CurrentTime);
    Sync();
    Pause();
}

void XDesktop::Type(const std::string& text) const {
    for (char c : text) {
        switch (c) {
            case '/':
                Key("slash");
                break;
            case '.':
                Key("period");
                break;
            case '-':
                Key("minus");
                break;
            case ' ':
                Key("space");
                break;
            case '_':
                Key("underscore", {"Shift_L"});
                break;
            default:
                // A keycode names a physical key, the same for "A" and "a", so capitals need
                // Shift: 'Q' becomes "q" with Shift_L held. Digits and lower-case letters are
                // their own key names, unlike the punctuation above.
                if (c >= 'A' && c <= 'Z')
                    Key(std::string(1, char(c - 'A' + 'a')), {"Shift_L"});
                else
                    Key(std::string(1, c));
        }
    }
}

} // namespace journeys
