// A host that plays a steady sine of peak 0.5 into both inputs of the effect while its editor is
// embedded, then captures the window and finds the chrome bar's input meter in it: a run of the
// accent colour about half the meter's 88 points wide with the light peak tick at its end. Prints
// one "ok <name>" / "FAILED <name>: <detail>" line per check and "<n> checks failed".
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "Png.h"
#include "RunLoopFrame.h"
#include "Vst3TestHost.h"
#include "X11ViewHost.h"

namespace {

using namespace std::chrono_literals;
using namespace vst3;

constexpr int kWidth = 1280, kHeight = 760;
constexpr std::uint32_t kRed = 0xFF0000;
constexpr int kChromeRows = 38;
constexpr int kAccent[3] = {223, 106, 60};
constexpr int kInkPrimary[3] = {232, 220, 196};
constexpr int kCardEdgeLight[3] = {44, 45, 49};
constexpr std::uint32_t kEditorBackground = 0x0D0E10;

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

bool near(std::uint32_t pixel, const int (&rgb)[3], int tolerance) {
    const int r = static_cast<int>((pixel >> 16) & 0xFF), g = static_cast<int>((pixel >> 8) & 0xFF),
              b = static_cast<int>(pixel & 0xFF);
    return std::abs(r - rgb[0]) <= tolerance && std::abs(g - rgb[1]) <= tolerance &&
           std::abs(b - rgb[2]) <= tolerance;
}

// The longest run of accent pixels in one row: its start and length.
struct Run {
    int y = -1, x = 0, length = 0;
};

Run longestAccentRun(const std::vector<std::uint32_t>& pixels, int y) {
    Run best{y, 0, 0};
    int start = -1;
    for (int x = 0; x <= kWidth; ++x) {
        const bool on = x < kWidth && near(pixels[static_cast<std::size_t>(y) * kWidth + x], kAccent, 6);
        if (on && start < 0) start = x;
        if (!on && start >= 0) {
            if (x - start > best.length) best = {y, start, x - start};
            start = -1;
        }
    }
    return best;
}

// The meter in the chrome rows. Its 1-point outline (cardEdgeLight) lies over the top and bottom
// rows, so the accent shows in the rows between; the meter's height counts those outline rows too.
// The bar's width is measured from the meter's left edge to the centre of the light tick that ends
// it. Wide accent runs elsewhere in the row are counted apart.
struct Meter {
    int rows = 0, height = 0, left = 0, width = 0, otherWideRuns = 0;
    bool tick = false;
};

Meter findMeter(const std::vector<std::uint32_t>& pixels) {
    auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * kWidth + x]; };
    Meter m;
    int first = -1, last = -1, runX = 0;
    for (int y = 0; y < kChromeRows; ++y) {
        const Run r = longestAccentRun(pixels, y);
        if (r.length < 30) continue;
        if (first >= 0 && (y != last + 1 || std::abs(r.x - runX) > 2)) {
            ++m.otherWideRuns;
            continue;
        }
        int tickFrom = -1, tickTo = -1;
        for (int x = r.x + r.length; x < std::min(kWidth, r.x + r.length + 3); ++x)
            if (near(at(x, y), kInkPrimary, 40)) {
                if (tickFrom < 0) tickFrom = x;
                tickTo = x;
            }
        int left = r.x;
        while (left > 0 && r.x - left < 4 && at(left - 1, y) != kEditorBackground) --left;
        if (first < 0) first = y, runX = r.x;
        last = y;
        ++m.rows;
        if (tickFrom >= 0) {
            m.tick = true;
            m.left = left;
            m.width = std::max(m.width, (tickFrom + tickTo + 1) / 2 - left);
        }
    }
    if (first < 0) return m;
    const int midX = runX + 10;
    m.height = m.rows;
    if (first > 0 && near(at(midX, first - 1), kCardEdgeLight, 8)) ++m.height;
    if (last + 1 < kHeight && near(at(midX, last + 1), kCardEdgeLight, 8)) ++m.height;
    return m;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <bundle> <picture.png> <state file>\n", argv[0]);
        return 2;
    }
    const std::string bundle = argv[1];
    const std::string picture = argv[2];
    const std::string stateFile = argv[3];

    XInitThreads();
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    std::string error;
    std::unique_ptr<testhost::Module> module = testhost::Module::open(bundle, error);
    check(module != nullptr, "bundle loads", error);
    if (!module) return 1;
    PClassInfo info{};
    module->factory()->getClassInfo(0, &info);
    Iid cid{};
    std::memcpy(cid.bytes, info.cid, sizeof cid.bytes);
    {
        testhost::HostContext context;
        testhost::Instance instance(module->factory(), cid, context);
        check(instance.valid() && instance.start(48000.0, 256), "instance starts");
        if (!instance.valid()) return 1;

        std::atomic<bool> stop{false};
        std::thread audio([&] {
            testhost::Block block(256);
            double phase = 0.0;
            const double step = 2.0 * std::numbers::pi * 440.0 / 48000.0;
            while (!stop.load()) {
                for (std::size_t i = 0; i < block.in[0].size(); ++i) {
                    block.in[0][i] = block.in[1][i] = static_cast<float>(0.5 * std::sin(phase));
                    phase += step;
                }
                block.run(*instance.processor);
                std::this_thread::sleep_for(1ms);
            }
        });
        {
            testhost::HostWindow window(display, kWidth, kHeight, kRed);
            testhost::RunLoopFrame frame;
            ComPtr<IPlugView> view = ComPtr<IPlugView>::adopt(instance.controller->createView("editor"));
            check(static_cast<bool>(view), "the editor view is made");
            if (view) {
                view->setFrame(&frame);
                check(view->attached(reinterpret_cast<void*>(static_cast<std::uintptr_t>(window.id())),
                                     "X11EmbedWindowID") == kResultOk,
                      "attached");
                // One second of the host's loop; a loaded machine may need longer to paint the level.
                frame.runFor(1000ms, display);
                std::vector<std::uint32_t> pixels = window.capture();
                Meter m =
                    pixels.size() == static_cast<std::size_t>(kWidth) * kHeight ? findMeter(pixels) : Meter{};
                for (int waited = 1000; (m.height < 6 || !m.tick) && waited < 20000; waited += 250) {
                    frame.runFor(250ms, display);
                    pixels = window.capture();
                    if (pixels.size() == static_cast<std::size_t>(kWidth) * kHeight) m = findMeter(pixels);
                }
                testhost::WritePng(picture, kWidth, kHeight, pixels);
                std::printf("meter at x %d: bar %d px to the tick, %d accent rows in a meter %d rows high\n",
                            m.left, m.width, m.rows, m.height);
                check(m.height == 6 && m.rows == 4, "a 6-point-high accent run in the chrome row",
                      std::to_string(m.height) + " rows, " + std::to_string(m.rows) + " inside the outline");
                check(m.width >= 41 && m.width <= 47, "the run is 44 +- 3 points wide",
                      std::to_string(m.width));
                check(m.tick, "the peak tick sits at the run's end");
                check(m.otherWideRuns == 0, "no other accent run that wide in the chrome row",
                      std::to_string(m.otherWideRuns));
                check(view->removed() == kResultOk, "removed");
                view->setFrame(nullptr);
            }
        }
        stop.store(true);
        audio.join();
        instance.stop();
    }
    {
        // A fresh instance whose editor is attached and removed: its component state now carries
        // the editor's starting patch, written out for the test to read.
        testhost::HostContext context;
        testhost::Instance instance(module->factory(), cid, context);
        check(instance.valid() && instance.start(48000.0, 256), "a fresh instance starts");
        testhost::HostWindow window(display, kWidth, kHeight, kRed);
        testhost::RunLoopFrame frame;
        ComPtr<IPlugView> view = ComPtr<IPlugView>::adopt(instance.controller->createView("editor"));
        if (view) {
            view->setFrame(&frame);
            const bool attached =
                view->attached(reinterpret_cast<void*>(static_cast<std::uintptr_t>(window.id())),
                               "X11EmbedWindowID") == kResultOk;
            frame.runFor(300ms, display);
            check(attached && view->removed() == kResultOk,
                  "the fresh instance's editor attached and removed");
            view->setFrame(nullptr);
        }
        const std::vector<vst3::uint8> state = instance.componentState();
        if (FILE* out = std::fopen(stateFile.c_str(), "wb")) {
            check(std::fwrite(state.data(), 1, state.size(), out) == state.size(), "component state written",
                  std::to_string(state.size()) + " bytes");
            std::fclose(out);
        } else {
            check(false, "component state written", stateFile);
        }
        instance.stop();
    }
    module.reset();
    XCloseDisplay(display);
    std::printf("%d checks failed\n", gFailures);
    return gFailures == 0 ? 0 : 1;
}
