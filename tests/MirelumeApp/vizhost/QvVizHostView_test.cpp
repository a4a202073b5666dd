// The visualizer host view on Qt's offscreen platform, with a real engine and the real GPU layer:
// frames while shown, none while hidden or covered, the placeholders, renderer lifetimes across
// skin changes (also prepared in the background, the loop answering meanwhile), quality changes,
// the recording seam, pointer strums, the developer probes, the skin lists the editor builds on,
// and (under Xvfb) a real X window hidden and shown again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "KitTestApp.h"
#include "VizHostRig.h"
#include "XvfbServer.h"
#include "viz/VizLibraryText.h"
#include "model/QvSkinSeed.h"
#include "model/VisualizerPickerModel.h"
#include "model/VisualizerSelectionStore.h"
#include "visualizers/gpu/QvVizDeviceFacts.h"
#include "visualizers/gpu/VizRendererFactory.h"
#include "vizhost/QvVizHostView.h"

using namespace MirelumeApp;
using namespace viz_host_test;
using S = OrvaneKit::VisualizerSkinID;

namespace {

const QColor kClear(9, 10, 15);

// The program's library as if the obsidian bloom's shaders had never been written.
std::shared_ptr<gpu::Library> withoutObsidianShaders(gpu::Device& device) {
    return device.makeLibrary(viz_test::libraryWithout("mbulb_"));
}

double monotonic() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct HostViewTest : ::testing::Test {
    void SetUp() override { MirelumeTest::kitApp(); }

    QvVizHostView::Options options() {
        QvVizHostView::Options o;
        o.switches = {};
        o.diagnostics = false;
        o.replaySeed = 7;
        o.lines = [this](const std::string& line) { lines.push_back(line); };
        return o;
    }

    // Waits (running the event loop) until the condition holds or the time is up.
    template <class F> bool waitFor(F condition, int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!condition() && std::chrono::steady_clock::now() < end) QTest::qWait(5);
        return condition();
    }

    std::vector<std::string> lines;
};

// Counts the host's calls into a renderer, in place of a real skin.
struct RendererCalls {
    int sizeChanges = 0;
    int resets = 0;
    int encodes = 0;
    OrvaneKit::VizQuality lastQuality = OrvaneKit::VizQuality::low;
};

class CountingRenderer : public VizRenderer {
public:
    explicit CountingRenderer(std::shared_ptr<RendererCalls> calls) : calls_(std::move(calls)) {}
    OrvaneKit::VisualizerSkinID skinID() const override { return S::cloud; }
    void drawableSizeWillChange(VizSize, OrvaneKit::VizQuality quality) override {
        ++calls_->sizeChanges;
        calls_->lastQuality = quality;
    }
    void reset(OrvaneKit::VizResetReason) override { ++calls_->resets; }
    void encode(gpu::CommandBuffer& commands, const gpu::RenderPassDescriptor& pass,
                const VizFrameInput&) override {
        ++calls_->encodes;
        if (auto* encoder = commands.makeRenderCommandEncoder(pass)) encoder->endEncoding();
    }

private:
    std::shared_ptr<RendererCalls> calls_;
};

class StandInSession : public QvRecordingSession {
public:
    std::vector<S> offered;
    void offer(const VizFrameInput&, S skin) override { offered.push_back(skin); }
};

int pixelsUnlike(const QImage& image, const QColor& colour, int tolerance) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) > tolerance ||
                std::abs(c.green() - colour.green()) > tolerance ||
                std::abs(c.blue() - colour.blue()) > tolerance)
                ++count;
        }
    return count;
}

TEST_F(HostViewTest, TheCloudMovesWhileShownAndIsSeenAfterTwoSeconds) {
    EngineRig rig;
    DemoPhraseWriter writer(rig.engine, rig.ring.get());
    QvVizHostView view(rig.engine, rig.ring.get(), options());
    view.resize(1280, 760);
    view.show();
    ASSERT_TRUE(waitFor([&] { return view.timerActive(); }, 2000)) << "the link never started";
    // Two seconds and ten frames at least: how many frames two seconds bring depends on the
    // machine's load, so the count is waited for rather than expected.
    const double start = monotonic();
    ASSERT_TRUE(
        waitFor([&] { return monotonic() - start >= 2.0 && view.diagnostics().frameCount >= 10; }, 60000))
        << "the frames stopped at " << view.diagnostics().frameCount;
    const long long frames = view.diagnostics().frameCount;
    EXPECT_EQ(view.diagnostics().rendererBuildCount, 1);
    EXPECT_EQ(view.diagnostics().drawCallCount, frames);
    ASSERT_FALSE(view.lastFrame().isNull());
    EXPECT_EQ(view.lastFrame().format(), QImage::Format_RGB32);
    EXPECT_EQ(view.lastFrame().size(), QSize(1280, 760));
    const QImage shown = view.grab().toImage();
    savePicture(shown, "viz_host_cloud_1280x760_after_2s");
    EXPECT_GT(pixelsUnlike(shown, kClear, 12), 1280 * 760 / 200) << "the cloud's picture is the clear colour";
}

