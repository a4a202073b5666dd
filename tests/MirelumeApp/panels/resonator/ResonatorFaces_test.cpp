// The resonator panel's three faces under a real facade, events through the window: the simple
// face's exciter row (picker or badge, chosen afresh), EDIT and the greyed rows while editing; the
// chain editor's texts and buttons, the sung-voice slot area, the mix row, the envelope card idle
// and live, the filter card per model, RESET on the real engine read back through the getters and
// the modulation bases; the automatic face's groups stacked or split at 600 points. Pictures of
// each face in the homes' sizes.
#include "KitPictures.h"
#include "panels/PanelFixture.h"

#include "kit/ExciterChainBadge.h"
#include "kit/ExciterContourGraphic.h"
#include "kit/OrvaneFader.h"
#include "kit/OrvaneKnob.h"
#include "kit/OrvaneMenuPicker.h"
#include "kit/OrvaneNumericField.h"
#include "kit/OrvaneSheet.h"
#include "kit/QvFitToHeight.h"
#include "kit/QvKeyCatchers.h"
#include "panels/resonator/ExciterMixFader.h"
#include "panels/shared/InertTreatments.h"
#include "panels/resonator/QvExciterEditorCover.h"
#include "panels/resonator/ResonatorPanel.h"
#include "panels/resonator/ResonatorFaceWidgets.h"
#include "panels/resonator/ResonatorPlayRows.h"

#include "OrvaneKit/KnobCurves.h"
#include "OrvaneKit/OrvaneEngine.h"

#include <orvane.h>

#include <QAccessible>
#include <QGraphicsProxyWidget>
#include <QLabel>
#include <QMenu>

#include <algorithm>
#include <vector>

