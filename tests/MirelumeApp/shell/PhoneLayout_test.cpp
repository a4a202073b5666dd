// The compact paged layout inside the studio layout, on Qt's offscreen platform over a real facade
// and engine: the frames at the compact size and after a resize, the tab row and page switches by
// clicks through the window (new panels each time, the layout's stores throughout), the particles
// page's mix reaching the studio layout, and the FX pair's two arrangements. Pictures go to the
// build tree's pictures/ folder.
#include "ShellFixture.h"

#include "KitEvents.h"
#include "KitPictures.h"

#include "autoplay/AutoConfigContent.h"
#include "kit/OrvaneKnob.h"
#include "panels/effects/BloomBus.h"
#include "panels/effects/DelayPanel.h"
#include "panels/resonator/ResonatorPanel.h"
#include "panels/effects/ReverbTailPanel.h"
#include "panels/buffer/BufferWaveformView.h"
#include "panels/particles/CloudControls.h"
#include "gliss/GlissStrip.h"
#include "shell/PhoneLayout.h"
#include "shell/QvEditorRootView.h"
#include "shell/QvFullArrangement.h"
#include "shell/QvStudioLayoutV2.h"

#include <QPointer>
#include <QScrollArea>
#include <QTest>

#include <string>

namespace MirelumeTest {
namespace {

using namespace MirelumeApp;
namespace Ev = KitEvents;

// Opens the editor at a size that selects the compact layout, then checks its frames, its tab row
// and the panels of the page shown. The fixture's open() sets the root view on which the other
// helpers depend, so it comes first in each test. Clicks travel through the window to a tab, the
// layout replaces the page, and the tests compare the new panels' inputs with the stores of the
// studio layout's model. Those stores outlive the pages, which is how a value set on one page
// reaches the next one or the full arrangement. Two tests also build a layout or an FX pair
// directly, to reach cases the opened editor does not offer.
class CompactLayout : public ShellTest {
protected:
    PhoneLayout& open(QSize size = {999, 760}) {
        make().open(nullptr);
        root = controller->rootView();
        root->resize(size);
        root->show();
        QApplication::processEvents();
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this
        // function has to return a reference.
        EXPECT_EQ(layout().mode(), QvLayoutMode::compact);
        return compact();
    }
    QvStudioLayoutV2& layout() const { return *root->studioLayout(); }
    QvStudioLayoutModel& model() const { return layout().model(); }
    // Dereferences the layout's pointer unchecked, so it is for use while the layout is in compact
    // mode.
    PhoneLayout& compact() const { return *layout().compact(); }
    // The widget's frame in the studio layout's coordinates, however deep it is nested, so that
    // frames of different parents can be compared.
    QRect inLayout(const QWidget* w) const { return {w->mapTo(&layout(), QPoint(0, 0)), w->size()}; }
    // Presses and releases at the centre of the tab for the page, then lets the switch happen.
    // Panels fetched before the call may be gone afterwards, so tests fetch them again.
    void clickTab(PhonePage page) {
        for (PhoneTabButton* tab : compact().tabs()) {
            if (tab->page() != page) continue;
            const QPointF at = Ev::centreInWindow(tab);
            Ev::press(Ev::windowOf(tab), at);
            Ev::release(Ev::windowOf(tab), at);
            QApplication::processEvents();
            return;
        }
        // A page without a tab marks the test as failed but does not stop it. The tests therefore
        // assert on the panel they need right after the click.
        ADD_FAILURE() << "no tab " << label(page);
    }
    // Joins the tab titles with spaces and puts a star behind the current one, so one string
    // checks titles, order and selection together.
    std::string tabText() const {
        std::string text;
        for (const PhoneTabButton* tab : compact().tabs())
            text += (text.empty() ? "" : " ") + tab->text().toStdString() + (tab->isCurrent() ? "*" : "");
        return text;
    }
    void picture(const QString& suffix) { KitPictures::save(grab(root), suffix); }

