// The resonator panel in its three homes, built as the editor builds them: the studio column's
// simple face with the bloom card under it, both wholly inside the column and drawn at nearly full
// size at the default window (small text stays readable); the exciter editor cover over the hero
// with the chain editor face, opened by EDIT or the scripted phase; the compact layout's ORVANE
// page with the automatic face, its groups side by side. Pictures go to the build tree's
// pictures/ folder.
#include "ShellFixture.h"

#include "KitPictures.h"

#include "kit/QvFitToHeight.h"
#include "panels/effects/BloomBus.h"
#include "panels/resonator/QvExciterEditorCover.h"
#include "panels/resonator/ResonatorPanel.h"
#include "panels/resonator/ResonatorFaceWidgets.h"
#include "shell/QvEditorRootView.h"
#include "shell/PhoneLayout.h"
#include "shell/QvFullArrangement.h"
#include "shell/QvStudioLayoutV2.h"

#include <QAbstractButton>
#include <QApplication>

namespace MirelumeTest {
namespace {

using namespace MirelumeApp;

class ResonatorHomes : public ShellTest {
protected:
    QvStudioLayoutV2& open(QSize size) {
        make().open(nullptr);
        root = controller->rootView();
        root->resize(size);
        root->show();
        QApplication::processEvents();
        return *root->studioLayout();
    }
    QvFullArrangement& rows() const { return *root->studioLayout()->arrangement(); }

    QvEditorRootView* root = nullptr;
};

TEST_F(ResonatorHomes, TheSimpleFaceAndTheBloomCardFitTheColumn) {
    struct Case {
        QSize window;
        int columnWidth;
        double smallestScale;
    };
    // At the default window the column's content is shown at nearly full size (it measured 0.89);
    // at the smallest full arrangement, whose column is 268 points high, at a little over half.
    for (const Case& c : {Case{{1280, 760}, 360, 0.85}, Case{{1000, 660}, 296, 0.5}}) {
        SCOPED_TRACE(c.window.width());
        open(c.window);
        QvFitToHeight* column = rows().leftColumn();
        EXPECT_EQ(column->width(), c.columnWidth);
        EXPECT_GE(column->contentScale(), c.smallestScale);
        EXPECT_LE(column->scaledHeight(), column->height() + 0.5);
        ResonatorPanel* panel = rows().resonator();
        EXPECT_EQ(panel->inputs().face, ResonatorPanelFace::simple);
        // The bloom card ends inside the column, below the panel.
        const QRect bloom(rows().bloom()->mapTo(column->content(), QPoint()), rows().bloom()->size());
        EXPECT_GT(bloom.top(), panel->geometry().bottom());
        EXPECT_LE(bloom.bottom() * column->contentScale(), column->height());
        EXPECT_NE(panel->findChild<QAbstractButton*>("qv-exciter-edit"), nullptr);
        EXPECT_NE(panel->findChild<QWidget*>("qv-exciter-picker"), nullptr);
        EXPECT_EQ(panel->exciterRow()->height(), 26);
        KitPictures::save(grab(root), QStringLiteral("-%1x%2").arg(c.window.width()).arg(c.window.height()));
        controller.reset();
        root = nullptr;
        QApplication::processEvents();
    }
}

TEST_F(ResonatorHomes, EditOpensTheCoverWithTheChainEditor) {
    open({1280, 760});
    QvExciterEditorCover* cover = rows().exciterCover();
    EXPECT_FALSE(cover->isShowing());
    ResonatorPanel* panel = rows().resonator();
    panel->editButton()->click();
    QApplication::processEvents();
    ASSERT_TRUE(cover->isShowing());
    EXPECT_EQ(cover->size(), QSize(480, 436));
    EXPECT_TRUE(panel->inputs().isExciterEditing);
    EXPECT_EQ(panel->editButton()->text(), "EDITING");
    auto* done = cover->panel()->findChild<QAbstractButton*>("qv-exciter-editor-done");
    ASSERT_NE(done, nullptr);
    EXPECT_NE(cover->panel()->findChild<QAbstractButton*>("qv-exciter-editor-reset"), nullptr);
    KitPictures::save(grab(root), "-editing");
    done->click();
    QApplication::processEvents();
    EXPECT_FALSE(cover->isShowing());
    EXPECT_EQ(panel->editButton()->text(), "EDIT");
}

TEST_F(ResonatorHomes, TheScriptedPhaseOpensTheChainEditor) {
    scripted = true;
    open({1280, 760});
    phases.send(QvUIScriptPhase::plain(QvUIScriptPhase::Kind::exciterOpen));
    QApplication::processEvents();
    QvExciterEditorCover* cover = rows().exciterCover();
    ASSERT_TRUE(cover->isShowing());
    EXPECT_TRUE(cover->isVisible());
    EXPECT_EQ(cover->panel()->inputs().face, ResonatorPanelFace::chainEditor);
    EXPECT_NE(cover->panel()->findChild<QAbstractButton*>("qv-exciter-editor-done"), nullptr);
    KitPictures::save(grab(root), "-exciter-open");
}

TEST_F(ResonatorHomes, TheCompactLayoutsOrvanePageSplitsTheGroups) {
    open({999, 760});
    ASSERT_EQ(root->studioLayout()->mode(), QvLayoutMode::compact);
    ResonatorPanel* panel = root->studioLayout()->compact()->resonator();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->inputs().face, ResonatorPanelFace::automatic);
    EXPECT_GE(panel->panelWidth(), 600.0);
    EXPECT_TRUE(panel->compactGroupsSplit());
    EXPECT_NE(panel->deck()->stereo(), nullptr);
    EXPECT_EQ(panel->performanceRow()->stereo(), nullptr);
    KitPictures::save(grab(root), "-compact-999x760");
}

} // namespace
} // namespace MirelumeTest
