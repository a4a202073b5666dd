// Our test host with a window: loads a VST3 bundle, asks its first class for the editor view and
// embeds it into an X11 window of its own, driving the plug-in's UI only from its run loop while
// another thread keeps processing audio. Each check prints one line, "ok <name>" or
// "FAILED <name>: <detail>"; the exit status is 0 only when every check held.
//   vst3_view_host <bundle> <picture.png>   (DISPLAY names the X server)
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Vst3TestHost.h"
#include "X11ViewHost.h"

namespace {

using namespace std::chrono_literals;
using namespace vst3;

constexpr int kWidth = 1280, kHeight = 760;
constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kEditorBackground = 0x0D0E10;
// The visualizer's clear colour: the hero fills the editor, its particles drawn over it.
constexpr std::uint32_t kVisualizerClear = 0x090A0F;

int gFailures = 0;
int gXErrors = 0;

void check(bool held, const char* name, const std::string& detail = {}) {
    if (held) {
        std::printf("ok %s\n", name);
    } else {
        ++gFailures;
        std::printf("FAILED %s: %s\n", name, detail.c_str());
    }
    std::fflush(stdout);
}

int countXError(Display*, XErrorEvent* error) {
    ++gXErrors;
    std::fprintf(stderr, "X error on the host's connection: code %d, request %d\n", error->error_code,
                 error->request_code);
    return 0;
}

std::string rectText(const ViewRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

bool sameRect(const ViewRect& r, int32 left, int32 top, int32 right, int32 bottom) {
    return r.left == left && r.top == top && r.right == right && r.bottom == bottom;
}

ComPtr<IPlugView> editorView(IEditController& controller) {
    return ComPtr<IPlugView>::adopt(controller.createView("editor"));
}

// The viewable override-redirect windows on the root: where a toolkit puts its popups.
std::set<Window> popupWindows(Display* display) {
    std::set<Window> found;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    XSync(display, False);
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) return found;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a{};
        if (XGetWindowAttributes(display, children[i], &a) != 0 && a.map_state == IsViewable &&
            a.override_redirect)
            found.insert(children[i]);
    }
    if (children != nullptr) XFree(children);
    return found;
}

// The whole screen as the X server shows it (the host's window with whatever popup lies over it).
std::vector<std::uint32_t> captureScreen(Display* display, int& width, int& height) {
    XSync(display, False);
    const Window root = DefaultRootWindow(display);
    XWindowAttributes a{};
    XGetWindowAttributes(display, root, &a);
    width = a.width;
    height = a.height;
    XImage* image = XGetImage(display, root, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr) return {};
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                   static_cast<std::size_t>(x)] =
                static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xFFFFFFu);
    XDestroyImage(image);
    return pixels;
}

