// The resonator panel's playing rows under a real facade: the automatic face's footer with the
// voice chips (their texts, identifiers and help, a click through the window reaching engine and
// patch, only the chosen chip selected) and the meter lit by held notes; the deck's MOTOR dial
// when the deck ends with stereo and motor, dragged through the window to each end; the
// performance row's filter cells (their own toggles, inert by model) and the wide filter section
// with TYPE.
#include "KitPictures.h"
#include "panels/PanelFixture.h"

#include "kit/OrvaneKnob.h"
#include "panels/resonator/ResonatorExciterDeck.h"
#include "panels/resonator/ResonatorPanel.h"
#include "panels/resonator/ResonatorPlayRows.h"

#include <orvane.h>

#include <QAccessible>
#include <QGraphicsOpacityEffect>

#include <vector>

namespace {

using namespace MirelumeTest;
using namespace MirelumeApp;
namespace Ev = MirelumeTest::KitEvents;
namespace Pic = MirelumeTest::KitPictures;

class PlayRows : public PanelFixture {
protected:
    // The window is sized before hosting so the panel fits inside it: 10 + 360 is under 420 and 10
    // + 960 is under 1000. Engine, patch and load token come from the same facade, so a click on
    // the panel shows up in the objects the tests read.
    ResonatorPanel* make(ResonatorPanelFace face) {
        window->resize(420, 1000);
        ResonatorPanelInputs in;
        in.engine = &facade->engine();
        in.patch = &facade->patch();
        in.loadToken = facade->loadToken.get();
        in.spreadsKnobs = true;
        in.usesFlatExciterPicker = true;
        in.showsDesktopExciterFrontEnd = true;
        in.face = face;
        auto* panel = new ResonatorPanel(in, window.get());
        return host(panel, QRect(10, 10, 360, 960));
    }
    // The event goes to the window at the widget's centre rather than to the widget, so the click
    // also depends on the widget being shown and uncovered there.
    void click(QWidget* w) {
        const QPointF at = Ev::centreInWindow(w);
        Ev::press(qwindow(), at);
        Ev::release(qwindow(), at);
        turn();
    }
    // Window y grows downwards, so subtracting dy moves up and a negative dy drags down. With dy
    // at 2000 the ten moves land 200, 400 and so on up to 2000 above the start, and the release
    // repeats the last point.
    void dragUp(QWidget* w, double dy) {
        const QPointF at = Ev::centreInWindow(w);
        Ev::press(qwindow(), at);
        for (int i = 1; i <= 10; ++i) Ev::move(qwindow(), at - QPointF(0, dy * i / 10));
        Ev::release(qwindow(), at - QPointF(0, dy));
        turn();
    }
};

TEST_F(PlayRows, TheFooterChoosesTheVoices) {
    ResonatorPanel* simple = make(ResonatorPanelFace::simple);
    EXPECT_EQ(simple->footer(), nullptr);
    // Both panels are hosted in the same rectangle, so the first is hidden before the second takes
    // the clicks.
    simple->hide();
    ResonatorPanel* p = make(ResonatorPanelFace::automatic);
    ASSERT_NE(p->footer(), nullptr);
    ResonatorVoicesRow* row = p->footer()->voicesRow();
    // Pointer equality shows that the panel's meter is the one in the footer, so the later checks
    // through voiceMeter() speak for the footer too.
    EXPECT_EQ(row->meter(), p->voiceMeter());
    struct Chip {
        std::int64_t n;
        const char* text;
        const char* id;
        const char* label;
        const char* help;
    };
    for (const Chip& c : {Chip{1, "1", "qv-voices-1", "1 voice", "Use 1 resonator voice"},
                          Chip{2, "2", "qv-voices-2", "2 voices", "Use 2 resonator voices"},
                          Chip{4, "4", "qv-voices-4", "4 voices", "Use 4 resonator voices"}}) {
        ResonatorVoiceChip* chip = row->chip(c.n);
        ASSERT_NE(chip, nullptr) << c.n;
        EXPECT_EQ(chip->text(), c.text);
        EXPECT_EQ(chip->objectName(), c.id);
        // The accessible name is fuller than the face of the chip: "1" is announced as "1 voice",
        // in the singular.
        EXPECT_EQ(QAccessible::queryAccessibleInterface(chip)->text(QAccessible::Name), c.label);
        EXPECT_EQ(chip->toolTip(), c.help);
        EXPECT_EQ(chip->size(), QSize(34, 28));
    }
    // The default patch holds two voices.
    EXPECT_TRUE(row->chip(2)->isChecked());

    click(row->chip(4));
    // Going through the whole list of choices proves the choice is exclusive: chip 2, checked at
    // the start, must have gone off.
    for (std::int64_t n : kPolyphonyChoices) EXPECT_EQ(row->chip(n)->isChecked(), n == 4) << n;
    EXPECT_EQ(orve_get_polyphony(real.h()), 4);
    EXPECT_EQ(facade->patch().params.get().resonatorPolyphony, 4);
    EXPECT_EQ(p->voiceMeter()->dotCount(), 4);
    // Clicking the chosen chip keeps it chosen.
    click(row->chip(4));
    EXPECT_TRUE(row->chip(4)->isChecked());

    // Two of the four voices sound: the footer's meter lights two dots.
    orve_note_on(real.h(), 60, 100);
    orve_note_on(real.h(), 64, 100);
    // The notes are followed by rendering and then by two steps of the driver, each with a turn,
    // before the meter is read. The meter has four dots from the click above, so two active dots
    // tell sounding voices apart from available ones.
    real.render(2);
    driver.advance(0.1);
    turn();
    driver.advance(0.1);
    turn();
    EXPECT_EQ(p->voiceMeter()->active(), 2);
    Pic::save(Pic::widget(p->footer()), "-two-of-four");
}

TEST_F(PlayRows, TheMotorDialEndsTheDeckAndSetsRateAndStep) {
    ResonatorPanel* p = make(ResonatorPanelFace::simple);
    p->hide();
    // The deck under test is not the panel's own. It stands over a core local to this test, so the
    // knob's position can be read and set directly in core.state; reseed() first fills that state
    // from the patch.
    ResonatorPanelCore core{&facade->engine(), &facade->patch()};
    core.reseed();
    ResonatorExciterMembers members(
        core, [] { return ResonatorPanelFace::automatic; }, [] {});
    auto* deck = host(new ResonatorExciterDeck(members, core, true, window.get()), QRect(10, 10, 400, 200));
    OrvaneKnob* motor = deck->motor();
    ASSERT_NE(motor, nullptr);
    EXPECT_EQ(QString::fromStdString(motor->model().caption()), "MOTOR");
    EXPECT_EQ(motor->toolTip(), "Motor rate: fully counterclockwise is Off; 0.5–9 Hz from slow to fast");
    // The dial carries no host address and no movement parameter, unlike the TYPE knob further
    // down, which is tied to excitationMode.
    EXPECT_FALSE(motor->model().inputs().externalAddress.has_value());
    EXPECT_FALSE(motor->model().inputs().movementParam.has_value());
    EXPECT_EQ(motor->model().readoutText(), "OFF");
    // Halfway round is the geometric middle of 0.5 and 9 Hz, not the arithmetic one: the square
    // root of 0.5 × 9 is about 2.12.
    EXPECT_EQ(motor->model().format(0.5f), "2.12 Hz");

    // 2000 pixels is meant to overshoot the dial's travel, so the knob has to stop at exactly 1.
    dragUp(motor, 2000);
    EXPECT_FLOAT_EQ(core.state.motorRateKnob, 1.0f);
    EXPECT_EQ(motor->model().readoutText(), "9.00 Hz");
    // The patch's rate is optional. With value_or(-1) a missing rate fails the comparison instead
    // of throwing.
    EXPECT_NEAR(facade->patch().params.get().motorRateHz.value_or(-1.0f), 9.0f, 1e-4f);
    EXPECT_EQ(facade->patch().params.get().motorSpeed, 3);

    dragUp(motor, -2000);
    EXPECT_FLOAT_EQ(core.state.motorRateKnob, 0.0f);
    EXPECT_EQ(motor->model().readoutText(), "OFF");
    // Off is stored as a rate that is present and zero. An empty optional would not compare equal
    // here.
    EXPECT_EQ(facade->patch().params.get().motorRateHz, std::optional<float>(0.0f));
    EXPECT_EQ(facade->patch().params.get().motorSpeed, 0);
    Pic::save(Pic::widget(motor), "-off");
    // The state is set behind the dial's back, so refresh() is needed before the picture can show
    // the new position.
    core.state.motorRateKnob = 0.5f;
    motor->refresh();
    Pic::save(Pic::widget(motor), "-2.12Hz");
}

// Dimming is done with a graphics effect. A widget with no effect, or with one of another kind,
// counts as fully opaque.
double opacity(QWidget* w) {
    auto* e = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
    return e ? e->opacity() : 1.0;
}

TEST_F(PlayRows, ThePerformanceRowsFilterCellsAreInertWhereTheFilterDoesNothing) {
    for (std::int64_t model = 0; model < 12; ++model) {
        // The model goes into the patch before the panel is made, so each round starts with a
        // panel built for that model.
        facade->patch().edit([model](OrvaneKit::OrvanePresetParams& p) { p.resonatorModel = model; });
        ResonatorPanel* p = make(ResonatorPanelFace::automatic);
        ResonatorPerformanceRow* row = p->performanceRow();
        ASSERT_NE(row, nullptr);
        // Models 3 and 6 to 11 are inert; 0, 1, 2, 4 and 5 are live. The two pictures below show
        // one of each, 0 live and 7 inert.
        const bool inert = model == 3 || model >= 6;
        for (ExcitationFilterCell* cell : {row->cutoffCell(), row->resonanceCell()}) {
            EXPECT_DOUBLE_EQ(opacity(cell), inert ? 0.55 : 1.0) << model;
            EXPECT_EQ(cell->isEnabled(), !inert) << model;
        }
        EXPECT_NE(row->stereo(), nullptr);
        EXPECT_NE(row->motor(), nullptr);
        EXPECT_FALSE(row->motor()->model().inputs().showsValueReadout);
        if (model == 0 || model == 7) Pic::save(Pic::widget(row), QStringLiteral("-model-%1").arg(model));
        // Each round hosts its panel in the same rectangle, so the old one goes before the next is
        // made.
        delete p;
        turn();
    }
}

TEST_F(PlayRows, TheCutoffCellsOwnToggleSetsFromTheKeptPosition) {
    ResonatorPanel* p = make(ResonatorPanelFace::automatic);
    ExcitationFilterCell* cell = p->performanceRow()->cutoffCell();
    ASSERT_NE(cell->followToggle(), nullptr);
    EXPECT_TRUE(cell->followToggle()->isFollowing());
    // While the cutoff follows, only the knob inside the cell is dimmed. The toggle has to stay
    // usable, as it is the way out of following.
    EXPECT_DOUBLE_EQ(opacity(cell->knob()), 0.55);
    click(cell->followToggle());
    EXPECT_NEAR(p->core().excitation.excitationCutoffHz(), 648.074f, 1e-3f);
    EXPECT_NEAR(orve_get_excitation_cutoff_hz(real.h()), 648.074036f, 1e-4f);
    EXPECT_NEAR(facade->patch().params.get().excitationCutoffHz, 648.074f, 1e-3f);
    EXPECT_FALSE(cell->followToggle()->isFollowing());
    EXPECT_DOUBLE_EQ(opacity(cell->knob()), 1.0);
    EXPECT_EQ(cell->knob()->model().readoutText(), "LP 648 Hz");
    click(cell->followToggle());
    // Following is stored as exactly -1 in the model, the engine and the patch, so these checks
    // need no tolerance, unlike the frequency above.
    EXPECT_EQ(p->core().excitation.excitationCutoffHz(), -1.0f);
    EXPECT_EQ(orve_get_excitation_cutoff_hz(real.h()), -1.0f);
    EXPECT_EQ(facade->patch().params.get().excitationCutoffHz, -1.0f);
}

TEST_F(PlayRows, TheWideSectionAddsTypeInertWhileTheCutoffFollows) {
    // Only the resonance is given a value, which leaves the section in a mixed state: cutoff
    // following, resonance set.
    facade->patch().edit([](OrvaneKit::OrvanePresetParams& p) { p.excitationResonance = 0.3f; });
    ResonatorPanelCore core{&facade->engine(), &facade->patch()};
    core.reseed();
    // Both sections share one core but sit apart, at y 150 and y 10 with a height of 130, so
    // clicks on the wide one are not caught by the other.
    auto* collapsed =
        host(new ExcitationFilterSection(core, 44, false, ResonatorPanelLayout::collapsed, window.get()),
             QRect(10, 150, 300, 130));
    auto* wide = host(new ExcitationFilterSection(core, 44, false, ResonatorPanelLayout::wide, window.get()),
                      QRect(10, 10, 300, 130));
    EXPECT_EQ(collapsed->type(), nullptr);
    Pic::save(Pic::widget(collapsed), "-collapsed-following");
    OrvaneKnob* type = wide->type();
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(QString::fromStdString(type->model().caption()), "TYPE");
    EXPECT_FALSE(type->model().hasResetAction());
    EXPECT_EQ(type->model().inputs().externalAddress, OrvaneKit::OrvaneParamAddress::excitationMode);
    // Each half of the travel is one blend: 0.25 is 0.25 / 0.5 = 50% of the way from LP to BP, and
    // 0.75 is halfway from BP to HP. Exactly 0.5 is plain BP with no percentage.
    EXPECT_EQ(type->model().format(0.25f), "LP→BP 50%");
    EXPECT_EQ(type->model().format(0.75f), "BP→HP 50%");
    EXPECT_EQ(type->model().format(0.5f), "BP");
    for (OrvaneKnob* k : {wide->cutoff(), type}) EXPECT_DOUBLE_EQ(opacity(k), 0.55);
    EXPECT_DOUBLE_EQ(opacity(wide->resonance()), 1.0);
    EXPECT_EQ(wide->cutoff()->model().readoutText(), "");
    EXPECT_EQ(wide->resonance()->model().readoutText(), "30%");
    Pic::save(Pic::widget(wide), "-following");
    click(wide->followChip()); // only the cutoff followed: both follow
    EXPECT_TRUE(core.filterFollowChipIsFollowing());
    click(wide->followChip()); // both followed: both set from their knobs
    for (OrvaneKnob* k : {wide->cutoff(), type, wide->resonance()}) EXPECT_DOUBLE_EQ(opacity(k), 1.0);
    Pic::save(Pic::widget(wide), "-set");
    // The clicks went through the wide section, so the collapsed one is refreshed before its chip
    // is read.
    collapsed->refresh();
    EXPECT_EQ(collapsed->followChip()->text(), "SET");
    Pic::save(Pic::widget(collapsed), "-collapsed-set");
}

TEST_F(PlayRows, TheContourRowIsFortyFourHighAcrossTheColumnLiveAndMoot) {
    // Slot A Noise holds for as long as the envelope does; Mallet and Plectrum are one-shot.
    facade->patch().edit([](OrvaneKit::OrvanePresetParams& p) { p.exciterSlotAKind = 9; });
    ResonatorPanel* live = make(ResonatorPanelFace::automatic);
    EXPECT_DOUBLE_EQ(live->contour()->plotHeight(), 44.0);
    EXPECT_FALSE(live->contour()->moot());
    EXPECT_EQ(live->contour()->width(), live->contentsRect().width() - 24);
    Pic::save(Pic::widget(live->contour()), "-live");
    delete live;
    turn();
    // Both slots have to be one-shot for the contour to be moot; a sustaining kind in either would
    // keep it live.
    facade->patch().edit([](OrvaneKit::OrvanePresetParams& p) {
        p.exciterSlotAKind = 5;
        p.exciterSlotBKind = 6;
    });
    ResonatorPanel* moot = make(ResonatorPanelFace::automatic);
    EXPECT_TRUE(moot->contour()->moot());
    Pic::save(Pic::widget(moot->contour()), "-moot");
}

} // namespace
