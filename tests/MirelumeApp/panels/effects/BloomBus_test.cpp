// The return bus card under a real facade, as the studio layout (knob tier) and the compact
// effects page (channel strip) host it: double-click resets of both knobs reaching the engine and
// the patch, the tracking modes chosen through the window and played by the engine, a load token
// replacing the three values (a stored mode 7 marks no segment and the menu face reads "OFF"), the
// readouts, the compact tracking control's two forms, the return flow's pixels and its frames on
// the main-queue clock. Pictures of the three knob-tier styles and of the strip at four levels.
#include "KitPictures.h"
#include "panels/PanelFixture.h"

#include "kit/ChoicePainting.h"
#include "kit/OrvaneFader.h"
#include "kit/OrvaneKnob.h"
#include "kit/OrvaneSelector.h"
#include "kit/ViewEnvironment.h"
#include "panels/effects/BloomBus.h"
#include "panels/effects/CardDecor.h"

#include <orvane.h>

#include <QAccessible>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPainter>

#include <vector>

namespace {

using namespace MirelumeTest;
using namespace MirelumeApp;
namespace Ev = MirelumeTest::KitEvents;
namespace Pic = MirelumeTest::KitPictures;

// Whole-second offset plus 0.3 as a fixed start, so the return flow's phase depends on how far a
// test advances the queue and not on the time of day.
constexpr double kPinnedTime = 7.9e8 + 0.3; // seconds since 2001, for repeatable frames

// Hosts one card at a time on a real facade, whose patch and engine the tests read back after
// sending pointer events through the window. The order matters: a patch edit must come before
// make() to be visible at first show, and a later edit reaches the card through bumpLoadToken()
// followed by passToken(). Tests that build several cards delete each one before making the next.
class BloomCard : public PanelFixture {
protected:
    // Builds the inputs from the facade as it stands now and hosts the card in the test window,
    // which is also its Qt parent and so deletes it at the end if the test has not. Two style
    // flags choose compact and column; knobTier false gives the strip.
    BloomBus* make(bool knobTier, bool compact = false, bool column = false,
                   QRect geometry = QRect(10, 10, 420, 170)) {
        BloomBusInputs in;
        in.engine = &facade->engine();
        in.patch = &facade->patch();
        in.loadToken = facade->loadToken.get();
        in.usesKnobTier = knobTier;
        in.compactStyle = compact;
        in.columnStyle = column;
        auto* bus = new BloomBus(in, window.get());
        // Set before hosting, so that the first shown frame already runs on the pinned clock. Time
        // then moves only as the test's main queue does.
        bus->setClock([this] { return kPinnedTime + real.mainQueue.nowSeconds(); });
        card = host(bus, geometry);
        return card;
    }
    // Hands the card the facade's current token with its other inputs unchanged, as a host would
    // on an update. Without a bumpLoadToken() before it the token is equal to the old one and the
    // card keeps its values.
    void passToken() {
        BloomBusInputs in = card->inputs();
        in.loadToken = facade->loadToken.get();
        card->setInputs(in);
        turn();
    }
    std::vector<float> bases() const {
        // Filled with -1, which is no valid level, so an entry the engine did not write cannot
        // pass for a real 0.
        std::vector<float> v(64, -1.0f);
        orve_mod_read_target_values(real.h(), v.data(), static_cast<int>(v.size()));
        return v;
    }
    // Takes a point in the widget's own coordinates and sends press and release to the window, so
    // the event has to find its widget as a user's click would. The turn lets the resulting writes
    // settle before the test reads them.
    void click(QWidget* w, QPointF local) {
        const QPointF at = Ev::windowPoint(w, local);
        Ev::press(qwindow(), at);
        Ev::release(qwindow(), at);
        turn();
    }
    void chooseSegment(OrvaneSelector* selector, int index) {
        click(selector->strip(), selector->strip()->segmentRect(index).center());
    }
    // Window y grows downwards, so the distance is subtracted: 40 moves the pointer up by 40
    // points and -60 moves it down by 60.
    void dragKnob(OrvaneKnob* knob, double pointsUp) {
        const QPointF start = Ev::windowPoint(knob, knob->dialCentre());
        Ev::press(qwindow(), start);
        Ev::move(qwindow(), start - QPointF(0, pointsUp));
        Ev::release(qwindow(), start - QPointF(0, pointsUp));
        turn();
    }
    // The note a visual strum takes after A4, with the layer table {48, 55, 62}.
    float strumNote() {
        // The table's notes all differ from the held 69, so the returned number shows whether the
        // strum took the played note or a table entry, and which one.
        const std::uint8_t table[] = {48, 55, 62};
        orve_layer_set_note_table(real.h(), table, 3);
        orve_note_on(real.h(), 69, 100);
        // The note has to be rendered before the strum, and stay held until the strum's result has
        // been read.
        real.render(2);
        orve_visual_strum(real.h(), 1.0f, 0.5f);
        const float note = orve_layer_last_strum_note(real.h());
        // Releasing and rendering once more keeps the held note from carrying over into the next
        // mode that a test tries.
        orve_note_off(real.h(), 69);
        real.render(1);
        return note;
    }
    // One flag for each segment instead of an index, so that a mode outside the list can be told
    // apart from the first segment being chosen.
    std::vector<bool> chosen(OrvaneSelector* selector) const {
        std::vector<bool> out;
        for (std::size_t i = 0; i < selector->strip()->choices()->size(); ++i)
            out.push_back(selector->strip()->choices()->chosen(i));
        return out;
    }