namespace {

using namespace MirelumeTest;
using namespace MirelumeApp;
namespace Ev = MirelumeTest::KitEvents;
namespace Pic = MirelumeTest::KitPictures;

// Fixture for the three faces. Tests shape the patch, build a panel for one face and work it by
// clicks; where the patch is edited under a living panel, a bumped token and new inputs have to
// follow.
class ResonatorFaces : public PanelFixture {
protected:
    // The face decides four flags: level and spread knobs are on for the simple face and the chain
    // editor, the compact split only for the automatic one. The token is read on each call, so
    // call this after bumpLoadToken(), not before.
    ResonatorPanelInputs inputs(ResonatorPanelFace face) {
        ResonatorPanelInputs in;
        in.engine = &facade->engine();
        in.patch = &facade->patch();
        in.loadToken = facade->loadToken.get();
        in.showLevel = face != ResonatorPanelFace::automatic;
        in.spreadsKnobs = face != ResonatorPanelFace::automatic;
        in.usesFlatExciterPicker = true;
        in.showsDesktopExciterFrontEnd = true;
        in.face = face;
        in.splitsCompactArm = face == ResonatorPanelFace::automatic;
        return in;
    }
    // The window stays at least 520 wide and otherwise leaves 40 beyond the panel: 360 gives 520,
    // 599 gives 639. Panels are placed at the same corner, so a second one in the same test covers
    // the first.
    ResonatorPanel* make(ResonatorPanelInputs in, int width = 360) {
        window->resize(std::max(520, width + 40), 1000);
        auto* p = new ResonatorPanel(std::move(in), window.get());
        return host(p, QRect(10, 10, width, 960));
    }
    ResonatorPanel* make(ResonatorPanelFace face, int width = 360) { return make(inputs(face), width); }
    // Also sets the resonator model, unlike the deck fixture's helper. It does not bump the load
    // token, and callers build a new panel afterwards. Fields outside these four, such as
    // vocalSynth, keep their values.
    void load(std::int64_t model, std::int64_t mode, std::int64_t slotA, std::int64_t slotB = 0) {
        facade->patch().edit([=](OrvaneKit::OrvanePresetParams& p) {
            p.resonatorModel = model;
            p.exciterMode = mode;
            p.exciterSlotAKind = slotA;
            p.exciterSlotBKind = slotB;
        });
    }
    // The window is asked of the widget itself, so the click is not tied to the fixture's main
    // window.
    void click(QWidget* w) {
        const QPointF at = Ev::windowPoint(w, QRectF(w->rect()).center());
        Ev::press(Ev::windowOf(w), at);
        Ev::release(Ev::windowOf(w), at);
        turn();
    }
    // Accepts null so that callers can pass a dynamic_cast or a lookup directly. A failed ASSERT
    // leaves only this helper and the test runs on. The choice may replace the picker, so callers
    // ask the panel for it again.
    void choose(OrvaneMenuPicker* picker, const QString& row) {
        ASSERT_NE(picker, nullptr);
        click(picker);
        ASSERT_NE(picker->menu(), nullptr);
        ASSERT_TRUE(Ev::chooseMenuItem(picker->menu(), row));
        turn();
    }
    static QString accessibleName(QWidget* w) {
        return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
    }
    // Captions from left to right, sorted by x because findChildren knows nothing of the layout.
    // isVisibleTo() drops knobs hidden inside the given widget without requiring the widget itself
    // to be on screen.
    static std::vector<QString> knobCaptions(QWidget* in) {
        std::vector<std::pair<int, QString>> placed;
        for (QWidget* w : in->findChildren<QWidget*>())
            if (auto* k = dynamic_cast<OrvaneKnob*>(w); k && k->isVisibleTo(in))
                placed.push_back({k->mapTo(in, QPoint()).x(), QString::fromStdString(k->model().caption())});
        std::sort(placed.begin(), placed.end());
        std::vector<QString> out;
        for (const auto& p : placed) out.push_back(p.second);
        return out;
    }
    std::vector<float> bases() const {
        // Filled with -1 so that an entry the engine leaves unwritten cannot pass for a base of 0.
        // The index is the modulation target's number.
        std::vector<float> v(64, -1.0f);
        orve_mod_read_target_values(real.h(), v.data(), static_cast<int>(v.size()));
        return v;
    }
    // A panel inside a fit of the given size, as a home hosts it; the picture of the fit.
    QImage fitted(ResonatorPanelInputs in, QSize size) {
        // The window grows only for large fits: 296 by 268 leaves it at 520 by 1000.
        window->resize(std::max(520, size.width() + 40), std::max(1000, size.height() + 40));
        auto* fit = new QvFitToHeight(new ResonatorPanel(std::move(in)), window.get());
        // With this cache Qt paints the panel into a pixmap in the item's own coordinates, and
        // scaling by the fit works on that pixmap.
        fit->proxy()->setCacheMode(QGraphicsItem::ItemCoordinateCache);
        host(fit, QRect(QPoint(10, 10), size));
        const QImage shot = Pic::widget(fit, 0);
        // The image has its own pixels and survives the fit. Deleting the fit and taking a turn
        // leaves the window free for the next picture.
        delete fit;
        turn();
        return shot;
    }
};

// ---- the simple face ----

TEST_F(ResonatorFaces, TheExciterRowShowsThePickerUntilTheChainIsMoreThanSlotA) {
    // Picker and badge share one place: whichever is not shown is null, not hidden. Pointers to
    // them must be fetched again after a change of the chain, while the row keeps its height of
    // 26.
    ResonatorPanel* p = make(ResonatorPanelFace::simple);
    EXPECT_EQ(p->exciterRow()->height(), 26);
    ASSERT_NE(p->exciterPicker(), nullptr);
    EXPECT_EQ(p->exciterPicker()->objectName(), "qv-exciter-picker");
    EXPECT_EQ(p->exciterPicker()->shownText(), "Classic");
    EXPECT_EQ(p->chainBadge(), nullptr);

    // Slot A Noise, then slot B Mallet, each from the menus: the badge takes the picker's place.
    choose(p->exciterPicker(), "Noise");
    ASSERT_NE(p->exciterPicker(), nullptr) << "a bare slot A keeps the picker";
    EXPECT_EQ(p->exciterPicker()->shownText(), "Noise");
    // Slot B is written straight into the patch, so the panel learns of it only through the new
    // token and the inputs that follow.
    facade->patch().edit([](OrvaneKit::OrvanePresetParams& q) { q.exciterSlotBKind = 5; });
    bumpLoadToken();
    p->setInputs(inputs(ResonatorPanelFace::simple));
    ASSERT_NE(p->chainBadge(), nullptr);
    EXPECT_EQ(p->exciterPicker(), nullptr);
    EXPECT_EQ(p->chainBadge()->objectName(), "qv-exciter-badge");
    // The percentage is the patch's blend, untouched so far and therefore 0.
    EXPECT_EQ(p->chainBadge()->toolTip(), "Noise ⇄ Mallet 0%");
    EXPECT_EQ(accessibleName(p->chainBadge()), "Exciter chain: Noise ⇄ Mallet 0%");
    EXPECT_EQ(p->exciterRow()->height(), 26);
    Pic::save(Pic::widget(p, 0), "-badge");

    // ATTACK moved in the gear sheet: the envelope joins the summary at once.
    click(p->gearSheet());
    // The sheet is opened by the click first, and its content is searched by object name
    // afterwards.
    QWidget* sheet = p->gearSheet()->sheet()->content();
    auto* attack = dynamic_cast<OrvaneNumericField*>(sheet->findChild<QWidget*>("qv-sheet-attack"));
    ASSERT_NE(attack, nullptr);
    // The wheel turns over the fader, in whichever window the sheet puts it. Three lines are
    // enough to lift ATTACK off its resting 0.002.
    ASSERT_TRUE(Ev::wheelLines(Ev::windowOf(attack->fader()),
                               Ev::windowPoint(attack->fader(), QRectF(attack->fader()->rect()).center()),
                               3));
    turn();
    EXPECT_GT(facade->patch().params.get().exciterAttack, 0.002f);
    // No token and no setInputs() stand between the wheel and this check: an edit made through the
    // panel's own controls has to refresh the badge by itself.
    EXPECT_EQ(p->chainBadge()->toolTip(), "Noise ⇄ Mallet 0% · Env");
    p->gearSheet()->setOpen(false);

    // Slot B off again: back to the picker.
    facade->patch().edit([](OrvaneKit::OrvanePresetParams& q) {
        // Both fields go back together, so that neither a second slot nor an envelope is left for
        // the summary.
        q.exciterSlotBKind = 0;
        q.exciterAttack = 0.002f;
    });
    bumpLoadToken();
    p->setInputs(inputs(ResonatorPanelFace::simple));
    ASSERT_NE(p->exciterPicker(), nullptr);
    EXPECT_EQ(p->chainBadge(), nullptr);
}

// The inputs are kept in a local and handed over by copy, so the second setInputs() differs from
// the first only in the editing flag and still carries the action.
TEST_F(ResonatorFaces, EditRunsItsActionAndEditingGreysTheExciterRows) {
    int edits = 0;
    ResonatorPanelInputs in = inputs(ResonatorPanelFace::simple);
    in.onEditExciter = [&edits] { ++edits; };
    ResonatorPanel* p = make(in);
    // This pointer is used again after setInputs(): the button is relabelled and filled in place,
    // not rebuilt.
    ResonatorChainButton* edit = p->editButton();
    EXPECT_EQ(edit->objectName(), "qv-exciter-edit");
    EXPECT_EQ(accessibleName(edit), "EDIT");
    EXPECT_EQ(edit->toolTip(), "Open the exciter chain editor");
    EXPECT_EQ(edit->glyph(), QString::fromUtf8("⋯"));
    EXPECT_FALSE(edit->isFilled());
    click(edit);
    EXPECT_EQ(edits, 1);

    in.isExciterEditing = true;
    p->setInputs(in);
    EXPECT_EQ(accessibleName(edit), "EDITING");
    EXPECT_TRUE(edit->isFilled());
    for (QWidget* row : {p->exciterRow(), p->shapingRow()}) {
        EXPECT_DOUBLE_EQ(treatedOpacity(row), 0.5);
        EXPECT_FALSE(row->isEnabled());
    }
    // Presses on the greyed rows do nothing; the header, the knobs and the footer stay usable.
    click(edit);
    EXPECT_EQ(edits, 1);
    // The casts give the braced list a single element type, without which the loop's list could
    // not be deduced.
    for (QWidget* w : {static_cast<QWidget*>(p->modelPicker()), p->coreKnobs(),
                       static_cast<QWidget*>(p->voicesRow()), static_cast<QWidget*>(p->motorKnob())}) {
        EXPECT_TRUE(w->isEnabled());
        EXPECT_DOUBLE_EQ(treatedOpacity(w), 1.0);
    }
    // The chip is picked by its number of voices, and the same number arrives in the patch.
    click(p->voicesRow()->chip(4));
    EXPECT_EQ(facade->patch().params.get().resonatorPolyphony, 4);
    Pic::save(Pic::widget(p, 0), "-editing");

    // Without an action a press does nothing (and breaks nothing).
    ResonatorPanel* bare = make(ResonatorPanelFace::simple);
    click(bare->editButton());
    EXPECT_EQ(edits, 1);
}

// Two panels are built from the same mode and slot, once with model 0 and once with model 12. The
// first one's captions and picker text are copied out before it is deleted, then serve as the
// expectation for the second.
TEST_F(ResonatorFaces, AModelNamingNoneDrawsTheExciterAsModal) {
    load(0, 1, 5);
    ResonatorPanel* modal = make(ResonatorPanelFace::simple);
    const std::vector<QString> expected = knobCaptions(modal->shapingRow());
    const QString picked = modal->exciterPicker()->shownText();
    delete modal;
    load(12, 1, 5);
    ResonatorPanel* p = make(ResonatorPanelFace::simple);
    EXPECT_EQ(knobCaptions(p->shapingRow()), expected);
    EXPECT_EQ(p->exciterPicker()->shownText(), picked);
    EXPECT_EQ(p->stereoKnob()->model().inputs().size, 44.0f);
    EXPECT_TRUE(p->stereoKnob()->model().inputs().showsValueReadout);
    EXPECT_EQ(p->motorKnob()->model().inputs().size, 44.0f);
}

// Hiding does not remove the accessible interface. It still exists, so the test looks at what it
// reports: invisible, no name and no role.
TEST_F(ResonatorFaces, TheVoiceMeterIsKeptFromAssistiveTools) {
    ResonatorPanel* p = make(ResonatorPanelFace::simple);
    EXPECT_TRUE(isHiddenFromAccessibility(p->voiceMeter()));
    QAccessibleInterface* meter = QAccessible::queryAccessibleInterface(p->voiceMeter());
    ASSERT_NE(meter, nullptr);
    EXPECT_TRUE(meter->state().invisible);
    EXPECT_EQ(meter->text(QAccessible::Name), "");
    EXPECT_EQ(meter->role(), QAccessible::NoRole);
    // The chips beside it still speak.
    EXPECT_EQ(accessibleName(p->voicesRow()->chip(2)), "2 voices");
}

// ---- the chain editor ----

TEST_F(ResonatorFaces, TheChainEditorsTextsAndButtons) {
    // Counts DONE presses across two panels, the first with an action and the second without, so
    // it must end at 1.
    int dones = 0;
    ResonatorPanelInputs in = inputs(ResonatorPanelFace::chainEditor);
    in.onChainDone = [&dones] { ++dones; };
    ResonatorPanel* p = make(in, 480);
    std::vector<QString> texts;
    // The labels are compared in the order findChildren returns them, which follows the object
    // tree; building them in another order changes this result. The title is a plain label and is
    // checked on its own below.
    for (QLabel* l : p->findChildren<QLabel*>())
        if (auto* s = dynamic_cast<ResonatorShrinkingLabel*>(l)) texts.push_back(s->fullText());
    EXPECT_EQ(texts, (std::vector<QString>{"A ⇄ B → ENVELOPE → FILTER → RESONATOR",
                                           "VIZ PAUSED WHILE EDITING", "ESC CLOSES"}));
    EXPECT_NE(p->header()->findChild<QLabel*>(), nullptr);
    EXPECT_EQ(p->header()->findChildren<QLabel*>().front()->text(), "EXCITER CHAIN");
    EXPECT_EQ(p->resetButton()->objectName(), "qv-exciter-editor-reset");
    EXPECT_EQ(accessibleName(p->resetButton()), "RESET");
    EXPECT_FALSE(p->resetButton()->isFilled());
    EXPECT_EQ(p->doneButton()->objectName(), "qv-exciter-editor-done");
    EXPECT_EQ(accessibleName(p->doneButton()), "DONE");
    EXPECT_TRUE(p->doneButton()->isFilled());
    click(p->doneButton());
    EXPECT_EQ(dones, 1);
    ResonatorPanel* bare = make(ResonatorPanelFace::chainEditor, 480);
    click(bare->doneButton());
    EXPECT_EQ(dones, 1);
    // The diagram shrinks before it is cut, down to 0.6 of its size.
    auto* diagram = p->header()->findChild<QLabel*>("qv-exciter-editor-diagram");
    auto* shrinking = dynamic_cast<ResonatorShrinkingLabel*>(diagram);
    ASSERT_NE(shrinking, nullptr);
    // The scale is the label's own report at a panel width of 480. Below 0.6 it may not shrink
    // further, which is where cutting would start.
    EXPECT_GE(shrinking->shownScale(), 0.6);
}

TEST_F(ResonatorFaces, TheSungVoiceTakesTheSlotAreaAlone) {
    // A precondition, not the subject: if the engine does not offer the sung voice, the
    // expectations about a single card have no ground, so the test stops here.
    ASSERT_TRUE(OrvaneKit::OrvaneEngine::vocalSynthAvailable()) << "the real engine offers the sung voice";
    facade->patch().edit([](OrvaneKit::OrvanePresetParams& q) {
        q.vocalSynth = true;
        q.exciterMode = 6;
    });
    ResonatorPanel* p = make(ResonatorPanelFace::chainEditor, 480);
    // Slot B's card and the mix row are null while the sung voice is chosen. They are absent, not
    // greyed, so code working with them has to check before use.
    EXPECT_NE(p->slotCard(ExciterSlotFocus::a), nullptr);
    EXPECT_EQ(p->slotCard(ExciterSlotFocus::b), nullptr);
    EXPECT_EQ(p->mixRow(), nullptr);
    Pic::save(Pic::widget(p, 0), "-sung-voice");
    // Without the sung voice the same settings show both cards and the blend (the model's rule,
    // with the engine answering no, is in the recorded suite).
    facade->patch().edit([](OrvaneKit::OrvanePresetParams& q) { q.vocalSynth = false; });
    bumpLoadToken();
    p->setInputs(inputs(ResonatorPanelFace::chainEditor));
    EXPECT_NE(p->slotCard(ExciterSlotFocus::b), nullptr);
    EXPECT_NE(p->mixRow(), nullptr);
}

// Starts with Noise in slot A and slot B off. The mix row then exists but is dimmed and disabled,
// in contrast to the sung voice, where it is missing.
TEST_F(ResonatorFaces, TheMixRowWaitsForSlotBAndSpreadReadsMilliseconds) {
    load(0, 1, 9);
    ResonatorPanel* p = make(ResonatorPanelFace::chainEditor, 480);
    EXPECT_DOUBLE_EQ(treatedOpacity(p->mixRow()), 0.55);
    EXPECT_FALSE(p->mixRow()->isEnabled());
    // Arming slot B from its card's menu: the blend comes alive.
    choose(dynamic_cast<OrvaneMenuPicker*>(
               p->slotCard(ExciterSlotFocus::b)->findChild<QWidget*>("qv-exciter-slot-b-picker")),
           "Mallet");
    EXPECT_EQ(facade->patch().params.get().exciterSlotBKind, 5);
    // The row is asked for again after the choice instead of being kept from before it.
    ASSERT_NE(p->mixRow(), nullptr);
    EXPECT_DOUBLE_EQ(treatedOpacity(p->mixRow()), 1.0);
    EXPECT_TRUE(p->mixRow()->isEnabled());
    EXPECT_EQ(p->mixReadout()->text(), "0%");
    // The value is set and then committed, the two steps the fader's inputs keep apart. With 0.354
    // the readout says 35% while patch and engine keep the full 0.354, so rounding stays in the
    // text.
    p->mixFader()->inputs().setValue(0.354f);
    p->mixFader()->inputs().onChange(0.354f);
    EXPECT_EQ(p->mixReadout()->text(), "35%");
    EXPECT_EQ(facade->patch().params.get().exciterMix, 0.354f);
    EXPECT_EQ(bases()[static_cast<std::size_t>(OrvaneKit::OrvaneModTarget::exciterMix)], 0.354f);
    EXPECT_EQ(chainEditorMixReadout(1.0f), "100%");
    // The index counts along the envelope row from 0: DELAY is 0, ATTACK 1 and SPREAD 5.
    OrvaneKnob* spread = p->envelopeKnob(5);
    EXPECT_EQ(spread->model().inputs().label, "SPREAD");
    // The knob's position runs from 0 to 1 and is shown as time, with the full turn at 500 ms.
    EXPECT_EQ(spread->model().format(0.0f), "0ms");
    EXPECT_EQ(spread->model().format(1.0f), "500ms");
    Pic::save(Pic::widget(p, 0), "-two-slots");
}

// Mode 1 with no slot kinds gives the front end nothing to do. The card then stays in place with a
// caption instead of the contour and a greyed knob row, and choosing Morph reverses each of these.
TEST_F(ResonatorFaces, TheEnvelopeCardIsIdleWithoutAFrontEnd) {
    load(0, 1, 0);
    ResonatorPanel* p = make(ResonatorPanelFace::chainEditor, 480);
    EXPECT_EQ(p->envelopeStatus()->text(), "IDLE");
    EXPECT_FALSE(p->contour()->isVisible());
    // The caption is looked up by way of the contour it stands in for.
    QLabel* note = exciterInertCaption(p->contour());
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), "Envelope inactive");
    // The visible text is short; the accessible name adds the reason and what would arm the
    // envelope.
    EXPECT_EQ(note->accessibleName(),
              "Envelope inactive. FRONT END IDLE: MORPH, S&H, EXT/VOICE OR A PER-VOICE OVERRIDE ARMS IT");
    EXPECT_DOUBLE_EQ(treatedOpacity(p->envelopeKnobRow()), 0.55);
    EXPECT_FALSE(p->envelopeKnobRow()->isEnabled());
    EXPECT_EQ(knobCaptions(p->envelopeKnobRow()),
              (std::vector<QString>{"DELAY", "ATTACK", "DECAY", "SUS", "RELEASE", "SPREAD"}));
    Pic::save(Pic::widget(p, 0), "-idle");

    // Morph from slot A's menu: the card comes alive.
    choose(dynamic_cast<OrvaneMenuPicker*>(
               p->slotCard(ExciterSlotFocus::a)->findChild<QWidget*>("qv-exciter-slot-a-picker")),
           "Morph");
    EXPECT_EQ(p->envelopeStatus()->text(), "ON");
    EXPECT_TRUE(p->contour()->isVisible());
    EXPECT_DOUBLE_EQ(treatedOpacity(p->envelopeKnobRow()), 1.0);
    EXPECT_TRUE(p->envelopeKnobRow()->isEnabled());
    // Turning ATTACK commits the stage to the patch and the engine.
    OrvaneKnob* attack = p->envelopeKnob(1);
    // The position is set and then committed. Half a turn is not half a second by itself: the
    // curve in exciterAttackSeconds() turns 0.5 into seconds, and patch and engine are both held
    // against that same curve.
    attack->model().inputs().setValue(0.5f);
    attack->model().inputs().onChange(0.5f);
    EXPECT_FLOAT_EQ(facade->patch().params.get().exciterAttack, OrvaneKit::exciterAttackSeconds(0.5f));
    real.render(1);
    EXPECT_NEAR(orve_get_exciter_attack(real.h()), OrvaneKit::exciterAttackSeconds(0.5f), 1e-6f);
}

