// The Signal Bench in the real editor that the real plug-in object opens (made as the application
// host makes it): MIDI notes and the scripted auto-play run between the bench's frames, the hero
// crosses 900 x 560 both ways, the skin goes bench -> cloud -> bench twice and each new bench's
// telemetry reports the spectrum again within a few frames, and the self-measurement writes its
// line once a second in the mode and size of the frames. Pictures under build/pictures/: both
// layouts at ratios 1 and 2, tooltips over a stage card, a routed modulation lane and the MIDI log,
// a selected lane and the open timing popup.
#include "KitPictures.h"
#include "KitTestApp.h"
#include "PluginFixture.h"

#include "OrvaneKit/OrvaneModTarget.h"
#include "signalbench/QvBenchView.h"
#include "signalbench/model/QvBenchDiag.h"
#include "signalbench/model/QvBenchFullChainGeometry.h"
#include "signalbench/model/QvBenchFullLayout.h"
#include "signalbench/model/QvBenchPoll.h"
#include "model/QvEngineFacade.h"
#include "model/QvEnvironment.h"
#include "shell/QvEditorRootView.h"
#include "shell/services/QvEditorShellServices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using iplug::IMidiMsg;
using namespace MirelumeApp;
using OrvaneKit::VisualizerSkinID;

class BenchOnEditor : public host_test::PluginFixture {
protected:
    BenchOnEditor() {
        MirelumeTest::kitApp();
        registerEditorShellServices();
    }
    ~BenchOnEditor() override {
        if (plug) plug->CloseWindow();
        QApplication::processEvents();
        qv::registerEditorServices(nullptr);
    }

    QvEditorRootView& open() {
        start();
        reset();
        parent = std::make_unique<QWidget>();
        parent->resize(1280, 760);
        parent->show();
        root = dynamic_cast<QvEditorRootView*>(static_cast<QWidget*>(plug->OpenWindow(parent.get())));
        EXPECT_NE(root, nullptr);
        clock.runPending();
        QApplication::processEvents();
        return *root;
    }

    // The hero as a bench, taken over with the test's clock and recorder.
    QvBenchView* bench() {
        auto* b = dynamic_cast<QvBenchView*>(root->hero());
        if (b) {
            b->setClock([this] { return now; });
            b->setDiag(&diag);
        }
        return b;
    }

    // 1/60 s of audio (notes every so often), then one frame of the bench.
    void frame(QvBenchView& b) {
        if (frames_ % 40 == 5) plug->ProcessMidiMsg(IMidiMsg::NoteOn(0, 55 + (frames_ / 40) % 12, 110));
        if (frames_ % 40 == 30) plug->ProcessMidiMsg(IMidiMsg::NoteOff(0, 55 + (frames_ / 40) % 12, 0));
        blocks(frames_ % 2 == 0 ? 12 : 13);
        ++frames_;
        clock.runPending();
        now += 1 / 60.0;
        b.frameStep(now);
    }

    void frames(QvBenchView& b, int n) {
        for (int i = 0; i < n; ++i) frame(b);
        QApplication::processEvents();
    }

    std::unique_ptr<QWidget> parent;
    QvEditorRootView* root = nullptr;
    double now = 2000.0;
    std::vector<std::string> lines;
    QvBenchDiag diag{QvBenchDiagSetup{
        true,
        [] {
            return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                  std::chrono::steady_clock::now().time_since_epoch())
                                                  .count());
        },
        0.001, [this] { return now; }, 0.0, [this](const std::string& line) { lines.push_back(line); }}};

private:
    int frames_ = 0;
};