    // Not an owner: the window holds the widget. Set back to null after a delete so that no test
    // keeps a dangling pointer.
    BloomBus* card = nullptr;
};

TEST_F(BloomCard, KnobTierShowsThePatchWithItsLabelsAndHelp) {
    // Edited before the card exists, with values unlike the defaults 0.46, 1.0 and OFF, so the
    // readouts below can only come from the patch.
    facade->patch().edit([](OrvaneKit::OrvanePresetParams& p) {
        p.bloom = 0.3f;
        p.droneLevel = 0.8f;
        p.parallelMode = 2;
    });
    make(true);
    EXPECT_FALSE(card->showsStrip());
    EXPECT_EQ(card->model().bloom, 0.3f) << "the first show reads the patch";
    EXPECT_EQ(card->bloomKnob()->model().readoutText(), "30%");
    EXPECT_EQ(card->droneKnob()->model().readoutText(), "80%");
    EXPECT_EQ(chosen(card->trackingSelector()), (std::vector<bool>{false, false, true, false}));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(card->bloomKnob())->text(QAccessible::Name),
              "Bloom level");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(card->droneKnob())->text(QAccessible::Name),
              "Viz Resonator level");
    EXPECT_EQ(card->bloomKnob()->toolTip(), "Feedback level from Particles into the resonator");
    EXPECT_EQ(card->droneKnob()->toolTip(), "Output level of the visualization's resonator voice");
    EXPECT_EQ(card->bloomKnob()->model().inputs().label, "LEVEL");
    EXPECT_EQ(card->trackingSelector()->caption()->title(), "TRACKING");
    EXPECT_EQ(card->trackingSelector()->accessibleName(), "Viz Resonator tracking");
    EXPECT_FALSE(card->bloomKnob()->model().inputs().externalAddress.has_value()) << "no host address";
    EXPECT_EQ(card->droneKnob()->model().inputs().movementParam, OrvaneKit::OrvaneModTarget::droneLevel);
    ASSERT_NE(card->divider(), nullptr);
    EXPECT_EQ(card->divider()->width(), 1);
    EXPECT_EQ(card->layout()->contentsMargins(), QMargins(12, 12, 12, 12));
    // The geometry given to make() asks for a height of its own; the card has to take its size
    // hint instead.
    EXPECT_EQ(card->height(), card->sizeHint().height()) << "fixed to its ideal height";
    EXPECT_EQ(card->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
}

TEST_F(BloomCard, DoubleClickResetsReachTheEngineAndThePatch) {
    make(true);
    // Both knobs first leave their defaults, otherwise the resets would have nothing to prove. The
    // drone knob starts at 1.0 and so is dragged down.
    dragKnob(card->bloomKnob(), 40);
    dragKnob(card->droneKnob(), -60);
    ASSERT_NE(card->model().bloom, 0.46f);
    ASSERT_LT(card->model().drone, 1.0f);
    EXPECT_FLOAT_EQ(orve_get_bloom(real.h()), card->model().bloom);
    // Entry 13 of the target values is where this test reads the drone level as the engine holds
    // it.
    EXPECT_FLOAT_EQ(bases()[13], card->model().drone);
    for (OrvaneKnob* knob : {card->bloomKnob(), card->droneKnob()}) {
        Ev::doubleClick(qwindow(), Ev::windowPoint(knob, knob->dialCentre()));
        turn();
    }
    EXPECT_EQ(card->model().bloom, 0.46f);
    EXPECT_FLOAT_EQ(orve_get_bloom(real.h()), 0.46f);
    EXPECT_EQ(facade->patch().params.get().bloom, 0.46f);
    EXPECT_EQ(card->model().drone, 1.0f);
    EXPECT_FLOAT_EQ(bases()[13], 1.0f);
    EXPECT_EQ(facade->patch().params.get().droneLevel, 1.0f);
}

