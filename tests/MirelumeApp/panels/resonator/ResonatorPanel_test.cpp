// The resonator panel under a real facade, as the studio layout hosts it: the frame of each face
// (card and inset, or neither), the width probe and the allotted width, the re-reads (first show
// and new tokens only), the model picker's menu and the knob it relabels, the core knobs reaching
// engine and patch, the row's width, the voice meter on a real engine, the DRY toggle and the
// tamer chip. Pictures at the studio column's widths, the faces, DRY, the meter and the menu.
#include "KitPictures.h"
#include "panels/PanelFixture.h"

#include "kit/OrvaneKnob.h"
#include "kit/OrvaneMenuPicker.h"
#include "kit/OrvaneSheet.h"
#include "kit/OvColor.h"
#include "model/OvTheme.h"
#include "kit/ViewEnvironment.h"
#include "panels/resonator/ResonatorPanel.h"

#include <orvane.h>

#include <QAccessible>
#include <QHBoxLayout>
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
using CoreKnob = ResonatorCoreKnob;

// Fixture for the panel tests. A panel is built over the facade's engine and patch and given to
// host, which shows it in the window. The tests then drive it as a user would, or through its knob
// models, and check the panel, the patch and the real engine behind it.
class ResonatorPanelView : public PanelFixture {
protected:
    // Reads the load token afresh on each call, so calling this again after bumpLoadToken gives
    // inputs that differ from the earlier ones in the token, while a second call without a bump
    // gives equal tokens.
    ResonatorPanelInputs inputs(ResonatorPanelFace face = ResonatorPanelFace::simple, bool spreads = true) {
        ResonatorPanelInputs in;
        in.engine = &facade->engine();
        in.patch = &facade->patch();
        in.loadToken = facade->loadToken.get();
        in.showLevel = true;
        in.spreadsKnobs = spreads;
        in.usesFlatExciterPicker = true;
        in.face = face;
        in.showsDesktopExciterFrontEnd = true;
        return in;
    }
    ResonatorPanel* make(ResonatorPanelFace face = ResonatorPanelFace::simple, int width = 360,
                         bool spreads = true) {
        // The window gets at least 40 pixels more than the panel, and never less than 520: a panel
        // of 300 gets 520, one of 600 would get 640.
        window->resize(std::max(520, width + 40), 1000);
        auto* p = new ResonatorPanel(inputs(face, spreads), window.get());
        // The width goes in before the second sizeHint, so the hosted height is the one the panel
        // asks for once it has been laid out at that width.
        p->resize(width, p->sizeHint().height());
        return host(p, QRect(QPoint(10, 10), QSize(width, p->sizeHint().height())));
    }
    QString readout(ResonatorPanel* p, CoreKnob k) const {
        return QString::fromStdString(p->knob(k)->model().readoutText());
    }
    std::vector<float> bases() const {
        // Filled with -1, which no knob value in these tests equals, so an entry the engine leaves
        // unwritten cannot pass for a match.
        std::vector<float> v(64, -1.0f);
        orve_mod_read_target_values(real.h(), v.data(), static_cast<int>(v.size()));
        return v;
    }
    void click(QWidget* w) {
        const QPointF at = Ev::centreInWindow(w);
        Ev::press(qwindow(), at);
        Ev::release(qwindow(), at);
        turn();
    }
    // Chooses a row of the model picker's menu as a user does: open it, trigger the row.
    void pickModel(ResonatorPanel* p, const QString& text) {
        click(p->modelPicker());
        QMenu* menu = p->modelPicker()->menu();
        // A fatal assertion here leaves the helper but not the test that called it; that test goes
        // on with the old model and its later checks show it.
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(Ev::chooseMenuItem(menu, text));
        turn();
    }
};

