// The resonator panel's exciter deck under a real facade: slot A off (the B chip inert, the deck
// on A whatever focus is stored, slot B's picker dimmed, the blend inert), slot A and slot B
// chosen from their menus opened by clicks (rows blocked by the other slot, the engine's slot
// kinds after a note), the focus chips, the shaping rows of the sung voice on the chain-editor
// face, the follow toggle's two looks and the badge built from the chain summary.
#include "KitPictures.h"
#include "panels/PanelFixture.h"

#include "kit/ExciterChainBadge.h"
#include "kit/OrvaneChip.h"
#include "kit/OrvaneKnob.h"
#include "kit/OrvaneMenuPicker.h"
#include "kit/DrivenIndicators.h"
#include "kit/ViewEnvironment.h"
#include "panels/resonator/ExciterMixFader.h"
#include "panels/resonator/ResonatorPanel.h"

#include <orvane.h>

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>

#include "OrvaneKit/ExternalAutomation.h"
#include "OrvaneKit/OrvaneParamSpec.h"

#include <algorithm>
#include <vector>

namespace {

using namespace MirelumeTest;
using namespace MirelumeApp;
namespace Ev = MirelumeTest::KitEvents;
namespace Pic = MirelumeTest::KitPictures;

// Fixture for the deck tests. A test usually calls load() first and then make(), so that the panel
// is built from the patch it wants; most of the other helpers go through panel and need make() to
// have run.
class ExciterDeck : public PanelFixture {
protected:
    ResonatorPanel* make(ResonatorPanelFace face = ResonatorPanelFace::automatic) {
        window->resize(420, 900);
        ResonatorPanelInputs in;
        in.engine = &facade->engine();
        in.patch = &facade->patch();
        // The token is copied at this moment. A patch loaded after make() therefore needs
        // bumpLoadToken() and setInputs() with a fresh token, as the first test does.
        in.loadToken = facade->loadToken.get();
        in.spreadsKnobs = true;
        in.usesFlatExciterPicker = true;
        in.showsDesktopExciterFrontEnd = true;
        in.face = face;
        panel = new ResonatorPanel(in, window.get());
        return host(panel, QRect(10, 10, 360, 860));
    }
    // Writes the four fields in one edit and leaves the load token alone. Slot B defaults to 0,
    // which is off; load(0, 9, 5) means Noise in slot A and Mallet in slot B.
    void load(std::int64_t mode, std::int64_t slotA, std::int64_t slotB = 0) {
        facade->patch().edit([=](OrvaneKit::OrvanePresetParams& p) {
            p.resonatorModel = 0;
            p.exciterMode = mode;
            p.exciterSlotAKind = slotA;
            p.exciterSlotBKind = slotB;
        });
    }
    ResonatorExciterDeck* deck() const { return panel->deck(); }
    // Goes through the window rather than calling the widget, so enabled state and stacking count
    // as they do for a real press. turn() runs before it returns, so callers can assert straight
    // away.
    void click(QWidget* w) {
        const QPointF at = Ev::centreInWindow(w);
        Ev::press(qwindow(), at);
        Ev::release(qwindow(), at);
        turn();
    }
    // The menu is read only after the click that opens it. It may be null, so the tests that go on
    // to read its rows assert it first.
    QMenu* openPicker() {
        click(deck()->picker());
        return deck()->picker()->menu();
    }
    static std::vector<QString> rows(QMenu* menu, bool disabledOnly = false) {
        std::vector<QString> out;
        for (QAction* a : menu->actions())
            // What the menu shows: Qt's reading of the entry, "&&" as one "&".
            if (!disabledOnly || !a->isEnabled()) out.push_back(a->iconText());
        return out;
    }
    // Reads only the effect set on the widget itself: a widget without one counts as fully opaque,
    // and dimming applied to a parent is not seen.
    static double opacity(QWidget* w) {
        auto* e = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
        return e ? e->opacity() : 1.0;
    }
    std::vector<QString> knobLabels() const {
        std::vector<QString> out;
        for (OrvaneKnob* k : deck()->shapingKnobs())
            out.push_back(QString::fromStdString(k->model().caption()));
        return out;
    }
    // A menu pops up as a window of its own, so a picture of the main window lacks it. It is
    // painted in at the difference of the two global origins: a menu at (130, 240) over a window
    // at (100, 200) lands at (30, 40).
    QImage withMenu(QMenu* menu) const {
        QImage shot = Pic::widget(window.get(), 0);
        QPainter painter(&shot);
        painter.drawPixmap(menu->mapToGlobal(QPoint(0, 0)) - window->mapToGlobal(QPoint(0, 0)), menu->grab());
        return shot;
    }

