// The exciter editor cover over a hero stand-in, driven as the studio layout drives it, over a real
// facade (real engine, the fake plug-in behind the port): hidden it lets clicks through and has no
// Escape catcher; showing, Escape and "Done" close it once; an attack edit in the cover's panel
// reaches the patch and the engine, and the layout's own panel shows it after the close.
#include "KitEvents.h"
#include "KitPictures.h"
#include "KitTestApp.h"

#include "model/FakePluginPort.h"
#include "model/RealEngine.h"

#include "kit/ExciterChainBadge.h"
#include "kit/ExciterContourGraphic.h"
#include "kit/OrvaneKnob.h"
#include "kit/OrvaneFader.h"
#include "kit/OrvaneNumericField.h"
#include "panels/resonator/QvExciterEditorCover.h"
#include "panels/resonator/ResonatorFaceWidgets.h"
#include "kit/QvFitToHeight.h"
#include "kit/QvKeyCatchers.h"
#include "kit/ViewEnvironment.h"
#include "model/QvExciterEditorState.h"
#include "model/QvEngineFacade.h"
#include "model/QvParamStore.h"

#include "OrvaneKit/KnobCurves.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace MirelumeTest;
using namespace MirelumeApp;
namespace Ev = MirelumeTest::KitEvents;
namespace Pic = MirelumeTest::KitPictures;

// The visualizer area beneath the cover: paints a gradient, counts presses and keys.
class Hero final : public QWidget {
public:
    explicit Hero(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }
    int presses = 0;
    std::vector<int> keys;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QLinearGradient g(0, 0, width(), height());
        g.setColorAt(0, QColor(30, 60, 110));
        g.setColorAt(1, QColor(120, 40, 90));
        p.fillRect(rect(), g);
    }
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void keyPressEvent(QKeyEvent* e) override { keys.push_back(e->key()); }
};

class ExciterEditorCover : public ::testing::Test {
protected:
    ExciterEditorCover() {
        kitApp();
        QvEngineFacade::Services services;
        services.port = &port;
        services.editorPrefs = foundation::PreferenceSuite::inMemory("editor");
        services.standardPrefs = foundation::PreferenceSuite::inMemory("standard");
        facade = QvEngineFacade::make(
            real.h(), port.plugin(), store, 48000.0, 512,
            [this](int i) {
                return std::pair<double, double>(port.paramMin(static_cast<unsigned>(i)),
                                                 port.paramMax(static_cast<unsigned>(i)));
            },
            [this](int i) { return port.paramDefault(static_cast<unsigned>(i)); }, services);

        window = std::make_unique<QWidget>();
        // As high as the cover needs for the whole panel at half size or more (the fit's floor).
        window->resize(900, 420);
        hero = new Hero(window.get());
        hero->setGeometry(260, 0, 640, 420);
        // The studio layout's own exciter panel, beside the hero.
        ResonatorPanelInputs own;
        own.engine = &facade->engine();
        own.patch = &facade->patch();
        own.face = ResonatorPanelFace::simple;
        layoutPanel = new ResonatorPanel(own, window.get());
        layoutPanel->setGeometry(0, 0, 250, 420);
        cover = new QvExciterEditorCover(
            facade, state.showingEditor, state.openToken,
            [this] {
                ++dones;
                apply(state.closed());
            },
            window.get());
        cover->setGeometry(hero->geometry().adjusted(16, 16, -16, -16));
        window->show();
        window->activateWindow();
        hero->setFocus();
        QApplication::processEvents();
    }
    ~ExciterEditorCover() override {
        window.reset();
        QApplication::processEvents();
    }

    // The owner's one state, handed to the cover and to its own panel.
    void apply(QvExciterEditorState next) {
        state = next;
        cover->setShowing(state.showingEditor);
        cover->setOpenToken(state.openToken);
        ResonatorPanelInputs own = layoutPanel->inputs();
        own.reseedToken = state.reseedToken;
        layoutPanel->setInputs(own);
        QApplication::processEvents();
    }

