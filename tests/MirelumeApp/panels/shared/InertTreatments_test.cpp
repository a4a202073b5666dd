// The two inert treatments on real kit knobs: a dimmed knob is dimmed down to its dial (drawn in
// its bleed layer), takes no presses and keeps its place; a collapsed section keeps its size, takes
// no presses, leaves accessibility and shows only the caption with the note. Pictures of both
// beside their live forms.
#include "KitPictures.h"
#include "panels/PanelFixture.h"

#include "kit/BleedLayer.h"
#include "kit/OrvaneKnob.h"
#include "panels/shared/InertTreatments.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>

#include <vector>

namespace {

using namespace MirelumeTest;
using namespace MirelumeApp;
namespace Ev = MirelumeTest::KitEvents;
namespace Pic = MirelumeTest::KitPictures;

class Inert : public PanelFixture {
protected:
    // The callbacks hold the two pointers, so the value and the counter must stay valid as long as
    // the knob can use them; here they are members of the fixture. The parent owns the knob.
    OrvaneKnob* knob(QWidget* parent, const char* label, float* value, int* changes) {
        KnobInputs in;
        in.label = label;
        in.value = [value] { return *value; };
        in.setValue = [value](float v) { *value = v; };
        // Counting the reports lets a test tell a drag that was ignored from one that took effect,
        // without knowing the value it gives.
        in.onChange = [changes](float) { ++*changes; };
        in.defaultValue = 0.5f;
        in.size = 50;
        return new OrvaneKnob(std::move(in), parent);
    }
    // A row of two knobs in a container, as a panel lays them out.
    QWidget* row(QRect geometry) {
        auto* box = new QWidget(window.get());
        auto* layout = new QHBoxLayout(box);
        layout->setSpacing(8);
        left = knob(box, "LEFT", &leftValue, &leftChanges);
        right = knob(box, "RIGHT", &rightValue, &rightChanges);
        layout->addWidget(left);
        layout->addWidget(right);
        // The stretch takes the spare width, so the knobs stay together at the left.
        layout->addStretch(1);
        return host(box, geometry);
    }
    // The events go to the window at the widget's centre, not to the widget itself, so the normal
    // search for the widget under the pointer decides who gets them. That is what lets a knob made
    // transparent to the mouse be passed over.
    void drag(QWidget* w) {
        const QPointF at = Ev::centreInWindow(w);
        Ev::press(qwindow(), at);
        Ev::move(qwindow(), at - QPointF(0, 30));
        Ev::release(qwindow(), at - QPointF(0, 30));
        turn();
    }

