// The delay card under a real facade, as the studio layout hosts it: the readouts of TIME (free
// and synced, SYNC leaving the knob where it is) and TONE, drags that reach the engine with the
// kit's conversions and then the patch, the two pills, a preset reaching the knobs at the next
// load token, double-click resets to the host defaults, the pills' look and the compact header.
// Pictures with SYNC off and on, PING-PONG on, and compact.
#include "KitPictures.h"
#include "panels/PanelFixture.h"

#include "kit/OrvaneKnob.h"
#include "kit/ViewEnvironment.h"
#include "panels/effects/CardDecor.h"
#include "panels/effects/DelayPanel.h"

#include <orvane.h>

#include <QAccessible>
#include <QLayout>

#include <vector>

namespace {

using namespace MirelumeTest;
using namespace MirelumeApp;
namespace Ev = MirelumeTest::KitEvents;
namespace Pic = MirelumeTest::KitPictures;
using Knob = DelayPanelModel::Knob;
using Pill = DelayPanelModel::Pill;

// Fixture for one card built over a real engine and patch. A test calls make() first, then acts
// through press() and drag(), which send pointer events into the window instead of calling the
// card's setters, so hit-testing and the controls' own gestures are exercised too. Results are
// read from three sides: the card's model, the patch's params and the engine's getters.
class DelayCard : public PanelFixture {
protected:
    DelayPanel* make(bool compact = false, QRect geometry = QRect(10, 10, 400, 130)) {
        DelayPanelInputs in;
        in.engine = &facade->engine();
        in.patch = &facade->patch();
        // The card starts with the facade's current token, so only a token that differs from this
        // one, handed over by passToken(), counts as a new load.
        in.loadToken = facade->loadToken.get();
        in.compactStyle = compact;
        card = host(new DelayPanel(in, window.get()), geometry);
        return card;
    }
    // Does the layout's part after a load: copies the card's present inputs, swaps in the facade's
    // current token and hands them back. Starting from the card's own inputs keeps the engine,
    // patch and style unchanged, so the token is the only difference.
    void passToken() {
        DelayPanelInputs in = card->inputs();
        in.loadToken = facade->loadToken.get();
        card->setInputs(in);
        turn();
    }
    QString readout(Knob k) const { return QString::fromStdString(card->knob(k)->model().readoutText()); }
    // Formats a value without moving the knob. The text follows the knob's current model, so 0 on
    // TIME gives "5 ms" when free and "1/64" once SYNC is on.
    std::string readoutAt(Knob k, float v) const { return card->knob(k)->model().format(v); }
    // Reads the engine's modulation base values, indexed by target. The -1 fill lies outside the
    // knobs' 0 to 1 range, so a slot the engine leaves unwritten cannot pass for a real value.
    std::vector<float> bases() const {
        std::vector<float> v(64, -1.0f);
        orve_mod_read_target_values(real.h(), v.data(), static_cast<int>(v.size()));
        return v;
    }
    void press(Pill p) {
        const QPointF at = Ev::centreInWindow(card->pill(p));
        Ev::press(qwindow(), at);
        Ev::release(qwindow(), at);
        turn();
    }
    // A vertical drag on a knob's dial: up raises the value by 0.004 a point.
    void drag(Knob k, double pointsUp) {
        OrvaneKnob* knob = card->knob(k);
        const QPointF start = Ev::windowPoint(knob, knob->dialCentre());
        Ev::press(qwindow(), start);
        // Window y grows downward, so a positive pointsUp is subtracted. The whole distance is
        // covered in one move, and the release lands on the same point so it adds no travel: 75
        // points give 75 × 0.004 = 0.3.
        Ev::move(qwindow(), start - QPointF(0, pointsUp));
        Ev::release(qwindow(), start - QPointF(0, pointsUp));
        turn();
    }