TEST_F(BloomCard, TrackingModesChosenThroughTheWindowReachTheEngine) {
    make(true);
    struct Case {
        int segment;
        float note;
    };
    // The segment index is also the stored mode number. With 69 held and the same strum each time,
    // mode 1 plays 69 itself, mode 2 plays 55 and mode 3 plays 48, so the differing notes come
    // from the mode alone.
    for (const Case& c : std::vector<Case>{{3, 48.0f}, {2, 55.0f}, {1, 69.0f}}) {
        chooseSegment(card->trackingSelector(), c.segment);
        EXPECT_EQ(card->model().layerMode, c.segment);
        EXPECT_EQ(facade->patch().params.get().parallelMode, c.segment);
        EXPECT_EQ(strumNote(), c.note) << "segment " << c.segment;
    }
}

TEST_F(BloomCard, ALoadTokenReplacesTheValuesAndAnUnknownModeMarksNothing) {
    make(true, true);
    facade->patch().edit([](OrvaneKit::OrvanePresetParams& p) {
        p.bloom = 0.2f;
        p.droneLevel = 0.35f;
        p.parallelMode = 7;
    });
    // Three steps separate the causes: an edit alone, then the old token passed again, then a new
    // token. Only the last may change the card.
    turn();
    EXPECT_EQ(card->model().bloom, 0.46f) << "a change made elsewhere waits for the token";
    passToken();
    EXPECT_EQ(card->model().bloom, 0.46f) << "the same token re-reads nothing";
    bumpLoadToken();
    passToken();
    EXPECT_EQ(card->model().bloom, 0.2f);
    EXPECT_EQ(card->model().drone, 0.35f);
    EXPECT_EQ(card->model().layerMode, 7);
    EXPECT_EQ(chosen(card->compactTracking()->selector()), (std::vector<bool>(4, false)));
    // The menu face is read although this width shows the selector. For 7 it falls back to "OFF"
    // as text only; the 7 is not overwritten with 0.
    EXPECT_EQ(card->compactTracking()->menuFace()->currentName(), "OFF");
    EXPECT_EQ(facade->patch().params.get().parallelMode, 7) << "the card keeps what the patch holds";
}

TEST_F(BloomCard, CompactTrackingTakesTheSelectorWhereItFitsElseTheMenu) {
    make(true, true, false, QRect(10, 10, 420, 130));
    CompactTrackingControl* tracking = card->compactTracking();
    ASSERT_NE(tracking, nullptr);
    EXPECT_FALSE(tracking->showsMenu());
    EXPECT_EQ(tracking->selector()->height(), 44);
    EXPECT_EQ(card->bloomKnob()->model().inputs().label, "BLOOM") << "compact without columns: no heading";
    EXPECT_EQ(card->layout()->contentsMargins(), QMargins(12, 6, 12, 6));

    // The same control is narrowed in place, so it must switch form on a resize and not just when
    // it is built.
    card->resize(260, card->height());
    turn();
    ASSERT_TRUE(tracking->showsMenu());
    TrackingMenuFace* face = tracking->menuFace();
    EXPECT_GE(face->width(), 82);
    EXPECT_EQ(face->height(), 44);
    // Fetched once and asked again after the choice, which shows that the accessible value follows
    // the binding.
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(face);
    EXPECT_EQ(access->text(QAccessible::Name), "Viz Resonator tracking");
    EXPECT_EQ(access->text(QAccessible::Value), "OFF") << "the facade's starting patch";
    // The menu lists the four modes in order; choosing one writes the binding.
    QStringList items;
    for (QAction* a : face->menu()->actions()) items << a->text();
    // The order carries meaning, since an item's position is the mode it writes: "OPEN" is fourth
    // and stores 3.
    EXPECT_EQ(items, (QStringList{"OFF", "TRACK", "NOTE", "OPEN"}));
    ASSERT_TRUE(Ev::chooseMenuItem(face->menu(), "OPEN"));
    turn();
    EXPECT_EQ(card->model().layerMode, 3);
    EXPECT_EQ(facade->patch().params.get().parallelMode, 3);
    EXPECT_EQ(access->text(QAccessible::Value), "OPEN");
}

