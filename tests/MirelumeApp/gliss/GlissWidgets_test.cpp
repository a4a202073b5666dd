// The gliss ribbon and the auto transport card on Qt's offscreen platform: the ribbon's drawing in
// each mode (pixel checks and pictures), drags through the window playing through the model, and
// the card over a real auto-player driver and engine (looks, captions, accessible texts, clicks).
#include "KitEvents.h"
#include "KitPictures.h"
#include "KitTestApp.h"
#include "model/RealEngine.h"

#include "gliss/GlissRibbon.h"
#include "kit/OvColor.h"
#include "kit/ViewEnvironment.h"
#include "model/OvTheme.h"
#include "model/AutoPlayerDriver.h"

#include <OrvaneKit/OrvanePatch.h>

#include <orvane.h>

#include <QAbstractButton>
#include <QApplication>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace MirelumeApp;
namespace Ev = MirelumeTest::KitEvents;
namespace Pic = MirelumeTest::KitPictures;
using OrvaneKit::GlissScale;
using OrvaneKit::RidgeDensity;

// Each call is kept as one string so that a test can compare a whole drag with a single expected
// list. The pitch is cut to a whole number and the velocity is dropped, so 55.0 at any velocity
// becomes "on 55". Resonator calls leave no entry, which means a glide in free mode can't be seen
// in this list.
class CountingNotes final : public GlissNotes {
public:
    void noteOn(float note, std::int64_t) override { calls.push_back("on " + std::to_string(int(note))); }
    void noteOff(float note) override { calls.push_back("off " + std::to_string(int(note))); }
    void allNotesOff() override { calls.push_back("all"); }
    void setResonatorNote(float) override {}
    bool vocalSynthOn() const override { return false; }
    std::vector<std::string> calls;
};

// The scale and base note live in the fixture, and the model reads and writes them through lambdas
// that capture this. Ribbons and cards are children of the window, so the window deletes them and
// the tests never do.
class GlissWidgets : public ::testing::Test {
protected:
    GlissWidgets() {
        MirelumeTest::kitApp();
        window = std::make_unique<QWidget>();
        window->resize(700, 200);
        GlissStripModelInputs in;
        in.notes = notes;
        in.scale = {[this] { return scale; }, [this](GlissScale s) { scale = s; }};
        in.baseNote = {[this] { return base; }, [this](std::int64_t b) { base = b; }};
        in.randomSeed = 3;
        model = std::make_unique<GlissStripModel>(std::move(in));
    }
    // The window goes first because the ribbon was built on a reference to the model. Events still
    // pending are then processed while the model and the clock exist, not halfway through the
    // destruction of the members.
    ~GlissWidgets() override {
        window.reset();
        QApplication::processEvents();
    }
    // Mode and density are set before the ribbon exists, so its first paint already shows them.
    // The width of 600 makes the arithmetic easy: 15 zones of 40 points each, with zone i covering
    // 40i to 40i + 40.
    GlissRibbon* ribbon(GlissMode mode, RidgeDensity density = RidgeDensity::fine) {
        model->setLocalMode(mode);
        model->setLocalDensity(density);
        auto* r = new GlissRibbon(*model, window.get());
        r->setGeometry(20, 20, 600, 62);
        r->show();
        window->show();
        QApplication::processEvents();
        return r;
    }
    static QColor rgb(int r, int g, int b) { return QColor(r, g, b); }

    // Declared first so that it is destroyed last, after the model and the window that run on its
    // clock.
    MirelumeTest::RealEngine real; // the main queue's fake clock, and the card's engine
    std::shared_ptr<CountingNotes> notes = std::make_shared<CountingNotes>();
    GlissScale scale = GlissScale::dorian;
    std::int64_t base = 48;
    std::unique_ptr<GlissStripModel> model;
    std::unique_ptr<QWidget> window;
};