TEST_F(HostViewTest, AHiddenViewCountsNoFramesAndResumesWithoutALongStep) {
    EngineRig rig;
    // The media clock moves only when the test moves it, so the step after the pause is the
    // host's choice, not however long a loaded machine took between the show and the frame.
    double offset = 0;
    auto o = options();
    o.clock = [&] { return 100.0 + offset; };
    QvVizHostView view(rig.engine, rig.ring.get(), o);
    view.resize(320, 190);
    view.show();
    ASSERT_TRUE(waitFor([&] { return view.diagnostics().frameCount >= 3; }, 5000));
    view.hide();
    EXPECT_FALSE(view.timerActive());
    const long long before = view.diagnostics().frameCount;
    offset += 10.0; // ten seconds pass on the media clock while nobody sees the view
    QTest::qWait(300);
    EXPECT_EQ(view.diagnostics().frameCount, before);
    view.show();
    ASSERT_TRUE(waitFor([&] { return view.diagnostics().frameCount > before; }, 3000));
    ASSERT_TRUE(view.lastFrameDt().has_value());
    // About one display interval (the feed's own bounds are 1/120 … 1/15 s), not the pause.
    EXPECT_LT(*view.lastFrameDt(), 0.06f);
}

TEST_F(HostViewTest, CoveringTheHeroPausesTheLoop) {
    EngineRig rig;
    QvVizHostView view(rig.engine, rig.ring.get(), options());
    view.resize(320, 190);
    view.show();
    ASSERT_TRUE(waitFor([&] { return view.diagnostics().frameCount >= 2; }, 5000));
    view.setCovered(true);
    EXPECT_FALSE(view.timerActive());
    EXPECT_TRUE(view.diagnostics().occlusionPaused);
    EXPECT_TRUE(view.diagnostics().covered);
    const long long before = view.diagnostics().frameCount;
    QTest::qWait(200);
    EXPECT_EQ(view.diagnostics().frameCount, before);
    view.setCovered(false);
    EXPECT_TRUE(view.timerActive());
    EXPECT_FALSE(view.diagnostics().occlusionPaused);
    EXPECT_TRUE(waitFor([&] { return view.diagnostics().frameCount > before; }, 3000));
}

TEST_F(HostViewTest, AViewOfZeroWidthAsksForNoFrameAndBuildsNoRenderer) {
    EngineRig rig;
    QvVizHostView view(rig.engine, rig.ring.get(), options());
    view.resize(0, 360);
    view.frameStep();
    view.frameStep();
    EXPECT_EQ(view.diagnostics().frameCount, 0);
    EXPECT_EQ(view.diagnostics().rendererBuildCount, 0);
    EXPECT_EQ(view.core().activeRenderer(), nullptr);
    EXPECT_TRUE(view.lastFrame().isNull());
}

TEST_F(HostViewTest, UndrawableSkinsShowTheirReasonOnTheClearColour) {
    struct Case {
        S skin;
        const char* text;
        const char* picture;
        bool withoutShaders = false; // a library lacking the skin's shader functions
    };
    const std::vector<Case> cases{
        {S::obsidianBloom, "Visualizer unavailable: shader 'mbulb_fs_v' missing (+3 more)",
         "viz_host_obsidianBloom_placeholder", true},
        {S::veilChoir, "Visualizer unavailable: renderer failed to build", "viz_host_veilChoir_placeholder"},
    };
    for (const Case& c : cases) {
        EngineRig rig;
        auto o = options();
        if (c.withoutShaders) o.library = withoutObsidianShaders;
        QvVizHostView view(rig.engine, rig.ring.get(), o);
        view.resize(640, 360);
        view.setSkin(c.skin);
        view.frameStep();
        ASSERT_EQ(view.placeholderText(), std::optional<std::string>(c.text));
        EXPECT_EQ(view.diagnostics().skinFailureCount, 1);
        const QImage shown = view.grab().toImage();
        savePicture(shown, c.picture);
        // The text sits on the line y = 170 … 190; everything else is the clear colour exactly.
        QImage outside = shown.copy();
        for (int y = 170; y < 190; ++y)
            for (int x = 0; x < outside.width(); ++x) outside.setPixelColor(x, y, kClear);
        EXPECT_EQ(pixelsUnlike(outside, kClear, 0), 0) << c.picture;
        EXPECT_GT(pixelsUnlike(shown.copy(0, 170, 640, 20), kClear, 40), 50)
            << "no text drawn for " << c.picture;
    }
}