TEST_F(ResonatorFaces, TheFilterCardIsInertWhereTheFilterDoesNothing) {
    for (std::int64_t model = 0; model < 12; ++model) {
        load(model, 1, 0);
        ResonatorPanel* p = make(ResonatorPanelFace::chainEditor, 480);
        // Of the models 0 to 11 the filter is live for 0, 1, 2, 4 and 5, and inert for 3 and for 6
        // to 11. An inert card keeps its wide section and is only dimmed and disabled.
        const bool inert = model == 3 || model >= 6;
        EXPECT_DOUBLE_EQ(treatedOpacity(p->filterCard()), inert ? 0.55 : 1.0) << model;
        EXPECT_EQ(p->filterCard()->isEnabled(), !inert) << model;
        EXPECT_NE(p->filterSection()->type(), nullptr) << "the wide section";
        // Each round removes its panel before the next model is loaded, so the panels do not pile
        // up in the window.
        delete p;
        turn();
    }
}

// The patch is first moved away from its resting values, so that a RESET that skips a field shows
// up. Slot A's kind and the key tracking are the two settings expected to survive.
TEST_F(ResonatorFaces, ResetPutsTheChainBackOnTheRealEngine) {
    facade->patch().edit([](OrvaneKit::OrvanePresetParams& q) {
        q.exciterSlotAKind = 5;
        q.exciterSlotBKind = 9;
        q.exciterMix = 0.4f;
        q.exciterDelay = 0.05f;
        q.exciterAttack = 0.5f;
        q.exciterDecay = 2.0f;
        q.exciterSustain = 0.25f;
        q.exciterRelease = 3.0f;
        q.exciterSpread = 0.1f;
        q.excitationCutoffHz = 800.0f;
        q.excitationResonance = 0.3f;
        q.excitationMode = 0.25f;
        q.excitationKeyTrack = 0.55f;
    });
    ResonatorPanel* p = make(ResonatorPanelFace::chainEditor, 480);
    ASSERT_NE(p->slotCard(ExciterSlotFocus::b), nullptr);
    click(p->resetButton());
    real.render(1);
    const OrvaneKit::OrvanePresetParams& q = facade->patch().params.get();
    EXPECT_EQ(q.exciterSlotBKind, 0);
    EXPECT_EQ(q.exciterMix, 0.0f);
    EXPECT_EQ(q.exciterAttack, 0.002f);
    // Decay and release rest a hair below 0.1 and 0.01. The comparison is exact and would fail
    // against the round numbers, while EXPECT_FLOAT_EQ would let them pass, so the constants have
    // to be kept digit for digit.
    EXPECT_EQ(q.exciterDecay, 0.09999998659f);
    EXPECT_EQ(q.exciterRelease, 0.009999997914f);
    // Key tracking is not part of what RESET puts back: 0.55 stays in the patch and, further down,
    // in the engine's base 19.
    EXPECT_EQ(q.excitationKeyTrack, 0.55f);
    EXPECT_EQ(orve_get_exciter_attack(real.h()), 0.002f);
    EXPECT_EQ(orve_get_exciter_decay(real.h()), 0.09999998659f);
    EXPECT_EQ(orve_get_exciter_sustain(real.h()), 1.0f);
    EXPECT_EQ(orve_get_exciter_release(real.h()), 0.009999997914f);
    // RESET returns the filter to following, which both getters report as -1, instead of giving it
    // a fixed cutoff.
    EXPECT_EQ(orve_get_excitation_cutoff_hz(real.h()), -1.0f);
    EXPECT_EQ(orve_get_excitation_resonance(real.h()), -1.0f);
    const std::vector<float> b = bases();
    // The bases are checked apart from the getters, since modulation starts from them: a base left
    // at the old 0.4 blend would outlive the reset. Entry 20 is the blend.
    for (std::size_t i : {20u, 25u, 30u, 18u}) EXPECT_EQ(b[i], 0.0f) << i;
    EXPECT_FLOAT_EQ(b[19], 0.55f);
    // The filter knobs and the cards show the reset chain.
    EXPECT_EQ(p->filterSection()->cutoff()->model().inputs().value(), 0.5f);
    EXPECT_EQ(p->filterSection()->resonance()->model().inputs().value(), 0.0f);
    EXPECT_EQ(p->filterSection()->type()->model().inputs().value(), 0.0f);
    EXPECT_DOUBLE_EQ(treatedOpacity(p->mixRow()), 0.55);
    // With slot B off, the blend at 0 and the envelope at rest, only slot A's Mallet is left to
    // name.
    EXPECT_EQ(p->core().chainSummary().hoverText(), "Mallet");
}

