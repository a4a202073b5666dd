// The texture-mix control on Qt's offscreen platform over a real kit engine and the real patch: its
// row, a drag and a double-click reset delivered through the window, the readout as the fader's
// accessible value, and pictures at 0, 0.4 and 1.
#include "panels/particles/MixControl.h"

#include "kit/OrvaneFader.h"

#include "KitEvents.h"
#include "KitPictures.h"
#include "KitTestApp.h"

#include <foundation/MainQueue.h>

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>

#include <memory>
#include <vector>

using namespace MirelumeApp;
namespace Ev = MirelumeTest::KitEvents;
namespace KP = MirelumeTest::KitPictures;

namespace {

struct MixControlTest : ::testing::Test {
    void SetUp() override {
        MirelumeTest::kitApp();
        window = std::make_unique<QWidget>();
        window->resize(360, 80);
        control = new MixControl(
            engine, [this] { return mix; }, [this](float v) { mix = v; }, patch, true, window.get());
        control->setGeometry(20, 18, 320, OrvaneFader::widgetHeight);
        window->show();
        QApplication::processEvents();
        publications = patch.params.subscribe(
            [this](const OrvaneKit::OrvanePresetParams& p) {
                published.push_back({p.textureMix, engine.textureMix()});
            },
            foundation::SubscribeOptions{.dropFirst = 1});
    }
    void TearDown() override {
        publications.cancel();
        window.reset();
        QApplication::processEvents();
    }
    QWindow* qwindow() const { return window->windowHandle(); }

    foundation::ManualDriver driver;
    OrvaneKit::OrvaneEngine engine{48000, 512};
    OrvaneKit::OrvanePatch patch;
    float mix = 0.4f;
    std::unique_ptr<QWidget> window;
    MixControl* control = nullptr;
    foundation::Subscription publications;
    std::vector<std::pair<float, float>> published; // patch, engine at that moment
};

TEST_F(MixControlTest, RowDragAndResetThroughTheWindow) {
    auto* fader = control->fader();
    EXPECT_EQ(fader->accessibleName(), "Mix");
    EXPECT_EQ(control->readoutLabel()->text(), "40%");
    EXPECT_EQ(control->readoutLabel()->width(), 48);
    EXPECT_EQ(control->findChild<QLabel*>("qv-mix-caption")->text(), "MIX");
    // Caption, fader, readout from left to right, the fader taking the rest.
    EXPECT_LT(control->findChild<QLabel*>("qv-mix-caption")->geometry().right(), fader->geometry().left());
    EXPECT_LT(fader->geometry().right(), control->readoutLabel()->geometry().left());
    EXPECT_EQ(control->readoutLabel()->geometry().right(), control->width() - 1);
    auto* accessible = QAccessible::queryAccessibleInterface(fader);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Value), "40%");

    // A drag to the right: every step writes the mix, the engine, then the patch.
    const QPointF start = Ev::windowPoint(fader, QPointF(fader->width() / 2.0, 22));
    Ev::press(qwindow(), start);
    Ev::move(qwindow(), start + QPointF(40, 0));
    Ev::release(qwindow(), start + QPointF(40, 0));
    EXPECT_GT(mix, 0.4f);
    ASSERT_FALSE(published.empty());
    for (const auto& [inPatch, inEngine] : published) EXPECT_EQ(inPatch, inEngine);
    EXPECT_EQ(published.back().first, mix);
    EXPECT_EQ(control->readoutLabel()->text().toStdString(), MixControlModel::readout(mix));
    EXPECT_EQ(accessible->text(QAccessible::Value).toStdString(), MixControlModel::readout(mix));

    // A double click resets to 0.65 through the same path.
    published.clear();
    Ev::doubleClick(qwindow(), Ev::windowPoint(fader, QPointF(fader->width() / 3.0, 22)), Qt::NoModifier,
                    Qt::LeftButton, 100);
    EXPECT_FLOAT_EQ(mix, 0.65f);
    ASSERT_FALSE(published.empty());
    EXPECT_EQ(published.back(), (std::pair<float, float>{0.65f, 0.65f}));
    EXPECT_FLOAT_EQ(engine.textureMix(), 0.65f);
    EXPECT_EQ(control->readoutLabel()->text(), "65%");
}

TEST_F(MixControlTest, Pictures) {
    for (const float m : {0.0f, 0.4f, 1.0f}) {
        control->model().write(m);
        control->refresh();
        QApplication::processEvents();
        KP::save(KP::widget(control, 12, 2), QStringLiteral("_%1").arg(static_cast<int>(m * 100)));
    }
    EXPECT_EQ(control->readoutLabel()->text(), "PARTICLES");
    control->model().write(0.0f);
    control->refresh();
    EXPECT_EQ(control->readoutLabel()->text(), "ORVANE");
}

} // namespace