TEST_F(HostViewTest, SwitchingAwayAndBackBuildsAFreshRendererButNothingElseAgain) {
    EngineRig rig;
    auto o = options();
    o.library = withoutObsidianShaders; // so the obsidian bloom fails on any device
    QvVizHostView view(rig.engine, rig.ring.get(), o);
    view.resize(320, 190);
    view.frameStep();
    ASSERT_NE(view.core().activeRenderer(), nullptr);
    const std::size_t pipelines = view.core().cachedPipelines();
    EXPECT_EQ(view.core().preflightRuns(), 1);

    view.setSkin(S::obsidianBloom);
    view.frameStep();
    EXPECT_EQ(view.core().activeRenderer(), nullptr);
    EXPECT_EQ(view.diagnostics().rendererTeardownCount, 1);
    view.setSkin(S::cloud);
    view.frameStep();
    EXPECT_NE(view.core().activeRenderer(), nullptr);
    EXPECT_EQ(view.diagnostics().rendererBuildCount, 2);
    EXPECT_EQ(view.core().cachedPipelines(), pipelines);
    EXPECT_EQ(view.core().preflightRuns(), 2); // the cloud's once, the obsidian bloom's once

    // The failed skin is not tried again; its reason comes back at once.
    view.setSkin(S::obsidianBloom);
    EXPECT_TRUE(view.placeholderText().has_value());
    view.frameStep();
    EXPECT_EQ(view.core().preflightRuns(), 2);
    EXPECT_EQ(view.diagnostics().skinFailureCount, 1);
    EXPECT_EQ(view.diagnostics().skinChangeCount, 3);
    EXPECT_EQ(view.diagnostics().skinName, "obsidianBloom");
    view.setSkin(S::cloud);
    EXPECT_FALSE(view.placeholderText().has_value());
}

TEST_F(HostViewTest, AQualityChangeResizesTheRendererWithoutResettingIt) {
    EngineRig rig;
    auto calls = std::make_shared<RendererCalls>();
    bool reduceMotion = false;
    auto o = options();
    o.reduceMotion = [&] { return reduceMotion; };
    o.factory = [calls](S, gpu::Device&, VizPipelineCache&, gpu::PixelFormat, std::optional<std::uint64_t>) {
        return std::make_unique<CountingRenderer>(calls);
    };
    QvVizHostView view(rig.engine, rig.ring.get(), o);
    view.resize(320, 190);
    view.frameStep();
    view.frameStep();
    EXPECT_EQ(calls->sizeChanges, 1);
    EXPECT_EQ(calls->resets, 1);
    EXPECT_EQ(calls->lastQuality, OrvaneKit::VizQuality::high);
    reduceMotion = true;
    view.frameStep();
    EXPECT_EQ(calls->sizeChanges, 2);
    EXPECT_EQ(calls->resets, 1);
    EXPECT_EQ(calls->lastQuality, OrvaneKit::VizQuality::medium);
    view.resize(200, 100);
    view.frameStep();
    EXPECT_EQ(calls->sizeChanges, 3);
    EXPECT_EQ(calls->resets, 1);
    EXPECT_EQ(calls->encodes, 4);
}

TEST_F(HostViewTest, FramesAreOfferedToARecordingOnlyWhileItIsArmed) {
    EngineRig rig;
    auto session = std::make_shared<StandInSession>();
    QvVizHostView view(rig.engine, rig.ring.get(), options());
    view.setRecordingSession(session);
    view.resize(320, 190);
    view.frameStep();
    view.frameStep();
    EXPECT_TRUE(session->offered.empty());
    EXPECT_FALSE(view.core().feed().wantsStageScopes);
    session->isArmed.set(true);
    view.frameStep();
    EXPECT_EQ(session->offered, (std::vector<S>{S::cloud}));
    EXPECT_TRUE(view.core().feed().wantsStageScopes);
}

TEST_F(HostViewTest, WithoutADeviceTheVisualizerStopsForGood) {
    auto o = options();
    o.device = [] { return std::unique_ptr<gpu::Device>(); };
    QvVizHostView view(nullptr, nullptr, o);
    view.resize(320, 190);
    view.show();
    QTest::qWait(50);
    EXPECT_FALSE(view.timerActive());
    EXPECT_EQ(view.placeholderText(), std::optional<std::string>("Visualizer unavailable: no Metal device"));
    view.setSkin(S::frost);
    EXPECT_EQ(view.placeholderText(), std::optional<std::string>("Visualizer unavailable: no Metal device"));
}

TEST_F(HostViewTest, APressAtTheTopLeftStrumsTheEngineAndTheReleaseEndsIt) {
    EngineRig rig;
    QvVizHostView view(rig.engine, rig.ring.get(), options());
    view.resize(640, 360);
    view.show();
    std::vector<CMidiOutEvent> echoes(16);
    auto drain = [&] {
        std::vector<float> l(512), r(512);
        orve_render(rig.engine, nullptr, l.data(), r.data(), 512);
        const int n = orve_drain_midi_out(rig.engine, echoes.data(), 16);
        return std::vector<CMidiOutEvent>(echoes.begin(), echoes.begin() + std::max(n, 0));
    };
    drain();
    // (QTest takes a null point for the widget's centre, so the corner press is sent by hand.)
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(0, 0), view.mapToGlobal(QPointF(0, 0)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &press);
    EXPECT_EQ(view.strum().touch().uv, (VizFloatPair{0.0f, 0.0f}));
    auto on = drain();
    ASSERT_EQ(on.size(), 1u);
    EXPECT_EQ(on[0].source, 3);
    EXPECT_EQ(on[0].kind, 0);
    EXPECT_EQ(orve_layer_last_strum_velocity(rig.engine), 76); // 0.6 of full on a quiet engine
    EXPECT_EQ(view.strum().pushedVisualExciter(), 3);          // the cloud's particles
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(639, 359));
    auto off = drain();
    ASSERT_EQ(off.size(), 1u);
    EXPECT_EQ(off[0].source, 3);
    EXPECT_EQ(off[0].kind, 1);
}