    QWindow* qwindow() const { return window->windowHandle(); }
    bool hasCatcher() const {
        return cover->findChild<QvEscapeKeyCatcher*>(QStringLiteral("qv-exciter-editor-escape")) != nullptr;
    }
    // A point of a widget inside the cover's scaled panel, in window coordinates.
    QPointF shown(QWidget* inPanel, QPointF local) const {
        const QPointF inPanelPoint = inPanel->mapTo(cover->panel(), local);
        const QPointF scene = cover->fit()->proxy()->mapToScene(inPanelPoint);
        QGraphicsView* view = cover->fit()->view();
        return view->viewport()->mapTo(window.get(), QPointF(view->mapFromScene(scene)));
    }

    RealEngine real;
    FakePluginPort port;
    std::shared_ptr<QvParamStore> store = std::make_shared<QvParamStore>();
    std::shared_ptr<QvEngineFacade> facade;
    QvExciterEditorState state;
    int dones = 0;
    std::unique_ptr<QWidget> window;
    Hero* hero = nullptr;
    ResonatorPanel* layoutPanel = nullptr;
    QvExciterEditorCover* cover = nullptr;
};

TEST_F(ExciterEditorCover, HiddenItLetsClicksThrough) {
    const QPointF middle = Ev::centreInWindow(hero);
    EXPECT_FALSE(cover->isVisible());
    EXPECT_EQ(cover->opacity(), 0.0);
    EXPECT_FALSE(hasCatcher());
    EXPECT_EQ(cover->objectName(), "qv-exciter-editor");
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(cover);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->state().invisible);
    Ev::press(qwindow(), middle);
    Ev::release(qwindow(), middle);
    EXPECT_EQ(hero->presses, 1);
    // Escape goes to the focused hero.
    Ev::key(qwindow(), Qt::Key_Escape);
    EXPECT_EQ(hero->keys, std::vector<int>{Qt::Key_Escape});
    EXPECT_EQ(dones, 0);

    apply(state.opened());
    EXPECT_TRUE(cover->isVisible());
    EXPECT_EQ(cover->opacity(), 1.0);
    EXPECT_TRUE(hasCatcher());
    EXPECT_FALSE(a->state().invisible);
    Ev::press(qwindow(), middle);
    Ev::release(qwindow(), middle);
    EXPECT_EQ(hero->presses, 1);
}

TEST_F(ExciterEditorCover, EscapeClosesOnce) {
    apply(state.opened());
    ASSERT_TRUE(cover->escapeCatcher()->active());
    Ev::key(qwindow(), Qt::Key_Escape);
    EXPECT_EQ(dones, 1);
    EXPECT_FALSE(cover->isShowing());
    EXPECT_EQ(state, (QvExciterEditorState{false, false, 1, 1}));
    EXPECT_FALSE(hasCatcher());
    // The second press finds no catcher: it reaches the hero.
    hero->keys.clear();
    Ev::key(qwindow(), Qt::Key_Escape);
    EXPECT_EQ(dones, 1);
    EXPECT_EQ(hero->keys, std::vector<int>{Qt::Key_Escape});
    EXPECT_EQ(state.reseedToken, 1);
}