TEST_F(ResonatorPanelView, FramesOfTheFaces) {
    ResonatorPanel* simple = make(ResonatorPanelFace::simple);
    EXPECT_EQ(simple->layout()->contentsMargins(), QMargins(12, 12, 12, 12));
    EXPECT_EQ(simple->layout()->spacing(), 6);
    EXPECT_EQ(simple->header()->geometry().topLeft(), QPoint(12, 12));
    // This panel and the chain editor's are built without make, since their layouts can be read
    // without being hosted.
    auto* automatic = new ResonatorPanel(inputs(ResonatorPanelFace::automatic), window.get());
    EXPECT_EQ(automatic->layout()->contentsMargins(), QMargins(12, 12, 12, 12));
    EXPECT_EQ(automatic->layout()->spacing(), 10);
    auto* chain = new ResonatorPanel(inputs(ResonatorPanelFace::chainEditor), window.get());
    EXPECT_EQ(chain->layout()->contentsMargins(), QMargins(0, 0, 0, 0));
    ASSERT_NE(chain->doneButton(), nullptr);
    EXPECT_EQ(simple->doneButton(), nullptr);

    // The card is drawn behind the simple face, and not behind the chain editor's.
    window->resize(760, 1060);
    // The two panels stand side by side, from 10 to 369 and from 390 to 749, so x = 385 falls in
    // the gap between them and gives the bare window colour to compare with.
    simple->setGeometry(10, 10, 360, 1000);
    chain->setGeometry(390, 10, 360, 1000);
    // A child widget added to a window that is already visible stays hidden until it is shown, and
    // this one did not go through host.
    chain->show();
    automatic->hide();
    turn();
    const QImage shot = Pic::widget(window.get(), 0);
    const QColor windowColour = Pic::at(shot, {385, 300});
    // Four pixels in from the panel's left edge is inside its 12 pixel margin, where no control
    // can cover the card.
    EXPECT_FALSE(Pic::near(Pic::at(shot, {14, 990}), windowColour, 2)) << "the card's surface";
    EXPECT_TRUE(Pic::near(Pic::at(shot, {394, 990}), windowColour, 2)) << "no card";
    Pic::save(shot, "-faces");

    // The header: "RESONATOR" and the "ORVANE" gear.
    EXPECT_EQ(simple->gearSheet()->title(), "ORVANE");
}

TEST_F(ResonatorPanelView, TheWidthProbeAndTheAllottedWidth) {
    ResonatorPanel* p = make(ResonatorPanelFace::simple, 300);
    EXPECT_EQ(p->state().measuredWidth, 300.0);
    // (Widget widths are whole pixels here; the half-point rule itself is the model's.)
    p->resize(301, 600);
    EXPECT_EQ(p->state().measuredWidth, 301.0);
    // A width of zero is no measurement: the state keeps the last real one, 301.
    p->resize(0, 600);
    EXPECT_EQ(p->state().measuredWidth, 301.0);
    EXPECT_EQ(p->panelWidth(), 301.0);
    // Once the environment allots a width it wins over the measured one: the panel is 280 wide
    // here and still lays itself out for 360.
    ViewEnvironment::set(window.get(), Env::orvanePanelWidth, std::optional<double>(360.0));
    p->resize(280, 600);
    EXPECT_EQ(p->panelWidth(), 360.0);
    EXPECT_EQ(p->layoutKind(), ResonatorPanelLayout::collapsed);
}

TEST_F(ResonatorPanelView, RereadsOnFirstShowAndOnNewTokensOnly) {
    // Built without make, which would host it at once, so the state before the first show can be
    // seen: model 0 and 50%, not yet the patch's 2 and 30%.
    auto* p = new ResonatorPanel(inputs(), window.get());
    EXPECT_EQ(p->rereads(), 0);
    EXPECT_EQ(p->state().model, 0);
    EXPECT_EQ(readout(p, CoreKnob::harmonics), "50%");
    host(p, QRect(10, 10, 360, 700));
    EXPECT_EQ(p->rereads(), 1);
    EXPECT_EQ(p->state().model, 2);
    EXPECT_EQ(readout(p, CoreKnob::harmonics), "30%");
    EXPECT_EQ(p->modelPicker()->shownText(), "String");

    // The same tokens again: nothing re-read; a new load token and a new reseed token: one each.
    p->setInputs(inputs());
    EXPECT_EQ(p->rereads(), 1);
    // The edit goes straight to the patch; the panel picks it up through the new load token that
    // inputs() returns after the bump.
    facade->patch().edit([](OrvaneKit::OrvanePresetParams& q) { q.resonatorBrightness = 0.8f; });
    bumpLoadToken();
    p->setInputs(inputs());
    EXPECT_EQ(p->rereads(), 2);
    EXPECT_EQ(readout(p, CoreKnob::bright), "80%");
    ResonatorPanelInputs in = inputs();
    // The load token stays as it was, so the third re-read comes from the reseed token alone.
    in.reseedToken = 5;
    p->setInputs(in);
    EXPECT_EQ(p->rereads(), 3);
    // Hidden and shown again: no re-read.
    p->hide();
    p->show();
    turn();
    EXPECT_EQ(p->rereads(), 3);
}