TEST_F(HostViewTest, DragsStrikeAgainByDistanceAndTimeOnTheInjectedClock) {
    struct Case {
        int travel;     // pixels of a 1000-pixel-wide view
        double elapsed; // seconds since the press
        int strikes;
    };
    const std::vector<Case> cases{{30, 0.100, 1}, {50, 0.020, 1}, {50, 0.050, 2}};
    for (const Case& c : cases) {
        EngineRig rig;
        double now = 3.0;
        auto o = options();
        o.clock = [&] { return now; };
        QvVizHostView view(rig.engine, rig.ring.get(), o);
        view.resize(1000, 400);
        auto send = [&](QEvent::Type type, int x, Qt::MouseButtons buttons) {
            QMouseEvent e(type, QPointF(x, 200), view.mapToGlobal(QPointF(x, 200)), Qt::LeftButton, buttons,
                          Qt::NoModifier);
            QApplication::sendEvent(&view, &e);
        };
        send(QEvent::MouseButtonPress, 500, Qt::LeftButton);
        now += c.elapsed;
        send(QEvent::MouseMove, 500 + c.travel, Qt::LeftButton);
        std::vector<float> l(512), r(512);
        orve_render(rig.engine, nullptr, l.data(), r.data(), 512);
        std::vector<CMidiOutEvent> echoes(32);
        echoes.resize(
            static_cast<std::size_t>(std::max(orve_drain_midi_out(rig.engine, echoes.data(), 32), 0)));
        const auto noteOns = std::count_if(echoes.begin(), echoes.end(), [](const CMidiOutEvent& e) {
            return e.source == 3 && e.kind == 0;
        });
        EXPECT_EQ(noteOns, c.strikes) << c.travel << " px after " << c.elapsed << " s";
        EXPECT_FLOAT_EQ(view.strum().touch().uv.first, (500 + c.travel) / 1000.0f);
    }
}

TEST_F(HostViewTest, WithoutAnEnginePressesOnlyMoveTheTouch) {
    QvVizHostView view(nullptr, nullptr, options());
    view.resize(400, 200);
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(100, 150));
    EXPECT_TRUE(view.strum().touch().active);
    EXPECT_EQ(view.strum().touch().uv, (VizFloatPair{0.25f, 0.75f}));
    EXPECT_FALSE(view.strum().strumActive());
    EXPECT_EQ(view.strum().pushedVisualExciter(), -1);
}

TEST_F(HostViewTest, TheStrumDriveAndProbePrintOnStandardOutput) {
    EngineRig rig;
    auto o = options();
    o.switches = QvVizHostSwitches::from({{"QV_D4_STRUM_DRIVE", "1"}, {"QV_D4_STRUM_LOG", "1"}});
    std::vector<std::pair<double, std::string>> stamped;
    o.lines = [&](const std::string& line) {
        stamped.emplace_back(monotonic(), line);
        writeStdoutLine(line);
    };
    const auto driveDone = [&] {
        return std::any_of(stamped.begin(), stamped.end(),
                           [](const auto& s) { return s.second.find("DRIVE done") != std::string::npos; });
    };
    const auto probesPrinted = [&] {
        return std::count_if(stamped.begin(), stamped.end(),
                             [](const auto& s) { return s.second.find("probe") != std::string::npos; });
    };
    testing::internal::CaptureStdout();
    const double started = monotonic();
    double ran = 0;
    {
        QvVizHostView view(rig.engine, rig.ring.get(), o);
        view.resize(320, 190);
        view.show();
        // At least three seconds and thirty probes (a second and a half of them at twenty a second);
        // longer only on a machine too loaded to finish the drive or to keep the probes' pace.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return monotonic() - started >= 3.0 && driveDone() && probesPrinted() >= 30; }, 60000));
        ran = monotonic() - started;
    }
    const std::string out = testing::internal::GetCapturedStdout();

    std::vector<std::pair<double, std::string>> drive;
    int probes = 0;
    const std::regex probe(R"(\[QV-D4-STRUM\] probe t=\d+ note=-?\d+\.\d{4} vel=\d+ voices=\d+ exciter=3)");
    for (const auto& [t, line] : stamped) {
        if (line.find("DRIVE") != std::string::npos) drive.emplace_back(t, line);
        if (line.find("probe") != std::string::npos) {
            EXPECT_TRUE(std::regex_match(line, probe)) << line;
            ++probes;
            EXPECT_NE(out.find(line + "\n"), std::string::npos) << "not on standard output: " << line;
        }
    }
    const std::vector<std::string> expected{
        "[QV-D4-STRUM] DRIVE down x=0.20",  "[QV-D4-STRUM] DRIVE sweep x=0.32",
        "[QV-D4-STRUM] DRIVE sweep x=0.44", "[QV-D4-STRUM] DRIVE sweep x=0.56",
        "[QV-D4-STRUM] DRIVE sweep x=0.68", "[QV-D4-STRUM] DRIVE sweep x=0.80",
        "[QV-D4-STRUM] DRIVE up",           "[QV-D4-STRUM] DRIVE done"};
    ASSERT_EQ(drive.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(drive[i].second, expected[i]);
        EXPECT_NE(out.find(expected[i] + "\n"), std::string::npos);
        // A step never comes early: the steps keep a quarter-second schedule from the view's
        // start. A loaded machine may make one late, and the next may then follow it closely as
        // the schedule catches up, so steps are judged against the start, not their neighbour.
        EXPECT_GE(drive[i].first - started, 0.2 * static_cast<double>(i + 1)) << expected[i];
    }
    // Twenty a second, never more (a loaded machine may miss some, which the wait above allows).
    EXPECT_GE(probes, 30);
    EXPECT_LE(probes, static_cast<int>(ran * 20) + 2) << ran << " s";
}