bool hasProgram(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// A real click (through the X server's test extension) at a point of the host's window.
void clickAt(Window window, int x, int y) {
    const std::string command = "xdotool mousemove --window " + std::to_string(window) + " " +
                                std::to_string(x) + " " + std::to_string(y) + " click 1 >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    (void)status;
}

// The view's answers that need no window.
void checkViewAnswers(IEditController& controller) {
    IPlugView* other = controller.createView("other");
    check(other == nullptr, "createView(\"other\") is null");
    if (other != nullptr) {
        other->release();
    }
    ComPtr<IPlugView> view = editorView(controller);
    check(static_cast<bool>(view), "createView(\"editor\") gives a view");
    if (!view) {
        return;
    }
    check(view->isPlatformTypeSupported("X11EmbedWindowID") == kResultTrue, "X11EmbedWindowID is supported");
    for (const char* type : {"HWND", "NSView", ""}) {
        check(view->isPlatformTypeSupported(type) == kResultFalse, (std::string("refuses ") + type).c_str());
    }
    ViewRect size{};
    check(view->getSize(&size) == kResultOk && sameRect(size, 0, 0, 1280, 760), "getSize is 1280 x 760",
          rectText(size));
    check(view->canResize() == kResultTrue, "canResize");
    ViewRect small{0, 0, 800, 600};
    view->checkSizeConstraint(&small);
    check(sameRect(small, 0, 0, 1100, 700), "800 x 600 is raised to 1100 x 700", rectText(small));
    ViewRect large{0, 0, 3000, 2000};
    view->checkSizeConstraint(&large);
    check(sameRect(large, 0, 0, 2560, 1600), "3000 x 2000 is lowered to 2560 x 1600", rectText(large));
}

// Attaching without what the view needs gives kResultFalse and creates nothing. Runs before
// anything else could start the plug-in's toolkit in this process.
void checkRefusals(IEditController& controller, Display* display, testhost::HostWindow& window) {
    {
        // No X display for the plug-in: DISPLAY is unset while the view tries.
        const std::string saved = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
        ::unsetenv("DISPLAY");
        testhost::RunLoopFrame frame;
        ComPtr<IPlugView> view = editorView(controller);
        view->setFrame(&frame);
        const tresult result = view->attached(
            reinterpret_cast<void*>(static_cast<std::uintptr_t>(window.id())), "X11EmbedWindowID");
        ::setenv("DISPLAY", saved.c_str(), 1);
        check(result == kResultFalse, "attached without a display is refused");
        check(frame.registrations() == 0, "nothing registered without a display");
        view->setFrame(nullptr);
    }
    {
        testhost::RunLoopFrame frame(/*offersRunLoop=*/false);
        ComPtr<IPlugView> view = editorView(controller);
        view->setFrame(&frame);
        const tresult result = view->attached(
            reinterpret_cast<void*>(static_cast<std::uintptr_t>(window.id())), "X11EmbedWindowID");
        check(result == kResultFalse, "attached with a frame that has no run loop is refused");
        XSync(display, False);
        check(window.children() == 0, "nothing created without a run loop");
        view->setFrame(nullptr);
    }
}

struct Coverage {
    double notRed = 0, background = 0;
};

Coverage measure(const std::vector<std::uint32_t>& pixels) {
    Coverage c;
    if (pixels.empty()) {
        return c;
    }
    std::size_t notRed = 0, background = 0;
    for (std::uint32_t p : pixels) {
        notRed += p != kRed;
        background += p == kEditorBackground || p == kVisualizerClear;
    }
    c.notRed = static_cast<double>(notRed) / static_cast<double>(pixels.size());
    c.background = static_cast<double>(background) / static_cast<double>(pixels.size());
    return c;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <bundle> <picture.png>\n", argv[0]);
        return 2;
    }
    const std::string bundle = argv[1];
    const std::string picture = argv[2];

    // A host that shares its process with other X clients makes Xlib thread-safe first.
    XInitThreads();
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    XSetErrorHandler(&countXError);

    std::string error;
    std::unique_ptr<testhost::Module> module = testhost::Module::open(bundle, error);
    check(module != nullptr, "bundle loads", error);
    if (!module) {
        return 1;
    }
    PClassInfo info{};
    module->factory()->getClassInfo(0, &info);
    Iid cid{};
    std::memcpy(cid.bytes, info.cid, sizeof cid.bytes);

    int exitStatus = 0;
    {
        testhost::HostContext context;
        testhost::Instance instance(module->factory(), cid, context);
        check(instance.valid() && instance.start(48000.0, 256), "instance starts");
        if (!instance.valid()) {
            return 1;
        }

        // The audio thread runs throughout; the view must never make it wait.
        std::atomic<bool> stop{false};
        std::atomic<long> blocks{0};
        std::thread audio([&] {
            testhost::Block block(256);
            while (!stop.load()) {
                block.run(*instance.processor);
                blocks.fetch_add(1);
                std::this_thread::sleep_for(1ms);
            }
        });

        {
            testhost::HostWindow window(display, kWidth, kHeight, kRed);
            checkRefusals(*instance.controller, display, window);
            checkViewAnswers(*instance.controller);

            for (int cycle = 1; cycle <= 3; ++cycle) {
                const std::string n = " (cycle " + std::to_string(cycle) + ")";
                testhost::RunLoopFrame frame;
                ComPtr<IPlugView> view = editorView(*instance.controller);
                if (!view) {
                    check(false, ("view" + n).c_str(), "no view");
                    break;
                }
                view->setFrame(&frame);
                const long blocksBefore = blocks.load();
                const tresult attached = view->attached(
                    reinterpret_cast<void*>(static_cast<std::uintptr_t>(window.id())), "X11EmbedWindowID");
                check(attached == kResultOk, ("attached" + n).c_str(), std::to_string(attached));
                check(frame.registrations() == 2, ("a descriptor handler and a timer registered" + n).c_str(),
                      std::to_string(frame.registrations()));
                // One second of the host's loop paints the view and calls its timer a few dozen
                // times; a loaded machine may need longer for both, so the loop goes on (up to 20 s)
                // and the time it took is reported.
                frame.runFor(1000ms, display);
                std::vector<std::uint32_t> pixels = window.capture();
                Coverage c = measure(pixels);
                int waitedMs = 1000;
                for (; (c.notRed < 0.95 || frame.timerCalls() <= 10) && waitedMs < 20000; waitedMs += 250) {
                    frame.runFor(250ms, display);
                    pixels = window.capture();
                    c = measure(pixels);
                }
                std::printf("painted after %d ms of the host's loop%s\n", waitedMs, n.c_str());
                check(frame.timerCalls() > 10, ("the timer ran from the host's loop" + n).c_str(),
                      std::to_string(frame.timerCalls()));

                check(pixels.size() == static_cast<std::size_t>(kWidth) * kHeight,
                      ("captured 1280 x 760" + n).c_str());
                check(c.notRed >= 0.95, ("at least 95 % of the window is no longer red" + n).c_str(),
                      std::to_string(c.notRed * 100) + " %");
                // The studio layout: the chrome row on the editor's background, the visualizer
                // in the hero (480 x 436 at 380, 38), its centre neither background nor red.
                if (pixels.size() == static_cast<std::size_t>(kWidth) * kHeight) {
                    std::size_t off = 0;
                    for (int y = 0; y <= 5; ++y)
                        for (int x = 0; x < kWidth; ++x)
                            off += pixels[static_cast<std::size_t>(y) * kWidth + x] != kEditorBackground;
                    check(off == 0, ("the top rows show the editor's background" + n).c_str(),
                          std::to_string(off) + " pixels differ");
                    const std::uint32_t centre = pixels[static_cast<std::size_t>(256) * kWidth + 620];
                    check(centre != kRed && centre != kEditorBackground,
                          ("the visualizer shows at the hero's centre" + n).c_str(), std::to_string(centre));
                }
                // The hero draws live from the host's loop: a later picture differs.
                frame.runFor(250ms, display);
                const std::vector<std::uint32_t> later = window.capture();
                check(later.size() == pixels.size() && later != pixels,
                      ("the hero's frames advance" + n).c_str());
                if (cycle == 1) {
                    check(testhost::WritePng(picture, kWidth, kHeight, pixels), "picture written", picture);
                }
                std::set<Window> opened;
                if (cycle == 1 && hasProgram("xdotool")) {
                    // The chrome row's gear (its last item, centred at 1263, 19) opens the settings
                    // popover: a popup window of the plug-in's own, opened from the host's loop.
                    const std::set<Window> before = popupWindows(display);
                    for (int waited = 0; opened.empty() && waited < 10000; waited += 100) {
                        if (waited % 2000 == 0) clickAt(window.id(), 1263, 19);
                        frame.runFor(100ms, display);
                        for (Window w : popupWindows(display))
                            if (!before.count(w)) opened.insert(w);
                    }
                    check(!opened.empty(), "a click on the gear opens the settings popover");
                    if (!opened.empty()) {
                        // A picture of the screen with the popover painted over the editor.
                        frame.runFor(300ms, display);
                        int w = 0, h = 0;
                        const std::vector<std::uint32_t> screen = captureScreen(display, w, h);
                        const std::string name =
                            picture.substr(0, picture.rfind('.')) + "-settings-popover.png";
                        if (!screen.empty()) testhost::WritePng(name, w, h, screen);
                    }
                }

                if (cycle == 2) {
                    // The host takes a size the editor asks for: the view follows at once.
                    ViewRect bigger{0, 0, 1400, 800};
                    check(view->onSize(&bigger) == kResultOk, "onSize accepted");
                    frame.runFor(100ms, display);
                    // The host's smallest size still holds the full arrangement (the route log
                    // says which, when it is on).
                    ViewRect smallest{0, 0, 1100, 700};
                    check(view->onSize(&smallest) == kResultOk, "onSize to the smallest size accepted");
                    frame.runFor(100ms, display);
                }
                check(view->removed() == kResultOk, ("removed" + n).c_str());
                check(window.children() == 0, ("no child window left after removed" + n).c_str(),
                      std::to_string(window.children()));
                if (!opened.empty()) {
                    // Removed with its popover open: the popup went with the view.
                    std::size_t left = 0;
                    for (Window w : popupWindows(display)) left += opened.count(w);
                    check(left == 0, "no popover window left after removed with it open",
                          std::to_string(left));
                }
                check(frame.registrations() == 0, ("handlers and timer unregistered" + n).c_str(),
                      std::to_string(frame.registrations()));
                if (cycle == 3) {
                    // The same view attaches again after being removed.
                    check(view->attached(reinterpret_cast<void*>(static_cast<std::uintptr_t>(window.id())),
                                         "X11EmbedWindowID") == kResultOk,
                          "the same view attaches again");
                    frame.runFor(200ms, display);
                    check(view->removed() == kResultOk && window.children() == 0, "and is removed again",
                          std::to_string(window.children()));
                }
                view->setFrame(nullptr);
                view.reset();
                check(blocks.load() > blocksBefore + 20, ("process kept running" + n).c_str(),
                      std::to_string(blocks.load() - blocksBefore));
            }
        }
        stop.store(true);
        audio.join();
        instance.stop();
    }
    module.reset(); // terminate and release above; now ModuleExit and dlclose

    // A host that loads the module again (after a scan, say) gets a working editor again: the
    // module let go of its Qt at the exit and starts it anew.
    module = testhost::Module::open(bundle, error);
    check(module != nullptr, "bundle loads again", error);
    if (module) {
        testhost::HostContext context;
        testhost::Instance instance(module->factory(), cid, context);
        testhost::HostWindow window(display, kWidth, kHeight, kRed);
        testhost::RunLoopFrame frame;
        ComPtr<IPlugView> view = editorView(*instance.controller);
        if (view) {
            view->setFrame(&frame);
            const bool attached =
                view->attached(reinterpret_cast<void*>(static_cast<std::uintptr_t>(window.id())),
                               "X11EmbedWindowID") == kResultOk;
            Coverage c;
            for (int waited = 0; attached && c.notRed < 0.95 && waited < 5000; waited += 250) {
                frame.runFor(250ms, display);
                c = measure(window.capture());
            }
            check(attached && c.notRed >= 0.95, "after a second load the editor shows again",
                  std::to_string(c.notRed * 100) + " %");
            check(view->removed() == kResultOk && window.children() == 0, "and is removed cleanly");
            view->setFrame(nullptr);
        } else {
            check(false, "after a second load the editor shows again", "no view");
        }
    }
    module.reset();
    XSync(display, False);
    check(gXErrors == 0, "no X error on the host's connection", std::to_string(gXErrors));
    XCloseDisplay(display);
    exitStatus = gFailures == 0 ? 0 : 1;
    std::printf("%d checks failed\n", gFailures);
    return exitStatus;
}
