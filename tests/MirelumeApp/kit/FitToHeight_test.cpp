// Fit-to-height on Qt: a synthetic flow content (cells wrapping at the laid-out width) in slots of
// several heights — the laid-out width, the scale, the height as shown, the panel width handed to
// the content, clicks reaching the scaled cells — and pictures of the three fits.
#include "KitFixture.h"
#include "KitPictures.h"

#include "kit/QvFitToHeight.h"
#include "kit/ViewEnvironment.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

#include <cmath>
#include <vector>

namespace {

using namespace MirelumeTest;
using namespace MirelumeApp;
namespace Ev = MirelumeTest::KitEvents;
namespace Pic = MirelumeTest::KitPictures;

class Cell final : public QWidget {
public:
    Cell(int index, QWidget* parent) : QWidget(parent), index_(index) {}
    int clicks = 0;
    QPointF lastPress;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor::fromHsv((index_ * 29) % 360, 120, 200));
        p.setPen(QPen(ovColorBorder(), 2));
        p.drawRoundedRect(QRectF(rect()).adjusted(4, 4, -4, -4), 8, 8);
        p.setPen(Qt::black);
        p.drawText(rect(), Qt::AlignCenter, QString::number(index_));
    }
    void mousePressEvent(QMouseEvent* e) override {
        ++clicks;
        lastPress = e->position();
    }

private:
    static QColor ovColorBorder() { return QColor(40, 40, 40); }
    int index_;
};

// N cells of CW × CH, as many per row as fit the width.
class FlowContent final : public QWidget {
public:
    FlowContent(int count, int cellWidth, int cellHeight) : cw_(cellWidth), ch_(cellHeight) {
        for (int i = 0; i < count; ++i) cells.push_back(new Cell(i, this));
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    std::vector<Cell*> cells;
    int heightForWidth(int width) const override {
        const int perRow = std::max(1, width / cw_);
        const int rows = (static_cast<int>(cells.size()) + perRow - 1) / perRow;
        return rows * ch_;
    }
    bool hasHeightForWidth() const override { return true; }
    QSize sizeHint() const override { return {cw_ * 4, heightForWidth(cw_ * 4)}; }

protected:
    void resizeEvent(QResizeEvent*) override {
        const int perRow = std::max(1, width() / cw_);
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const int index = static_cast<int>(i);
            cells[i]->setGeometry((index % perRow) * cw_, (index / perRow) * ch_, cw_, ch_);
        }
    }

private:
    int cw_, ch_;
};

class FitToHeight : public KitWindowTest {
protected:
    QvFitToHeight* fit(int slotHeight, FlowContent** content = nullptr) {
        window->resize(440, 340);
        auto* flow = new FlowContent(12, 100, 100);
        auto* f = new QvFitToHeight(flow, window.get());
        f->setGeometry(20, 20, 400, slotHeight);
        f->show();
        if (content) *content = flow;
        return f;
    }
};

TEST_F(FitToHeight, TwelveCellsInSlotsOfSeveralHeights) {
    struct Case {
        int slotHeight;
        int width, height;
        double scale, scaledHeight;
    };
    for (const Case& c : std::vector<Case>{{300, 400, 300, 1.0, 300},
                                           {250, 480, 300, 250.0 / 300.0, 250},
                                           {80, 800, 200, 0.5, 100},
                                           {0, 0, 0, 1.0, 0}}) {
        SCOPED_TRACE(c.slotHeight);
        QvFitToHeight* f = fit(c.slotHeight);
        showWindow();
        EXPECT_EQ(f->laidOutSize(), QSize(c.width, c.height));
        EXPECT_NEAR(f->contentScale(), c.scale, 1e-9);
        EXPECT_NEAR(f->scaledHeight(), c.scaledHeight, 1e-9);
        EXPECT_LE(f->measurements(), 2 * QvPanelFitLayout::kMaximumMeasurements);
        // The content learns the slot's width.
        EXPECT_EQ(ViewEnvironment::get(f->content(), Env::orvanePanelWidth), std::optional<double>(400));
        // Shown across the slot's width, from its top.
        if (c.width > 0) {
            const QRectF shown = f->proxy()->sceneBoundingRect();
            EXPECT_NEAR(shown.left(), 0, 1e-9);
            EXPECT_NEAR(shown.width(), 400, 1e-9);
            EXPECT_NEAR(shown.top(), 0, 1e-9);
            EXPECT_NEAR(shown.height(), c.scaledHeight, 1e-9);
        }
        if (c.slotHeight > 0) Pic::save(Pic::widget(f), QStringLiteral("_%1").arg(c.slotHeight));
        delete f;
    }
}

TEST_F(FitToHeight, AnUnchangedSlotDoesNotSearchAgain) {
    QvFitToHeight* f = fit(250);
    showWindow();
    const long before = f->measurements();
    f->refit();
    // Only the probe: the cached answer stands.
    EXPECT_EQ(f->measurements(), before + 1);
    f->resize(400, 80);
    EXPECT_EQ(f->laidOutSize(), QSize(800, 200));
    EXPECT_GT(f->measurements(), before + 2);
}

TEST_F(FitToHeight, ClicksReachTheScaledCells) {
    FlowContent* flow = nullptr;
    QvFitToHeight* f = fit(250, &flow);
    showWindow();
    for (int index : {0, 5, 11}) {
        SCOPED_TRACE(index);
        Cell* cell = flow->cells[static_cast<std::size_t>(index)];
        // The cell's centre as shown: its place in the content, scaled about the top centre.
        const QPointF inScene =
            f->proxy()->mapToScene(QPointF(cell->geometry().center()) + QPointF(0.5, 0.5));
        const QPointF inWindow = f->view()->viewport()->mapTo(window.get(), f->view()->mapFromScene(inScene));
        Ev::press(qwindow(), inWindow);
        Ev::release(qwindow(), inWindow);
        EXPECT_EQ(cell->clicks, 1);
        EXPECT_NEAR(cell->lastPress.x(), 50, 1.5);
        EXPECT_NEAR(cell->lastPress.y(), 50, 1.5);
    }
}

TEST_F(FitToHeight, AsksForNothingOfItsOwn) {
    auto* f = new QvFitToHeight(new FlowContent(3, 50, 50), window.get());
    EXPECT_EQ(f->sizeHint(), QSize(10, 10));
    EXPECT_DOUBLE_EQ(QvFitToHeight::scale(400, 800), 0.5);
    EXPECT_DOUBLE_EQ(QvFitToHeight::scale(400, 0), 1.0);
}

// The content lives in the proxy's own window, which never hears of the editor's window being
// minimised: the fit hides it then, so the content's views stop what they run only while shown.
TEST_F(FitToHeight, AMinimisedWindowHidesTheContentUntilItIsBack) {
    FlowContent* content = nullptr;
    fit(300, &content);
    showWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return content->isVisible(); }, 10000));

    window->showMinimized();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !content->isVisible(); }, 10000)) << "minimised";

    window->showNormal();
    EXPECT_TRUE(QTest::qWaitFor([&] { return content->isVisible(); }, 10000)) << "restored";
    EXPECT_TRUE(content->cells.front()->isVisible());
}

} // namespace
