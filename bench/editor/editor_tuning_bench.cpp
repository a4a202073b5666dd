// The tuning model's work on the main thread: the composed push (auto-player, layer and ladder
// tables plus the MIDI box), which runs every second while a tuning is in force and on every
// note-table push of the auto-player, for a 12- and a 31-degree scale (goal ≤ 50 µs); and reading
// the shipped bank's manifest (goal ≤ 1 ms).
#include "model/AutoPlayerDriver.h"
#include "model/TuningModel.h"

#include <OrvaneKit/OrvanePatch.h>
#include <OrvaneKit/ScaleBank.h>

#include <foundation/MainQueue.h>

#include <orvane.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using MirelumeApp::AutoPlayerDriver;
using MirelumeApp::TuningModel;

void BM_TuningComposedPush(benchmark::State& state) {
    foundation::ManualDriver mainQueue;
    ::OrvaneEngine* handle = orve_create(512, 48000.0);
    {
        auto engine = std::make_shared<OrvaneKit::OrvaneEngine>(OrvaneKit::OrvaneEngine::adopting, handle,
                                                                48000.0, 512);
        AutoPlayerDriver::Setup setup;
        setup.engine = engine;
        setup.patch = std::make_shared<OrvaneKit::OrvanePatch>();
        setup.preferences = foundation::PreferenceSuite::inMemory("bench-tuning");
        auto driver = AutoPlayerDriver::make(setup);
        driver->setBaseNote(60);
        TuningModel::Services services;
        services.preferences = setup.preferences;
        auto model = TuningModel::make(engine, driver, {}, nullptr, services);
        const std::string wanted = state.range(0) == 12 ? "Pythagorean" : "31-EDO";
        for (std::size_t i = 0; i < model->bankEntries.get().size(); ++i)
            if (model->bankEntries.get()[i].name == wanted)
                model->selectBankScale(static_cast<std::int64_t>(i));
        if (!model->tuning() || model->tuning()->degreesPerPeriod() != state.range(0)) {
            state.SkipWithError("the shipped scale bank was not found beside the program");
        } else {
            for (auto _ : state) model->pushComposedTable();
        }
    }
    orve_destroy(handle);
}
BENCHMARK(BM_TuningComposedPush)->Arg(12)->Arg(31)->Unit(benchmark::kMicrosecond);

void BM_TuningLoadBank(benchmark::State& state) {
    const auto folder = OrvaneKit::ScaleBank::folderOfThisModule();
    if (!folder) {
        state.SkipWithError("the shipped scale bank was not found beside the program");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(TuningModel::loadBank(folder));
}
BENCHMARK(BM_TuningLoadBank)->Unit(benchmark::kMicrosecond);

} // namespace
