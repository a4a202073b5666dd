// The auto-player's views under a real facade over the real plug-in object (the flat plug-in port),
// offscreen, events through the window and the fake clock: what the controls set is what the
// engine then plays (its MIDI output), what the views show is what the engine reports, the hosted
// edition follows the host's transport, and a fader drag leaves the preference files written a few
// times, with the last values.
#include "KitEvents.h"
#include "KitTestApp.h"
#include "PluginFixture.h"

#include "autoplay/AutoConfigContent.h"
#include "autoplay/AutoPanelControls.h"
#include "autoplay/AutoPlayPanelMac.h"
#include "autoplay/PanelDropdown.h"
#include "autoplay/AutoPlayViews.h"
#include "autoplay/model/AutoPlayTexts.h"
#include "kit/OrvaneChip.h"
#include "kit/OrvaneChipGrid.h"
#include "kit/OrvaneFader.h"
#include "kit/OrvaneSelector.h"
#include "kit/OrvaneStepper.h"
#include "kit/OrvaneSwitch.h"
#include "model/QvEngineFacade.h"
#include "model/QvParamStore.h"
#include "model/plugin_port/FlatPluginPort.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QWidget>

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sys/stat.h>

namespace {

using namespace MirelumeApp;
using OrvaneKit::ArpPattern;
using OrvaneKit::AutoConfig;
using OrvaneKit::AutoDivision;
using OrvaneKit::AutoMode;
namespace Ev = MirelumeTest::KitEvents;

// The fixture drives the real plug-in with simulated clicks and reads the result from its MIDI
// output. A test calls start() first, since openEditor() builds the facade around the running
// engine, then places views with host() or panel() in the one window. Clicks go through the window
// to the views, which change the driver's configuration. play() then renders blocks and moves the
// fake clock along with them, so polling and audio share one time. The views refer to the driver
// that the facade owns, so the window must go before the facade.
class AutoPlayOnPlugin : public host_test::PluginFixture {
protected:
    // Qt needs its application object before the first widget is built, so it is fetched before a
    // test body runs.
    AutoPlayOnPlugin() { MirelumeTest::kitApp(); }
    ~AutoPlayOnPlugin() override {
        // The window deletes its child views while the driver they refer to still exists. The
        // facade goes next, and the events still queued are drained while the base fixture and its
        // plug-in are alive.
        window.reset();
        facade.reset();
        QApplication::processEvents();
    }

    // The editor's facade over the object, with the preference suites of the test's config folder.
    QvEngineFacade& openEditor() {
        QvEngineFacade::Services services;
        services.port = &FlatPluginPort::shared();
        services.editorPrefs = foundation::PreferenceSuite::open(foundation::PreferenceSuite::kEditorSuite);
        services.standardPrefs = foundation::PreferenceSuite::standard();
        // Both functions capture the fixture and read ranges and defaults from the plug-in when
        // asked, so the facade must not outlive either of them.
        facade = QvEngineFacade::make(
            engine(), p(), store, kRate, kBlock,
            [this](int i) {
                return std::pair<double, double>(plug->GetParam(i)->GetMin(), plug->GetParam(i)->GetMax());
            },
            [this](int i) { return plug->GetParam(i)->GetDefault(); }, services);
        // Work queued on the main queue while the facade was built runs here, so a test begins
        // with a settled driver.
        clock.runPending();
        window = std::make_unique<QWidget>();
        window->resize(440, 760);
        return *facade;
    }
    AutoPlayerDriver& autoDriver() { return facade->autoDriver(); }
    // Expects a widget already parented to the window. Showing the window also creates its native
    // handle, which is null before that and which the click helpers send their events to.
    template <class W> W* host(W* w, QRect geometry) {
        w->setGeometry(geometry);
        w->show();
        window->show();
        turn();
        return w;
    }
    // Qt events come first because they may queue work on the main queue. The second round
    // delivers the events that this work posts in turn, such as repaints and layout.
    void turn() {
        QApplication::processEvents();
        clock.runPending();
        QApplication::processEvents();
    }
    // The local point is turned into window coordinates and the press goes to the window, so Qt's
    // own hit test must find the widget. One that is hidden or lies outside the window would not
    // receive it.
    void clickAt(QWidget* w, QPointF local) {
        const QPointF at = Ev::windowPoint(w, local);
        Ev::press(window->windowHandle(), at);
        Ev::release(window->windowHandle(), at);
        turn();
    }
    void clickCentre(QWidget* w) { clickAt(w, QPointF(w->width() / 2.0, w->height() / 2.0)); }