TEST_F(HostViewTest, OnlyExactlyOneSwitchesAProbeOn) {
    for (const char* value : {"true", "0", "", "01", "yes"}) {
        const auto s = QvVizHostSwitches::from(
            {{"QV_D4_STRUM_LOG", value}, {"QV_D4_STRUM_DRIVE", value}, {"QV_VIZ_DIAG", value}});
        EXPECT_FALSE(s.strumLog || s.strumDrive || s.feedDiag) << value;
    }
    const auto on = QvVizHostSwitches::from({{"QV_D4_STRUM_LOG", "1"}, {"QV_VIZ_DIAG", "1"}});
    EXPECT_TRUE(on.strumLog && on.feedDiag && !on.strumDrive);

    // With the probe off nothing is printed.
    EngineRig rig;
    auto o = options();
    QvVizHostView view(rig.engine, rig.ring.get(), o);
    view.resize(320, 190);
    view.show();
    QTest::qWait(300);
    EXPECT_TRUE(lines.empty());
}

TEST_F(HostViewTest, TheFeedProbeSummarisesEachSecondAndTheOverlayShowsTheCounters) {
    EngineRig rig;
    DemoPhraseWriter writer(rig.engine, rig.ring.get());
    auto o = options();
    o.switches.feedDiag = true;
    o.diagnostics = true;
    QvVizHostView view(rig.engine, rig.ring.get(), o);
    view.resize(640, 360);
    view.show();
    QTest::qWait(2300);
    const std::regex summary(R"(QVVIZFEED fps=\d+ impulses/frame=\d+\.\d meanAmp=\d+\.\d\d onsets=\d+)");
    int summaries = 0;
    for (const auto& line : lines) {
        EXPECT_TRUE(std::regex_match(line, summary)) << line;
        ++summaries;
    }
    EXPECT_GE(summaries, 1);
    EXPECT_LE(summaries, 3);
    auto* overlay = view.findChild<QLabel*>(QStringLiteral("qv-viz-diagnostics"));
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->text().startsWith(QStringLiteral("frame "))) << overlay->text().toStdString();
    EXPECT_EQ(overlay->geometry(), QRect(4, 340, 360, 16));
    savePicture(view.grab().toImage(), "viz_host_cloud_with_diagnostics");
}

TEST_F(HostViewTest, FollowsTheEditorsSelectionAndPushesEachSkinsExciter) {
    EngineRig rig;
    foundation::ManualDriver queue;
    VisualizerSelectionStore store(foundation::PreferenceSuite::inMemory("editor"));
    store.select(S::clothMesh);
    QvVizHostView view(rig.engine, rig.ring.get(), options());
    EXPECT_EQ(view.strum().pushedVisualExciter(), 3); // the cloud's, at construction
    view.followSkin(store.selected);
    EXPECT_EQ(view.skin(), S::clothMesh);
    EXPECT_EQ(view.strum().pushedVisualExciter(), 2);
    store.select(S::harmonograph);
    EXPECT_EQ(view.skin(), S::harmonograph);
    EXPECT_EQ(view.strum().pushedVisualExciter(), 1);
    EXPECT_EQ(view.diagnostics().skinChangeCount, 2);
    EXPECT_EQ(view.diagnostics().skinName, "harmonograph");
}

// The signal flow chosen through the editor's selection store is built by the factory and drawn
// frame after frame on the real device, with no placeholder: its schematic on its own background.
TEST_F(HostViewTest, TheSignalFlowSelectedInTheStoreDrawsItsSchematic) {
    EngineRig rig;
    VisualizerSelectionStore store(foundation::PreferenceSuite::inMemory("editor"));
    QvVizHostView view(rig.engine, rig.ring.get(), options());
    view.resize(640, 380);
    view.followSkin(store.selected);
    store.select(S::signalFlow);
    EXPECT_EQ(view.skin(), S::signalFlow);
    for (int i = 0; i < 5; ++i) view.frameStep();
    ASSERT_NE(view.core().activeRenderer(), nullptr);
    EXPECT_EQ(view.core().activeRenderer()->skinID(), S::signalFlow);
    EXPECT_FALSE(view.placeholderText().has_value());
    EXPECT_EQ(view.diagnostics().skinFailureCount, 0);
    EXPECT_GE(view.diagnostics().drawCallCount, 5);
    ASSERT_FALSE(view.lastFrame().isNull());
    const QImage frame = view.lastFrame();
    EXPECT_EQ(frame.pixelColor(0, 0), QColor(7, 11, 18));
    EXPECT_GT(pixelsUnlike(frame, QColor(7, 11, 18), 12), 640 * 380 / 100) << "nothing of the schematic";
    savePicture(frame, "viz_host_signalFlow_640x380");
}