    OrvaneKnob* left = nullptr;
    OrvaneKnob* right = nullptr;
    float leftValue = 0.5f, rightValue = 0.5f;
    int leftChanges = 0, rightChanges = 0;
};

TEST_F(Inert, ADimmedKnobIsDimmedToItsDialAndTakesNoInput) {
    QWidget* box = row(QRect(10, 10, 200, 100));
    const QRect place = left->geometry();
    inertControl(left, true);
    turn();
    EXPECT_EQ(left->geometry(), place);
    EXPECT_FALSE(left->isEnabled());
    EXPECT_TRUE(left->testAttribute(Qt::WA_TransparentForMouseEvents));
    drag(left);
    EXPECT_EQ(leftChanges, 0);
    // The live neighbour is the control: it shows that the drag does move a knob, so the zero on
    // the left means something.
    drag(right);
    EXPECT_GT(rightChanges, 0);

    // The same point of both dials: the dimmed one is darker against the background.
    const QImage img = Pic::widget(box, 16, 2);
    Pic::save(img, "_dimmed_beside_live");
    // Adds red, green and blue over 11 points, from 20 left to 20 right of the dial's centre and
    // 10 above it. The 16 added to the position is the same 16 given to the picture as its margin.
    auto brightness = [&](OrvaneKnob* k) {
        const QPointF p = k->mapTo(box, k->dialCentre()) + QPointF(16, 16);
        double sum = 0;
        for (double dx = -20; dx <= 20; dx += 4) {
            const QColor c = Pic::at(img, p + QPointF(dx, -10));
            sum += c.redF() + c.greenF() + c.blueF();
        }
        return sum;
    };
    EXPECT_LT(brightness(left), brightness(right) * 0.8);

    inertControl(left, false);
    turn();
    EXPECT_TRUE(left->isEnabled());
    EXPECT_EQ(left->graphicsEffect(), nullptr);
    // The bleed layer carries an effect of its own, so undoing the dimming has to clear both. If
    // one stayed, the dial would remain dim on an enabled knob.
    EXPECT_EQ(BleedLayer::of(left)->graphicsEffect(), nullptr);
    drag(left);
    EXPECT_GT(leftChanges, 0);
}

TEST_F(Inert, ACollapsedSectionKeepsItsPlaceAndShowsTheCaption) {
    auto* outer = new QWidget(window.get());
    auto* layout = new QHBoxLayout(outer);
    auto* section = new QWidget(outer);
    auto* sectionRow = new QHBoxLayout(section);
    OrvaneKnob* inside = knob(section, "ATTACK", &leftValue, &leftChanges);
    sectionRow->addWidget(inside);
    OrvaneKnob* after = knob(outer, "LEVEL", &rightValue, &rightChanges);
    layout->addWidget(section);
    layout->addWidget(after);
    layout->addStretch(1);
    host(outer, QRect(10, 10, 300, 110));
    // Taken before the collapse, as copies, to compare with afterwards.
    const QRect sectionPlace = section->geometry();
    const QRect afterPlace = after->geometry();
    const QImage live = Pic::widget(outer, 16, 2);
    Pic::save(live, "_live");

    const QString note = "FRONT END IDLE: MORPH, S&H, EXT/VOICE or A PER-VOICE OVERRIDE ARMS IT";
    exciterInertCollapse(section, true, note);
    turn();
    // A hidden widget normally gives up its space in a Qt layout, and LEVEL would slide left. The
    // collapse must keep the space reserved.
    EXPECT_EQ(after->geometry(), afterPlace);
    EXPECT_EQ(section->geometry(), sectionPlace);
    EXPECT_FALSE(section->isVisible());
    EXPECT_FALSE(section->isEnabled());
    // The knob's bleed layer is checked separately from the section, because a dial still drawn
    // there would show through the caption.
    EXPECT_FALSE(BleedLayer::of(inside)->isVisible());
    QLabel* caption = exciterInertCaption(section);
    ASSERT_NE(caption, nullptr);
    EXPECT_TRUE(caption->isVisible());
    EXPECT_EQ(caption->text(), "Envelope inactive");
    EXPECT_EQ(caption->toolTip(), note);
    // The note is not part of the visible text. It is reachable through the tooltip and, for a
    // screen reader, through the accessible name.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(caption)->text(QAccessible::Name),
              "Envelope inactive. " + note);
    EXPECT_EQ(caption->geometry().center().y(), sectionPlace.center().y());
    // The caption takes the section's full width and only the height its wrapped text needs,
    // centred on the section's middle.
    EXPECT_EQ(caption->height(), caption->heightForWidth(sectionPlace.width()));
    EXPECT_EQ(caption->width(), sectionPlace.width());
    drag(inside);
    EXPECT_EQ(leftChanges, 0);
    const QImage collapsed = Pic::widget(outer, 16, 2);
    Pic::save(collapsed, "_collapsed");

    exciterInertCollapse(section, false, note);
    turn();
    EXPECT_TRUE(section->isVisible());
    EXPECT_TRUE(BleedLayer::of(inside)->isVisible());
    // The caption is read through the pointer fetched earlier, so expanding hides and empties it
    // but must not delete it.
    EXPECT_FALSE(caption->isVisible());
    EXPECT_TRUE(caption->text().isEmpty());
    drag(inside);
    EXPECT_GT(leftChanges, 0);
}

} // namespace
