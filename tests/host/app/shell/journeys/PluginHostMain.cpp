// Our VST3 test host as a user's host keeps a plug-in: the bundle's editor embedded in a window of
// the host's own ("Mirelume test host"), the host's run loop driving the view and an audio thread
// processing blocks, until SIGTERM. It prints "editor open" once the view is attached, so a test
// can drive the editor from outside as it drives the application.
//   journey_plugin_host <bundle>   (DISPLAY names the X server)
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "Vst3TestHost.h"
#include "X11ViewHost.h"

namespace {

using namespace std::chrono_literals;

std::atomic<bool> gStop{false};

void RequestStop(int) { gStop = true; }

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <bundle>\n", argv[0]);
        return 2;
    }
    std::signal(SIGTERM, RequestStop);
    XInitThreads();
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    XSetErrorHandler(&IgnoreErrors);
    std::string error;
    std::unique_ptr<testhost::Module> module = testhost::Module::open(argv[1], error);
    if (!module) {
        std::fprintf(stderr, "bundle: %s\n", error.c_str());
        return 1;
    }
    vst3::PClassInfo info{};
    module->factory()->getClassInfo(0, &info);
    vst3::Iid cid{};
    std::memcpy(cid.bytes, info.cid, sizeof cid.bytes);
    {
        testhost::HostContext context;
        testhost::Instance instance(module->factory(), cid, context);
        if (!instance.valid() || !instance.start(48000.0, 256)) {
            std::fprintf(stderr, "the instance did not start\n");
            return 1;
        }
        std::atomic<bool> stopAudio{false};
        std::thread audio([&] {
            testhost::Block block(256);
            while (!stopAudio.load()) {
                block.run(*instance.processor);
                std::this_thread::sleep_for(5ms);
            }
        });
        {
            testhost::HostWindow window(display, 1280, 760, 0x202020);
            testhost::RunLoopFrame frame;
            vst3::ComPtr<vst3::IPlugView> view =
                vst3::ComPtr<vst3::IPlugView>::adopt(instance.controller->createView("editor"));
            if (!view) {
                std::fprintf(stderr, "no editor\n");
            } else {
                view->setFrame(&frame);
                if (view->attached(reinterpret_cast<void*>(static_cast<std::uintptr_t>(window.id())),
                                   "X11EmbedWindowID") == vst3::kResultOk) {
                    std::printf("editor open\n");
                    std::fflush(stdout);
                    while (!gStop) frame.runFor(50ms, display);
                    view->removed();
                }
                view->setFrame(nullptr);
            }
        }
        stopAudio = true;
        audio.join();
        instance.stop();
    }
    XCloseDisplay(display);
    return 0;
}