    // The time is counted from the start of the play() call that returned it, not from the start
    // of the test.
    struct NoteOn {
        double seconds;
        int note;
    };
    // Blocks for `seconds`, the main queue's clock moving with them; the note-ons sent out.
    std::vector<NoteOn> play(double seconds) {
        std::vector<NoteOn> ons;
        // Rounded down to whole blocks, so a remainder shorter than one block is not rendered.
        const int count = static_cast<int>(seconds * kRate / kBlock);
        for (int b = 0; b < count; ++b) {
            block();
            // The mask removes the channel from the status byte. A note-on with velocity 0 means
            // note-off in MIDI, so it is not counted. The time is the block's start plus the
            // message's offset in samples, which places a note more finely than the block it falls
            // in.
            for (const auto& m : midiOut.take())
                if ((m.mStatus & 0xF0) == 0x90 && m.mData2 > 0)
                    ons.push_back({(static_cast<double>(b) * kBlock + m.mOffset) / kRate, m.mData1});
            // The clock moves by exactly the time just rendered, so timers on the main queue keep
            // pace with the audio.
            clock.advance(kBlock / kRate);
            if (b % 16 == 0) QApplication::processEvents();
        }
        return ons;
    }

    // Builds the desktop panel with constant bindings: the key stays at pitch class 0 and the
    // scale at dorian, because the setters do nothing. A fixed screen height of 900 keeps the
    // panel's size independent of the machine that runs the test.
    AutoPlayPanelMac* panel() {
        AutoPlayPanelMac::Inputs in;
        in.driver = &autoDriver();
        in.tuningModel = &facade->tuningModel();
        in.bindings.rootPitchClass = [] { return std::int64_t{0}; };
        in.bindings.setRootPitchClass = [](std::int64_t) {};
        in.bindings.scale = [] { return OrvaneKit::GlissScale::dorian; };
        in.bindings.setScale = [](OrvaneKit::GlissScale) {};
        in.bindings.showsPlayingOptions = [] { return false; };
        in.bindings.setShowsPlayingOptions = [](bool) {};
        in.tuningContent = [](QWidget* parent) { return new QLabel(QStringLiteral("tuning"), parent); };
        in.playingOptions = [](QWidget* parent) { return new QLabel(QStringLiteral("options"), parent); };
        in.screenHeight = [](const QWidget*) { return std::optional<double>(900.0); };
        auto* p = new AutoPlayPanelMac(std::move(in), window.get());
        // Larger than the 440 by 760 of openEditor(), so that the panel, offset by 10, fits and
        // clicks on its controls land inside the window.
        window->resize(480, 800);
        return host(p, QRect(QPoint(10, 0), p->size()));
    }
    // Gives one value fewer than there are notes, and nothing for fewer than two. A loop over an
    // empty result would check nothing, which is why the callers first assert a minimum number of
    // notes.
    static std::vector<double> gaps(const std::vector<NoteOn>& ons) {
        std::vector<double> out;
        for (std::size_t i = 1; i < ons.size(); ++i) out.push_back(ons[i].seconds - ons[i - 1].seconds);
        return out;
    }