TEST_F(ExciterEditorCover, TheHostedPanel) {
    ResonatorPanel* panel = cover->panel();
    const ResonatorPanelInputs& in = panel->inputs();
    EXPECT_EQ(in.engine, &facade->engine());
    EXPECT_EQ(in.patch, &facade->patch());
    EXPECT_EQ(in.loadToken, facade->loadToken.get());
    EXPECT_TRUE(in.showLevel);
    EXPECT_FALSE(in.usesRefinedStudio);
    EXPECT_TRUE(in.spreadsKnobs);
    EXPECT_FALSE(in.allowsWideLayout);
    EXPECT_TRUE(in.usesFlatExciterPicker);
    EXPECT_EQ(in.face, ResonatorPanelFace::chainEditor);
    EXPECT_FALSE(in.onEditExciter);
    EXPECT_FALSE(in.isExciterEditing);
    EXPECT_TRUE(in.onChainDone);
    EXPECT_EQ(in.reseedToken, state.openToken);
    EXPECT_TRUE(in.showsDesktopExciterFrontEnd);
    EXPECT_FALSE(in.splitsCompactArm);
    EXPECT_EQ(in.vocalLink, nullptr);

    // The default patch's exciter, through the kit curves.
    const ResonatorPanelViewState& s = panel->state();
    EXPECT_FLOAT_EQ(s.exciterDelayKnob, 0.0f);
    EXPECT_FLOAT_EQ(s.exciterAttackKnob, 0.08357162f);
    EXPECT_FLOAT_EQ(s.exciterDecayKnob, 0.51241452f);
    EXPECT_FLOAT_EQ(s.exciterSustainKnob, 1.0f);
    EXPECT_FLOAT_EQ(s.exciterReleaseKnob, 0.25620726f);
    EXPECT_FLOAT_EQ(s.exciterSpreadKnob, 0.0f);
    EXPECT_FLOAT_EQ(s.exciterMixKnob, 0.0f);
    EXPECT_FLOAT_EQ(s.exciterSlotBFriction, 0.5f);
    EXPECT_FLOAT_EQ(s.exciterSlotBHardness, 0.5f);
    EXPECT_FLOAT_EQ(s.voiceWidthKnob, 1.0f);
    EXPECT_EQ(panel->contour()->readoutText(ExciterContourStage::attack), "A 2ms");

    // Fitted into the cover inside its 12-point padding, and told that width.
    apply(state.opened());
    EXPECT_EQ(cover->fit()->geometry(), cover->rect().adjusted(12, 12, -12, -12));
    EXPECT_EQ(ViewEnvironment::get(panel, Env::orvanePanelWidth),
              std::optional<double>(cover->fit()->width()));
    EXPECT_LE(cover->fit()->scaledHeight(), cover->fit()->height() + 0.5);
    EXPECT_DOUBLE_EQ(cover->fit()->contentScale(), panel->width() > cover->fit()->width()
                                                       ? cover->fit()->width() / double(panel->width())
                                                       : 1.0);
    Pic::save(Pic::widget(window.get(), 0));
}

TEST_F(ExciterEditorCover, AnAttackEditReachesThePatchTheEngineAndTheLayoutPanel) {
    // A sustained front end on slot A, so that the envelope card is live.
    facade->patch().edit([](OrvaneKit::OrvanePresetParams& p) { p.exciterSlotAKind = 9; });
    const int rereadsBefore = cover->panel()->rereads();
    apply(state.opened());
    EXPECT_EQ(cover->panel()->rereads(), rereadsBefore + 1); // a new open token: re-read
    // The panel is taller than the cover: it is shown scaled down.
    ASSERT_LT(cover->fit()->contentScale(), 0.9);

    // Drag the attack handle to the right through the scaled panel.
    ExciterContourGraphic* contour = cover->panel()->contour();
    const QPointF handle = contour->handlePosition(ExciterContourHandle::attack);
    const double plot = contour->width() * 0.2;
    Ev::press(qwindow(), shown(contour, handle + QPointF(0, 1)));
    Ev::move(qwindow(), shown(contour, handle + QPointF(plot * 0.25, 1)));
    Ev::move(qwindow(), shown(contour, handle + QPointF(plot * 0.5, 1)));
    Ev::release(qwindow(), shown(contour, handle + QPointF(plot * 0.5, 1)));
    const float knob = cover->panel()->state().exciterAttackKnob;
    EXPECT_NEAR(knob, 0.08357162f + 0.5f, 0.03f);
    const float seconds = facade->patch().params.get().exciterAttack;
    EXPECT_FLOAT_EQ(seconds, OrvaneKit::exciterAttackSeconds(knob));
    real.render(1);
    EXPECT_NEAR(orve_get_exciter_attack(real.h()), seconds, 1e-6f);
    // The layout's own panel still shows the old attack until the cover closes.
    EXPECT_FLOAT_EQ(layoutPanel->state().exciterAttackKnob, 0.08357162f);

    // "DONE" (through the scaled panel) closes; the reseed makes the layout's panel re-read.
    ASSERT_NE(layoutPanel->exciterPicker(), nullptr);
    QAbstractButton* doneButton = cover->panel()->doneButton();
    ASSERT_NE(doneButton, nullptr);
    const QPointF donePoint = shown(doneButton, QRectF(doneButton->rect()).center());
    Ev::press(qwindow(), donePoint);
    Ev::release(qwindow(), donePoint);
    EXPECT_EQ(dones, 1);
    EXPECT_FALSE(cover->isShowing());
    EXPECT_EQ(state.reseedToken, 1);
    EXPECT_FLOAT_EQ(layoutPanel->state().exciterAttackKnob, knob);
    // Its exciter row now shows the chain badge, naming the envelope.
    ASSERT_NE(layoutPanel->chainBadge(), nullptr);
    EXPECT_EQ(layoutPanel->exciterPicker(), nullptr);
    EXPECT_TRUE(layoutPanel->chainBadge()->toolTip().endsWith(" · Env"))
        << layoutPanel->chainBadge()->toolTip().toStdString();
}

