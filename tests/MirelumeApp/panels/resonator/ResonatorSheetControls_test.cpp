// The resonator panel's gear sheet under a real facade, opened by its button: the groups in order
// for each kind of model, the MODE selector (the type between two segments named under it, a
// segment clicked, a host write), KEY TRACK and DEPTH, the tamer chips reaching the engine, the
// stage fields (ATTACK dragged to its end, the moot stages' help) and SPREAD's readouts.
#include "KitPictures.h"
#include "panels/PanelFixture.h"

#include "kit/DrivenIndicators.h"
#include "kit/OrvaneFader.h"
#include "kit/OrvaneKnob.h"
#include "kit/OrvaneMenuPicker.h"
#include "kit/OrvaneNumericField.h"
#include "kit/OrvaneSelector.h"
#include "kit/OrvaneSheet.h"
#include "panels/resonator/ResonatorPanel.h"

#include <orvane.h>

#include <QApplication>
#include <QDialog>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMenu>

#include <vector>

namespace {

using namespace MirelumeTest;
using namespace MirelumeApp;
namespace Ev = MirelumeTest::KitEvents;
namespace Pic = MirelumeTest::KitPictures;

// Opens the gear sheet by clicking its button in a real panel, then finds the controls by object
// name and works them with clicks, drags and simulated host writes. A test puts its settings into
// the patch first, calls open(), and checks the outcome in the control, the panel's state, the
// patch and the engine. Engine values are read after rendering where a test needs them to have
// arrived. A test that opens the sheet more than once closes it and deletes the panel in between.
class SheetControls : public PanelFixture {
protected:
    // Must run before open(), which builds the panel over the patch as it then stands. The four
    // fields change in one edit. Left out, the mode is 1 and both slots are 0, which is off.
    void load(std::int64_t model, std::int64_t mode = 1, std::int64_t slotA = 0, std::int64_t slotB = 0) {
        facade->patch().edit([=](OrvaneKit::OrvanePresetParams& p) {
            p.resonatorModel = model;
            p.exciterMode = mode;
            p.exciterSlotAKind = slotA;
            p.exciterSlotBKind = slotB;
        });
    }
    // The panel, then its gear clicked through the window; the sheet's content.
    QWidget* open() {
        window->resize(420, 900);
        ResonatorPanelInputs in;
        in.engine = &facade->engine();
        in.patch = &facade->patch();
        in.loadToken = facade->loadToken.get();
        in.spreadsKnobs = true;
        in.usesFlatExciterPicker = true;
        in.showsDesktopExciterFrontEnd = true;
        in.face = ResonatorPanelFace::automatic;
        panel = host(new ResonatorPanel(in, window.get()), QRect(10, 10, 380, 860));
        const QPointF at = Ev::centreInWindow(panel->gearSheet());
        Ev::press(qwindow(), at);
        Ev::release(qwindow(), at);
        turn();
        // This has to be an EXPECT: GoogleTest's ASSERT macros return without a value and so
        // cannot be used in a function that returns a pointer.
        EXPECT_TRUE(panel->gearSheet()->isOpen());
        OrvaneSheet* sheet = panel->gearSheet()->sheet();
        // Null when there is no sheet, which is why callers assert on the content before searching
        // in it.
        return sheet ? sheet->content() : nullptr;
    }
    // The group titles share one object name. They are returned in the order the child widgets are
    // found, so comparing the list checks the order of the groups as well as their presence.
    static std::vector<QString> titles(QWidget* content) {
        std::vector<QString> out;
        for (QLabel* l : content->findChildren<QLabel*>(QStringLiteral("qv-sheet-group-title")))
            out.push_back(l->text());
        return out;
    }
    // Gives null when either the name or the type does not match, so the same call serves to fetch
    // a control and to prove that one is absent.
    template <class W> static W* find(QWidget* content, const char* name) {
        return content->findChild<W*>(QString::fromLatin1(name));
    }
    static double opacity(QWidget* w) {
        auto* e = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
        return e ? e->opacity() : 1.0;
    }
    // The buffer starts at -1, so a target the engine leaves unwritten cannot be mistaken for a
    // real zero.
    std::vector<float> bases() const {
        std::vector<float> values(64, -1.0f);
        orve_mod_read_target_values(real.h(), values.data(), static_cast<int>(values.size()));
        return values;
    }
    // The window is asked of the widget rather than taken from the fixture, as the sheet's
    // controls need not live in the panel's window.
    void clickAt(QWidget* w, QPointF local) {
        const QPointF at = Ev::windowPoint(w, local);
        Ev::press(Ev::windowOf(w), at);
        Ev::release(Ev::windowOf(w), at);
        turn();
    }
    // Not owned here: the fixture's window is the parent. open() overwrites the pointer without
    // deleting the old panel, so a test that opens again has to delete it first.
    ResonatorPanel* panel = nullptr;
};

TEST_F(SheetControls, GroupsForEachKindOfModel) {
    const std::vector<QString> all{"CONTOUR-FINE", "FILTER-SETUP", "MOTOR", "VOICING", "DIAGNOSTIC"};
    const std::vector<QString> noVoicing{"CONTOUR-FINE", "FILTER-SETUP", "MOTOR", "DIAGNOSTIC"};
    struct Case {
        std::int64_t model;
        bool voicing, scale, selector;
    };
    // VOICING appears for models 4 and 7 only, and with different contents: a selector on 4, a
    // scale picker on 7. Models 0, 3 and 5 have neither control and no such group.
    for (const Case& c :
         {Case{0, false, false, false}, Case{3, false, false, false}, Case{5, false, false, false},
          Case{4, true, false, true}, Case{7, true, true, false}}) {
        load(c.model);
        QWidget* content = open();
        ASSERT_NE(content, nullptr) << c.model;
        EXPECT_EQ(titles(content), c.voicing ? all : noVoicing) << c.model;
        EXPECT_EQ(find<OrvaneMenuPicker>(content, "qv-sheet-scale") != nullptr, c.scale) << c.model;
        EXPECT_EQ(find<OrvaneSelector>(content, "qv-sheet-voicing") != nullptr, c.selector) << c.model;
        // The filter's setup is dimmed where the filter does nothing.
        EXPECT_DOUBLE_EQ(opacity(find<QWidget>(content, "qv-sheet-mode")),
                         excitationFilterInertOn(c.model) ? 0.55 : 1.0)
            << c.model;
        if (c.model == 4 || c.model == 7)
            Pic::save(Pic::widget(content), QStringLiteral("-model-%1").arg(c.model));
        // The sheet is closed before its panel is deleted, and the turn lets pending events run
        // before the next round opens a new one.
        panel->gearSheet()->setOpen(false);
        delete panel;
        turn();
    }
}

TEST_F(SheetControls, TheScalePickerChoosesAChordOnce) {
    load(7);
    QWidget* content = open();
    auto* picker = find<OrvaneMenuPicker>(content, "qv-sheet-scale");
    ASSERT_NE(picker, nullptr);
    clickAt(picker, QRectF(picker->rect()).center());
    ASSERT_NE(picker->menu(), nullptr);
    std::vector<QString> rows;
    for (QAction* a : picker->menu()->actions()) rows.push_back(a->text());
    // The order matters, as a row's position is the chord number that gets stored: "min" is the
    // fourth row, counted from zero as 3, the value expected below.
    EXPECT_EQ(rows, (std::vector<QString>{"Oct", "5th", "sus4", "min", "m7", "m9", "m11", "69", "M9", "M7",
                                          "Maj"}));
    ASSERT_TRUE(Ev::chooseMenuItem(picker->menu(), "min"));
    turn();
    EXPECT_EQ(panel->state().chord, 3);
    EXPECT_EQ(facade->patch().params.get().resonatorChord, 3);
    // The same chord again changes nothing.
    int changes = 0;
    // The first delivery is skipped so that the value current at subscription is not counted as a
    // change. The returned handle is kept in scope while the menu is used.
    auto watch = facade->patch().params.subscribe([&](const OrvaneKit::OrvanePresetParams&) { ++changes; },
                                                  {.dropFirst = 1});
    clickAt(picker, QRectF(picker->rect()).center());
    ASSERT_TRUE(Ev::chooseMenuItem(picker->menu(), "min"));
    turn();
    EXPECT_EQ(changes, 0);
}

TEST_F(SheetControls, ModeKeyTrackDepthAndTamers) {
    // 0.3 is chosen to fall between the segments, which stand for 0, 0.5 and 1. It lies 0.3 / 0.5
    // = 60% of the way from LP to BP, so no segment is chosen and the label names the blend.
    facade->patch().edit([](OrvaneKit::OrvanePresetParams& p) { p.excitationMode = 0.3f; });
    QWidget* content = open();
    ASSERT_NE(content, nullptr);
    auto* selector = find<OrvaneSelector>(content, "qv-sheet-mode-selector");
    auto* between = find<QLabel>(content, "qv-sheet-mode-label");
    ASSERT_NE(selector, nullptr);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_FALSE(selector->strip()->choices()->chosen(i));
    EXPECT_EQ(between->text(), "LP→BP 60%");
    EXPECT_FALSE(between->isHidden());

    // Segments count from zero, so 1 is the middle one and writes 0.5. The value now sits on a
    // segment, and the label for in-between types has to disappear.
    clickAt(selector->strip(), selector->strip()->segmentRect(1).center());
    EXPECT_TRUE(selector->strip()->choices()->chosen(1));
    EXPECT_TRUE(between->isHidden());
    EXPECT_EQ(panel->state().excitationModeKnob, 0.5f);
    EXPECT_EQ(facade->patch().params.get().excitationMode, 0.5f);
    // A block is rendered before the modulation bases are read; base 18 is the one that carries
    // the filter type.
    real.render(1);
    EXPECT_EQ(bases()[18], 0.5f);

    // The attachment that listens to the host is a direct child of the control, so it is found by
    // type among the children. Calling apply() on its follower then plays the part of a host
    // write.
    HostParamFollowerAttachment* follower = nullptr;
    for (QObject* child : selector->children())
        if (auto* f = dynamic_cast<HostParamFollowerAttachment*>(child)) follower = f;
    ASSERT_NE(follower, nullptr);
    EXPECT_EQ(follower->follower().address, OrvaneKit::OrvaneParamAddress::excitationMode);
    // The host's 1.0 is the last segment, so the selection must move there without a click.
    follower->follower().apply(1.0f);
    turn();
    EXPECT_TRUE(selector->strip()->choices()->chosen(2));

    // KEY TRACK is dimmed while the cutoff follows (the default patch's).
    EXPECT_DOUBLE_EQ(opacity(find<QWidget>(content, "qv-sheet-key-track")), 0.55);
    EXPECT_DOUBLE_EQ(opacity(find<QWidget>(content, "qv-sheet-depth")), 1.0);
    // A host write of key tracking: the field's value, the filter model and the patch.
    auto* keyTrack = find<OrvaneNumericField>(content, "qv-sheet-key-track");
    HostParamFollowerAttachment* keyFollower = nullptr;
    for (QObject* child : keyTrack->children())
        if (auto* f = dynamic_cast<HostParamFollowerAttachment*>(child)) keyFollower = f;
    ASSERT_NE(keyFollower, nullptr);
    EXPECT_EQ(keyFollower->follower().address, OrvaneKit::OrvaneParamAddress::excitationKeyTrack);
    // One host write has to arrive in three places, the panel's state, the patch and the field's
    // text, where 0.4 reads as 40%.
    keyFollower->follower().apply(0.4f);
    turn();
    EXPECT_EQ(panel->state().excitationKeyTrackKnob, 0.4f);
    EXPECT_EQ(facade->patch().params.get().excitationKeyTrack, 0.4f);
    EXPECT_EQ(keyTrack->text(), QStringLiteral("40%"));

    // DRY PARITY: the engine's flag only.
    auto* dry = find<ResonatorToggleChip>(content, "qv-resonator-dry");
    ASSERT_NE(dry, nullptr);
    clickAt(dry, QRectF(dry->rect()).center());
    EXPECT_TRUE(orve_get_resonator_parity(real.h()));
    EXPECT_TRUE(dry->isOn());

    auto* mb = find<ResonatorToggleChip>(content, "qv-sheet-tame-mb");
    auto* spec = find<ResonatorToggleChip>(content, "qv-sheet-tame-spec");
    ASSERT_NE(mb, nullptr);
    clickAt(mb, QRectF(mb->rect()).center());
    // The engine holds both tamers in one number: 2 for the first chip and 4 for the second. Both
    // on give 2 + 4 = 6, and switching the first off again leaves 4.
    EXPECT_EQ(orve_get_resonance_tamer(real.h()), 2);
    EXPECT_TRUE(mb->isOn());
    clickAt(spec, QRectF(spec->rect()).center());
    EXPECT_EQ(orve_get_resonance_tamer(real.h()), 6);
    clickAt(mb, QRectF(mb->rect()).center());
    EXPECT_EQ(orve_get_resonance_tamer(real.h()), 4);
    EXPECT_FALSE(mb->isOn());
    // The patch keeps the two tamers as separate flags, so the engine's 4 corresponds to false and
    // true here.
    EXPECT_FALSE(facade->patch().params.get().tameMultiband);
    EXPECT_TRUE(facade->patch().params.get().tameSpectral);
}

TEST_F(SheetControls, StageFieldsAndSpread) {
    // Slot A Mallet and slot B Plectrum: both one-shot, so the four envelope stages are moot.
    load(0, 1, 5, 6);
    QWidget* content = open();
    ASSERT_NE(content, nullptr);
    auto* delay = find<OrvaneNumericField>(content, "qv-sheet-delay");
    ASSERT_NE(delay, nullptr);
    // DELAY is not one of the moot stages: it stays bright and has no help text even with one-shot
    // exciters in both slots.
    EXPECT_DOUBLE_EQ(opacity(delay), 1.0);
    EXPECT_TRUE(delay->toolTip().isEmpty());
    for (const char* name : {"qv-sheet-attack", "qv-sheet-decay", "qv-sheet-sus", "qv-sheet-release"}) {
        auto* f = find<OrvaneNumericField>(content, name);
        ASSERT_NE(f, nullptr) << name;
        EXPECT_DOUBLE_EQ(opacity(f), 0.55) << name;
        EXPECT_EQ(f->toolTip(), "No effect: armed exciters are one-shot") << name;
    }
    // The first sheet's widgets go with its panel, so content and the fields are looked up afresh
    // after the second open().
    panel->gearSheet()->setOpen(false);
    delete panel;
    turn();

    // Slot A Noise sounds for as long as the envelope holds: the stages are live.
    load(0, 1, 9, 0);
    content = open();
    auto* attack = find<OrvaneNumericField>(content, "qv-sheet-attack");
    ASSERT_NE(attack, nullptr);
    EXPECT_DOUBLE_EQ(opacity(attack), 1.0);
    // Dragged past its end: the top of the range, 4 s, with the whole envelope sent.
    OrvaneFader* fader = attack->fader();
    const QPointF from = Ev::windowPoint(fader, QRectF(fader->rect()).center());
    QWindow* w = Ev::windowOf(fader);
    Ev::press(w, from);
    // The ten moves go 200 pixels at a time to 2000 right of the centre, far past the fader's end,
    // so the knob must stop at 1.
    for (int i = 1; i <= 10; ++i) Ev::move(w, from + QPointF(200.0 * i, 0));
    Ev::release(w, from + QPointF(2000, 0));
    turn();
    EXPECT_EQ(panel->state().exciterAttackKnob, 1.0f);
    // The patch and the engine hold seconds, not the knob's position. The small tolerance allows
    // for float rounding in the curve from 1 to 4 s.
    EXPECT_NEAR(facade->patch().params.get().exciterAttack, 4.0f, 4e-6f);
    real.render(1);
    EXPECT_NEAR(orve_get_exciter_attack(real.h()), 4.0f, 4e-6f);
    EXPECT_EQ(attack->text(), QStringLiteral("4000ms"));

    auto* spread = find<OrvaneKnob>(content, "qv-sheet-spread");
    ASSERT_NE(spread, nullptr);
    EXPECT_EQ(spread->model().format(0.0f), "0ms");
    EXPECT_EQ(spread->model().format(1.0f), "500ms");
    // The curve is far from linear: a straight scale to 500 ms would give about 371 ms at this
    // position, not 100, leaving most of the knob's travel for short spreads.
    EXPECT_EQ(spread->model().format(0.741023f), "100ms");
    Pic::save(Pic::widget(content), "-armed");
}

} // namespace