TEST_F(ResonatorPanelView, TheModelPickerAndTheHarmonicsKnob) {
    ResonatorPanel* p = make();
    QAccessibleInterface* picker = QAccessible::queryAccessibleInterface(p->modelPicker());
    EXPECT_EQ(picker->text(QAccessible::Name), "Model");
    click(p->modelPicker());
    QMenu* menu = p->modelPicker()->menu();
    ASSERT_NE(menu, nullptr);
    std::vector<QString> rows;
    for (QAction* a : menu->actions()) {
        rows.push_back(a->text());
        EXPECT_TRUE(a->isCheckable());
        // The default patch holds model 2, so String is the one row with a check mark.
        EXPECT_EQ(a->isChecked(), a->text() == "String");
    }
    // The order matters, not just the names: a row's place is the number stored in the patch, so
    // Symp Quantized, fifth in the list, is stored as 4 below.
    EXPECT_EQ(rows, (std::vector<QString>{"Modal", "Sympathetic", "String", "FM", "Symp Quantized",
                                          "String + Reverb", "Synth Formant", "Synth Chorus", "Synth Reverb",
                                          "Synth Formant 2", "Synth Ensemble", "Synth Reverb 2"}));
    // The menu is a window of its own: drawn over the panel's picture where it popped up.
    QImage shot = Pic::widget(window.get(), 0);
    {
        QPainter painter(&shot);
        // The difference of the two global positions is the menu's corner in the window's own
        // coordinates, which is where it has to land in the window's picture.
        painter.drawPixmap(menu->mapToGlobal(QPoint(0, 0)) - window->mapToGlobal(QPoint(0, 0)), menu->grab());
    }
    Pic::save(shot, "-model-menu-open");
    ASSERT_TRUE(Ev::chooseMenuItem(menu, "Symp Quantized"));
    turn();
    EXPECT_EQ(facade->patch().params.get().resonatorModel, 4);
    EXPECT_EQ(p->modelPicker()->shownText(), "Symp Quantized");
    EXPECT_EQ(p->knob(CoreKnob::harmonics)->model().caption(), "CHORD");
    struct Case {
        float structure;
        const char* chord;
    };
    // 0 and 1 are the ends of the range, and 0.04 and 0.05 lie on either side of the step from the
    // first chord to the second.
    for (const Case& c :
         std::vector<Case>{{0, "Oct"}, {0.04f, "Oct"}, {0.05f, "5th"}, {0.5f, "m9"}, {1, "Maj"}}) {
        // Just the bound value is set, without onChange: the readout has to follow the binding by
        // itself.
        p->knob(CoreKnob::harmonics)->model().inputs().setValue(c.structure);
        EXPECT_EQ(readout(p, CoreKnob::harmonics), c.chord);
    }
}

TEST_F(ResonatorPanelView, AModelNamingNoneIsSentAsModalAndKeptInThePatch) {
    // The menu has twelve rows, numbered 0 to 11, so 12 is the first number past the end. It is
    // set before the panel is made because the first show reads the patch.
    facade->patch().edit([](OrvaneKit::OrvanePresetParams& q) { q.resonatorModel = 12; });
    ResonatorPanel* p = make();
    // With no matching row the picker shows an empty text, and merely opening the panel must not
    // overwrite the stored number.
    EXPECT_EQ(p->modelPicker()->shownText(), "");
    EXPECT_EQ(facade->patch().params.get().resonatorModel, 12);
    EXPECT_EQ(p->knob(CoreKnob::harmonics)->model().caption(), "HARMONICS");
}

TEST_F(ResonatorPanelView, CoreKnobsReachTheEngineThenThePatch) {
    ResonatorPanel* p = make();
    std::vector<QString> names;
    for (CoreKnob k : {CoreKnob::harmonics, CoreKnob::bright, CoreKnob::sustain, CoreKnob::position})
        names.push_back(QAccessible::queryAccessibleInterface(p->knob(k))->text(QAccessible::Name));
    EXPECT_EQ(names, (std::vector<QString>{"HARMONICS", "BRIGHTNESS", "SUSTAIN", "POSITION"}));

    // As the knob's change reaches the panel: bound value, then the change action.
    const float values[] = {0.21f, 0.37f, 0.2f, 0.66f};
    // The knob's enum value indexes the values here, and the same index finds its target in the
    // engine's list below, so reordering the enum would break both.
    for (CoreKnob k : {CoreKnob::harmonics, CoreKnob::bright, CoreKnob::sustain, CoreKnob::position}) {
        KnobInputs& in = p->knob(k)->model().inputs();
        in.setValue(values[static_cast<int>(k)]);
        in.onChange(values[static_cast<int>(k)]);
    }
    EXPECT_EQ(readout(p, CoreKnob::bright), "37%");
    const std::vector<float> b = bases();
    // Compared exactly: the float must reach the engine without rounding or scaling.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(b[static_cast<std::size_t>(i)], values[i]) << i;
    const OrvaneKit::OrvanePresetParams& q = facade->patch().params.get();
    EXPECT_EQ(q.resonatorStructure, 0.21f);
    EXPECT_EQ(q.resonatorBrightness, 0.37f);
    // SUSTAIN is stored as damping without being inverted: 0.2 on the knob is 0.2 in the patch.
    EXPECT_EQ(q.resonatorDamping, 0.2f);
    EXPECT_EQ(q.resonatorPosition, 0.66f);
}