    QvEditorRootView* root = nullptr;
};

TEST_F(CompactLayout, FramesAtTheCompactSizeAndEveryExtraPointToThePages) {
    PhoneLayout& c = open();
    ASSERT_NE(c.hero(), nullptr);
    EXPECT_EQ(c.hero(), layout().hero()) << "the layout's one hero, lent";
    // Margins and gaps are 6 points. The width is 999 - 2 × 6 = 987, and from the top 6 + 240 + 6
    // = 252 starts the pages, 252 + 392 + 6 = 650 starts the strip, and 650 + 104 + 6 = 760 fills
    // the height.
    EXPECT_EQ(inLayout(c.strip()), QRect(6, 650, 987, 104));
    EXPECT_EQ(inLayout(c.hero()), QRect(6, 6, 987, 240));
    EXPECT_EQ(inLayout(c.pagedArea()), QRect(6, 252, 987, 392));
    EXPECT_EQ(tabText(), "ORVANE* PARTICLES HEADS FX");
    EXPECT_EQ(c.page(), PhonePage::resonator);
    ASSERT_NE(c.resonator(), nullptr);
    EXPECT_TRUE(c.resonator()->inputs().splitsCompactArm);
    EXPECT_EQ(c.resonator()->inputs().face, ResonatorPanelFace::automatic);

    root->resize(999, 900);
    QApplication::processEvents();
    // The window grew by 900 - 760 = 140 points. The strip keeps its height and moves down by that
    // much, the hero stays at 240, and the pages take the whole gain.
    EXPECT_EQ(inLayout(c.strip()), QRect(6, 790, 987, 104));
    EXPECT_EQ(c.hero()->height(), 240);
    EXPECT_EQ(c.pagedArea()->height(), 392 + 140);
}

TEST_F(CompactLayout, TabsBuildFreshPanelsOverTheLayoutsStores) {
    PhoneLayout& c = open();
    picture("compact-orvane-999x760");
    clickTab(PhonePage::particles);
    ASSERT_EQ(c.page(), PhonePage::particles);
    EXPECT_EQ(tabText(), "ORVANE PARTICLES* HEADS FX");
    // The accessor of a page that is not shown gives null, so it also tells that the old panel has
    // left the layout.
    EXPECT_EQ(c.resonator(), nullptr);
    ASSERT_NE(c.particles(), nullptr);
    ASSERT_NE(c.waveform(), nullptr);
    // A reference into the panel's inputs, good only until the next tab click replaces the panel.
    const auto& in = c.particles()->inputs();
    EXPECT_EQ(in.section, CloudSection::cloud);
    EXPECT_EQ(in.engineSelectorStyle, CloudEngineSelectorStyle::menu);
    EXPECT_EQ(in.mixPlacement, CloudMixPlacement::motionKnob);
    EXPECT_EQ(in.selectableEngineModes, (std::vector<std::int64_t>{0, 1, 2}));
    // Compares addresses, not values: the panel has to work on the model's own store, or the
    // choice would be lost when the page is rebuilt.
    EXPECT_EQ(in.engineModeStore, &model().engineModeStore);
    EXPECT_EQ(in.clockStore, &model().clockStore);
    EXPECT_EQ(c.waveform()->inputs().bins, 192);
    EXPECT_FALSE(c.waveform()->inputs().showsTapeRow);
    picture("compact-particles-999x760");
    // QPointer turns null when the widget is destroyed, which makes the check after the next click
    // possible. A plain pointer would dangle there.
    QPointer<CloudControls> oldParticles = c.particles();
    QPointer<BufferWaveformView> oldWave = c.waveform();

    clickTab(PhonePage::heads);
    ASSERT_EQ(c.page(), PhonePage::heads);
    ASSERT_NE(c.heads(), nullptr);
    EXPECT_EQ(c.heads()->inputs().section, CloudSection::heads);
    EXPECT_EQ(c.heads()->inputs().engineSelectorStyle, CloudEngineSelectorStyle::pills);
    EXPECT_FALSE(c.heads()->inputs().mix.has_value());
    EXPECT_EQ(c.heads()->inputs().stretchLockStore, &model().stretchLockStore);
    EXPECT_TRUE(oldParticles.isNull() && oldWave.isNull()) << "the old page's panels are gone";
    picture("compact-heads-999x760");

    clickTab(PhonePage::particles);
    ASSERT_NE(c.particles(), nullptr);
    EXPECT_EQ(c.particles()->inputs().sharedSizeStore, &model().sharedSizeStore);

    clickTab(PhonePage::fx);
    ASSERT_NE(c.fxPair(), nullptr);
    ASSERT_NE(c.bloom(), nullptr);
    // QRect::bottom() is the last row inside the rectangle, top + height - 1, so strictly greater
    // means that the two do not share a row.
    EXPECT_GT(inLayout(c.bloom()).top(), inLayout(c.fxPair()).bottom()) << "the bus below the pair";
    picture("compact-fx-999x760");
}

TEST_F(CompactLayout, ParticlesPageMixIsTheStudioLayoutsMix) {
    PhoneLayout& c = open();
    clickTab(PhonePage::particles);
    ASSERT_NE(c.particles(), nullptr);
    ASSERT_TRUE(c.particles()->inputs().mix.has_value());
    // Sets the value through the binding the panel was given, as its knob would, and not through
    // the model directly.
    c.particles()->inputs().mix->set(0.3f);
    EXPECT_FLOAT_EQ(model().mix.get(), 0.3f);

    // Widening to 1280 leaves compact mode. From here the test reads the full arrangement and no
    // longer uses the compact layout it got from open().
    root->resize(1280, 760);
    QApplication::processEvents();
    ASSERT_EQ(layout().mode(), QvLayoutMode::full);
    ASSERT_NE(layout().arrangement(), nullptr);
    const auto& full = layout().arrangement()->particlesMain()->inputs();
    ASSERT_TRUE(full.mix.has_value());
    EXPECT_FLOAT_EQ(full.mix->get(), 0.3f);
}

TEST_F(CompactLayout, PagesFollowFreezeAndHeadPositions) {
    PhoneLayout& c = open();
    clickTab(PhonePage::heads);
    ASSERT_NE(c.heads(), nullptr);
    EXPECT_FALSE(c.heads()->inputs().frozen);
    controller->facade()->setFreeze(true);
    // Checked with no event processing in between, so the freeze has to reach the panel within the
    // setFreeze call itself.
    EXPECT_TRUE(c.heads()->inputs().frozen);
    // Three different positions, so a card that took its neighbour's value would show: index 1 has
    // to read 0.25.
    model().headPos.set({0.5f, 0.25f, 0.125f});
    ASSERT_NE(c.heads()->headCard(1), nullptr);
    EXPECT_FLOAT_EQ(c.heads()->headCard(1)->knob(HeadKnob::position)->model().value(), 0.25f);
    clickTab(PhonePage::particles);
    ASSERT_NE(c.particles(), nullptr);
    EXPECT_TRUE(c.particles()->inputs().frozen) << "a new page starts from the current freeze";
    controller->facade()->setFreeze(false);
    EXPECT_FALSE(c.particles()->inputs().frozen);
}

TEST_F(CompactLayout, OfferedPagesWithoutTheShownOneMarkNoTabAndSeqHoldsTheAutoConfiguration) {
    open();
    // A reference to the inputs of the layout in the editor. The loop copies them, so the layouts
    // built there work over the same engine and stores.
    const PhoneLayoutInputs& studio = compact().inputs();
    struct Case {
        std::vector<PhonePage> pages;
        std::string tabs;
    };
    for (const Case& c : {Case{{}, ""}, Case{{PhonePage::heads, PhonePage::seq}, "HEADS SEQ"}}) {
        PhoneLayoutInputs in = studio;
        // The hero is a single widget lent to the editor's own compact layout, so a second layout
        // must not take it as well.
        in.desktopHero = nullptr;
        in.pages = c.pages;
        PhoneLayout phone(std::move(in));
        phone.resize(999, 760);
        phone.show();
        QApplication::processEvents();
        std::string tabs;
        for (const PhoneTabButton* tab : phone.tabs())
            tabs += (tabs.empty() ? "" : " ") + tab->text().toStdString() + (tab->isCurrent() ? "*" : "");
        // Neither expected string has a star: the page shown is not among those offered, so no tab
        // may be marked as current.
        EXPECT_EQ(tabs, c.tabs);
        EXPECT_EQ(phone.page(), PhonePage::resonator);
        EXPECT_NE(phone.resonator(), nullptr) << "the ORVANE page still shows below the tab row";
        // With no pages there is no tab to click, and tabs()[1] below would read past the end.
        if (c.pages.empty()) continue;
        // Index 1 is SEQ, the second page offered. Clicking it moves the layout from a page
        // outside the list to one inside it.
        phone.tabs()[1]->click();
        QApplication::processEvents();
        ASSERT_NE(phone.autoConfig(), nullptr);
        EXPECT_EQ(phone.resonator(), nullptr);
        EXPECT_EQ(phone.autoConfig()->arrangement(), AutoConfigContent::Layout::stacked);
        EXPECT_NE(phone.autoConfig()->movement(), nullptr) << "with the movement section";
        EXPECT_NE(phone.autoConfig()->modeSelector(), nullptr) << "with the mode picker";
        EXPECT_EQ(phone.autoConfig()->x(), 8);
        EXPECT_EQ(phone.autoConfig()->y(), 6);
        EXPECT_EQ(phone.strip()->height(), 104);
    }
}

TEST_F(CompactLayout, ANewLoadTokenReachesTheShownPanels) {
    PhoneLayout& c = open();
    clickTab(PhonePage::fx);
    ASSERT_NE(c.reverb(), nullptr);
    auto& token = controller->facade()->loadToken;
    // One more than the current token, so setting it is a change that the panels have to notice.
    const std::int64_t next = token.get() + 1;
    token.set(next);
    QApplication::processEvents();
    EXPECT_EQ(c.inputs().loadToken, next);
    EXPECT_EQ(c.reverb()->inputs().loadToken, next);
    EXPECT_EQ(c.delay()->inputs().loadToken, next);
    EXPECT_EQ(c.bloom()->inputs().loadToken, next);
    clickTab(PhonePage::particles);
    ASSERT_NE(c.particles(), nullptr);
    // This panel did not exist when the token was set, so it can have it only from the layout's
    // current inputs.
    EXPECT_EQ(c.particles()->inputs().loadToken, next) << "a page built later starts from it";
    EXPECT_EQ(c.waveform()->inputs().loadToken, next);
}

TEST_F(CompactLayout, FxPairStandsSideBySideFromTwoLeastWidthsAndTheSpacing) {
    open();
    auto& facade = *controller->facade();
    // Two panels of at least 300 and a gap of 8 need 300 + 8 + 300 = 608 points, so 607 is the
    // widest stacked case and 608 the narrowest side by side.
    for (const int width : {607, 608}) {
        auto* reverb =
            new ReverbTailPanel({&facade.engine(), &facade.patch(), facade.loadToken.get(), false});
        auto* delay = new DelayPanel({&facade.engine(), &facade.patch(), facade.loadToken.get(), false});
        PhoneFxPair pair(reverb, delay);
        pair.resize(width, 1200);
        pair.show();
        QApplication::processEvents();
        if (width == 607) {
            EXPECT_EQ(pair.arrangement(), PhoneFxArrangement::stacked);
            // Greater or equal, since y + height is the first row below the reverb panel. The
            // check allows a gap of any size but no overlap.
            EXPECT_GE(delay->y(), reverb->y() + reverb->height()) << "reverb above delay";
        } else {
            EXPECT_EQ(pair.arrangement(), PhoneFxArrangement::sideBySide);
            EXPECT_EQ(reverb->y(), delay->y()) << "tops level";
            EXPECT_GE(delay->x(), reverb->x() + reverb->width() + 8);
            EXPECT_GE(reverb->width(), 300);
            EXPECT_GE(delay->width(), 300);
        }
    }
    // The same in the layout, sized directly (the editor's window is never this narrow): at 600
    // points wide the page offers too little, at 700 enough, and narrowing again stacks them.
    for (const int width : {600, 700, 600}) {
        // The page area is 12 points narrower than the layout, so 600 leaves 588, below the 608
        // needed, and 700 leaves 688, which is enough. The second 600 shows that the pair also
        // goes back to stacking.
        layout().resize(width, 760);
        QApplication::processEvents();
        ASSERT_EQ(layout().mode(), QvLayoutMode::compact);
        clickTab(PhonePage::fx);
        ASSERT_NE(compact().fxPair(), nullptr);
        EXPECT_EQ(compact().fxPair()->arrangement(),
                  width == 600 ? PhoneFxArrangement::stacked : PhoneFxArrangement::sideBySide);
        KitPictures::save(grab(&layout()), QStringLiteral("compact-fx-%1x760").arg(width));
    }
}

} // namespace
} // namespace MirelumeTest