    // Null until make() runs; every helper above dereferences it.
    DelayPanel* card = nullptr;
};

TEST_F(DelayCard, ReadoutsOfTimeAndTone) {
    make();
    EXPECT_EQ(readout(Knob::mix), "0%");
    EXPECT_EQ(readout(Knob::feedback), "50%");
    // The knob's middle is the geometric middle of the free range, not the arithmetic one: the
    // square root of 5 × 2730 is about 117.
    EXPECT_EQ(readout(Knob::time), "117 ms");
    EXPECT_EQ(readout(Knob::tone), "flat");
    EXPECT_EQ(readoutAt(Knob::time, 0.0f), "5 ms");
    EXPECT_EQ(readoutAt(Knob::time, 1.0f), "2.73 s");
    // The flat band includes both ends, 0.46 and 0.54; the next two values step just outside it on
    // either side.
    EXPECT_EQ(readoutAt(Knob::tone, 0.46f), "flat");
    EXPECT_EQ(readoutAt(Knob::tone, 0.54f), "flat");
    EXPECT_EQ(readoutAt(Knob::tone, 0.4599f), "dark");
    EXPECT_EQ(readoutAt(Knob::tone, 0.5401f), "bright");

    press(Pill::sync);
    EXPECT_EQ(card->model().time, 0.5f) << "SYNC leaves the knob where it is";
    EXPECT_EQ(readout(Knob::time), "1/4D");
    EXPECT_EQ(readoutAt(Knob::time, 0.0f), "1/64");
    EXPECT_EQ(readoutAt(Knob::time, 1.0f), "4/1");
    // The accessible value follows the reading too.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(card->knob(Knob::time))->text(QAccessible::Value),
              "1/4D");
}

TEST_F(DelayCard, DragsReachTheEngineThenThePatch) {
    make();
    // (engine, patch) mix at every patch change.
    std::vector<std::pair<float, float>> mixAtPatchChange;
    auto watch = facade->patch().params.subscribe([&](const OrvaneKit::OrvanePresetParams& p) {
        mixAtPatchChange.emplace_back(orve_get_delay_mix(real.h()), p.delayMix);
    });
    // Drops anything recorded while subscribing, so only changes caused by the drags are compared.
    mixAtPatchChange.clear();
    drag(Knob::mix, 75);      // 0 → 0.3
    // Up 40 points takes feedback to 0.66, and down 40 brings it back to 0.5. The engine must
    // follow the return as well.
    drag(Knob::feedback, 40); // away and back to 0.5
    drag(Knob::feedback, -40);
    drag(Knob::time, 50); // 0.5 → 0.7
    drag(Knob::tone, 75); // 0.5 → 0.8
    const OrvaneKit::OrvanePresetParams& p = facade->patch().params.get();
    EXPECT_NEAR(p.delayMix, 0.3f, 1e-5);
    EXPECT_NEAR(p.delayFeedback, 0.5f, 1e-5);
    EXPECT_NEAR(p.delayTime, 0.7f, 1e-5);
    EXPECT_NEAR(p.delayTone, 0.8f, 1e-5);
    EXPECT_FLOAT_EQ(orve_get_delay_mix(real.h()), p.delayMix);
    // Target 11 is the delay mix, whose base is the knob value unscaled.
    EXPECT_FLOAT_EQ(bases()[11], p.delayMix);
    // The engine's feedback runs at 1.25 times the knob, so 0.5 in the patch is 0.625 in the
    // engine. The patch keeps the knob's value, not the converted one.
    EXPECT_FLOAT_EQ(orve_get_delay_feedback(real.h()), p.delayFeedback * 1.25f);
    EXPECT_NEAR(orve_get_delay_feedback(real.h()), 0.625f, 1e-5);
    EXPECT_FLOAT_EQ(orve_get_delay_time(real.h()), p.delayTime);
    // Tone is centred on zero in the engine: 0.8 × 2 - 1 = 0.6. The base of target 12, checked
    // next, stays on the knob's 0 to 1 scale at 0.8.
    EXPECT_NEAR(orve_get_delay_tone(real.h()), 0.6f, 1e-5);
    EXPECT_NEAR(bases()[12], 0.8f, 1e-5);
    // Without a recorded change the loop below would pass while checking nothing.
    ASSERT_FALSE(mixAtPatchChange.empty());
    for (const auto& [engine, patch] : mixAtPatchChange)
        EXPECT_EQ(engine, patch) << "the engine held the mix before the patch changed";
    EXPECT_NEAR(card->model().tone, 0.8f, 1e-5);
    EXPECT_EQ(readout(Knob::tone), "bright");
}