// The field and swarm skins chosen through the selection store draw live frames, not the
// placeholder, with no failure.
TEST_F(HostViewTest, TheFieldAndSwarmSkinsSelectedInTheStoreDrawLiveFrames) {
    for (const S skin : {S::coralBloom, S::cymaticBasin, S::liquidMercury, S::fireflies, S::clothMesh,
                         S::chladniDust, S::auroraLoom}) {
        const std::string name(OrvaneKit::rawValue(skin));
        SCOPED_TRACE(name);
        EngineRig rig;
        VisualizerSelectionStore store(foundation::PreferenceSuite::inMemory("editor"));
        QvVizHostView view(rig.engine, rig.ring.get(), options());
        view.resize(320, 190);
        view.followSkin(store.selected);
        store.select(skin);
        for (int i = 0; i < 5; ++i) view.frameStep();
        ASSERT_NE(view.core().activeRenderer(), nullptr);
        EXPECT_EQ(view.core().activeRenderer()->skinID(), skin);
        EXPECT_FALSE(view.placeholderText().has_value());
        EXPECT_EQ(view.diagnostics().skinFailureCount, 0);
        EXPECT_GE(view.diagnostics().drawCallCount, 5);
        ASSERT_FALSE(view.lastFrame().isNull());
        EXPECT_GT(pixelsUnlike(view.lastFrame(), kClear, 3), 320 * 190 / 200) << "nothing drawn";
        savePicture(view.lastFrame(), QString::fromStdString("viz_host_" + name + "_320x190"));
    }
}

// Frost and the Julia bloom chosen in the picker model over the run's device answer: the host
// draws each live, and on llvmpipe the picker offers no obsidian bloom.
TEST_F(HostViewTest, FrostAndJuliaBloomChosenInThePickerDrawLiveAndTheObsidianBloomIsNotOffered) {
    const auto gate = [] { return SkinDeviceSupport::obsidianBloomSupported(); };
    std::shared_ptr<foundation::PreferenceSuite> standard = foundation::PreferenceSuite::inMemory("standard");
    OrvaneKit::OrvaneFavoritesStore favorites(standard);
    VizHiResSetting hiRes(standard, [] { return false; });
    for (const S skin : {S::frost, S::juliaBloom}) {
        const std::string name(OrvaneKit::rawValue(skin));
        SCOPED_TRACE(name);
        EngineRig rig;
        VisualizerSelectionStore store(foundation::PreferenceSuite::inMemory("editor"), gate);
        store.additionallyVisible.set({S::signalBench});
        VisualizerPickerModel picker(store, favorites, hiRes, gate, [] {});
        bool offered = false;
        for (const auto& group : picker.groups())
            for (const auto& row : group.rows) {
                EXPECT_NE(row.skin, S::obsidianBloom);
                offered = offered || row.skin == skin;
            }
        ASSERT_TRUE(offered);
        QvVizHostView view(rig.engine, rig.ring.get(), options());
        view.resize(320, 190);
        view.followSkin(store.selected);
        picker.tapRow(skin);
        for (int i = 0; i < 5; ++i) view.frameStep();
        ASSERT_NE(view.core().activeRenderer(), nullptr);
        EXPECT_EQ(view.core().activeRenderer()->skinID(), skin);
        EXPECT_FALSE(view.placeholderText().has_value());
        EXPECT_EQ(view.diagnostics().skinFailureCount, 0);
        EXPECT_GE(view.diagnostics().drawCallCount, 5);
        ASSERT_FALSE(view.lastFrame().isNull());
        EXPECT_GT(pixelsUnlike(view.lastFrame(), kClear, 3), 320 * 190 / 2) << "the skin fills the view";
        savePicture(view.lastFrame(), QString::fromStdString("viz_host_" + name + "_320x190"));
    }
}

// The line-drawn skins chosen through the selection store draw live frames, not the placeholder,
// with no failure.
TEST_F(HostViewTest, TheLineSkinsSelectedInTheStoreDrawLiveFrames) {
    for (const S skin : {S::fractalTree, S::harmonicFilaments, S::harmonograph}) {
        const std::string name(OrvaneKit::rawValue(skin));
        SCOPED_TRACE(name);
        EngineRig rig;
        DemoPhraseWriter writer(rig.engine, rig.ring.get()); // the strands need sounding voices
        VisualizerSelectionStore store(foundation::PreferenceSuite::inMemory("editor"));
        QvVizHostView view(rig.engine, rig.ring.get(), options());
        view.resize(320, 190);
        view.followSkin(store.selected);
        store.select(skin);
        for (int i = 0; i < 5; ++i) view.frameStep();
        ASSERT_NE(view.core().activeRenderer(), nullptr);
        EXPECT_EQ(view.core().activeRenderer()->skinID(), skin);
        EXPECT_FALSE(view.placeholderText().has_value());
        EXPECT_EQ(view.diagnostics().skinFailureCount, 0);
        EXPECT_GE(view.diagnostics().drawCallCount, 5);
        EXPECT_TRUE(waitFor(
            [&] {
                view.frameStep();
                return !view.lastFrame().isNull() && pixelsUnlike(view.lastFrame(), kClear, 3) > 20;
            },
            20000))
            << "nothing drawn";
        EXPECT_EQ(view.diagnostics().skinFailureCount, 0);
        savePicture(view.lastFrame(), QString::fromStdString("viz_host_" + name + "_320x190"));
    }
}