TEST_F(BenchOnEditor, TheWholeBenchInTheEditorOfThePlugin) {
    QvEditorRootView& r = open();
    const auto forced = envValue(processEnvironment(), "QV_VIZ_SKIN");
    if (forced && *forced == "signalBench")
        EXPECT_NE(dynamic_cast<QvBenchView*>(r.hero()), nullptr) << "the environment's skin opens the bench";
    else
        r.selection().skin.set(VisualizerSkinID::signalBench);
    QvBenchView* b = bench();
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->facade().lock() == r.facade());
    EXPECT_EQ(b->engine(), engine());
    EXPECT_EQ(plug->benchReferenceCount(), 1);

    // Notes, the auto-player and a routed modulation source.
    r.facade()->startScriptedAutoPlay();
    r.facade()->setModSlotEnabled(1, true);
    r.facade()->toggleModRoute(OrvaneKit::OrvaneModTarget::cloudTexture, 1);
    r.facade()->toggleModRoute(OrvaneKit::OrvaneModTarget::resonatorBrightness, 1);

    // Full, then compact, then full again: the lines follow the frames' mode and size.
    b->resize(1280, 766);
    frames(*b, 150);
    EXPECT_TRUE(b->poll().fullMode);
    EXPECT_TRUE(b->laneButton(0)->isVisible());
    b->resize(880, 540);
    frames(*b, 70);
    EXPECT_FALSE(b->poll().fullMode);
    EXPECT_FALSE(b->laneButton(0)->isVisible());
    b->resize(1280, 766);
    frames(*b, 70);
    EXPECT_TRUE(b->poll().fullMode);
    ASSERT_GE(lines.size(), 3u);
    int full = 0, compact = 0;
    for (const std::string& line : lines) {
        ASSERT_EQ(line.rfind("QVBENCHDIAG ", 0), 0u) << line;
        const bool isFull = line.find(" mode=full size=1280x766 ") != std::string::npos;
        const bool isCompact = line.find(" mode=compact size=880x540 ") != std::string::npos;
        EXPECT_TRUE(isFull || isCompact) << line;
        EXPECT_EQ(isFull, line.find(" r_system_p50=") != std::string::npos) << line;
        full += isFull;
        compact += isCompact;
    }
    EXPECT_GE(full, 2);
    EXPECT_GE(compact, 1);

    // Pictures: both layouts at ratios 1 and 2.
    using MirelumeTest::KitPictures::save;
    for (const qreal ratio : {1.0, 2.0}) {
        b->setPixelRatio(ratio);
        b->resize(1280, 766);
        frames(*b, 3);
        EXPECT_EQ(b->frameImage().devicePixelRatio(), ratio);
        save(b->frameImage(), QStringLiteral("_full_x%1").arg(ratio));
        b->resize(880, 540);
        frames(*b, 3);
        save(b->frameImage(), QStringLiteral("_compact_x%1").arg(ratio));
    }
    b->setPixelRatio(std::nullopt);
    b->resize(1280, 766);

    // Tooltips over a stage card, the routed lane and the MIDI log.
    const auto at = [&](double x, double y) {
        return QvBenchView::overlayRect({1280, 766}, {x, y, 0, 0}).topLeft();
    };
    const QvBenchRect card = QvBenchFullChainGeometry::card(QvBenchStage::output);
    b->setHover(at(card.midX(), card.midY()));
    frames(*b, 2);
    EXPECT_EQ(b->tooltipCache().key().target, 9);
    save(b->frameImage(), QStringLiteral("_tip_stage"));
    const QvBenchRect lane = QvBenchFullLayout::modLane(1);
    b->setHover(at(lane.x + 40, lane.midY()));
    frames(*b, 2);
    ASSERT_TRUE(b->tooltipCache().text());
    EXPECT_TRUE(b->tooltipCache().text()->contains(QStringLiteral("\u2192 ")))
        << b->tooltipCache().text()->toStdString();
    save(b->frameImage(), QStringLiteral("_tip_lane"));
    const QvBenchRect log = QvBenchFullLayout::midiLog();
    b->setHover(at(log.x + 20, log.midY()));
    frames(*b, 2);
    EXPECT_EQ(b->tooltipCache().key().target, 76);
    EXPECT_TRUE(b->tooltipCache().text()->contains(QStringLiteral("qv_drain_midi_activity")));
    save(b->frameImage(), QStringLiteral("_tip_midi_log"));
    b->setHover(std::nullopt);

    // Lane 2 selected, then the timing popup.
    b->laneButton(1)->click();
    frames(*b, 2);
    save(b->frameImage(), QStringLiteral("_lane2_selected"));
    b->detailsButton()->click();
    ASSERT_NE(b->popover(), nullptr);
    QApplication::processEvents();
    save(b->popover()->grab().toImage(), QStringLiteral("_popover"));
    b->setShowsDiagnostics(false);

    // bench -> cloud -> bench, twice: each new bench reports the spectrum again.
    for (int round = 0; round < 2; ++round) {
        r.selection().skin.set(VisualizerSkinID::cloud);
        QApplication::processEvents();
        EXPECT_EQ(plug->benchReferenceCount(), 0);
        EXPECT_EQ(dynamic_cast<QvBenchView*>(r.hero()), nullptr);
        for (int i = 0; i < 20; ++i) {
            blocks(12);
            clock.runPending();
            QApplication::processEvents();
        }
        r.selection().skin.set(VisualizerSkinID::signalBench);
        QApplication::processEvents();
        b = bench();
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(plug->benchReferenceCount(), 1);
        int waited = 0;
        while (!b->poll().bandSmooth.available && waited < 30) {
            frame(*b);
            ++waited;
        }
        EXPECT_TRUE(b->poll().bandSmooth.available) << "round " << round;
        EXPECT_LE(waited, 10) << "round " << round;
    }
}

} // namespace