TEST_F(DelayCard, PillsSwitchTheEngineAndThePatch) {
    make();
    press(Pill::sync);
    EXPECT_TRUE(orve_get_delay_sync(real.h()));
    EXPECT_TRUE(facade->patch().params.get().delaySync);
    QAccessibleInterface* sync = QAccessible::queryAccessibleInterface(card->pill(Pill::sync));
    EXPECT_EQ(sync->text(QAccessible::Name), "SYNC");
    EXPECT_EQ(sync->role(), QAccessible::Button);
    EXPECT_TRUE(sync->state().selected);
    press(Pill::pingPong);
    EXPECT_TRUE(orve_get_delay_pingpong(real.h()));
    EXPECT_TRUE(facade->patch().params.get().delayPingPong);
    press(Pill::sync);
    EXPECT_FALSE(orve_get_delay_sync(real.h()));
    EXPECT_FALSE(facade->patch().params.get().delaySync);
    // The interface fetched before the second press is asked again, since state() is worked out at
    // each call.
    EXPECT_FALSE(sync->state().selected);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(card->pill(Pill::pingPong))->text(QAccessible::Name),
              "PING-PONG");
}

TEST_F(DelayCard, APresetReachesTheCardAtTheNextLoadToken) {
    make();
    OrvaneKit::OrvanePresetParams preset;
    preset.delayMix = 0.6f;
    preset.delayFeedback = 0.2f;
    preset.delayTime = 0.9f;
    preset.delayTone = 0.1f;
    preset.delaySync = true;
    preset.delayPingPong = true;
    facade->loadPreset(preset);
    turn();
    // The patch already holds 0.6 here, while the card still shows the default 0.
    EXPECT_EQ(card->model().mix, 0.0f) << "nothing moves before the token";
    passToken();
    EXPECT_EQ(readout(Knob::mix), "60%");
    EXPECT_EQ(readout(Knob::feedback), "20%");
    // A division rather than milliseconds, because the preset also turns SYNC on; the switch and
    // the time have to arrive together.
    EXPECT_EQ(readout(Knob::time), "2/1");
    EXPECT_EQ(readout(Knob::tone), "dark");
    EXPECT_TRUE(card->pill(Pill::sync)->isOn());
    EXPECT_TRUE(card->pill(Pill::pingPong)->isOn());
}

TEST_F(DelayCard, DoubleClickResetsToTheHostDefaults) {
    make();
    // Each 60-point drag adds 0.24, so every knob is off its default before the reset: mix at
    // 0.24, the others at 0.74.
    drag(Knob::mix, 60);
    drag(Knob::feedback, 60);
    drag(Knob::time, 60);
    drag(Knob::tone, 60);
    for (Knob k : {Knob::mix, Knob::feedback, Knob::time, Knob::tone}) {
        OrvaneKnob* knob = card->knob(k);
        Ev::doubleClick(qwindow(), Ev::windowPoint(knob, knob->dialCentre()));
        turn();
    }
    EXPECT_EQ(card->model().mix, 0.0f);
    EXPECT_EQ(card->model().feedback, 0.5f);
    EXPECT_EQ(card->model().time, 0.5f);
    EXPECT_EQ(card->model().tone, 0.5f);
    const OrvaneKit::OrvanePresetParams& p = facade->patch().params.get();
    EXPECT_EQ(p.delayMix, 0.0f);
    EXPECT_EQ(p.delayFeedback, 0.5f);
    EXPECT_EQ(p.delayTime, 0.5f);
    EXPECT_EQ(p.delayTone, 0.5f);
    // The reset goes through the same conversion as a drag: 0.5 × 1.25.
    EXPECT_FLOAT_EQ(orve_get_delay_feedback(real.h()), 0.625f);
}