TEST_F(ResonatorPanelView, TheKnobRowKeepsItsWidthOrFillsTheColumn) {
    ResonatorPanel* tight = make(ResonatorPanelFace::simple, 360, false);
    EXPECT_EQ(tight->coreKnobs()->width(), 240);
    EXPECT_EQ(tight->coreKnobs()->mapTo(tight, QPoint()).x(), 12);
    ResonatorPanel* spread = make(ResonatorPanelFace::simple, 360, true);
    EXPECT_EQ(spread->coreKnobs()->width(), 360 - 24);
    // The four knobs sit in the middle of the spread row.
    const int left = spread->knob(CoreKnob::harmonics)->x();
    // QRect's right() is the last pixel inside the rectangle, hence the extra 1. In a row of 336,
    // a last knob ending at pixel 287 leaves 336 - 287 - 1 = 48.
    const int right = spread->coreKnobs()->width() - spread->knob(CoreKnob::position)->geometry().right() - 1;
    // An odd number of spare pixels cannot be split evenly, so the sides may differ by one.
    EXPECT_LE(std::abs(left - right), 1);
}

TEST_F(ResonatorPanelView, TheVoiceMeterCountsTheEnginesVoices) {
    ResonatorPanel* p = make();
    ResonatorVoiceMeter* meter = p->voiceMeter();
    // The default patch's polyphony is 2.
    EXPECT_EQ(meter->dotCount(), 2);
    // The stored polyphony is held to 1 to 4 dots: 0 still shows one, and 7 shows four.
    for (auto [stored, dots] : std::vector<std::pair<int, int>>{{0, 1}, {1, 1}, {7, 4}, {4, 4}}) {
        facade->patch().edit(
            [stored = stored](OrvaneKit::OrvanePresetParams& q) { q.resonatorPolyphony = stored; });
        bumpLoadToken();
        p->setInputs(inputs());
        EXPECT_EQ(meter->dotCount(), dots) << stored;
        // Each dot is 7 wide with 3 between neighbours and 3 of padding at either end: one dot
        // gives 7 + 0 + 6 = 13, four give 28 + 9 + 6 = 43.
        EXPECT_EQ(meter->sizeHint().width(), static_cast<int>(dots * 7 + (dots - 1) * 3 + 6)) << stored;
    }

    // Four voices, two notes held: the next reading (0.1 s later) eases to two lit dots.
    orve_set_resonator_polyphony(real.h(), 4);
    orve_note_on(real.h(), 60, 100);
    orve_note_on(real.h(), 64, 100);
    real.render(2);
    // Checked on the engine first, so a failure further down points at the meter and not at the
    // notes.
    ASSERT_EQ(orve_get_active_voices(real.h()), 2);
    // The meter reads the engine on its own clock, so the new voices do not show until time is
    // advanced.
    EXPECT_EQ(meter->active(), 0);
    driver.advance(0.1);
    QApplication::processEvents();
    EXPECT_EQ(meter->active(), 2);
    // The first step brought the new reading; this one gives the eased value time to arrive at it.
    driver.advance(0.1);
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(meter->shownActive(), 2.0);
    const QImage shot = Pic::widget(meter, 0, 4);
    const QColor accent = ovColor(OvTheme::accent);
    // Dots repeat every 10 (7 plus the gap of 3) after a padding of 3, so the centres are at x =
    // 6.5, 16.5 and 26.5.
    auto dotCentre = [](int i) { return QPointF(3 + i * 10 + 3.5, 3 + 3.5); };
    EXPECT_TRUE(Pic::near(Pic::at(shot, dotCentre(0)), accent, 8));
    EXPECT_TRUE(Pic::near(Pic::at(shot, dotCentre(1)), accent, 8));
    // The tolerance is much wider than for the lit dots: an unlit dot has to be clearly different
    // from the accent, not just slightly off.
    EXPECT_FALSE(Pic::near(Pic::at(shot, dotCentre(2)), accent, 60));
    Pic::save(shot, "-two-of-four");

    // With reduce-motion the reading shows at once.
    orve_all_notes_off(real.h());
    ViewEnvironment::set(window.get(), Env::reduceMotion, true);
    orve_note_on(real.h(), 67, 100);
    real.render(2);
    // The count is taken from the engine instead of written as a number, because voices of the
    // released notes may still be sounding.
    const std::int64_t now = orve_get_active_voices(real.h());
    // Ticked directly, with no time advanced, so an eased value would have had no time to arrive.
    meter->tick();
    EXPECT_DOUBLE_EQ(meter->shownActive(), static_cast<double>(now));
}

