// The reverb card under a real facade, as the studio layout hosts it: the knobs read the patch when
// shown, edits reach the engine (modulation bases 7, 8, 9) and then the patch, the hold pill
// toggles the engine's freeze and never the patch, a new load token re-reads the knobs and the
// engine's hold, double-click resets take the host default, and the compact style's header.
// Pictures at the studio's widths, held and not, and compact.
#include "KitPictures.h"
#include "panels/PanelFixture.h"

#include "kit/OrvaneKnob.h"
#include "kit/OvColor.h"
#include "model/OvTheme.h"
#include "panels/effects/ReverbTailPanel.h"

#include <orvane.h>

#include <QAccessible>
#include <QLayout>

#include <vector>

namespace {

using namespace MirelumeTest;
using namespace MirelumeApp;
namespace Ev = MirelumeTest::KitEvents;
namespace Pic = MirelumeTest::KitPictures;
using ReverbKnob = ReverbTailModel::Knob;

class ReverbCard : public PanelFixture {
protected:
    ReverbTailPanel* make(bool compact = false, QRect geometry = QRect(10, 10, 400, 130)) {
        ReverbTailPanelInputs in;
        in.engine = &facade->engine();
        in.patch = &facade->patch();
        in.loadToken = facade->loadToken.get();
        in.compactStyle = compact;
        card = host(new ReverbTailPanel(in, window.get()), geometry);
        return card;
    }
    // As the layout passes a new token down.
    void passToken() {
        ReverbTailPanelInputs in = card->inputs();
        in.loadToken = facade->loadToken.get();
        card->setInputs(in);
        turn();
    }
    QString readout(ReverbKnob k) const {
        return QString::fromStdString(card->knob(k)->model().readoutText());
    }
    std::vector<float> bases() const {
        std::vector<float> v(64, -1.0f);
        orve_mod_read_target_values(real.h(), v.data(), static_cast<int>(v.size()));
        return v;
    }
    void pressHold() {
        const QPointF at = Ev::centreInWindow(card->holdPill());
        Ev::press(qwindow(), at);
        Ev::release(qwindow(), at);
        turn();
    }

    ReverbTailPanel* card = nullptr;
};

TEST_F(ReverbCard, ShowsTheDefaultPatch) {
    make();
    EXPECT_EQ(readout(ReverbKnob::wet), "0%");
    EXPECT_EQ(readout(ReverbKnob::size), "50%");
    EXPECT_EQ(readout(ReverbKnob::damp), "50%");
    std::vector<QString> names;
    for (ReverbKnob k : {ReverbKnob::wet, ReverbKnob::size, ReverbKnob::damp})
        names.push_back(QAccessible::queryAccessibleInterface(card->knob(k))->text(QAccessible::Name));
    EXPECT_EQ(names, (std::vector<QString>{"WET", "SIZE", "DAMPING"}));
    QAccessibleInterface* hold = QAccessible::queryAccessibleInterface(card->holdPill());
    EXPECT_EQ(hold->text(QAccessible::Name), "Hold reverb tail");
    EXPECT_TRUE(hold->state().checkable);
    EXPECT_FALSE(hold->state().checked);
    EXPECT_EQ(card->holdPill()->text(), "HOLD");
    EXPECT_TRUE(card->title()->isVisible());
}

TEST_F(ReverbCard, KnobEditsReachTheEngineThenThePatch) {
    make();
    std::vector<float> engineAtPatchChange;
    auto watch = facade->patch().params.subscribe(
        [&](const OrvaneKit::OrvanePresetParams&) { engineAtPatchChange.push_back(bases()[7]); });
    engineAtPatchChange.clear();
    // A drag on WET: the knob's own gesture, through the window.
    OrvaneKnob* wet = card->knob(ReverbKnob::wet);
    const QPointF start = Ev::windowPoint(wet, card->knob(ReverbKnob::wet)->dialCentre());
    Ev::press(qwindow(), start);
    Ev::move(qwindow(), start - QPointF(0, 40));
    Ev::release(qwindow(), start - QPointF(0, 40));
    turn();
    const float v = facade->patch().params.get().reverbMix;
    EXPECT_GT(v, 0.0f);
    EXPECT_FLOAT_EQ(bases()[7], v);
    EXPECT_EQ(card->model().mix, v);
    ASSERT_FALSE(engineAtPatchChange.empty());
    // Every patch change found the engine already holding the value the patch was given.
    EXPECT_FLOAT_EQ(engineAtPatchChange.back(), v);
}

TEST_F(ReverbCard, TheHoldTogglesTheEngineOnly) {
    make();
    const OrvaneKit::OrvanePresetParams before = facade->patch().params.get();
    pressHold();
    EXPECT_TRUE(orve_get_reverb_freeze(real.h()));
    EXPECT_EQ(card->holdPill()->text(), "HOLDING");
    EXPECT_TRUE(card->holdPill()->isChecked());
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(card->holdPill())->state().checked);
    // The look eases on the main-queue clock rather than jumping.
    EXPECT_LT(card->holdPill()->heldAmount(), 1.0);
    pressHold();
    EXPECT_FALSE(orve_get_reverb_freeze(real.h()));
    EXPECT_EQ(card->holdPill()->text(), "HOLD");
    EXPECT_FALSE(card->holdPill()->isChecked());
    EXPECT_EQ(facade->patch().params.get(), before);
}