TEST_F(ExciterEditorCover, TheScaledKnobsTakeScrollSteps) {
    // Hidden (never shown, or closed again), its knobs take no scroll steps.
    for (int round = 0; round < 2; ++round) {
        if (round == 1) {
            apply(state.opened());
            apply(state.closed());
        }
        OrvaneKnob* attack = cover->panel()->envelopeKnob(1);
        Ev::wheelLines(qwindow(), shown(attack, QRectF(attack->rect()).center()), 3);
        EXPECT_FLOAT_EQ(facade->patch().params.get().exciterAttack, 0.002f);
    }
    apply(state.opened());
    // A wheel step over the scaled ATTACK knob reaches it through the pointer registry.
    OrvaneKnob* attack = cover->panel()->envelopeKnob(1);
    ASSERT_EQ(attack->model().inputs().label, "ATTACK");
    const float before = facade->patch().params.get().exciterAttack;
    EXPECT_TRUE(Ev::wheelLines(qwindow(), shown(attack, QRectF(attack->rect()).center()), 3));
    const float after = facade->patch().params.get().exciterAttack;
    EXPECT_GT(after, before);
    EXPECT_FLOAT_EQ(cover->panel()->state().exciterAttackKnob, OrvaneKit::exciterAttackNormalized(after));
    EXPECT_EQ(hero->presses, 0);
}

TEST_F(ExciterEditorCover, TheModulationEditorClosesTheCoverWithAReseed) {
    apply(state.opened());
    const int rereads = layoutPanel->rereads();
    apply(state.modEditorOpened());
    EXPECT_FALSE(cover->isShowing());
    EXPECT_FALSE(hasCatcher());
    EXPECT_TRUE(state.showingMod);
    EXPECT_EQ(layoutPanel->rereads(), rereads + 1);
    // Opening again re-reads the cover's panel and clears the modulation editor.
    const int coverRereads = cover->panel()->rereads();
    apply(state.opened());
    EXPECT_FALSE(state.showingMod);
    EXPECT_EQ(cover->panel()->rereads(), coverRereads + 1);
    // An open while showing changes nothing.
    apply(state.opened());
    EXPECT_EQ(cover->panel()->rereads(), coverRereads + 1);
}

TEST_F(ExciterEditorCover, TheFacadesLoadTokenReseedsThePanel) {
    const int rereads = cover->panel()->rereads();
    facade->patch().edit([](OrvaneKit::OrvanePresetParams& p) { p.exciterAttack = 1.0f; });
    facade->loadToken.set(facade->loadToken.get() + 1);
    EXPECT_EQ(cover->panel()->rereads(), rereads + 1);
    EXPECT_EQ(cover->panel()->contour()->readoutText(ExciterContourStage::attack), "A 1.00s");
}

} // namespace

namespace {

TEST_F(ExciterEditorCover, MadeShowingBeforeItsWindowIsShown) {
    QWidget other;
    other.resize(500, 300);
    int closes = 0;
    auto* early = new QvExciterEditorCover(
        facade, true, 1, [&closes] { ++closes; }, &other);
    early->setGeometry(10, 10, 480, 280);
    EXPECT_FALSE(early->escapeCatcher()->active()); // no window yet
    other.show();
    QApplication::processEvents();
    EXPECT_TRUE(early->escapeCatcher()->active());
    Ev::key(other.windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(dones, 0); // the other window's cover is not involved
}

} // namespace