TEST_F(ResonatorPanelView, DryTogglesTheEngineOnlyAndTheTamerChipAsksForTheOpposite) {
    orve_set_resonator_parity(real.h(), true);
    ResonatorPanel* p = make();
    auto* row = new QWidget(window.get());
    auto* layout = new QHBoxLayout(row);
    ResonatorToggleChip* dry = p->makeDryToggle(row);
    layout->addWidget(dry);
    std::vector<bool> asked;
    // The chip is told its state, here on, and a click passes the opposite to the callback, so the
    // one click below records false.
    ResonatorToggleChip* tamer = ResonatorPanel::makeTamerChip(
        "MB", true, [&](bool v) { asked.push_back(v); }, row);
    layout->addWidget(tamer);
    // Placed to the right of the panel, which ends at 369, so the clicks land on the chips.
    host(row, QRect(400, 10, 120, 40));
    EXPECT_FALSE(dry->isOn()) << "a new panel starts off, whatever the engine holds";
    // A copy of the whole parameter set, compared after both clicks, shows that DRY leaves every
    // stored parameter alone.
    const OrvaneKit::OrvanePresetParams before = facade->patch().params.get();
    Pic::save(Pic::widget(row, 0, 2), "-dry-off");
    click(dry);
    EXPECT_TRUE(dry->isOn());
    // The engine already held true before the first click, so it is the second click, back to
    // false, that proves the toggle reaches it.
    EXPECT_TRUE(orve_get_resonator_parity(real.h()));
    Pic::save(Pic::widget(row, 0, 2), "-dry-on");
    click(dry);
    EXPECT_FALSE(dry->isOn());
    EXPECT_FALSE(orve_get_resonator_parity(real.h()));
    EXPECT_TRUE(facade->patch().params.get() == before);
    click(tamer);
    EXPECT_EQ(asked, std::vector<bool>{false});
    EXPECT_EQ(dry->sizeHint().height(), static_cast<int>(std::ceil(QFontMetricsF(dry->font()).height() + 6)));
}

TEST_F(ResonatorPanelView, ASectionHeaderKeepsItsTitleAndPutsTheTrailingAtTheEnd) {
    // Made without a parent: the header takes it over and, as its Qt parent, deletes it.
    auto* trailing = new QLabel("FOLLOW");
    QWidget* header = ResonatorPanel::makeSectionHeader("EXCITATION FILTER", trailing, window.get());
    host(header, QRect(10, 10, 300, 20));
    EXPECT_EQ(trailing->parentWidget(), header);
    // In a header 300 wide the last pixel is 299, so the label ends flush with the edge.
    EXPECT_EQ(trailing->geometry().right(), 299);
}

TEST_F(ResonatorPanelView, Pictures) {
    // The studio column's widths at its two window sizes, the default patch and "Symp Quantized".
    for (int width : {296, 360}) {
        ResonatorPanel* p = make(ResonatorPanelFace::simple, width);
        Pic::save(Pic::widget(p, 0), QString("-default-%1").arg(width));
        pickModel(p, "Symp Quantized");
        Pic::save(Pic::widget(p, 0), QString("-symp-quantized-%1").arg(width));
        // The old panel goes before the next width is made, so the two never share the window.
        delete p;
        // pickModel left 4 in the patch; without putting 2 back, the second width's default
        // picture would show Symp Quantized.
        facade->patch().edit([](OrvaneKit::OrvanePresetParams& q) { q.resonatorModel = 2; });
    }
}

} // namespace