// The band captions name the two halves here, so the knob keeps the short label "LEVEL", whereas
// compact without columns has to say "BLOOM" itself.
TEST_F(BloomCard, ColumnStyleHasBandCaptionsAndNoDivider) {
    make(true, false, true);
    EXPECT_EQ(card->divider(), nullptr);
    QStringList captions;
    for (BandCaption* c : card->bandCaptions()) captions << c->text();
    EXPECT_EQ(captions, (QStringList{"RETURN", "VIZ RESONATOR"}));
    EXPECT_EQ(card->bloomKnob()->model().inputs().label, "LEVEL");
}

TEST_F(BloomCard, TheStripShowsWhateverTheStyleFlagsSay) {
    // Bit 0 is compact and bit 1 is column, so 0 to 3 covers the four combinations.
    for (int flags = 0; flags < 4; ++flags) {
        make(false, flags & 1, flags & 2);
        EXPECT_TRUE(card->showsStrip());
        EXPECT_EQ(card->bloomKnob(), nullptr);
        ASSERT_NE(card->bloomFader(), nullptr);
        EXPECT_EQ(card->bloomReadout()->text(), "46%");
        EXPECT_EQ(card->droneReadout()->text(), "100%");
        EXPECT_EQ(QAccessible::queryAccessibleInterface(card->bloomFader())->text(QAccessible::Name),
                  "Bloom");
        EXPECT_EQ(QAccessible::queryAccessibleInterface(card->droneFader())->text(QAccessible::Name),
                  "Drone");
        EXPECT_EQ(card->returnFlow()->height(), 22);
        EXPECT_EQ(card->layout()->contentsMargins(), QMargins(12, 8, 12, 8));
        delete card;
        card = nullptr;
    }
}

TEST_F(BloomCard, StripFadersAndLayerWriteThroughTheBindings) {
    make(false);
    OrvaneFader* bloom = card->bloomFader();
    const QPointF at = Ev::windowPoint(bloom, QPointF(bloom->width() / 2.0, bloom->height() / 2.0));
    Ev::press(qwindow(), at);
    Ev::move(qwindow(), at - QPointF(60, 0));
    Ev::release(qwindow(), at - QPointF(60, 0));
    turn();
    // The exact value depends on the fader's width, so the test takes what the card arrived at,
    // requires it to be lower than before, and checks that engine, patch and readout agree with
    // it.
    const float v = card->model().bloom;
    EXPECT_LT(v, 0.46f);
    EXPECT_FLOAT_EQ(orve_get_bloom(real.h()), v);
    EXPECT_EQ(facade->patch().params.get().bloom, v);
    EXPECT_EQ(card->bloomReadout()->text(), QString::fromStdString(BloomBusModel::percent(v)));
    // The drone level is still at its starting 1.0. The double-click lands near the left end, so
    // the presses must not leave a low value behind.
    Ev::doubleClick(qwindow(), Ev::windowPoint(card->droneFader(), QPointF(20, 22)));
    turn();
    EXPECT_EQ(card->model().drone, 1.0f);
    chooseSegment(card->layerSelector(), 3);
    EXPECT_EQ(facade->patch().params.get().parallelMode, 3);
    EXPECT_EQ(strumNote(), 48.0f);
}