    // Null until make() sets it; a second make() would replace the pointer.
    ResonatorPanel* panel = nullptr;
};

TEST_F(ExciterDeck, SlotAOffKeepsTheDeckOnA) {
    // Focus b chosen while slot A plays, then a sound without slot A loaded: the focus survives
    // the re-read, the deck shows A.
    load(0, 9, 5);
    make();
    click(deck()->chip(ExciterSlotFocus::b));
    load(0, 0, 5);
    // The edit alone is not yet a loaded sound for the panel. The token has to be bumped before it
    // is copied into the inputs, otherwise setInputs() would hand over the old one.
    bumpLoadToken();
    ResonatorPanelInputs in = panel->inputs();
    in.loadToken = facade->loadToken.get();
    panel->setInputs(in);
    turn();
    // The stored focus and the shown slot are two things: the state keeps b while the tag reads A.
    // Code that wants the slot on screen cannot rely on exciterFocus alone.
    EXPECT_EQ(panel->state().exciterFocus, ExciterSlotFocus::b);
    EXPECT_EQ(deck()->slotTag()->text(), "A");
    EXPECT_FALSE(deck()->chip(ExciterSlotFocus::b)->isEnabled());
    EXPECT_DOUBLE_EQ(opacity(deck()->chip(ExciterSlotFocus::b)), 0.55);
    EXPECT_FALSE(deck()->mixFader()->isEnabled());
    // The caption names the slot that is not shown. The patch still holds kind 5 for slot B, yet
    // it reads Off, because slot B does not count while slot A is off.
    EXPECT_EQ(deck()->caption()->toolTip(), "B Off");
    EXPECT_EQ(knobLabels(), (std::vector<QString>{"FRICTION", "HARDNESS"}));
    for (OrvaneKnob* k : deck()->shapingKnobs()) {
        EXPECT_FALSE(k->isEnabled());
        EXPECT_DOUBLE_EQ(opacity(k), 0.35);
    }
    EXPECT_EQ(deck()->picker()->shownText(), "Classic");
    Pic::save(Pic::widget(deck(), 0), "-slot-a-off");
}

// Mode 2 with slot A off is a sound from the legacy mode, so its own row heads the menu and is the
// checked one. Choosing it again must leave the patch as it was.
TEST_F(ExciterDeck, ThePluckMenuStartsWithItsLegacyRow) {
    load(2, 0);
    make();
    QMenu* menu = openPicker();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(rows(menu),
              (std::vector<QString>{"Pluck (classic)", "Mallet", "Plectrum", "Particles", "Flow", "Noise",
                                    "Morph", "S&H", "Ext/Voice", "Classic", "Ext · open", "Vocal Synth"}));
    EXPECT_TRUE(menu->actions().front()->isChecked());
    Pic::save(withMenu(menu), "-slot-a-menu");
    // Held by value on purpose of the comparison below: a reference could follow the live patch
    // and compare it with itself.
    const OrvaneKit::OrvanePresetParams before = facade->patch().params.get();
    ASSERT_TRUE(Ev::chooseMenuItem(menu, "Pluck (classic)"));
    turn();
    EXPECT_TRUE(facade->patch().params.get() == before);
}

// Walks the chain from the default patch in the order the deck demands: slot A first, which
// enables the B chip, then focus on B, then slot B's kind, and last the engine's view of both.
TEST_F(ExciterDeck, NoiseThenMalletFromTheMenus) {
    make();
    ASSERT_TRUE(Ev::chooseMenuItem(openPicker(), "Noise"));
    turn();
    EXPECT_EQ(facade->patch().params.get().exciterSlotAKind, 9);
    EXPECT_EQ(knobLabels(), (std::vector<QString>{"COLOR", "SHAPE"}));
    EXPECT_TRUE(deck()->chip(ExciterSlotFocus::b)->isEnabled());

    click(deck()->chip(ExciterSlotFocus::b));
    EXPECT_EQ(panel->state().exciterFocus, ExciterSlotFocus::b);
    EXPECT_EQ(deck()->slotTag()->text(), "B");
    QMenu* menu = openPicker();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(rows(menu), (std::vector<QString>{"Off", "Mallet", "Plectrum", "Particles", "Flow", "Noise",
                                                "Morph", "S&H", "Ext/Voice"}));
    // Slot A plays Noise, so that one row is blocked here. The other rows, Off included, stay
    // open.
    EXPECT_EQ(rows(menu, true), std::vector<QString>{"Noise"});
    ASSERT_TRUE(Ev::chooseMenuItem(menu, "Mallet"));
    turn();
    EXPECT_EQ(facade->patch().params.get().exciterSlotBKind, 5);
    EXPECT_EQ(deck()->caption()->toolTip(), "A Noise");
    // Same pair as before Mallet was armed: with Noise in slot A, focusing and filling slot B does
    // not swap the knobs.
    EXPECT_EQ(knobLabels(), (std::vector<QString>{"COLOR", "SHAPE"}));
    EXPECT_TRUE(deck()->mixFader()->isEnabled());
    Pic::save(Pic::widget(deck(), 0), "-focus-b");

    click(deck()->chip(ExciterSlotFocus::a));
    EXPECT_EQ(deck()->caption()->toolTip(), "B Mallet");
    Pic::save(Pic::widget(deck(), 0), "-focus-a");

    // The slot kinds are read from the engine after a note has been started and rendered. The last
    // argument picks the slot: 0 gives slot A's 9, 1 gives slot B's 5.
    orve_note_on(real.h(), 60, 100);
    real.render(2);
    EXPECT_EQ(orve_debug_get_exciter_slot_kind_for_test(real.h(), 0, 0), 9);
    EXPECT_EQ(orve_debug_get_exciter_slot_kind_for_test(real.h(), 0, 1), 5);
    const ExciterChainSummary summary = panel->core().chainSummary();
    // The name is optional, so this fails both when slot B is missing from the summary and when it
    // carries another name.
    EXPECT_EQ(summary.slotBName, std::optional<std::string>("Mallet"));
}

TEST_F(ExciterDeck, TheSungVoiceBringsItsKnobsToTheChainEditor) {
    make(ResonatorPanelFace::chainEditor);
    auto* picker =
        panel->slotCard(ExciterSlotFocus::a)->findChild<OrvaneMenuPicker*>("qv-exciter-slot-a-picker");
    ASSERT_NE(picker, nullptr);
    click(picker);
    ASSERT_TRUE(Ev::chooseMenuItem(picker->menu(), "Vocal Synth"));
    turn();
    // Slot A's card, built anew, carries the whole voice.
    QWidget* card = panel->slotCard(ExciterSlotFocus::a);
    // findChildren follows the object tree, not the screen, so the knobs are sorted by their x
    // within the card. That gives reading order only while they stand in a single row; equal x
    // values fall back to the caption.
    std::vector<std::pair<int, QString>> placed;
    for (QWidget* w : card->findChildren<QWidget*>())
        if (auto* k = dynamic_cast<OrvaneKnob*>(w))
            placed.push_back({k->mapTo(card, QPoint()).x(), QString::fromStdString(k->model().caption())});
    std::sort(placed.begin(), placed.end());
    std::vector<QString> labels;
    for (const auto& p : placed) labels.push_back(p.second);
    EXPECT_EQ(labels,
              (std::vector<QString>{"VOWEL", "BREATH", "TENSION", "VIBRATO", "BODY", "GLIDE", "DYNAMICS"}));
    Pic::save(Pic::widget(card, 0), "-sung-voice");
}

// The stereo knob and slot B's picker are taken from the panel's exciter members and laid out in a
// separate row, so they are tested away from the deck while still working on the panel's state.
TEST_F(ExciterDeck, StereoFollowsTheHostAndSlotBsPickerWaitsForSlotA) {
    make();
    auto* row = new QWidget(window.get());
    auto* layout = new QHBoxLayout(row);
    OrvaneKnob* stereo = panel->exciterMembers().stereoKnob(54, true, row);
    OrvaneMenuPicker* slotB = panel->exciterMembers().slotBPicker(row);
    layout->addWidget(stereo);
    layout->addWidget(slotB);
    host(row, QRect(10, 10, 300, 90));
    // The row was placed at the same corner as the panel, so the panel is hidden to leave the row
    // uncovered.
    panel->hide();
    EXPECT_EQ(QString::fromStdString(stereo->model().caption()), "STEREO");
    // Slot A is off in the default patch: the slot B picker is disabled (drawn at 0.35).
    EXPECT_FALSE(slotB->isEnabled());

    // A host's automation write of the voice width (address 79) reaches the knob through the
    // window's automation tracker within one follower period, and moves the engine and the patch.
    HostParamFollowerAttachment* follower = nullptr;
    // The follower hangs on the knob as a child object. Finding none means the knob would not hear
    // the host, hence the assertion before it is used.
    for (QObject* child : stereo->children())
        if (auto* f = dynamic_cast<HostParamFollowerAttachment*>(child)) follower = f;
    ASSERT_NE(follower, nullptr);
    EXPECT_EQ(follower->follower().address, OrvaneKit::OrvaneParamAddress::voiceWidth);
    auto tracker = std::make_shared<OrvaneKit::ExternalAutomationTracker>();
    MirelumeApp::ViewEnvironment::set(window.get(), MirelumeApp::Env::automationTracker, tracker);
    tracker->record(static_cast<std::uint64_t>(OrvaneKit::OrvaneParamAddress::voiceWidth), 0.6f);
    // The extra 0.01 carries the time past the end of the period instead of exactly onto it.
    advance(HostParamFollower::period + 0.01);
    EXPECT_FLOAT_EQ(stereo->model().value(), 0.6f);
    EXPECT_FLOAT_EQ(facade->patch().params.get().voiceWidth, 0.6f);
    EXPECT_FLOAT_EQ(panel->state().voiceWidthKnob, 0.6f);
}

// Morph comes from the exciter mode, 7, with slot A's kind still 0. Unlike the classic sound in
// the first test, the shaping pair is live here although no slot kind is set.
TEST_F(ExciterDeck, MorphDrivesTheShapingPair) {
    load(7, 0);
    make();
    EXPECT_EQ(deck()->picker()->shownText(), "Morph");
    EXPECT_EQ(knobLabels(), (std::vector<QString>{"WAVE", "WIDTH"}));
    for (OrvaneKnob* k : deck()->shapingKnobs()) EXPECT_TRUE(k->isEnabled());
    Pic::save(Pic::widget(deck(), 0), "-morph");
}

TEST_F(ExciterDeck, FollowToggleAndBadge) {
    make();
    auto* row = new QWidget(window.get());
    auto* layout = new QHBoxLayout(row);
    int presses = 0;
    // The label tells the present state and the tooltip tells what a click leads to. Only this
    // toggle gets an action; the manual one has an empty function and is just read.
    auto* following = new ResonatorFollowToggle(
        true, [&] { ++presses; }, row);
    auto* manual = new ResonatorFollowToggle(false, {}, row);
    layout->addWidget(following);
    layout->addWidget(manual);
    ExciterChainSummary summary;
    summary.slotAName = "Noise";
    summary.slotBName = "Mallet";
    summary.mixPercent = 35;
    summary.showsEnvelope = true;
    layout->addWidget(new ExciterChainBadge(summary, {}, row));
    host(row, QRect(10, 10, 360, 40));
    panel->hide();
    EXPECT_EQ(following->text(), "FOLLOW");
    EXPECT_EQ(manual->text(), "SET");
    EXPECT_EQ(following->toolTip(), "This knob is following BRIGHTNESS. Click SET to take manual control.");
    EXPECT_EQ(manual->toolTip(), "This knob is set manually. Click FOLLOW to let BRIGHTNESS drive it again.");
    click(following);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(summary.hoverText(), "Noise ⇄ Mallet 35% · Env");
    Pic::save(Pic::widget(row, 0, 2), "-follow-and-badge");
}

} // namespace