TEST_F(HostViewTest, TheEditorsSkinListsOnThisDevice) {
    const auto skins = QvVizHostView::selectableSkins();
    ASSERT_EQ(skins.size(), 48u);
    EXPECT_EQ(std::vector<S>(skins.begin(), skins.begin() + 5),
              (std::vector<S>{S::cloud, S::cymaticBasin, S::liquidMercury, S::inkCurrent, S::signalFlow}));
    EXPECT_EQ(std::vector<S>(skins.end() - 4, skins.end()),
              (std::vector<S>{S::wordFlipper, S::wordFlipperPaper, S::signalBench, S::vocalTract}));
    EXPECT_EQ(std::count(skins.begin(), skins.end(), S::veilChoir), 0);

    // The skin an editor opens with, over this list.
    EXPECT_EQ(QvSkinSeed::resolve({{"QV_VIZ_SKIN", "frost"}}, S::koiPond, skins), S::frost);
    EXPECT_EQ(QvSkinSeed::resolve({{"QV_VIZ_SKIN", "glacier"}}, S::koiPond, skins), S::cloud);
    EXPECT_EQ(QvSkinSeed::resolve({}, S::veilChoir, skins), S::cloud);
    EXPECT_EQ(QvSkinSeed::resolve({{"QV_VIZ_SKIN", "frost"}}, S::frost, {}), S::cloud);

    // llvmpipe: a software rasteriser offers neither hi-res visuals nor the obsidian bloom.
    const auto& facts = QvVizDeviceFacts::probed();
    ASSERT_TRUE(facts.hasDevice);
    EXPECT_FALSE(facts.hardware);
    EXPECT_FALSE(facts.obsidianBloomSupported);
    EXPECT_EQ(facts.obsidianTier, MbulbTier::belowFloor);
    EXPECT_FALSE(SkinDeviceSupport::obsidianBloomSupported());
    auto device = gpu::Device::makeHeadless();
    ASSERT_TRUE(device);
    const MbulbDeviceFacts llvmpipe = QvVizDeviceFacts::factsOf(*device);
    EXPECT_EQ(llvmpipe.rendererName, device->name());
    EXPECT_EQ(llvmpipe.dedicatedVideoMemory, device->limits().dedicatedVideoMemory);
    EXPECT_EQ(MbulbTiers::detect(llvmpipe, false), MbulbTier::belowFloor);
    const MbulbDeviceFacts radeon{"AMD Radeon RX 6600 (radeonsi)", true, 8ull << 30};
    EXPECT_TRUE(QvVizDeviceFacts::answersFor(radeon, false).hardware);
    EXPECT_EQ(QvVizDeviceFacts::answersFor(radeon, true).obsidianTier, MbulbTier::mid);
    EXPECT_TRUE(QvVizDeviceFacts::answersFor(radeon, true).obsidianBloomSupported);
    EXPECT_FALSE(QvVizDeviceFacts::answersFor(std::nullopt, false).hasDevice);
    EXPECT_FALSE(QvVizDeviceFacts::answersFor(std::nullopt, false).obsidianBloomSupported);

    QvVizDeviceFacts::connectHiResSetting();
    EXPECT_FALSE(VizHiResSetting::shared().availableOnThisSurface());

    foundation::ManualDriver queue;
    VisualizerSelectionStore store(foundation::PreferenceSuite::inMemory("editor"),
                                   [] { return SkinDeviceSupport::obsidianBloomSupported(); });
    store.additionallyVisible.set({S::signalBench});
    EXPECT_EQ(store.visibleSkins().size(), 46u);
}

// The ink fluid chosen through the selection store: a current skin and a field look draw live
// frames with no failure.
TEST_F(HostViewTest, TheInkSkinsSelectedInTheStoreDrawLiveFrames) {
    for (const S skin : {S::inkCurrent, S::fieldAscii}) {
        const std::string name(OrvaneKit::rawValue(skin));
        SCOPED_TRACE(name);
        EngineRig rig;
        VisualizerSelectionStore store(foundation::PreferenceSuite::inMemory("editor"));
        QvVizHostView view(rig.engine, rig.ring.get(), options());
        view.resize(320, 190);
        view.followSkin(store.selected);
        store.select(skin);
        for (int i = 0; i < 5; ++i) view.frameStep();
        ASSERT_NE(view.core().activeRenderer(), nullptr);
        EXPECT_EQ(view.core().activeRenderer()->skinID(), skin);
        EXPECT_FALSE(view.placeholderText().has_value());
        EXPECT_EQ(view.diagnostics().skinFailureCount, 0);
        EXPECT_GE(view.diagnostics().drawCallCount, 5);
        ASSERT_FALSE(view.lastFrame().isNull());
        EXPECT_GT(pixelsUnlike(view.lastFrame(), kClear, 3), 320 * 190 / 2) << "nothing drawn";
        savePicture(view.lastFrame(), QString::fromStdString("viz_host_" + name + "_320x190"));
    }
}

