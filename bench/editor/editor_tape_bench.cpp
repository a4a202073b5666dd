// The tape view over a real engine: one canvas frame at 300 × 78 (waveform copy of 192 points,
// envelope, write head, heads) on a 1 s and on a 16 s tape of a steady sine and on a 6 s tape
// whose level jumps from block to block, the copy alone, and one drag change with its pin.
#include "BenchApplication.h"
#include "panels/buffer/BufferWaveformView.h"

#include "OrvaneKit/OrvanePatch.h"
#include "OrvaneKit/ParticlesClockSweep.h"

#include <foundation/MainQueue.h>

#include <orvane.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <vector>

namespace {

using namespace MirelumeApp;

struct TapeRig {
    foundation::ManualDriver driver;
    OrvaneKit::OrvaneEngine engine{48000.0, 512};
    OrvaneKit::OrvanePatch patch;
    OrvaneKit::ParticlesClockStore clockStore;
    std::vector<float> headPos{0.0f, 1.0f / 3.0f, 2.0f / 3.0f};

    // `jagged`: the level jumps from block to block (as music does), so the envelope zigzags.
    explicit TapeRig(float seconds, bool jagged = false) {
        patch.edit([seconds](OrvaneKit::OrvanePresetParams& p) {
            p.bufferLengthSeconds = seconds;
            p.headEnabled = {true, true, true};
        });
        patch.apply(engine);
        // Fill the tape with a sine so the envelope has something to draw.
        std::vector<float> in(512), left(512), right(512);
        double phase = 0;
        int block = 0;
        for (int done = 0; done < static_cast<int>(seconds * 48000.0); done += 512, ++block) {
            const float level = jagged ? 0.05f + 0.09f * static_cast<float>((block * 37) % 11) : 0.5f;
            for (float& x : in) {
                x = level * static_cast<float>(std::sin(phase));
                phase += 2 * M_PI * 220.0 / 48000.0;
            }
            orve_render_ex(engine.renderHandle(), nullptr, in.data(), in.data(), left.data(), right.data(),
                           512);
        }
    }
    BufferWaveformInputs inputs() {
        BufferWaveformInputs in;
        in.engine = &engine;
        in.patch = &patch;
        in.headPos = {[this] { return headPos; }, [this](std::vector<float> v) { headPos = std::move(v); }};
        in.clockStore = &clockStore;
        return in;
    }
};

void BM_TapeCanvasFrame(benchmark::State& state) {
    benchApplication();
    TapeRig rig(static_cast<float>(state.range(0)), state.range(1) != 0);
    BufferWaveformModel model(rig.inputs());
    TapeCanvas canvas(model);
    canvas.resize(300, 78);
    QImage img(QSize(300, 78), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&img);
        canvas.render(&p);
        benchmark::DoNotOptimize(img.constBits());
    }
}
// Second argument 1: a jagged tape.
BENCHMARK(BM_TapeCanvasFrame)->Args({1, 0})->Args({16, 0})->Args({6, 1})->Unit(benchmark::kMicrosecond);

// The engine's part of a frame: the 192-point copy of the tape's peaks alone.
void BM_TapeWaveformCopy(benchmark::State& state) {
    TapeRig rig(static_cast<float>(state.range(0)));
    std::vector<float> points(192);
    for (auto _ : state) {
        benchmark::DoNotOptimize(rig.engine.copyCloudWaveform(points));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TapeWaveformCopy)->Arg(1)->Arg(16)->Unit(benchmark::kMicrosecond);

void BM_TapeDragChange(benchmark::State& state) {
    TapeRig rig(6.0f);
    BufferWaveformModel model(rig.inputs());
    double x = 0;
    for (auto _ : state) {
        x = x >= 299 ? 0 : x + 1;
        model.dragChanged(x, 300);
        benchmark::DoNotOptimize(rig.headPos.data());
    }
}
BENCHMARK(BM_TapeDragChange)->Unit(benchmark::kMicrosecond);

} // namespace