// ---- the automatic face ----

TEST_F(ResonatorFaces, TheCompactGroupsSplitAtSixHundredPoints) {
    // The two widths sit on either side of the limit: 599 still stacks and 600 already splits.
    for (int width : {599, 600}) {
        // Adds the width to the message of a failure inside this round.
        SCOPED_TRACE(width);
        ResonatorPanel* p = make(ResonatorPanelFace::automatic, width);
        turn();
        const bool split = width >= 600;
        EXPECT_EQ(p->compactGroupsSplit(), split);
        // Both corners are mapped into the panel's coordinates, so they can be compared whatever
        // parents the groups have.
        const QPoint resonator = p->compactResonatorGroup()->mapTo(p, QPoint());
        const QPoint exciter = p->compactExciterGroup()->mapTo(p, QPoint());
        if (split) {
            EXPECT_EQ(resonator.y(), exciter.y());
            EXPECT_GT(exciter.x(), resonator.x());
        } else {
            EXPECT_EQ(resonator.x(), exciter.x());
            EXPECT_GT(exciter.y(), resonator.y());
        }
        // STEREO and MOTOR end the deck when split, the performance row when stacked.
        EXPECT_EQ(p->deck()->stereo() != nullptr, split);
        EXPECT_EQ(p->deck()->motor() != nullptr, split);
        EXPECT_EQ(p->performanceRow()->stereo() != nullptr, !split);
        EXPECT_EQ(p->performanceRow()->motor() != nullptr, !split);
        delete p;
        turn();
    }
    // A panel that grows past 600 points splits, and stacks again when it shrinks.
    ResonatorPanel* growing = make(ResonatorPanelFace::automatic, 599);
    turn();
    ASSERT_FALSE(growing->compactGroupsSplit());
    // The same panel crosses the limit in both directions. The knobs are fetched from the deck or
    // the row after each change, as their home moves with the layout.
    growing->resize(700, growing->height());
    turn();
    EXPECT_TRUE(growing->compactGroupsSplit());
    EXPECT_NE(growing->deck()->stereo(), nullptr);
    growing->resize(500, growing->height());
    turn();
    EXPECT_FALSE(growing->compactGroupsSplit());
    EXPECT_NE(growing->performanceRow()->stereo(), nullptr);
    delete growing;
    turn();
    // Without the compact arm's permission the groups stay stacked at any width.
    ResonatorPanelInputs in = inputs(ResonatorPanelFace::automatic);
    // At 760 the width alone would split the groups, so this shows that the flag is needed as
    // well.
    in.splitsCompactArm = false;
    EXPECT_FALSE(make(in, 760)->compactGroupsSplit());
}

