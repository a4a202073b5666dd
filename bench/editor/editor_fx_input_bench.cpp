// The effect edition's editor over a real facade and engine (the fake plug-in behind the port),
// offscreen: one input-meter update as its 20 Hz timeline makes it (the level read, the peak hold
// and the paint of the 88 x 6 meter), and the effect way of loading a factory preset that carries
// a reference document (decode, routing, engine push, the sends).
#include "BenchApplication.h"

#include "model/FakePluginPort.h"

#include "QvInputLevelMeter.h"
#include "model/FXEditorPresets.h"
#include "model/QvEngineFacade.h"
#include "model/QvParamStore.h"

#include <FactoryPreset.h>
#include <qv_factory_presets.h>

#include <foundation/MainQueue.h>
#include <foundation/PreferenceSuite.h>

#include <benchmark/benchmark.h>

#include <orvane.h>

#include <QImage>
#include <QPainter>

#include <memory>

namespace {

using namespace MirelumeApp;

struct FxInputRig {
    FxInputRig() : handle(orve_create(512, 48000.0), &orve_destroy) {
        benchApplication();
        QvEngineFacade::Services services;
        services.port = &port;
        services.editorPrefs = foundation::PreferenceSuite::inMemory("editor");
        services.standardPrefs = foundation::PreferenceSuite::inMemory("standard");
        facade = QvEngineFacade::make(
            handle.get(), port.plugin(), std::make_shared<QvParamStore>(), 48000.0, 512,
            [this](int i) {
                return std::pair<double, double>(port.paramMin(static_cast<unsigned>(i)),
                                                 port.paramMax(static_cast<unsigned>(i)));
            },
            [this](int i) { return port.paramDefault(static_cast<unsigned>(i)); }, services);
    }
    ~FxInputRig() { facade.reset(); }

    foundation::ManualDriver mainQueue;
    MirelumeTest::FakePluginPort port;
    std::unique_ptr<::OrvaneEngine, void (*)(::OrvaneEngine*)> handle;
    std::shared_ptr<QvEngineFacade> facade;
};

void BM_InputMeterUpdateAndPaint(benchmark::State& state) {
    FxInputRig rig;
    MirelumeFX::QvInputLevelMeter meter(rig.facade);
    meter.resize(88, 6);
    QImage target(88, 6, QImage::Format_ARGB32_Premultiplied);
    double now = 0.0;
    float level = 0.0f;
    for (auto _ : state) {
        // A moving level, so the hold, the decay and the tick all take their turns.
        level = level > 0.9f ? 0.0f : level + 0.07f;
        rig.port.setInputLevel(level);
        now += MirelumeFX::QvInputLevelMeter::kUpdateSeconds;
        meter.updateAt(now);
        meter.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_InputMeterUpdateAndPaint)->Unit(benchmark::kMicrosecond);

void BM_EffectFactoryPresetWithReferenceDocument(benchmark::State& state) {
    qvbrain::setActiveFactoryBank(true);
    {
        FxInputRig rig;
        const int frozenChoir = 4;
        if (qv_factory_preset_reference_json(frozenChoir) == nullptr) {
            state.SkipWithError("the preset has no reference document");
        } else {
            int n = 0;
            for (auto _ : state) {
                // Alternate with a plain record so every load changes the sound and the sends.
                MirelumeFX::loadEffectFactoryPreset(*rig.facade, (n++ % 2) ? 13 : frozenChoir);
            }
        }
    }
    qvbrain::setActiveFactoryBank(false);
}
BENCHMARK(BM_EffectFactoryPresetWithReferenceDocument)->Unit(benchmark::kMillisecond);

} // namespace