// The flow drawn on a 200-point canvas, as it is painted, at b = 0.02.
TEST_F(BloomCard, ReturnFlowPixels) {
    QImage img(200, 22, QImage::Format_RGBA8888);
    // A new QImage has undefined contents, and the flow is painted over the card's surface colour,
    // so the fill decides the blended colours compared below.
    img.fill(ovColor(OvTheme::cardSurface2));
    {
        // The inner scope ends the painter before the image is saved and its pixels are read.
        QPainter p(&img);
        ReturnFlowView::paintFrame(p, returnFlowFrame(kPinnedTime, 200, 22, 0.02f));
    }
    Pic::save(img);
    const auto near = [&](QPoint at, QColor want) {
        const QColor got = img.pixelColor(at);
        EXPECT_TRUE(Pic::near(got, want, 2)) << at.x() << "," << at.y() << " " << got.name().toStdString();
    };
    // The end dots sit 8 points in from each edge, at 8 and 200 - 8 = 192, with the centre line at
    // 22 / 2 = 11.
    near({8, 11}, QColor(217, 130, 101));  // source dot's centre
    near({192, 11}, QColor(223, 106, 60)); // destination dot's centre
    near({100, 13}, QColor(7, 7, 8));      // groove, 2.5 below the centre line at mid-length
    // No travelling dot at this level: the line looks the same everywhere between the ends.
    for (int x = 20; x < 180; x += 10) EXPECT_EQ(img.pixelColor(x, 11), img.pixelColor(100, 11)) << x;
}

TEST_F(BloomCard, ReturnFlowAnimatesOnTheMainQueueWhileShown) {
    facade->patch().edit([](OrvaneKit::OrvanePresetParams& p) { p.bloom = 1.0f; });
    make(false);
    ReturnFlowView* flow = card->returnFlow();
    EXPECT_TRUE(flow->animating());
    const ReturnFlowFrame before = flow->frame();
    const int frames = flow->framesDrawn();
    advance(0.05);
    EXPECT_GT(flow->framesDrawn(), frames) << "a 0.05 s tick repaints";
    const ReturnFlowFrame after = flow->frame();
    ASSERT_EQ(after.dotCount, 4);
    // The dots travel between the end dots' centres, 8 points in from each side, so a lap is the
    // width less 16.
    const double lap = flow->width() - 16.0;
    for (std::size_t i = 0; i < 4; ++i) {
        double step = after.dots[i].centreX() - before.dots[i].centreX();
        // A dot that passed the end reappears at the start and its difference turns negative. With
        // a lap of 200, a dot going from 198 to 3.5 gives -194.5, and adding the lap restores the
        // step of 5.5.
        if (step < 0) step += lap;
        // Speed is 0.55 of a lap per second, so 0.05 s moves a dot by 0.0275 of a lap, or 5.5
        // points of 200. The tolerance also covers the rounding of a clock near 7.9e8 seconds.
        EXPECT_NEAR(step, lap * 0.05 * 0.55, 1e-3) << i;
    }
    card->hide();
    turn();
    EXPECT_FALSE(flow->animating());
    const int hiddenFrames = flow->framesDrawn();
    // Four times the interval that repainted the shown flow, so a timer left running would be
    // noticed.
    advance(0.2);
    EXPECT_EQ(flow->framesDrawn(), hiddenFrames);
}

TEST_F(BloomCard, Pictures) {
    // Set on the window before any card is built, so it applies to each picture.
    ViewEnvironment::set(window.get(), Env::orvaneForceValueReadouts, true);
    struct Tier {
        const char* name;
        int width;
        bool compact, column;
    };
    for (const Tier& t : std::vector<Tier>{{"_knobs_default", 420, false, false},
                                           {"_knobs_compact", 420, true, false},
                                           {"_knobs_column", 420, false, true},
                                           {"_knobs_compact_narrow", 240, true, false},
                                           {"_knobs_compact_column_narrow", 240, true, true}}) {
        make(true, t.compact, t.column, QRect(10, 10, t.width, 200));
        // The height is known only once the card has been built in its style, so it is sized again
        // and given a turn to lay out before the picture.
        card->resize(t.width, card->sizeHint().height());
        turn();
        Pic::save(Pic::widget(card, 16, 2), QString::fromUtf8(t.name));
        // Removed before the next one, which is hosted at the same place in the window.
        delete card;
        card = nullptr;
    }
    for (float b : {0.0f, 0.02f, 0.46f, 1.0f}) {
        facade->patch().edit([b](OrvaneKit::OrvanePresetParams& p) { p.bloom = b; });
        make(false, false, false, QRect(10, 10, 380, 200));
        card->resize(380, card->sizeHint().height());
        turn();
        // The level becomes a whole percentage in the name: 0, 2, 46 and 100.
        Pic::save(Pic::widget(card, 16, 2), QStringLiteral("_strip_%1").arg(static_cast<int>(b * 100)));
        delete card;
        card = nullptr;
    }
}

} // namespace