// Skins prepared in the background, as the editor's hero does: while a fluid skin's shaders
// compile and its first frame is made, the main loop keeps answering (a 20 ms timer never waits a
// quarter of a second) and the hero keeps showing the last picture, until the new skin's own frame
// takes over. A second switch, back and forth, behaves alike. Each switch is waited for.
TEST_F(HostViewTest, ASkinPreparedInTheBackgroundKeepsTheLoopAnsweringAndTheLastPictureShown) {
    EngineRig rig;
    DemoPhraseWriter writer(rig.engine, rig.ring.get());
    QvVizHostView::Options o = options();
    o.prepareInBackground = true;
    QvVizHostView view(rig.engine, rig.ring.get(), std::move(o));
    view.resize(320, 190);
    view.show();
    ASSERT_TRUE(waitFor([&] { return !view.lastFrame().isNull(); }, 60000)) << "the cloud never drew";
    EXPECT_EQ(view.core().activeRenderer()->skinID(), S::cloud);

    // The loop's pulse: a 20 ms timer, and the longest wait between two of its ticks.
    QElapsedTimer sinceTick;
    sinceTick.start();
    qint64 longestWait = 0;
    int ticks = 0;
    QTimer pulse;
    QObject::connect(&pulse, &QTimer::timeout, [&] {
        longestWait = std::max(longestWait, sinceTick.restart());
        ++ticks;
    });
    pulse.start(20);

    for (const S skin : {S::fieldAscii, S::inkCherry, S::fieldAscii}) {
        SCOPED_TRACE(std::string(OrvaneKit::rawValue(skin)));
        const S before = view.skin();
        const QImage last = view.lastFrame().copy();
        const long long drawn = view.diagnostics().drawCallCount;
        view.setSkin(skin);
        const int ticksBefore = ticks;
        longestWait = 0;
        sinceTick.restart();
        bool lastPictureKept = true;
        const bool arrived = waitFor(
            [&] {
                if (view.core().activeRenderer() && view.core().activeRenderer()->skinID() == skin &&
                    view.diagnostics().drawCallCount > drawn)
                    return true;
                // Until then, the picture shown is the last one and no placeholder covers it.
                lastPictureKept = lastPictureKept && view.lastFrame() == last && !view.placeholderText();
                return false;
            },
            60000);
        ASSERT_TRUE(arrived) << "no frame of the new skin; " << view.placeholderText().value_or("");
        EXPECT_TRUE(lastPictureKept) << "the picture of " << OrvaneKit::rawValue(before) << " went early";
        EXPECT_GT(ticks, ticksBefore) << "the timer ticked while the skin was prepared";
        EXPECT_LT(longestWait, 250) << "the main loop stalled";
        EXPECT_NE(view.lastFrame(), last) << "the new skin's frame is shown";
    }
    savePicture(view.lastFrame(), "viz_host_prepared_fieldAscii_320x190");
}

// A real X window: run only as the child of RealXWindow below, under its own Xvfb.
TEST_F(HostViewTest, DISABLED_InARealXWindowHidingPausesAndShowingResumes) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    EngineRig rig;
    DemoPhraseWriter writer(rig.engine, rig.ring.get());
    QvVizHostView view(rig.engine, rig.ring.get(), options());
    view.resize(640, 380);
    view.show();
    ASSERT_TRUE(waitFor([&] { return view.diagnostics().frameCount >= 5; }, 8000));
    EXPECT_TRUE(view.windowHandle()->isExposed());
    view.hide();
    ASSERT_TRUE(waitFor([&] { return !view.timerActive(); }, 2000));
    const long long before = view.diagnostics().frameCount;
    QTest::qWait(300);
    EXPECT_EQ(view.diagnostics().frameCount, before);
    view.show();
    ASSERT_TRUE(waitFor([&] { return view.diagnostics().frameCount >= before + 5; }, 8000));
    EXPECT_LT(*view.lastFrameDt(), 0.07f);
    savePicture(view.grab().toImage(), "viz_host_cloud_xvfb");
}

TEST(RealXWindow, TheHostViewPausesInAWindowOnAnXServer) {
    testsupport::XvfbServer x;
    if (!x.Ready()) GTEST_SKIP() << "no Xvfb here";
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", QString::fromStdString(x.Display()));
    env.insert("QT_QPA_PLATFORM", "xcb");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("/proc/self/exe"),
                {"--gtest_also_run_disabled_tests",
                 "--gtest_filter=HostViewTest.DISABLED_InARealXWindowHidingPausesAndShowingResumes"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

// Run by ctest with the switches in the process environment (viz_host_process_switches).
TEST(HostViewProcess, TheSwitchesComeFromTheProcessEnvironment) {
    if (qgetenv("QV_TEST_PROCESS_SWITCHES") != "1")
        GTEST_SKIP() << "needs the process environment of its ctest run";
    const auto& s = QvVizHostSwitches::process();
    EXPECT_TRUE(s.strumDrive);
    EXPECT_FALSE(s.strumLog); // "true" is not "1"
    EXPECT_TRUE(s.feedDiag);
}

} // namespace