namespace {

using namespace MirelumeTest;
using namespace MirelumeApp;

// Gives the filter tests a suite name of their own while reusing the deck fixture's helpers.
class FilterSection : public ExciterDeck {};

TEST_F(FilterSection, FollowingKnobsAreInertAndTheChipSetsBoth) {
    make(ResonatorPanelFace::chainEditor);
    ExcitationFilterSection* f = panel->filterSection();
    ASSERT_NE(f, nullptr);
    // The default patch follows: both knobs inert, the chip reads FOLLOW, the readouts empty.
    EXPECT_EQ(f->followChip()->text(), "FOLLOW");
    EXPECT_FALSE(f->cutoff()->isEnabled());
    EXPECT_FALSE(f->resonance()->isEnabled());
    EXPECT_EQ(f->cutoff()->model().readoutText(), "");

    // The knobs are disabled, so their positions are set through the model's inputs, without
    // onChange. After the chip's click these positions count: 0.5302746 on the cutoff knob reads
    // back as 800 Hz and 0.3 on the resonance knob as 30%.
    f->cutoff()->model().inputs().setValue(0.5302746f);
    f->resonance()->model().inputs().setValue(0.3f);
    click(f->followChip());
    EXPECT_EQ(f->followChip()->text(), "SET");
    EXPECT_TRUE(f->cutoff()->isEnabled());
    EXPECT_NEAR(orve_get_excitation_cutoff_hz(real.h()), 800.0f, 0.5f);
    EXPECT_NEAR(orve_get_excitation_resonance(real.h()), 0.3f, 1e-6f);
    EXPECT_NEAR(facade->patch().params.get().excitationCutoffHz, 800.0f, 0.5f);
    EXPECT_EQ(f->resonance()->model().readoutText(), "30%");
    Pic::save(KitPictures::widget(f, 0), "-set");

    // Back to following: the patch follows again.
    click(f->followChip());
    // A value of -1 in both fields marks following. One click on the chip writes the pair, so
    // cutoff and resonance never differ in this test about who drives them.
    EXPECT_EQ(facade->patch().params.get().excitationCutoffHz, -1.0f);
    EXPECT_EQ(facade->patch().params.get().excitationResonance, -1.0f);
    EXPECT_FALSE(f->cutoff()->isEnabled());
}

} // namespace