TEST_F(GlissWidgets, NotesDrawFretsOnTheGradient) {
    auto* r = ribbon(GlissMode::notes);
    const QImage image = Pic::widget(r, 0, 1);
    // x = 20 is the middle of zone 0, clear of any fret. The two samples, near the top and the
    // bottom of the 62-point height, therefore read the two ends of the gradient alone.
    EXPECT_TRUE(Pic::near(Pic::at(image, {20, 2}), rgb(209, 166, 79), 4))
        << Pic::at(image, {20, 2}).name().toStdString();
    EXPECT_TRUE(Pic::near(Pic::at(image, {20, 59.5}), rgb(128, 97, 41), 4))
        << Pic::at(image, {20, 59.5}).name().toStdString();
    // The frets darken the wood at x = 40, 80, … 560 and nowhere between.
    for (int i = 1; i <= 14; ++i) {
        // The fret is sampled half a point left of the zone edge and the wood in the middle of the
        // zone before it: for i = 1 at 39.5 and 20, for i = 14 at 559.5 and 540. Red has to fall
        // by more than 20, so a faint shade from antialiasing would not pass as a fret.
        const QColor fret = Pic::at(image, {40.0 * i - 0.5, 31});
        const QColor wood = Pic::at(image, {40.0 * i - 20, 31});
        EXPECT_LT(fret.red(), wood.red() - 20) << i;
    }
    Pic::save(Pic::widget(r, 8, 2), "-notes");
}

TEST_F(GlissWidgets, TextureLeavesTheGroundBetweenRidges) {
    auto* r = ribbon(GlissMode::texture, RidgeDensity::coarse);
    const QImage image = Pic::widget(r, 0, 1);
    // Coarse density puts 56 ridges on 600 points, about 10.71 each. The point w × (i + 1) is the
    // edge between ridge i and the next one, for example 42.9 for i = 3, and the bare background
    // has to show there.
    const double w = 600.0 / 56.0;
    for (int i : {3, 17, 40})
        EXPECT_TRUE(Pic::near(Pic::at(image, {w * (i + 1), 31}), ovColor(OvTheme::scopeBg), 3)) << i;
    Pic::save(Pic::widget(r, 8, 2), "-texture-coarse");
    model->setLocalDensity(RidgeDensity::fine);
    Pic::save(Pic::widget(r, 8, 2), "-texture-fine");
}

TEST_F(GlissWidgets, ADragThroughTheWindowPlaysAndReleases) {
    auto* r = ribbon(GlissMode::notes);
    const QPointF start = Ev::windowPoint(r, QPointF(180, 31)); // zone 4: G
    Ev::press(r->window()->windowHandle(), start);
    // Time has to pass between the press and the move, because the model works out the drag's
    // speed from this clock.
    real.mainQueue.advance(1.0 / 120);
    Ev::move(r->window()->windowHandle(), Ev::windowPoint(r, QPointF(300, 31))); // zone 7: C
    EXPECT_TRUE(model->gestureActive());
    ASSERT_EQ(model->markerNorms().size(), 1u);
    Pic::save(Pic::widget(r, 8, 2), "-notes-touch");
    Ev::release(r->window()->windowHandle(), Ev::windowPoint(r, QPointF(300, 31)));
    // The press at 180 lands in zone 4, which is 48 + 7 = 55. The move to 300 lands in zone 7, an
    // octave up at 60. The old note ends before the new one starts, and the release ends the one
    // still held.
    EXPECT_EQ(notes->calls, (std::vector<std::string>{"on 55", "off 55", "on 60", "off 60"}));
    EXPECT_FALSE(model->gestureActive());
    EXPECT_TRUE(model->markerNorms().empty());

    model->setLocalMode(GlissMode::free);
    Ev::press(r->window()->windowHandle(), Ev::windowPoint(r, QPointF(450, 31)));
    Pic::save(Pic::widget(r, 8, 2), "-free-touch");
    Ev::release(r->window()->windowHandle(), Ev::windowPoint(r, QPointF(450, 31)));

    model->setLocalMode(GlissMode::texture);
    Ev::press(r->window()->windowHandle(), Ev::windowPoint(r, QPointF(240, 31)));
    ASSERT_EQ(model->markerNorms().size(), 1u);
    Pic::save(Pic::widget(r, 8, 2), "-texture-touch");
    Ev::release(r->window()->windowHandle(), Ev::windowPoint(r, QPointF(240, 31)));
    EXPECT_TRUE(model->markerNorms().empty());
}

