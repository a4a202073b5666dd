// The kit's switch-style toggle and stepper: sizes, label, tint, accessibility, clicks through the
// window, the stepper's range and step; pictures of each size.
#include "KitEvents.h"
#include "KitPictures.h"
#include "KitTestApp.h"

#include "kit/OrvaneStepper.h"
#include "kit/OrvaneSwitch.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QHBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

using MirelumeApp::OrvaneStepper;
using MirelumeApp::OrvaneSwitch;
namespace OvTheme = MirelumeApp::OvTheme;
namespace Ev = MirelumeTest::KitEvents;
namespace Pic = MirelumeTest::KitPictures;

// Each test gets a fresh window. The widgets under test are made with plain new and take this
// window as parent, so Qt deletes them with it when the fixture goes.
class SwitchStepper : public ::testing::Test {
protected:
    // kitApp() comes before the first QWidget, because Qt aborts when a widget is constructed
    // without a QApplication.
    SwitchStepper() {
        MirelumeTest::kitApp();
        window = std::make_unique<QWidget>();
        window->resize(420, 160);
    }
    void show() {
        window->show();
        QApplication::processEvents();
    }
    // Sends a press and a release at one point, the centre of w in its window's coordinates, to
    // the window and not to w, so the event still has to find its way to the button. The widget
    // must be shown and sized first. Draining the events lets a test read the result on the next
    // line.
    void click(QWidget* w) {
        const QPointF at = Ev::centreInWindow(w);
        Ev::press(Ev::windowOf(w), at);
        Ev::release(Ev::windowOf(w), at);
        QApplication::processEvents();
    }
    std::unique_ptr<QWidget> window;
};

TEST_F(SwitchStepper, SwitchSizesLabelAndTint) {
    struct Case {
        OrvaneSwitch::Size size;
        QSize track;
    } cases[] = {{OrvaneSwitch::Size::regular, {38, 22}},
                 {OrvaneSwitch::Size::small, {32, 18}},
                 {OrvaneSwitch::Size::mini, {26, 15}}};
    int x = 10;
    for (const auto& c : cases) {
        auto* hidden =
            new OrvaneSwitch("Hi-res", c.size, MirelumeApp::ovColor(OvTheme::bloom), false, window.get());
        EXPECT_EQ(hidden->sizeHint(), c.track);
        auto* labelled =
            new OrvaneSwitch("Follow", c.size, MirelumeApp::ovColor(OvTheme::bloom), true, window.get());
        // A strict lower bound: track plus gap would be reached with no text at all, so the hint
        // has to include the label. The exact width depends on the font and isn't pinned.
        EXPECT_GT(labelled->sizeHint().width(), c.track.width() + OrvaneSwitch::kLabelGap);
        hidden->move(x, 10);
        labelled->move(x, 50);
        hidden->resize(hidden->sizeHint());
        labelled->resize(labelled->sizeHint());
        labelled->setChecked(true);
        x += 130;
    }
    show();
    const QImage picture = Pic::widget(window.get());
    Pic::save(picture);
    // A checked switch's track is the tint; an unchecked one is the card edge.
    auto* on = window->findChildren<OrvaneSwitch*>()[1];
    // The picture has a bleed margin round the widget, so window positions are shifted by it. The
    // sample lies 4 in from the left end, halfway down.
    const QPointF onTrack =
        QPointF(Pic::kDefaultBleed, Pic::kDefaultBleed) + on->pos() + QPointF(4, on->height() / 2.0);
    EXPECT_TRUE(Pic::near(Pic::at(picture, onTrack), MirelumeApp::ovColor(OvTheme::bloom), 8));
    // findChildren lists the switches in the order they were created: 0 is the regular one without
    // a label, 1 its labelled, checked partner. Creating another switch earlier would shift both
    // indices.
    auto* off = window->findChildren<OrvaneSwitch*>()[0];
    const QPointF offTrack = QPointF(Pic::kDefaultBleed, Pic::kDefaultBleed) + off->pos() +
                             QPointF(off->width() - 4, off->height() / 2.0);
    EXPECT_TRUE(Pic::near(Pic::at(picture, offTrack), MirelumeApp::ovColor(OvTheme::cardEdgeLight), 8));
}

TEST_F(SwitchStepper, SwitchIsACheckableButtonNamedByItsLabel) {
    auto* s = new OrvaneSwitch("Respond to MIDI CC", OrvaneSwitch::Size::mini,
                               MirelumeApp::ovColor(OvTheme::accent), false, window.get());
    s->resize(s->sizeHint());
    int toggles = 0;
    QObject::connect(s, &QAbstractButton::toggled, [&](bool) { ++toggles; });
    show();
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(s);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(QAccessible::Name), "Respond to MIDI CC");
    EXPECT_TRUE(a->state().checkable);
    click(s);
    EXPECT_TRUE(s->isChecked());
    click(s);
    EXPECT_FALSE(s->isChecked());
    // Two clicks lead back to unchecked, so the final state alone would not show that both
    // arrived; the count does.
    EXPECT_EQ(toggles, 2);
}

TEST_F(SwitchStepper, StepperStepsWithinItsRange) {
    double bpm = 299;
    OrvaneStepper::Inputs in;
    in.label = "Tempo";
    in.value = {[&] { return bpm; }, [&](double v) { bpm = v; }};
    in.minimum = 20;
    in.maximum = 300;
    in.step = 1;
    in.valueText = [](double v) { return QString::number(v, 'f', 0); };
    auto* stepper = new OrvaneStepper(std::move(in), window.get());
    stepper->move(10, 10);
    stepper->resize(stepper->sizeHint());
    show();
    click(stepper->incrementButton());
    EXPECT_EQ(bpm, 300);
    EXPECT_FALSE(stepper->incrementButton()->isEnabled()) << "at the top";
    // The button is disabled by now, so this click must leave the value at 300.
    click(stepper->incrementButton());
    EXPECT_EQ(bpm, 300);
    click(stepper->decrementButton());
    EXPECT_EQ(bpm, 299);

    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(stepper);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(QAccessible::Name), "Tempo");
    EXPECT_EQ(a->text(QAccessible::Value), "299");
    ASSERT_NE(a->actionInterface(), nullptr);
    a->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_EQ(bpm, 298);
    bpm = 20;
    // Writing bpm directly goes past the stepper; refresh() makes it read the binding again and
    // update its buttons.
    stepper->refresh();
    EXPECT_FALSE(stepper->decrementButton()->isEnabled());
    // Called directly, so no disabled button can swallow it: the step itself has to stop at 20 and
    // not reach 19.
    stepper->decrement();
    EXPECT_EQ(bpm, 20) << "stops at the bottom";
    Pic::save(Pic::widget(stepper));
}

} // namespace