TEST_F(ResonatorFaces, TheCompactContourRowCollapsesWhileIdleAndCarriesTheMootHelp) {
    load(0, 1, 0);
    ResonatorPanel* p = make(ResonatorPanelFace::automatic);
    // Idle and moot are different states. Idle hides the contour behind its caption; moot, further
    // down, leaves the contour visible and explains in the tooltip why it has no effect.
    EXPECT_FALSE(p->contour()->isVisible());
    ASSERT_NE(exciterInertCaption(p->contour()), nullptr);
    EXPECT_EQ(exciterInertCaption(p->contour())->text(), "Envelope inactive");
    choose(p->deck()->picker(), "Morph");
    EXPECT_TRUE(p->contour()->isVisible());
    EXPECT_FALSE(exciterInertCaption(p->contour())->isVisible());
    // The first panel goes before the patch is changed, and the second reads the new slots when it
    // is built, so no token is needed.
    delete p;
    turn();
    load(0, 1, 5, 6);
    p = make(ResonatorPanelFace::automatic);
    EXPECT_TRUE(p->contour()->isVisible());
    // Kinds 5 and 6 fill the two slots and both are one-shot, so the front end is armed but the
    // envelope has nothing to hold.
    EXPECT_TRUE(p->contour()->moot());
    EXPECT_EQ(p->contour()->toolTip(), "No effect: armed exciters are one-shot");
}

