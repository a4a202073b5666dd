/*
 * Sets up a sounding plug-in and moves it forward in simulated time, so a benchmark can draw from
 * a poller with real history behind it. A benchmark calls ensureApp first, since PlayingBench
 * creates no application itself. The constructor then builds the plug-in, the facade over it and
 * the poller over both, and runs two seconds of frames. Each frame() feeds audio blocks, then
 * ticks the poller with a counted time, not the wall clock.
 */
#pragma once
// What the Signal Bench's drawing benchmarks share: Qt's offscreen platform (with widgets) and the kit's
// fonts, and the real plug-in object (48 kHz, 64-frame blocks) playing four notes under a poller built as the
// bench view builds it, ticked once per 1/60 s frame with the frame's blocks processed first.
#include "signalbench/model/QvBenchPoll.h"
#include "signalbench/model/QvBenchSourceBuilders.h"
#include "kit/KitFonts.h"
#include "model/QvEngineFacade.h"
#include "model/QvParamStore.h"
#include "model/plugin_port/FlatPluginPort.h"

#include "Mirelume.h"
#include "qv_bridge.h"

#include <foundation/MainQueue.h>
#include <foundation/PreferenceSuite.h>

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <memory>
#include <vector>

namespace signalbench {

using namespace MirelumeApp;

// The static initializer runs once per process. An application that already exists is used as it
// is, without the platform setting or the font loading. The platform must be set before
// QApplication is constructed, and argc and argv are static because Qt keeps referring to them.
inline void ensureApp() {
    static QCoreApplication* app = []() -> QCoreApplication* {
        if (QCoreApplication* existing = QCoreApplication::instance()) return existing;
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "mirelume_signalbench_bench";
        static char* argv[] = {name, nullptr};
        // Widgets: the bench view itself is benchmarked.
        auto* a = new QApplication(argc, argv);
        loadKitFonts();
        return a;
    }();
    benchmark::DoNotOptimize(app);
}

struct PlayingBench {
    static constexpr int kBlock = 64;

    PlayingBench() : inL(kBlock, 0.0), inR(kBlock, 0.0), outL(kBlock, 0.0), outR(kBlock, 0.0) {
        setenv("XDG_CONFIG_HOME", "/tmp/mirelume-bench-config-absent", 1);
        plug.reset(static_cast<Mirelume*>(iplug::MakePlug(iplug::InstanceInfo{})));
        plug->SetHost("standalone", 0x10401);
        plug->OnParamReset(iplug::EParamSource::kReset);
        plug->OnActivate(true);
        plug->SetBlockSize(kBlock);
        plug->SetSampleRate(48000.0);
        plug->OnReset();
        ins[0] = inL.data();
        ins[1] = inR.data();
        outs[0] = outL.data();
        outs[1] = outR.data();

        QvEngineFacade::Services services;
        services.port = &FlatPluginPort::shared();
        services.editorPrefs = foundation::PreferenceSuite::inMemory("editor");
        services.standardPrefs = foundation::PreferenceSuite::inMemory("standard");
        facade = QvEngineFacade::make(
            plug->engine(), plug.get(), std::make_shared<QvParamStore>(), 48000.0, 512,
            [this](int i) {
                // Captures this and reads plug when called, so the plug-in has to outlive the
                // facade.
                return std::pair<double, double>(plug->GetParam(i)->GetMin(), plug->GetParam(i)->GetMax());
            },
            [this](int i) { return plug->GetParam(i)->GetDefault(); }, services);
        clock.runPending();
        // Weak, so the poller's sources don't keep the facade alive past its reset in the
        // destructor.
        const std::weak_ptr<QvEngineFacade> weak = facade;
        poll = std::make_unique<QvBenchPoll>(plug->engine(), &plug->analysisRing(), benchInputLevel(weak),
                                             benchModSource(weak), benchPluginSource(weak),
                                             benchTelemetrySource(weak));
        poll->setActive(true);
        for (int note : {48, 55, 60, 64}) plug->ProcessMidiMsg(iplug::IMidiMsg::NoteOn(0, note, 100));
        // 120 frames are 60 x 12 + 60 x 13 = 1500 blocks, or 96000 samples: two seconds of sound.
        for (int i = 0; i < 120; ++i) frame();
    }
    // Users go before what they point to: the poller holds the engine and analysis ring, the
    // facade holds the plug-in.
    ~PlayingBench() {
        poll.reset();
        facade.reset();
        plug.reset();
    }

    void frame() {
        // A 1/60 s frame is 800 samples, or 12.5 blocks of 64, so even frames run 12 and odd ones
        // 13.
        for (int i = 0; i < (frames % 2 == 0 ? 12 : 13); ++i) plug->AppProcess(ins, outs, kBlock);
        ++frames;
        now += 1 / 60.0;
        poll->tick(now);
    }

    foundation::ManualDriver clock;
    std::unique_ptr<Mirelume> plug;
    std::shared_ptr<QvEngineFacade> facade;
    std::unique_ptr<QvBenchPoll> poll;
    std::vector<double> inL, inR, outL, outR;
    double* ins[2] = {};
    double* outs[2] = {};
    double now = 1000.0;
    int frames = 0;
};

} // namespace signalbench