    // Members are destroyed in reverse order, so this sequence also has the window go before the
    // facade and the facade before the store.
    std::shared_ptr<QvParamStore> store = std::make_shared<QvParamStore>();
    std::shared_ptr<QvEngineFacade> facade;
    std::unique_ptr<QWidget> window;
};

TEST_F(AutoPlayOnPlugin, ArpUpAtAnEighthPlaysRisingNotesAQuarterSecondApart) {
    start();
    openEditor();
    auto* content = host(
        new AutoConfigContent(autoDriver(), true, AutoConfigContent::Layout::stacked, true, window.get()),
        QRect(8, 6, 420, 740));
    // One above the tempo wanted, so that a single press of the minus button arrives at 120.
    facade->patch().edit([](OrvaneKit::OrvanePresetParams& q) { q.tempoBpm = 121; });
    content->hide();
    content->show(); // shown again: the stepper's value from the patch
    turn();
    ASSERT_NE(content->tempoStepper(), nullptr);
    clickCentre(content->tempoStepper()->decrementButton()); // 120 through the stepper
    ASSERT_EQ(facade->patch().params.get().tempoBpm, 120.0f);

    auto* modes = content->modeSelector()->strip();
    // Segment 1 is the arpeggiator. The chips belong to that mode, so their visibility shows that
    // the click has arrived before one of them is pressed.
    clickAt(modes, modes->segmentRect(1).center());
    ASSERT_TRUE(content->chips()->isVisible());
    clickCentre(content->chips()->body()->chipAt(0)); // "UP"
    // A click toggles the switch, so it is sent only when sync is off; otherwise it would turn the
    // division off.
    if (!autoDriver().config().sync) clickCentre(content->syncSwitch());
    // The position comes from the same mapping that the fader uses, so the test does not depend on
    // where the eighth lies along the track.
    content->divisionFader()->model().inputs().setValue(
        AutoConfigTexts::divisionPosition(AutoDivision::eighth));
    ASSERT_EQ(autoDriver().config().mode, AutoMode::arp(ArpPattern::up));
    ASSERT_EQ(autoDriver().config().division, AutoDivision::eighth);
    EXPECT_EQ(content->rateCaption()->text().toStdString(), "RATE \u00b7 1/8 \u00b7 every 0.25 s");

    // Discards whatever was sent during the set-up, so that the notes below come from this run
    // alone.
    midiOut.take();
    autoDriver().start();
    // At 120 BPM a beat lasts 60 / 120 = 0.5 s and an eighth half of that, 0.25 s. Two seconds
    // hold about eight notes, and asking for six leaves room at both ends.
    const auto ons = play(2.0);
    ASSERT_GE(ons.size(), 6u);
    const double blockSeconds = kBlock / kRate;
    const auto table = autoDriver().noteTable(autoDriver().config().octaves);
    const std::set<int> inTable(table.begin(), table.end());
    for (std::size_t i = 1; i < ons.size(); ++i) {
        EXPECT_NEAR(ons[i].seconds - ons[i - 1].seconds, 0.25, blockSeconds) << i;
        EXPECT_TRUE(inTable.count(ons[i].note)) << ons[i].note;
    }
    // Rising through the table (until it wraps to the bottom again).
    int rises = 0;
    for (std::size_t i = 1; i < ons.size(); ++i) rises += ons[i].note > ons[i - 1].note ? 1 : 0;
    // There is one step fewer than there are notes, and one of them may be the wrap to the bottom.
    // Eight notes have seven steps, of which at least six must rise.
    EXPECT_GE(rises, static_cast<int>(ons.size()) - 2);
    autoDriver().stop();
}

TEST_F(AutoPlayOnPlugin, NewLoopChangesWhatTheTuringRegisterPlaysNext) {
    start();
    openEditor();
    auto* button = host(new AutoNewLoopButton(autoDriver(), window.get()), QRect(10, 10, 140, 32));
    auto* cells = host(new TuringPatternCellsView(autoDriver(), window.get()), QRect(10, 60, 420, 64));
    auto* lane = host(new DriftDegreeCellsView(autoDriver(), window.get()), QRect(10, 140, 300, 14));
    AutoConfig c = autoDriver().config();
    c.mode = AutoMode::turing();
    // A free step of a quarter second without rests makes the run independent of the tempo and
    // gives it enough notes to compare.
    c.sync = false;
    c.stepSeconds = 0.25;
    c.restProb = 0.0f;
    autoDriver().setConfig(c);
    // Two runs from one seed play the same; the second with "New loop" pressed plays otherwise.
    const auto run = [&](bool newLoop) {
        // The seed is set before the button is pressed, so the press is the only difference
        // between the runs.
        facade->engine().autoReseed(1234);
        if (newLoop) clickCentre(button);
        autoDriver().start();
        std::vector<int> notes;
        for (const auto& on : play(2.0)) notes.push_back(on.note);
        autoDriver().stop();
        // Half a second after the stop lets the player come to rest, and its output is taken here
        // rather than counted in the next run.
        play(0.5);
        return notes;
    };
    const auto first = run(false);
    // The repeat without the button is the control: only if equal seeds give equal notes does a
    // different third run say anything about the button.
    const auto same = run(false);
    const auto renewed = run(true);
    ASSERT_GE(first.size(), 4u);
    EXPECT_EQ(first, same) << "one seed, one sequence";
    EXPECT_NE(first, renewed);

    // After a poll tick the strip shows the engine's register word.
    autoDriver().start();
    play(1.0);
    // Only the clock moves, no block is rendered. The driver polls while the register stands
    // still, so its copy and the direct read below describe the same moment.
    clock.advance(AutoPlayerDriver::pollInterval);
    turn();
    const auto expected = TuringPatternCells::decode(facade->engine().autoRegisterSnapshot(),
                                                     autoDriver().config().steps, true);
    EXPECT_EQ(cells->accessibleDescription().toStdString(), expected.accessibleValue());
    // The drift lane likewise, in drift mode.
    c.mode = AutoMode::drift();
    // The player is still running here, so the change of mode takes effect without a restart.
    autoDriver().setConfig(c);
    play(1.5);
    clock.advance(AutoPlayerDriver::pollInterval); // a poll tick with the engine standing still
    turn();
    // Compares the driver's polled copy with a fresh read from the engine, then checks that the
    // word decodes to a valid lane.
    EXPECT_EQ(autoDriver().driftSnapshot(), facade->engine().autoDriftSnapshot());
    EXPECT_TRUE(DriftLane::decode(autoDriver().driftSnapshot()).valid);
    EXPECT_EQ(lane->objectName(), "qv-drift-lane");
    autoDriver().stop();
}

TEST_F(AutoPlayOnPlugin, TheHostedFollowerStartsThePlayerWithTheHostsTransport) {
    start(iplug::EEdition::kHostedEffect);
    openEditor();
    ASSERT_TRUE(autoDriver().hasLiveHostTempo());
    auto* row = host(new AutoFollowTransportRow(autoDriver(), true, window.get()), QRect(8, 6, 320, 40));
    auto* content = host(
        new AutoConfigContent(autoDriver(), true, AutoConfigContent::Layout::stacked, true, window.get()),
        QRect(8, 50, 420, 700));
    ASSERT_NE(row->followSwitch(), nullptr);
    // The switch toggles, so it is clicked only when the driver is not following yet.
    if (!autoDriver().followsHostTransport()) clickCentre(row->followSwitch());
    ASSERT_TRUE(autoDriver().followsHostTransport());
    AutoConfig c = autoDriver().config();
    c.sync = true;
    autoDriver().setConfig(c);
    turn();

    iplug::ITimeInfo t;
    t.mTempo = 97.0;
    t.mPPQPos = 0.0;
    t.mTransportIsRunning = true;
    // From here on nothing in the test calls the driver's start(). If the player comes on, the
    // host's running transport did it.
    plug->SetTimeInfo(t);
    double waited = 0;
    // Renders block by block so that the delay can be measured. The limit of one second ends the
    // loop when the player never starts.
    while (!autoDriver().isOn() && waited < 1.0) {
        play(kBlock / kRate);
        waited += kBlock / kRate;
    }
    EXPECT_TRUE(autoDriver().isOn());
    // The delay is a sum of many block lengths, and the tiny slack absorbs the rounding of that
    // sum.
    EXPECT_LE(waited, 0.2 + 1e-9);
    play(0.5);
    turn();
    EXPECT_EQ(content->bpmText()->text().toStdString(), "HOST \u00b7 97.0");
}

TEST_F(AutoPlayOnPlugin, AFaderDragWritesThePreferenceFilesAFewTimesWithTheLastValues) {
    start();
    openEditor();
    auto* fader =
        host(makeAutoGateFader(autoDriver(), window.get()), QRect(10, 10, 400, OrvaneFader::widgetHeight));
    const auto standardFile = foundation::PreferenceSuite::standard()->file();
    const auto editorFile =
        foundation::PreferenceSuite::open(foundation::PreferenceSuite::kEditorSuite)->file();
    ASSERT_FALSE(standardFile.empty());
    // An inode number stands for one version of a file: replacing the file by a renamed copy gives
    // a new number, while writing into it keeps the old one. The size of each set is thus the
    // number of versions seen.
    std::set<ino_t> standardVersions, editorVersions;
    const auto look = [&] {
        struct stat st {};
        if (::stat(standardFile.c_str(), &st) == 0) standardVersions.insert(st.st_ino);
        if (::stat(editorFile.c_str(), &st) == 0) editorVersions.insert(st.st_ino);
    };
    // Records the version that exists before the drag, so the limit of five below includes it.
    look();
    // Sixty steps of a drag from the cap to the right, one per frame.
    const QPointF from = Ev::windowPoint(fader, QPointF(fader->width() * 0.3, fader->height() / 2.0));
    QWindow* w = window->windowHandle();
    Ev::press(w, from);
    for (int step = 1; step <= 60; ++step) {
        Ev::move(w, from + QPointF(step * 3.0, 0));
        QApplication::processEvents();
        // Sixty steps of a sixtieth make the drag last one second on the fake clock, in which the
        // delayed writes come due. Looking after each step catches the versions in between.
        clock.advance(1.0 / 60.0);
        look();
        if (step == 30) {
            // Another process writes a key of its own meanwhile.
            auto other = nlohmann::json::parse(std::ifstream(standardFile), nullptr, false);
            // Parsing without exceptions gives a discarded value for a missing or broken file,
            // which is no object, so the other process then starts from an empty one.
            if (!other.is_object()) other = nlohmann::json::object();
            other["theirs"] = 1;
            // Writes into the existing file and closes it at the end of the statement. The inode
            // stays the same, so this write does not count as a version.
            std::ofstream(standardFile) << other.dump();
        }
    }
    Ev::release(w, from + QPointF(180, 0));
    turn();
    const double gate = autoDriver().config().gateFraction;
    // Gives the last delayed write time to come due after the release.
    clock.advance(0.5);
    QApplication::processEvents();
    look();
    EXPECT_LE(standardVersions.size(), 5u) << "a few writes for sixty steps";
    EXPECT_LE(editorVersions.size(), 5u);
    const auto standard = nlohmann::json::parse(std::ifstream(standardFile));
    EXPECT_EQ(standard.value("theirs", 0), 1) << "the other process's key survives";
    EXPECT_FALSE(foundation::PreferenceSuite::standard()->hasPendingWrites());
    // The fader's 0 to 1 is mapped to a gate of 0.05 to 1, so the middle would give 0.05 + 0.95 *
    // 0.5 = 0.525.
    EXPECT_FLOAT_EQ(static_cast<float>(gate), 0.05f + 0.95f * fader->model().value());

    // Closing the editor writes what is pending at once.
    autoDriver().setMovementDepth(0.625f);
    EXPECT_TRUE(foundation::PreferenceSuite::standard()->hasPendingWrites());
    // The clock has not moved since the change, so what the file holds next was put there by the
    // flush. The value 0.625 is exact in binary and survives the way from float through JSON to
    // double unchanged.
    foundation::PreferenceSuite::flushAll();
    const auto flushed = nlohmann::json::parse(std::ifstream(standardFile));
    EXPECT_EQ(flushed.value("auto.movedepth", 0.0), 0.625);
}

TEST_F(AutoPlayOnPlugin, TheDesktopPanelsControlsSetWhatTheEnginePlays) {
    start();
    openEditor();
    facade->patch().edit([](OrvaneKit::OrvanePresetParams& q) { q.tempoBpm = 120; });
    // The patch holds the tempo for the panel, while the engine needs it for the synced run
    // further down.
    facade->engine().setTempo(120);
    AutoPlayPanelMac* p = panel();
    // Arpeggio up-down: the notes rise, then fall.
    auto* modes = p->modeSelector()->strip();
    clickAt(modes, modes->segmentRect(1).center());
    clickCentre(p->chips()->body()->chipAt(2)); // "UP·DN"
    ASSERT_EQ(autoDriver().config().mode, AutoMode::arp(ArpPattern::upDown));
    // FREE with "0.5 s".
    clickAt(p->clockSelector()->strip(), p->clockSelector()->strip()->segmentRect(0).center());
    // The click opens the menu and the helper then picks the entry by its text, as a user would.
    clickCentre(p->rateDropdown());
    ASSERT_TRUE(Ev::chooseMenuItem(p->rateDropdown()->menu(), "0.5 s"));
    turn();
    autoDriver().start();
    // Four seconds at half a second a step give about eight notes, enough for the pattern to turn
    // round at the top.
    const auto free = play(4.0);
    autoDriver().stop();
    // Lets the player come to rest so that nothing of this run reaches the next one.
    play(0.5);
    ASSERT_GE(free.size(), 6u);
    for (double gap : gaps(free)) EXPECT_NEAR(gap, 0.5, kBlock / kRate);
    int rises = 0, falls = 0;
    for (std::size_t i = 1; i < free.size(); ++i) (free[i].note > free[i - 1].note ? rises : falls) += 1;
    EXPECT_GT(rises, 0);
    EXPECT_GT(falls, 0) << "up, then down";

    // SYNC at 1/8, 120 BPM: a quarter second apart.
    clickAt(p->clockSelector()->strip(), p->clockSelector()->strip()->segmentRect(1).center());
    clickCentre(p->rateDropdown());
    ASSERT_TRUE(Ev::chooseMenuItem(p->rateDropdown()->menu(), "1/8"));
    turn();
    autoDriver().start();
    const auto synced = play(2.0);
    autoDriver().stop();
    play(0.5);
    ASSERT_GE(synced.size(), 6u);
    for (double gap : gaps(synced)) EXPECT_NEAR(gap, 0.25, kBlock / kRate);

    // Turing, "plus" from 8 to 12: the engine's register carries length 12, the strip shows 12.
    clickAt(modes, modes->segmentRect(0).center());
    AutoConfig c = autoDriver().config();
    // Sets a known length first, because the plus button moves to the next length offered and not
    // simply up by one: from 8 it goes to 12.
    c.steps = 8;
    autoDriver().setConfig(c);
    turn();
    clickCentre(p->lengthStepper()->longer());
    ASSERT_EQ(autoDriver().config().steps, 12);
    autoDriver().start();
    play(2.0);
    clock.advance(AutoPlayerDriver::pollInterval);
    turn();
    // Bits 24 to 28 of the register word hold the length. The shift brings them to the bottom and
    // the mask keeps those five bits, so 12 is read back as 12.
    EXPECT_EQ((facade->engine().autoRegisterSnapshot() >> 24) & 0x1Fu, 12u);
    EXPECT_EQ(TuringPatternCells::decode(autoDriver().registerSnapshot(), 12, true).cells.size(), 12u);
    // A search backwards from position 0 can only match at the start, so this tests that the
    // description begins with the text.
    EXPECT_EQ(p->turingCells()->accessibleDescription().toStdString().rfind("12 steps", 0), 0u)
        << p->turingCells()->accessibleDescription().toStdString();
    autoDriver().stop();
}

TEST_F(AutoPlayOnPlugin, InTheHostThePanelsReadoutFollowsTheEnginesTempo) {
    start(iplug::EEdition::kHostedEffect);
    openEditor();
    AutoPlayPanelMac* p = panel();
    // In the host the tempo is not the panel's to set, so there is no stepper for it.
    EXPECT_EQ(p->tempoStepper(), nullptr);
    AutoConfig c = autoDriver().config();
    c.sync = true;
    c.division = AutoDivision::quarter;
    autoDriver().setConfig(c);
    iplug::ITimeInfo t;
    t.mTempo = 97.0;
    // The transport stands still, which shows that the readout takes up the host's tempo without
    // playback.
    t.mTransportIsRunning = false;
    plug->SetTimeInfo(t);
    play(0.5);
    turn();
    // A quarter at 97 BPM lasts 60 / 97 = 0.6186 s, shown with three digits.
    EXPECT_EQ(p->readout()->text().toStdString(), "97 BPM  \u00b7  every 0.619 s");
    c.sync = false;
    // Without sync the tempo has no part in the step, so in the host the readout drops it and
    // shows the interval alone.
    c.stepSeconds = 0.75;
    autoDriver().setConfig(c);
    turn();
    EXPECT_EQ(p->readout()->text().toStdString(), "every 0.75 s");
}

} // namespace