TEST_F(GlissWidgets, TheTransportCardFollowsTheDriver) {
    // The engine object is wrapped around the handle that the fixture already has, so what the
    // card switches through the driver can be read back with the C calls on real.h().
    auto engine = std::make_shared<OrvaneKit::OrvaneEngine>(OrvaneKit::OrvaneEngine::adopting, real.h(),
                                                            MirelumeTest::RealEngine::kRate,
                                                            MirelumeTest::RealEngine::kBlock);
    AutoPlayerDriver::Setup setup;
    setup.engine = engine;
    setup.patch = std::make_shared<OrvaneKit::OrvanePatch>();
    // In-memory preferences keep settings stored on the machine from changing the card's starting
    // state.
    setup.preferences = foundation::PreferenceSuite::inMemory("gliss-card");
    auto driver = AutoPlayerDriver::make(setup);
    bool settings = false;
    auto* card = new DesktopAutoTransport(driver, {[&] { return settings; }, [&](bool s) { settings = s; }},
                                          window.get());
    card->move(20, 20);
    card->show();
    window->show();
    QApplication::processEvents();

    EXPECT_EQ(card->size(), QSize(64, 92));
    EXPECT_EQ(card->caption(), "OFF");
    EXPECT_EQ(card->startStop()->accessibleName(), "Start Auto play");
    EXPECT_EQ(card->startStop()->accessibleDescription(), "Off");
    QImage image = Pic::widget(card, 0, 1);
    EXPECT_TRUE(Pic::near(Pic::at(image, {3.5, 46}), rgb(22, 23, 26), 1))
        << Pic::at(image, {3.5, 46}).name().toStdString();
    Pic::save(Pic::widget(card, 8, 2), "-stopped");

    // Two quick clicks: on, then off, each reading the driver afresh.
    const auto click = [&](QWidget* w) {
        // The events go to the window's handle, so the point has to be in window coordinates.
        // Processing events afterwards lets queued updates reach the card before the next check.
        const QPointF at = Ev::centreInWindow(w);
        Ev::press(window->windowHandle(), at);
        Ev::release(window->windowHandle(), at);
        QApplication::processEvents();
    };
    click(card->startStop());
    EXPECT_EQ(orve_auto_get_enabled(real.h()), 1);
    EXPECT_EQ(card->caption(), "ON");
    // The look follows over 0.15 s, ease-in-out.
    EXPECT_LT(card->runningAmount(), 0.5);
    // Half of the 0.15 s has passed, where an ease-in-out curve is near its middle. The bounds of
    // 0.2 and 0.8 leave the exact curve open.
    real.mainQueue.advance(0.075);
    EXPECT_GT(card->runningAmount(), 0.2);
    EXPECT_LT(card->runningAmount(), 0.8);
    // The total is now 0.175 s, past the end of the animation, so the amount must be exactly 1 and
    // not merely close to it.
    real.mainQueue.advance(0.1);
    EXPECT_EQ(card->runningAmount(), 1.0);
    QApplication::processEvents();
    EXPECT_EQ(card->startStop()->accessibleName(), "Stop Auto play");
    EXPECT_EQ(card->startStop()->accessibleDescription(), "On");
    image = Pic::widget(card, 0, 1);
    EXPECT_TRUE(Pic::near(Pic::at(image, {1, 46}), ovColor(OvTheme::bloom), 3))
        << Pic::at(image, {1, 46}).name().toStdString();
    EXPECT_EQ(card->size(), QSize(64, 92));
    Pic::save(Pic::widget(card, 8, 2), "-running");
    click(card->startStop());
    EXPECT_EQ(orve_auto_get_enabled(real.h()), 0);
    EXPECT_EQ(card->caption(), "OFF");
    // Under reduce motion the look changes at once.
    ViewEnvironment::set(card, Env::reduceMotion, true);
    // The clock isn't advanced between the start and the check, so a look that still animated
    // would fail here.
    driver->start();
    EXPECT_EQ(card->runningAmount(), 1.0);
    driver->stop();
    EXPECT_EQ(card->runningAmount(), 0.0);

    // Started elsewhere (the host follower, a scripted run): the card turns without a click.
    ViewEnvironment::set(card, Env::reduceMotion, false);
    driver->start();
    QApplication::processEvents();
    EXPECT_EQ(card->startStop()->accessibleDescription(), "On");
    driver->stop();

    // The chevron toggles the settings flag and names what it would do.
    EXPECT_EQ(card->settingsChevron()->accessibleName(), "Open auto play settings");
    // The flag belongs to the test and the card reaches it through the binding. A changed name
    // therefore shows that the card read the flag again after writing it.
    click(card->settingsChevron());
    EXPECT_TRUE(settings);
    EXPECT_EQ(card->settingsChevron()->accessibleName(), "Close auto play settings");
    click(card->settingsChevron());
    EXPECT_FALSE(settings);
    EXPECT_EQ(card->settingsChevron()->objectName(), "qv-auto-settings");
    EXPECT_EQ(card->startStop()->objectName(), "qv-auto-transport");
}

} // namespace