TEST_F(DelayCard, CompactStyle) {
    make(true, QRect(10, 10, 300, 110));
    EXPECT_FALSE(card->title()->isVisible());
    EXPECT_GE(card->header()->height(), 18);
    EXPECT_EQ(card->layout()->contentsMargins(), QMargins(12, 6, 12, 6));
    EXPECT_EQ(card->layout()->spacing(), 4);
    // Both pills at the header's right end, SYNC before PING-PONG.
    EXPECT_EQ(card->pill(Pill::pingPong)->geometry().right(), card->header()->width() - 1);
    // QRect::right() is the last column inside the rectangle, hence the width minus 1 above; a
    // strict less-than here means the pills share no column.
    EXPECT_LT(card->pill(Pill::sync)->geometry().right(), card->pill(Pill::pingPong)->geometry().left());

    // The style is switched on the live card, so the title, margins and spacing must all change
    // without rebuilding it.
    DelayPanelInputs in = card->inputs();
    in.compactStyle = false;
    card->setInputs(in);
    turn();
    EXPECT_TRUE(card->title()->isVisible());
    EXPECT_EQ(card->layout()->contentsMargins(), QMargins(12, 12, 12, 12));
    EXPECT_EQ(card->layout()->spacing(), 10);
}

TEST_F(DelayCard, Pictures) {
    struct Shape {
        const char* name;
        int width;
        bool compact, sync, pingPong;
    };
    for (const Shape& s : std::vector<Shape>{{"_400", 400, false, false, false},
                                             {"_400_sync", 400, false, true, false},
                                             {"_400_pingpong", 400, false, false, true},
                                             {"_300_compact_sync", 300, true, true, false}}) {
        // The readouts drawn, as the studio layout shows them.
        ViewEnvironment::set(window.get(), Env::orvaneForceValueReadouts, true);
        make(s.compact, QRect(10, 10, s.width, s.compact ? 100 : 130));
        // The height given to make() is provisional; the picture is taken at the height the card
        // itself asks for at this width.
        card->resize(s.width, card->sizeHint().height());
        turn();
        // The patch keeps the last shape's switches; press what differs.
        if (card->model().sync != s.sync) press(Pill::sync);
        // For example, the third shape starts with SYNC still on from the second, so SYNC is
        // pressed off and PING-PONG on.
        if (card->model().pingPong != s.pingPong) press(Pill::pingPong);
        turn();
        const QImage img = Pic::widget(card, 16, 2);
        Pic::save(img, QString::fromUtf8(s.name));
        // Each pill's border at its left edge's middle: the accent at 0.55 over the card when on,
        // at 0.18 when off; its label's colour somewhere on the text.
        for (Pill p : {Pill::sync, Pill::pingPong}) {
            const bool on = p == Pill::sync ? s.sync : s.pingPong;
            // The pill's geometry is relative to the header, so the header's position is added to
            // reach card coordinates. The 16 added to each sample point matches the 16 passed to
            // Pic::widget.
            const QRectF pill = QRectF(card->pill(p)->geometry()).translated(card->header()->pos());
            const QColor edge = Pic::at(img, QPointF(pill.left() + 0.7, pill.center().y()) + QPointF(16, 16));
            // Sampled 3 points left of the pill, on the bare card, to give the backdrop the border
            // is blended over.
            const QColor surface =
                Pic::at(img, QPointF(pill.left() - 3, pill.center().y()) + QPointF(16, 16));
            const double mixOn = on ? 0.55 : 0.18;
            // Blends each channel from the surface towards the accent (223, 106, 60). With a
            // surface red of 23, the border's red would be 23 + 200 × 0.55 = 133 when on and 59
            // when off.
            const QColor expected(qRound(surface.red() + (223 - surface.red()) * mixOn),
                                  qRound(surface.green() + (106 - surface.green()) * mixOn),
                                  qRound(surface.blue() + (60 - surface.blue()) * mixOn));
            EXPECT_TRUE(Pic::near(edge, expected, 18))
                << s.name << " " << on << " " << edge.name().toStdString() << " vs "
                << expected.name().toStdString();
        }
        // Each shape builds its own card in the same window, so this one goes before the next is
        // made. The patch outlives it, which is why the switches carry over.
        delete card;
        card = nullptr;
    }
}

} // namespace
