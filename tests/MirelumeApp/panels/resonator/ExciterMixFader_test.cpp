// The exciter mix fader on Qt, hosted as the resonator panel hosts it: presses through the window
// set the blend (a press acts at once, a drag follows, the ends hold), a double click restores the
// default, the axis switches the one layout, and the panel's action reaches the engine. Pictures
// of both axes at 0, 0.35 and 1.
#include "KitPictures.h"
#include "panels/PanelFixture.h"

#include "kit/OvColor.h"
#include "model/OvTheme.h"
#include "panels/resonator/ExciterMixFader.h"

#include <orvane.h>

#include <QAccessible>
#include <QBoxLayout>
#include <QPainter>

#include <vector>

namespace {

using namespace MirelumeTest;
using namespace MirelumeApp;
namespace Ev = MirelumeTest::KitEvents;
namespace Pic = MirelumeTest::KitPictures;

class MixFader : public PanelFixture {
protected:
    ExciterMixFader* make(ExciterMixAxis axis, QRect geometry, float defaultValue = 0.0f) {
        ExciterMixFaderInputs in;
        in.value = [this] { return value; };
        in.setValue = [this](float v) { value = v; };
        in.onChange = [this](float v) { changes.push_back(v); };
        in.defaultValue = defaultValue;
        in.axis = axis;
        return host(new ExciterMixFader(std::move(in), window.get()), geometry);
    }
    // A point on the channel, `along` from its A end, in window coordinates.
    QPointF onChannel(ExciterMixFader* f, double along) const {
        QWidget* c = f->channel();
        const bool flat = f->inputs().axis == ExciterMixAxis::horizontal;
        return Ev::windowPoint(c,
                               flat ? QPointF(along, c->height() / 2.0) : QPointF(c->width() / 2.0, along));
    }

