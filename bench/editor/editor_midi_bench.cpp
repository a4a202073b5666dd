// MIDI learn and the controller map over a real engine and facade (the fake plug-in behind the
// port), offscreen: the MIDI table's rebuild for the default map plus 16 learned controllers (the
// old rows' deletion and the relayout included, the paint not), and one tick of the learn poll while nothing
// has been learned.
#include "BenchApplication.h"

#include "model/FakePluginPort.h"

#include "model/MidiSettingsModel.h"
#include "model/QvEngineFacade.h"
#include "model/QvParamStore.h"
#include "shell/MidiSettingsView.h"

#include <foundation/PreferenceSuite.h>

#include <benchmark/benchmark.h>

#include <orvane.h>
#include <orvane_midi_cc.h>

#include <QApplication>

#include <memory>

namespace {

using namespace MirelumeApp;

struct MidiRig {
    MidiRig() : handle(orve_create(512, 48000.0), &orve_destroy) {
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
    // Binds 16 controllers without a default assignment, as 16 learns would.
    void learnSixteen() {
        const auto [code, min, max] =
            OrvaneKit::OrvaneMidiCcMap::learnRow(OrvaneKit::OrvaneParamAddress::bloom);
        int learned = 0;
        for (int cc = 0; cc < 128 && learned < 16; ++cc) {
            if (MidiSettingsModel::hasDefault(cc)) continue;
            orve_midi_cc_learn(handle.get(), cc,
                               static_cast<int>(OrvaneKit::rawValue(OrvaneKit::OrvaneParamAddress::bloom)),
                               code, min, max);
            ++learned;
        }
    }

    MirelumeTest::FakePluginPort port;
    std::unique_ptr<::OrvaneEngine, void (*)(::OrvaneEngine*)> handle;
    std::shared_ptr<QvEngineFacade> facade;
};

void BM_MidiTableRebuild(benchmark::State& state) {
    MidiRig rig;
    rig.learnSixteen();
    MidiSettingsView::Inputs inputs;
    inputs.session = &rig.facade->midiLearn();
    inputs.channelNote = "Every MIDI channel the host sends.";
    MidiSettingsView view(std::move(inputs));
    view.resize(328, 400);
    view.show();
    QApplication::processEvents();
    for (auto _ : state) {
        view.rebuildTable();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The paint that follows is drawn outside the timing, and no other event piles up.
        state.PauseTiming();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(view.rows().size());
}
BENCHMARK(BM_MidiTableRebuild)->Unit(benchmark::kMillisecond);

void BM_MidiLearnPollTickNothingLearned(benchmark::State& state) {
    MidiRig rig;
    auto& session = rig.facade->midiLearn();
    session.start();
    session.touched(OrvaneKit::OrvaneParamAddress::bloom);
    for (auto _ : state) session.pollTick();
    if (!session.polling()) state.SkipWithError("the poll ended");
}
BENCHMARK(BM_MidiLearnPollTickNothingLearned)->Unit(benchmark::kNanosecond);

} // namespace
