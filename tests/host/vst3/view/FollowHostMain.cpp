// Our test host with the plug-in's editor attached, its transport switched on and off: with
// "auto.followHost" in the standard preferences of the config folder it is given, the editor's
// auto-player follows the host's transport, and the plug-in's MIDI output carries the auto-player's
// note-ons while the host plays and none once it stopped. Audio runs on a thread of its own at the
// pace of real time; the UI only from the run loop. One line per check, "ok <name>" or
// "FAILED <name>: <detail>"; the exit status is 0 only when every check held.
//   vst3_follow_host <bundle>   (DISPLAY names the X server, XDG_CONFIG_HOME the config folder)
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "RunLoopFrame.h"
#include "Vst3TestHost.h"
#include "X11ViewHost.h"

namespace {

using namespace std::chrono_literals;
using namespace vst3;

constexpr int kBlockFrames = 256;
// Host parameters of the auto-player: its division (0 to 15), Turing rhythm lock and density.
constexpr ParamID kDivisionParam = 19;
constexpr ParamID kGateLockParam = 59;
constexpr ParamID kDensityParam = 61;
constexpr double kRate = 48000.0;
int gFailures = 0;

void check(bool held, const char* name, const std::string& detail = {}) {
    if (held) {
        std::printf("ok %s\n", name);
    } else {
        ++gFailures;
        std::printf("FAILED %s: %s\n", name, detail.c_str());
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <bundle>\n", argv[0]);
        return 2;
    }
    XInitThreads();
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    std::string error;
    std::unique_ptr<testhost::Module> module = testhost::Module::open(argv[1], error);
    check(module != nullptr, "bundle loads", error);
    if (!module) return 1;
    PClassInfo info{};
    module->factory()->getClassInfo(0, &info);
    Iid cid{};
    std::memcpy(cid.bytes, info.cid, sizeof cid.bytes);
    {
        testhost::HostContext context;
        testhost::Instance instance(module->factory(), cid, context);
        check(instance.valid() && instance.start(kRate, kBlockFrames), "instance starts");
        if (!instance.valid()) return 1;

        // Audio time in blocks; the block at which the host started and stopped playing, and the
        // blocks of the first note-on after each.
        std::atomic<bool> stop{false}, playing{false};
        std::atomic<long> blocks{0}, playedAt{-1}, stoppedAt{-1}, firstNoteOn{-1}, lastNoteOn{-1};
        std::thread audio([&] {
            testhost::Block block(kBlockFrames);
            block.context.tempo = 97.0;
            double beats = 0;
            auto next = std::chrono::steady_clock::now();
            bool wasPlaying = false;
            while (!stop.load()) {
                const bool play = playing.load();
                const long n = blocks.load();
                if (play && !wasPlaying) playedAt.store(n);
                if (!play && wasPlaying) stoppedAt.store(n);
                wasPlaying = play;
                uint32 state = ProcessContext::kTempoValid | ProcessContext::kProjectTimeMusicValid;
                if (play) state |= ProcessContext::kPlaying;
                block.context.state = state;
                block.context.projectTimeMusic = beats;
                block.outputEvents.clear();
                block.parameters.clear();
                if (n == 0) {
                    // The session's player: sixteenths, every step sounding (density 1, the rhythm
                    // never held), so its first note shows when it starts rather than by chance.
                    block.parameters.add(kDivisionParam, 0, 13.0 / 15.0);
                    block.parameters.add(kGateLockParam, 0, 0.0);
                    block.parameters.add(kDensityParam, 0, 1.0);
                }
                block.run(*instance.processor);
                for (const Event& e : block.outputEvents.events()) {
                    if (e.type != Event::kNoteOnEvent || e.noteOn.velocity <= 0.0f) continue;
                    if (play && firstNoteOn.load() < 0) firstNoteOn.store(n);
                    lastNoteOn.store(n);
                }
                if (play) beats += kBlockFrames / kRate * 97.0 / 60.0;
                blocks.fetch_add(1);
                // At the pace of real time, so the editor's timers and the audio agree.
                next += std::chrono::microseconds(static_cast<long>(kBlockFrames / kRate * 1e6));
                std::this_thread::sleep_until(next);
            }
        });

        testhost::HostWindow window(display, 1280, 760, 0xFF0000);
        testhost::RunLoopFrame frame;
        ComPtr<IPlugView> view = ComPtr<IPlugView>::adopt(instance.controller->createView("editor"));
        check(static_cast<bool>(view), "the editor view is made");
        if (view) {
            view->setFrame(&frame);
            check(view->attached(reinterpret_cast<void*>(static_cast<std::uintptr_t>(window.id())),
                                 "X11EmbedWindowID") == kResultOk,
                  "the editor attaches");
            frame.runFor(1500ms, display);
            check(firstNoteOn.load() < 0, "nothing plays while the host is stopped");

            playing.store(true);
            for (int waited = 0; firstNoteOn.load() < 0 && waited < 5000; waited += 50)
                frame.runFor(50ms, display);
            const long delay = firstNoteOn.load() - playedAt.load();
            const double seconds = static_cast<double>(delay) * kBlockFrames / kRate;
            // The player steps on the host's beat grid: its first note comes on the first step
            // boundary after the follower's tick (0.1 s) started it.
            std::printf("first note-on %.3f s after the host started playing\n", seconds);
            check(firstNoteOn.load() >= 0 && seconds <= 0.5, "auto-player note-ons within 0.5 s of playing",
                  std::to_string(seconds) + " s");
            frame.runFor(1000ms, display);

            playing.store(false);
            frame.runFor(1500ms, display);
            const long quiet = blocks.load() - lastNoteOn.load();
            check(stoppedAt.load() >= 0 &&
                      lastNoteOn.load() - stoppedAt.load() < static_cast<long>(0.5 * kRate / kBlockFrames),
                  "the note-ons end once the host stopped",
                  std::to_string((lastNoteOn.load() - stoppedAt.load()) * kBlockFrames / kRate) + " s after");
            check(quiet > static_cast<long>(0.5 * kRate / kBlockFrames), "and stay away",
                  std::to_string(quiet) + " quiet blocks");
            view->removed();
            view->setFrame(nullptr);
            view.reset();
        }
        stop.store(true);
        audio.join();
        instance.stop();
    }
    module.reset();
    XCloseDisplay(display);
    std::printf("%d checks failed\n", gFailures);
    return gFailures == 0 ? 0 : 1;
}