TEST_F(ReverbCard, ReduceMotionMakesTheHoldImmediate) {
    ViewEnvironment::set(window.get(), Env::reduceMotion, true);
    make();
    pressHold();
    EXPECT_EQ(card->holdPill()->heldAmount(), 1.0);
}

TEST_F(ReverbCard, ALoadWhileHeldKeepsTheHoldAndMovesTheKnobs) {
    make();
    pressHold();
    OrvaneKit::OrvanePresetParams preset;
    preset.reverbMix = 0.6f;
    preset.reverbSize = 0.8f;
    preset.reverbDamping = 0.1f;
    facade->loadPreset(preset);
    turn();
    passToken();
    EXPECT_EQ(card->holdPill()->text(), "HOLDING");
    EXPECT_TRUE(orve_get_reverb_freeze(real.h()));
    EXPECT_EQ(readout(ReverbKnob::wet), "60%");
    EXPECT_EQ(readout(ReverbKnob::size), "80%");
    EXPECT_EQ(readout(ReverbKnob::damp), "10%");
}

TEST_F(ReverbCard, AFreezeFromElsewhereShowsAfterTheNextToken) {
    make();
    orve_set_reverb_freeze(real.h(), true);
    turn();
    EXPECT_EQ(card->holdPill()->text(), "HOLD");
    // The same token again changes nothing.
    passToken();
    EXPECT_EQ(card->holdPill()->text(), "HOLD");
    bumpLoadToken();
    passToken();
    EXPECT_EQ(card->holdPill()->text(), "HOLDING");
    EXPECT_EQ(card->holdPill()->heldAmount(), 1.0);
}

TEST_F(ReverbCard, DoubleClickResetTakesTheHostDefault) {
    make();
    OrvaneKnob* wet = card->knob(ReverbKnob::wet);
    // Move WET off its value first, then reset it under the facade's defaults table.
    const QPointF at = Ev::windowPoint(wet, wet->dialCentre());
    Ev::press(qwindow(), at);
    Ev::move(qwindow(), at - QPointF(0, 50));
    Ev::release(qwindow(), at - QPointF(0, 50));
    turn();
    ASSERT_GT(card->model().mix, 0.0f);
    Ev::doubleClick(qwindow(), at);
    turn();
    EXPECT_EQ(card->model().mix, 0.0f);
    EXPECT_EQ(facade->patch().params.get().reverbMix, 0.0f);
}

TEST_F(ReverbCard, DoubleClickResetWithoutDefaultsTable) {
    ViewEnvironment::set(window.get(), Env::desktopParamDefaults, std::shared_ptr<DesktopParamDefaults>());
    make();
    OrvaneKnob* wet = card->knob(ReverbKnob::wet);
    const QPointF at = Ev::windowPoint(wet, wet->dialCentre());
    Ev::doubleClick(qwindow(), at);
    turn();
    EXPECT_FLOAT_EQ(card->model().mix, 0.3f);
    EXPECT_FLOAT_EQ(facade->patch().params.get().reverbMix, 0.3f);
}

TEST_F(ReverbCard, CompactStyle) {
    make(true, QRect(10, 10, 300, 110));
    EXPECT_FALSE(card->title()->isVisible());
    EXPECT_GE(card->header()->height(), 18);
    EXPECT_EQ(card->layout()->contentsMargins(), QMargins(12, 6, 12, 6));
    EXPECT_EQ(card->layout()->spacing(), 4);
    EXPECT_EQ(card->header()->geometry().top(), 6);
    // The pill sits at the header's right end.
    EXPECT_EQ(card->holdPill()->geometry().right(), card->header()->width() - 1);

    ReverbTailPanelInputs in = card->inputs();
    in.compactStyle = false;
    card->setInputs(in);
    turn();
    EXPECT_TRUE(card->title()->isVisible());
    EXPECT_EQ(card->layout()->contentsMargins(), QMargins(12, 12, 12, 12));
    EXPECT_EQ(card->layout()->spacing(), 10);
}

TEST_F(ReverbCard, Pictures) {
    struct Shape {
        int width;
        bool compact;
        bool held;
    };
    for (const Shape& s : std::vector<Shape>{{400, false, false},
                                             {400, false, true},
                                             {480, false, false},
                                             {480, false, true},
                                             {300, false, false},
                                             {300, false, true},
                                             {300, true, true},
                                             {400, true, false}}) {
        // The held look drawn at once, without stepping the ease.
        ViewEnvironment::set(window.get(), Env::reduceMotion, true);
        make(s.compact, QRect(10, 10, s.width, s.compact ? 100 : 130));
        card->resize(s.width, card->sizeHint().height());
        turn();
        if (s.held) pressHold();
        ASSERT_EQ(card->holdPill()->isChecked(), s.held);
        turn();
        const QImage img = Pic::widget(card, 16, 2);
        Pic::save(img, QStringLiteral("_%1%2%3")
                           .arg(s.width)
                           .arg(s.compact ? "_compact" : "")
                           .arg(s.held ? "_held" : ""));
        // The pill's border at its left edge's middle: the freeze colour at 0.55 over the card when
        // held (0.18 when not).
        const QRectF pill = QRectF(card->holdPill()->geometry()).translated(card->header()->pos());
        const QColor edge = Pic::at(img, QPointF(pill.left() + 0.7, pill.center().y()) + QPointF(16, 16));
        EXPECT_EQ(Pic::near(edge, QColor(91, 129, 111), 24), s.held)
            << s.width << s.compact << s.held << " " << edge.name().toStdString();
        if (s.held) pressHold();
        delete card;
        card = nullptr;
    }
}

} // namespace