    float value = 0.0f;
    std::vector<float> changes;
};

TEST_F(MixFader, PressesDragsAndTheDoubleClick) {
    ExciterMixFader* f = make(ExciterMixAxis::horizontal, QRect(10, 10, 220, 30), 0.0f);
    ASSERT_EQ(f->channelLength(), 200);
    Ev::press(qwindow(), onChannel(f, 150));
    Ev::release(qwindow(), onChannel(f, 150));
    EXPECT_EQ(value, 0.75f);
    EXPECT_EQ(changes, std::vector<float>{0.75f});
    Ev::press(qwindow(), onChannel(f, 150));
    Ev::release(qwindow(), onChannel(f, 150));
    EXPECT_EQ(changes.size(), 1u);

    // One drag: the press acts, each movement follows, beyond the ends holds 0 and 1.
    Ev::press(qwindow(), onChannel(f, 100));
    EXPECT_EQ(value, 0.5f);
    Ev::move(qwindow(), onChannel(f, -50));
    EXPECT_EQ(value, 0.0f);
    Ev::move(qwindow(), onChannel(f, 260));
    EXPECT_EQ(value, 1.0f);
    Ev::release(qwindow(), onChannel(f, 260));
    EXPECT_EQ(changes, (std::vector<float>{0.75f, 0.5f, 0.0f, 1.0f}));

    // The double click's first press moves to 0; the double click itself finds the default there.
    changes.clear();
    Ev::doubleClick(qwindow(), onChannel(f, 0));
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(changes, std::vector<float>{0.0f});
}

TEST_F(MixFader, DoubleClickRestoresTheDefault) {
    ExciterMixFader* f = make(ExciterMixAxis::vertical, QRect(10, 10, 30, 160), 0.25f);
    const double L = f->channelLength();
    ASSERT_GT(L, 100);
    Ev::doubleClick(qwindow(), onChannel(f, L * 0.75));
    EXPECT_EQ(value, 0.25f);
    // Vertical: A at the top, so three quarters down is 0.75, then the default.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_NEAR(changes[0], 0.75f, 0.01f);
    EXPECT_EQ(changes[1], 0.25f);
}

TEST_F(MixFader, AxisSwitchesTheOneLayoutAndTheChildrenStay) {
    ExciterMixFader* f = make(ExciterMixAxis::vertical, QRect(10, 10, 30, 160));
    QWidget* a = f->letterA();
    QWidget* channel = f->channel();
    auto* box = static_cast<QBoxLayout*>(f->layout());
    EXPECT_EQ(box->direction(), QBoxLayout::TopToBottom);
    EXPECT_EQ(box->spacing(), 3);
    EXPECT_LT(a->geometry().bottom(), channel->geometry().top());

    ExciterMixFaderInputs in = f->inputs();
    in.axis = ExciterMixAxis::horizontal;
    f->setInputs(in);
    f->setGeometry(10, 10, 220, 40);
    turn();
    EXPECT_EQ(f->letterA(), a);
    EXPECT_EQ(f->channel(), channel);
    EXPECT_EQ(box->direction(), QBoxLayout::LeftToRight);
    EXPECT_EQ(box->spacing(), 4);
    EXPECT_LE(channel->height(), 20);
    EXPECT_LT(a->geometry().right(), channel->geometry().left());
}

TEST_F(MixFader, OneAccessibleElement) {
    ExciterMixFader* f = make(ExciterMixAxis::horizontal, QRect(10, 10, 220, 30));
    value = 0.5f;
    f->refresh();
    QAccessibleInterface* ai = QAccessible::queryAccessibleInterface(f);
    ASSERT_NE(ai, nullptr);
    EXPECT_EQ(ai->text(QAccessible::Name), "A to B blend");
    EXPECT_EQ(ai->text(QAccessible::Value), "50%");
}

TEST_F(MixFader, ThePanelsActionReachesTheEngine) {
    // As the resonator panel wires it: the patch's exciterMix written, then the engine's setter.
    ExciterMixFaderInputs in;
    in.value = [this] { return facade->patch().params.get().exciterMix; };
    in.setValue = [](float) {};
    in.onChange = [this](float v) {
        facade->patch().edit([v](OrvaneKit::OrvanePresetParams& p) { p.exciterMix = v; });
        facade->engine().setExciterMix(v);
    };
    in.defaultValue = OrvaneKit::OrvanePresetParams{}.exciterMix;
    in.axis = ExciterMixAxis::horizontal;
    ExciterMixFader* f = host(new ExciterMixFader(std::move(in), window.get()), QRect(10, 10, 220, 30));
    Ev::press(qwindow(), onChannel(f, 70));
    Ev::release(qwindow(), onChannel(f, 70));
    turn();
    EXPECT_FLOAT_EQ(facade->patch().params.get().exciterMix, 0.35f);
    std::vector<float> bases(64, -1.0f);
    orve_mod_read_target_values(real.h(), bases.data(), static_cast<int>(bases.size()));
    EXPECT_FLOAT_EQ(bases[20], 0.35f);
}

TEST_F(MixFader, Pictures) {
    struct Shape {
        ExciterMixAxis axis;
        QRect geometry;
        const char* name;
    };
    for (const Shape& s : std::vector<Shape>{{ExciterMixAxis::horizontal, QRect(10, 10, 220, 30), "flat"},
                                             {ExciterMixAxis::vertical, QRect(10, 10, 30, 160), "upright"}}) {
        ExciterMixFader* f = make(s.axis, s.geometry);
        for (float v : {0.0f, 0.35f, 1.0f}) {
            value = v;
            f->refresh();
            const QImage img = Pic::widget(f, 16, 2);
            Pic::save(img, QStringLiteral("_%1_%2").arg(s.name).arg(static_cast<int>(v * 100)));
            // The thumb's centre marks the value.
            QWidget* c = f->channel();
            const QPointF thumb = c->mapTo(f, s.axis == ExciterMixAxis::horizontal
                                                  ? QPointF(v * c->width(), c->height() / 2.0)
                                                  : QPointF(c->width() / 2.0, v * c->height()));
            EXPECT_TRUE(Pic::near(Pic::at(img, thumb + QPointF(16, 16)), ovColor(OvTheme::accentSoft), 12))
                << s.name << " " << v;
        }
        delete f;
    }
}

} // namespace