// ---- pictures of the faces in their homes ----

TEST_F(ResonatorFaces, Pictures) {
    // The simple face in the studio column at its two window sizes: the picker, the badge, editing.
    for (QSize column : {QSize(296, 268), QSize(360, 436)}) {
        const QString size = QStringLiteral("%1x%2").arg(column.width()).arg(column.height());
        Pic::save(fitted(inputs(ResonatorPanelFace::simple), column), "-simple-picker-" + size);
        ResonatorPanelInputs editing = inputs(ResonatorPanelFace::simple);
        editing.isExciterEditing = true;
        Pic::save(fitted(editing, column), "-simple-editing-" + size);
    }
    // Two armed slots make the simple face show its badge in place of the picker.
    load(0, 1, 9, 5);
    for (QSize column : {QSize(296, 268), QSize(360, 436)})
        Pic::save(fitted(inputs(ResonatorPanelFace::simple), column),
                  QStringLiteral("-simple-badge-%1x%2").arg(column.width()).arg(column.height()));
    // The chain editor in the cover's two sizes: two slots armed, the sung voice, the idle envelope.
    for (QSize cover : {QSize(480 - 24, 436 - 24), QSize(360 - 24, 300 - 24)}) {
        const QString size = QStringLiteral("%1x%2").arg(cover.width() + 24).arg(cover.height() + 24);
        load(0, 1, 9, 5);
        Pic::save(fitted(inputs(ResonatorPanelFace::chainEditor), cover), "-chain-two-slots-" + size);
        load(0, 1, 0);
        Pic::save(fitted(inputs(ResonatorPanelFace::chainEditor), cover), "-chain-idle-" + size);
        load(0, 6, 0);
        facade->patch().edit([](OrvaneKit::OrvanePresetParams& q) { q.vocalSynth = true; });
        Pic::save(fitted(inputs(ResonatorPanelFace::chainEditor), cover), "-chain-sung-voice-" + size);
        // load() does not write vocalSynth, so the flag is cleared by hand; otherwise it would
        // carry over into the next size and the automatic pictures.
        facade->patch().edit([](OrvaneKit::OrvanePresetParams& q) { q.vocalSynth = false; });
    }
    // The automatic face stacked at 599, split at 600 and 760.
    load(0, 1, 9, 5);
    for (int width : {599, 600, 760}) {
        ResonatorPanel* p = make(ResonatorPanelFace::automatic, width);
        turn();
        // The height is taken from the size hint after a turn at the given width, so the picture
        // ends with the content and not at the 960 that make() sets. The width stays, since it
        // decides between stacked and split.
        p->resize(width, p->sizeHint().height());
        turn();
        Pic::save(Pic::widget(p, 0), QStringLiteral("-automatic-%1").arg(width));
        delete p;
        turn();
    }
}

} // namespace
