// The knob and the fader on Qt's offscreen platform: events through the window with the fake
// clock's times, the relay's calls, the reset, the menu's default, accessibility, and pictures
// with chosen pixels checked.
#include "KitFixture.h"
#include "KitPictures.h"

#include "kit/BubbleOverlay.h"
#include "kit/DrivenIndicators.h"
#include "kit/KitFonts.h"
#include "kit/OrvaneFader.h"
#include "kit/OrvaneKnob.h"
#include "kit/OvColor.h"
#include "kit/ViewEnvironment.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>

#include <cmath>
#include <numbers>

namespace {

using namespace MirelumeTest;
using namespace MirelumeApp;
namespace Ev = MirelumeTest::KitEvents;
namespace Pic = MirelumeTest::KitPictures;
using OrvaneKit::OrvaneModTarget;
using OrvaneKit::OrvaneParamAddress;

QColor rgbOf(OvRgb c) { return QColor(c.r, c.g, c.b); }

// Every input set built here reads and writes the one `value` member, so two controls in the same
// test show and change the same number. The lambdas capture `this`, which means a control may only
// be used while its fixture object is alive. Tests reach a control through window events,
// accessibility actions or its model, then check `value` and the list of recorded calls.
class Controls : public KitWindowTest {
protected:
    float value = 0.5f;
    // The relay and the `onChange` lambdas below append to this one list, so a test can check the
    // order of gesture calls against value changes as well as their number.
    RecordingRelay relay;

    // Writes `start` into the shared `value` before it builds the inputs, so a second call in a
    // test also moves the first control's value. `setValue` only stores the number; the separate
    // `onChange` records it with four decimals, so 0.3 shows up as "onChange 0.3000".
    KnobInputs knobInputs(float start, float defaultValue = 0.5f, float size = 48) {
        value = start;
        KnobInputs in;
        in.label = "bright";
        in.value = [this] { return value; };
        in.setValue = [this](float v) { value = v; };
        in.defaultValue = defaultValue;
        in.size = size;
        in.onChange = [this](float v) {
            char buf[48];
            std::snprintf(buf, sizeof buf, "onChange %.4f", static_cast<double>(v));
            relay.calls->push_back(buf);
        };
        return in;
    }
    // Takes the inputs by value, so a caller can go on changing or reusing its own copy. The
    // window is the parent and deletes the knob at the end, unless a looping test deletes it
    // earlier to clear the spot for the next one.
    OrvaneKnob* addKnob(KnobInputs in, QPoint at = {100, 100}) {
        auto* knob = new OrvaneKnob(std::move(in), window.get());
        knob->move(at);
        knob->show();
        return knob;
    }
    // Same wiring as the knob's inputs, on the same `value`, but with an own default of 0.65
    // instead of 0.5.
    FaderInputs faderInputs(float start, float defaultValue = 0.65f) {
        value = start;
        FaderInputs in;
        in.accessibilityLabel = "Mix";
        in.value = [this] { return value; };
        in.setValue = [this](float v) { value = v; };
        in.defaultValue = defaultValue;
        in.onChange = [this](float v) {
            char buf[48];
            std::snprintf(buf, sizeof buf, "onChange %.4f", static_cast<double>(v));
            relay.calls->push_back(buf);
        };
        return in;
    }
    // Fixes only the width, because the fader's travel and gain follow from it; the height is left
    // to the widget.
    OrvaneFader* addFader(FaderInputs in, int width, QPoint at = {20, 100}) {
        auto* fader = new OrvaneFader(std::move(in), window.get());
        fader->setFixedWidth(width);
        fader->move(at);
        fader->show();
        return fader;
    }
    void install() { installEnvironment(window.get(), relay.relay, nullptr, nullptr); }
    // Returns a copy, so the result is a snapshot that later events do not change.
    std::vector<std::string> calls() const { return *relay.calls; }
    // A point of the dial: `radius` points from the centre at `degrees` clockwise from 12.
    static QPointF polar(QPointF c, double radius, double degrees) {
        // Screen y grows downwards, hence the minus before the cosine: 0 degrees gives a point
        // straight above the centre, and 90 degrees gives (radius, 0), to its right.
        const double a = degrees * std::numbers::pi / 180.0;
        return c + QPointF(radius * std::sin(a), -radius * std::cos(a));
    }
};

// ---- knob ----

TEST_F(Controls, KnobFrameNamesAndReadout) {
    // Font heights are pinned first, so that a substituted font shows up here and not as a
    // puzzling frame size below.
    const QFontMetricsF caption([] {
        QFont f = ovFont(10, OvWeight::semibold, OvFontDesign::monospaced);
        return f;
    }());
    EXPECT_NEAR(caption.height(), 13.203, 0.01);
    EXPECT_NEAR(QFontMetricsF(ovFont(9, OvWeight::regular, OvFontDesign::monospaced)).height(), 11.891, 0.01);

    auto* knob = addKnob(knobInputs(0.5f));
    showWindow();
    EXPECT_EQ(knob->size(), QSize(54, 82));
    // The dial centre is half the 54-point frame width across and half the 48-point dial size
    // down, so it does not depend on the readout's height.
    EXPECT_EQ(knob->dialCentre(), QPointF(27, 24));
    EXPECT_TRUE(knob->objectName().isEmpty());
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(knob);
    ASSERT_NE(a, nullptr);
    // The label given was "bright"; the caption and the accessible name both show the long
    // upper-case form. The edit log keeps the short label, as the double-click test expects.
    EXPECT_EQ(a->text(QAccessible::Name), "BRIGHTNESS");
    EXPECT_EQ(a->text(QAccessible::Value), "50%");
    // The whole list is compared, so it also proves that a knob without `onReset` offers no
    // "Reset" action.
    EXPECT_EQ(a->actionInterface()->actionNames(),
              (QStringList{QAccessibleActionInterface::increaseAction(),
                           QAccessibleActionInterface::decreaseAction()}));
    EXPECT_EQ(knob->model().caption(), "BRIGHTNESS");
    EXPECT_EQ(knob->model().readoutText(), "50%");
    EXPECT_EQ(knob->model().readoutOpacity(knob->environment()), 0.0);

    auto without = knobInputs(0.5f);
    without.showsValueReadout = false;
    // Even an empty handler is enough to make the "Reset" action appear. Dropping the readout
    // takes 16 points off the height, 82 to 66.
    without.onReset = [] {};
    auto* bare = addKnob(without, {200, 20});
    EXPECT_EQ(bare->size(), QSize(54, 66));
    QAccessibleInterface* b = QAccessible::queryAccessibleInterface(bare);
    EXPECT_TRUE(b->actionInterface()->actionNames().contains("Reset"));

    // Hovering shows the readout.
    Ev::move(qwindow(), Ev::windowPoint(knob, knob->dialCentre()));
    EXPECT_TRUE(knob->model().hovering());
    EXPECT_EQ(knob->model().readoutOpacity(knob->environment()), 1.0);
    // (5, 5) lies outside both knobs, at (100, 100) and (200, 20), so this move makes the pointer
    // leave the first one.
    Ev::move(qwindow(), QPointF(5, 5));
    EXPECT_FALSE(knob->model().hovering());

    // The environment's forcing shows every readout.
    ViewEnvironment::set(window.get(), Env::orvaneForceValueReadouts, true);
    EXPECT_EQ(knob->model().readoutOpacity(knob->environment()), 1.0);
}

TEST_F(Controls, KnobAccessibilitySteps) {
    auto* knob = addKnob(knobInputs(0.98f));
    install();
    showWindow();
    auto* actions = QAccessible::queryAccessibleInterface(knob)->actionInterface();
    // From 0.98 one step up must stop exactly at 1, and from 0.02 one step down exactly at 0, so
    // the test covers the clamping at both ends and not the step's size.
    actions->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(value, 1.0f);
    // Written behind the knob's back: the next action must start from what the getter returns now,
    // not from a number remembered after the first step.
    value = 0.02f;
    actions->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(calls(), (std::vector<std::string>{"onChange 1.0000", "onChange 0.0000"})); // no relay
}

TEST_F(Controls, KnobDragThroughTheWindow) {
    auto* knob = addKnob(knobInputs(0.0f));
    install();
    showWindow();
    auto* win = qwindow();
    const QPointF c = Ev::windowPoint(knob, knob->dialCentre());
    Ev::press(win, c);
    // The press alone opens the gesture and reports the unchanged value, before there is any
    // movement.
    EXPECT_EQ(calls(), (std::vector<std::string>{"began", "onChange 0.0000"}));
    EXPECT_TRUE(knob->model().active());
    EXPECT_EQ(BubbleOverlay::forWidget(knob)->bubbleCount(), 1);
    // Upward travel raises the value by 0.004 a point, so point 100 gives 0.4 and point 250 the
    // full range. The clock moves 1 ms a step, 0.25 s in all and without a pause, which keeps the
    // drag at its normal rate; the next test shows what a half-second hold does.
    for (int i = 1; i <= 250; ++i) {
        driver.advance(0.001);
        Ev::move(win, c - QPointF(0, i));
        ASSERT_NEAR(value, std::min(0.004 * i, 1.0), 1e-5) << i;
    }
    EXPECT_EQ(value, 1.0f);
    // Fifty points past the end are not forgotten: the value is worked out from the total travel
    // and then clamped. Coming back to 250 still gives 1, and only 249 (0.996) drops below it. If
    // the drag re-based at the limit, the value would fall as soon as the pointer turned back.
    Ev::move(win, c - QPointF(0, 300));
    EXPECT_EQ(value, 1.0f);
    Ev::move(win, c - QPointF(0, 250));
    EXPECT_EQ(value, 1.0f);
    Ev::move(win, c - QPointF(0, 249));
    EXPECT_LT(value, 1.0f);
    // Sideways movement is ignored.
    const float before = value;
    // Same height, 30 points to the right, so any change in the value could only come from the
    // horizontal part.
    Ev::move(win, c - QPointF(-30, 249));
    EXPECT_EQ(value, before);
    Ev::release(win, c - QPointF(0, 249));
    EXPECT_EQ(std::count(relay.calls->begin(), relay.calls->end(), "ended"), 1);
    EXPECT_EQ(std::count(relay.calls->begin(), relay.calls->end(), "began"), 1);
    EXPECT_EQ(relay.calls->back(), "ended");
    EXPECT_FALSE(knob->model().active());
    // The clock has not moved since the release, so the bubble has to leave the overlay at once
    // and not after a fade.
    EXPECT_EQ(BubbleOverlay::forWidget(knob)->bubbleCount(), 0);
}

TEST_F(Controls, KnobHoldFineAndShiftThroughTheWindow) {
    auto* knob = addKnob(knobInputs(0.3f));
    install();
    showWindow();
    auto* win = qwindow();
    const QPointF c = Ev::windowPoint(knob, knob->dialCentre());
    Ev::press(win, c);
    driver.advance(0.5);
    // The move that switches to the fine rate only sets a new starting point, so the value does
    // not jump. Offsets are measured from here on.
    Ev::move(win, c - QPointF(0, 1)); // fine engages here, re-based
    EXPECT_TRUE(knob->model().drag().fine());
    EXPECT_NEAR(value, 0.3f, 1e-6);
    // A hundred points past the new base add 0.06, which is 0.0006 a point against 0.004 in a
    // normal drag.
    Ev::move(win, c - QPointF(0, 101));
    EXPECT_NEAR(value, 0.36f, 1e-5);
    // Qt drops a move to the same point, so Shift is seen at the next movement, which re-bases.
    Ev::move(win, c - QPointF(0, 102), Qt::ShiftModifier);
    EXPECT_NEAR(value, 0.36f, 1e-5);
    // The previous move re-based at 102, so 50 points count at Shift's rate of 0.0004, a tenth of
    // the normal one: 0.36 becomes 0.38.
    Ev::move(win, c - QPointF(0, 152), Qt::ShiftModifier);
    EXPECT_NEAR(value, 0.36f + 50 * 0.0004f, 1e-5);
    Ev::release(win, c - QPointF(0, 151), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_FALSE(knob->model().active());
}

TEST_F(Controls, KnobDoubleClickResets) {
    struct Case {
        const char* what;
        // Used only as a switch: a nonzero number installs the quarter-step snap function below
        // and selects the matching start value.
        int snapSteps;
        bool hostDefault;
        float expected;
    } cases[] = {
        {"own default", 0, false, 0.65f},
        {"snap steps do not move the reset", 5, false, 0.65f},
        {"the host's default", 0, true, 0.46f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto in = knobInputs(0.3f, 0.65f);
        if (c.snapSteps) {
            // Rounds to quarters. The default of 0.65 would become round(2.6) / 4 = 0.75, so an
            // expected 0.65 proves that the reset goes past the snapping.
            in.snap = [](float v) { return std::round(v * 4.0f) / 4.0f; };
            // Replaces the 0.3 that `knobInputs` stored with a value already on a step, so the two
            // presses report it unchanged.
            value = 0.25f;
        }
        // The address is the link to the host's defaults: the same one is handed to
        // `makeParamDefaults`, whose 0.46 then wins over the knob's own 0.65.
        in.externalAddress = OrvaneParamAddress::bloom;
        auto* knob = addKnob(in);
        installEnvironment(window.get(), relay.relay,
                           c.hostDefault ? makeParamDefaults(OrvaneParamAddress::bloom, 0.46f) : nullptr,
                           nullptr);
        showWindow();
        // All the cases share one call list and one log sink, so both are emptied before the
        // events whose exact sequence is compared.
        relay.calls->clear();
        sink.clear();
        Ev::doubleClick(qwindow(), Ev::windowPoint(knob, knob->dialCentre()), Qt::NoModifier, Qt::LeftButton,
                        100);
        char onChange[48], line[96];
        std::snprintf(onChange, sizeof onChange, "onChange %.4f", static_cast<double>(c.expected));
        std::snprintf(line, sizeof line, "CTLEDIT via=doubleclick label=bright value=%.4f",
                      static_cast<double>(c.expected));
        const std::string start = "onChange " + std::string(c.snapSteps ? "0.2500" : "0.3000");
        // Each of the two clicks is a complete gesture that reports the start value. The reset
        // comes after the second "ended" as a single discrete pulse, with no gesture opened around
        // it.
        EXPECT_EQ(calls(), (std::vector<std::string>{"began", start, "ended", "began", start, "ended",
                                                     onChange, "pulsed(discrete)"}));
        EXPECT_EQ(sink.starting("CTLEDIT"), std::vector<std::string>{line});
        EXPECT_EQ(value, c.expected);
        // The dial springs to the target and settles on it.
        driver.advance(1.0);
        // The model's value changes at once, while the drawn value animates. After a second it
        // must equal the target exactly, not just come close.
        EXPECT_EQ(knob->dialState().value, c.expected);
        // The next case puts its knob at the same position, so this one has to go first or it
        // would share the spot and the clicks.
        delete knob;
    }
}

TEST_F(Controls, KnobMenuDefaultIsTheResetTarget) {
    auto in = knobInputs(0.3f, 0.65f);
    in.externalAddress = OrvaneParamAddress::bloom;
    auto* knob = addKnob(in);
    installEnvironment(window.get(), relay.relay, makeParamDefaults(OrvaneParamAddress::bloom, 0.46f),
                       nullptr);
    showWindow();
    Ev::rightClick(qwindow(), Ev::windowPoint(knob, knob->dialCentre()));
    // Stops the test here if no menu was opened, since the lines below dereference it.
    ASSERT_NE(knob->affordances()->menu(), nullptr);
    QStringList titles;
    for (QAction* a : knob->affordances()->menu()->actions()) titles << a->text();
    EXPECT_TRUE(titles.contains("Set to Default (46%)")) << titles.join(" | ").toStdString();
    knob->affordances()->menu()->close();

    // Without the defaults object, the knob's own default.
    ViewEnvironment::unset(window.get(), Env::desktopParamDefaults);
    Ev::rightClick(qwindow(), Ev::windowPoint(knob, knob->dialCentre()));
    titles.clear();
    for (QAction* a : knob->affordances()->menu()->actions()) titles << a->text();
    EXPECT_TRUE(titles.contains("Set to Default (65%)")) << titles.join(" | ").toStdString();
    knob->affordances()->menu()->close();

    // Scroll steps go through the affordances at the knob's gain.
    relay.calls->clear();
    // Ten pixels at 0.004 each take 0.3 to 0.34. The start of 0.3 also shows that opening and
    // closing the two menus left the value alone.
    Ev::wheelPixels(qwindow(), Ev::windowPoint(knob, knob->dialCentre()), QPointF(0, 10));
    EXPECT_NEAR(value, 0.34f, 1e-5);
}

TEST_F(Controls, KnobCancelledDragEndsOnce) {
    auto* knob = addKnob(knobInputs(0.3f));
    install();
    showWindow();
    const QPointF c = Ev::windowPoint(knob, knob->dialCentre());
    Ev::press(qwindow(), c);
    Ev::move(qwindow(), c - QPointF(0, 20));
    // The window loses the pointer: the widget goes away under it.
    window->hide();
    QApplication::processEvents();
    EXPECT_FALSE(knob->model().active());
    // The release still arrives after the hide has already ended the gesture; it must not produce
    // a second "ended", or the relay's began and ended calls would no longer pair up.
    Ev::release(qwindow(), c - QPointF(0, 20));
    EXPECT_EQ(std::count(relay.calls->begin(), relay.calls->end(), "ended"), 1);
}

TEST_F(Controls, KnobMidiLearnTouchedFirst) {
    auto in = knobInputs(0.3f);
    in.externalAddress = OrvaneParamAddress::bloom;
    auto* knob = addKnob(in);
    install();
    std::optional<OrvaneParamAddress> touched;
    // The lambda takes `auto`, so it has no single signature of its own; wrapping it in this
    // `std::function` type fixes the argument to an optional address.
    ViewEnvironment::set(window.get(), Env::midiLearnTouched,
                         std::function<void(std::optional<OrvaneParamAddress>)>([&](auto a) {
                             touched = a;
                             relay.calls->push_back("touched");
                         }));
    showWindow();
    Ev::press(qwindow(), Ev::windowPoint(knob, knob->dialCentre()));
    Ev::release(qwindow(), Ev::windowPoint(knob, knob->dialCentre()));
    ASSERT_GE(relay.calls->size(), 2u);
    // Order matters here: the touched address is announced before the gesture begins, so a
    // listener knows which parameter is meant when "began" arrives.
    EXPECT_EQ((*relay.calls)[0], "touched");
    EXPECT_EQ((*relay.calls)[1], "began");
    EXPECT_EQ(touched, OrvaneParamAddress::bloom);
}

TEST_F(Controls, KnobPicturesAtRest) {
    struct Case {
        const char* name;
        float value, defaultValue;
        // The pointer's colour tells whether the value sits on the default: pale when both are
        // 0.5, the arc's colour when the default is 0.2.
        QColor pointer;
    } cases[] = {
        {"half_at_default", 0.5f, 0.5f, QColor(201, 189, 169)},
        {"half_moved", 0.5f, 0.2f, rgbOf(OvTheme::knobFill)},
    };
    for (int scale : {1, 2})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " scale " + std::to_string(scale));
            auto* knob = addKnob(knobInputs(c.value, c.defaultValue));
            showWindow();
            const QImage img = Pic::widget(knob, Pic::kDefaultBleed, scale);
            Pic::save(img, QString("_%1_x%2").arg(c.name).arg(scale));
            // The picture has a margin around the widget, so widget coordinates need the bleed
            // added before they are used as picture coordinates.
            const QPointF centre = QPointF(Pic::kDefaultBleed, Pic::kDefaultBleed) + knob->dialCentre();
            // At 0.5 the arc runs clockwise from lower left up to 12 o'clock. The point on the
            // left is therefore covered by it, while the one on the right, checked next, still
            // shows the dark track.
            EXPECT_TRUE(Pic::near(Pic::at(img, centre - QPointF(21.6, 0)), rgbOf(OvTheme::knobFill), 3))
                << Pic::at(img, centre - QPointF(21.6, 0)).name().toStdString();
            EXPECT_TRUE(Pic::near(Pic::at(img, centre + QPointF(20.5, 0)), QColor(10, 11, 13), 4))
                << Pic::at(img, centre + QPointF(20.5, 0)).name().toStdString();
            // At 0.5 the pointer stands upright, so a point 12.24 above the centre falls on it.
            EXPECT_TRUE(Pic::near(Pic::at(img, centre - QPointF(0, 12.24)), c.pointer, 3))
                << Pic::at(img, centre - QPointF(0, 12.24)).name().toStdString();
            delete knob;
        }
}

TEST_F(Controls, KnobPicturesAtTheEnds) {
    for (float v : {0.0f, 1.0f}) {
        SCOPED_TRACE(v);
        auto* knob = addKnob(knobInputs(v, 0.5f));
        showWindow();
        const QImage img = Pic::widget(knob);
        Pic::save(img, QString("_%1").arg(static_cast<int>(v)));
        const QPointF centre = QPointF(Pic::kDefaultBleed, Pic::kDefaultBleed) + knob->dialCentre();
        // The arc: empty at 0 (9 o'clock shows the track), covering the track at 1 (3 o'clock too).
        const QColor nine = Pic::at(img, centre - QPointF(21.6, 0));
        const QColor three = Pic::at(img, polar(centre, 21.6, 90));
        if (v == 0.0f) {
            // The tolerance of 100 is wide on purpose in a negative check: the pixel has to be far
            // from the arc's colour, not merely a shade off.
            EXPECT_FALSE(Pic::near(nine, rgbOf(OvTheme::knobFill), 100)) << nine.name().toStdString();
            const QColor outer = Pic::at(img, centre - QPointF(23.5, 0)); // clear of the sheen line
            EXPECT_TRUE(Pic::near(outer, QColor(10, 11, 13), 4)) << outer.name().toStdString();
        } else {
            EXPECT_TRUE(Pic::near(nine, rgbOf(OvTheme::knobFill), 3)) << nine.name().toStdString();
            EXPECT_TRUE(Pic::near(three, rgbOf(OvTheme::knobFill), 3)) << three.name().toStdString();
        }
        // The pointer at ∓135°, shifted right with the cap.
        const QPointF tip = polar(centre + QPointF(0.96, 0), 12.24, v == 0 ? -135 : 135);
        EXPECT_TRUE(Pic::near(Pic::at(img, tip), rgbOf(OvTheme::knobFill), 3))
            << Pic::at(img, tip).name().toStdString();
        delete knob;
    }
}

TEST_F(Controls, KnobPicturesActiveWithRingsAndDot) {
    // Two independent sources feed the same target: the box supplies the movement value and the
    // tracker the host's automation. Each gives the dial one ring, which is why two are expected
    // below.
    auto box = std::make_shared<MovementValuesBox>();
    box->values[OrvaneModTarget::cloudSize] = 0.8f;
    auto tracker = std::make_shared<OrvaneKit::ExternalAutomationTracker>();
    tracker->record(static_cast<std::uint64_t>(OrvaneParamAddress::cloudSize), 0.4f);
    ViewEnvironment::set(window.get(), Env::movementValuesBox, box);
    ViewEnvironment::set(window.get(), Env::automationTracker, tracker);
    install();
    // Twelve combinations of size, value and scale, each with a new knob. Only the state numbers
    // are asserted; the pictures are saved for looking at.
    for (float size : {30.0f, 48.0f})
        for (float v : {0.0f, 0.5f, 1.0f})
            for (int scale : {1, 2}) {
                auto in = knobInputs(v, 0.5f, size);
                in.movementParam = OrvaneModTarget::cloudSize;
                in.externalAddress = OrvaneParamAddress::cloudSize;
                in.forceValueReadoutVisible = true;
                auto* knob = addKnob(in);
                showWindow();
                tracker->record(static_cast<std::uint64_t>(OrvaneParamAddress::cloudSize), 0.4f);
                driver.advance(0.5);
                const auto rest = knob->dialState();
                // An assertion that stops the test, because both elements are indexed right after
                // it.
                ASSERT_EQ(rest.rings.size(), 2u);
                EXPECT_GT(rest.rings[0].arcOpacity, 0.9);
                EXPECT_GT(rest.rings[1].arcOpacity, 0.9);
                Pic::save(Pic::widget(knob, 24, scale),
                          QString("_%1_v%2_rest_x%3").arg(size).arg(v).arg(scale));
                // Dragged: rings hidden (still stepping), scaled dial and sweep.
                const QPointF c = Ev::windowPoint(knob, knob->dialCentre());
                Ev::press(qwindow(), c);
                // Long enough for the growth to the active look to finish, so `activeAmount` can
                // be compared with exactly 1. The sweep turns once in 2.4 s, so 0.6 s makes a
                // quarter turn, 90 degrees with a tolerance of 8.
                driver.advance(0.6);
                const auto active = knob->dialState();
                EXPECT_EQ(active.rings[0].arcOpacity, 0.0);
                EXPECT_EQ(active.rings[1].arcOpacity, 0.0);
                EXPECT_EQ(knob->activeAmount(), 1.0);
                EXPECT_NEAR(knob->sweep(), 0.6 / 2.4 * 360, 8);
                Pic::save(Pic::widget(knob, 24, scale),
                          QString("_%1_v%2_active_x%3").arg(size).arg(v).arg(scale));
                // Ends the gesture before the knob is deleted, so the next knob's press does not
                // start while the button still counts as held.
                Ev::release(qwindow(), c);
                delete knob;
            }
}

TEST_F(Controls, MovementDot) {
    auto box = std::make_shared<MovementValuesBox>();
    auto* dot = new MovementDot(OrvaneModTarget::cloudSize, window.get());
    dot->move(10, 10);
    showWindow();
    // With neither a values box nor the active flag in the environment the dot takes no room at
    // all; it gets its 5 by 5 size once both are set and pending work has run.
    EXPECT_EQ(dot->size(), QSize(0, 0));
    ViewEnvironment::set(window.get(), Env::movementValuesBox, box);
    ViewEnvironment::set(window.get(), Env::movementActive, true);
    driver.runPending();
    EXPECT_EQ(dot->size(), QSize(5, 5));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(dot)->text(QAccessible::Name), "Drifting with Movement");
    // Renders the dot again on each call, so the failure message and later checks show its present
    // state. The 2.5 is the middle of the 5-point dot.
    const auto centreOf = [&] {
        const QImage img = Pic::widget(dot);
        return Pic::at(img, QPointF(Pic::kDefaultBleed + 2.5, Pic::kDefaultBleed + 2.5));
    };
    // Mixes the dot's colour over the window background at opacity `a`. At 0.35 green gives 147 ×
    // 0.35 + 14 × 0.65 = 60.55, so 61.
    const auto over = [](double a) {
        return QColor(qRound(243 * a + 13 * (1 - a)), qRound(147 * a + 14 * (1 - a)),
                      qRound(95 * a + 16 * (1 - a)));
    };
    EXPECT_TRUE(Pic::near(centreOf(), over(0.35), 3)) << centreOf().name().toStdString();
    // Changes the shared box in place without setting the environment again, so the dot has to
    // reread the box as the clock runs.
    box->values[OrvaneModTarget::cloudSize] = 1.0f;
    driver.advance(0.25);
    // The same mix at opacity 0.8: red is 243 × 0.8 + 13 × 0.2 = 197. A movement value of 1
    // therefore raises the dot from 0.35 to 0.8.
    EXPECT_TRUE(Pic::near(centreOf(), QColor(197, 120, 79), 3)) << centreOf().name().toStdString();
    Pic::save(Pic::widget(dot));
    ViewEnvironment::set(window.get(), Env::movementActive, false);
    EXPECT_EQ(dot->size(), QSize(0, 0));
}

TEST_F(Controls, HostFollowerAppliesTheTrackersWrite) {
    auto tracker = std::make_shared<OrvaneKit::ExternalAutomationTracker>();
    auto* knob = addKnob(knobInputs(0.1f));
    // The follower changes the value only through the setter given here, which stores the number
    // and then asks the knob to refresh. No relay is installed, so the write does not depend on
    // one.
    new HostParamFollowerAttachment(
        knob, OrvaneParamAddress::resonatorBrightness, [this] { return value; },
        [this, knob](float v) {
            value = v;
            knob->refresh();
        });
    showWindow();
    driver.advance(1.0);
    EXPECT_EQ(value, 0.1f); // no tracker: nothing
    // Added after the follower has already been running for a second without one, so it has to
    // notice a tracker that turns up late.
    ViewEnvironment::set(window.get(), Env::automationTracker, tracker);
    tracker->record(static_cast<std::uint64_t>(OrvaneParamAddress::resonatorBrightness), 0.7f);
    driver.advance(0.25);
    // The tracker holds the parameter's own units while the control works on the normalized value,
    // so the recorded 0.7 is expected after conversion and not as it stands.
    EXPECT_FLOAT_EQ(value,
                    OrvaneKit::OrvaneParamSpec::normalize(0.7f, OrvaneParamAddress::resonatorBrightness));
}

TEST_F(Controls, BubblesFloatInTheWindowsOverlay) {
    window->resize(320, 240);
    auto* knob = addKnob(knobInputs(0.5f), {40, 90});
    // Building these inputs sets the shared `value` to 0.25, so the knob shows that too; this test
    // checks positions and bubble counts, not values.
    auto* fader = addFader(faderInputs(0.25f), 160, {140, 120});
    install();
    showWindow();
    const QPointF k = Ev::windowPoint(knob, knob->dialCentre());
    Ev::press(qwindow(), k);
    driver.advance(0.2);
    // Centred over the dial, 26 + size/2 above its centre.
    const QRectF kb = knob->bubbleRect();
    EXPECT_DOUBLE_EQ(kb.center().x(), 27);
    // In the knob's own coordinates this is -26, above the widget's top edge, where the knob could
    // not paint by itself. That is why the bubble lives in an overlay of the window.
    EXPECT_DOUBLE_EQ(kb.center().y(), 24 - 26 - 24);
    const QImage img = Pic::widget(window.get(), 0, 2);
    // Moves into window coordinates, then to a point 3 inside the bubble's left edge at mid
    // height, which hits its background and keeps clear of the text. The window is drawn with no
    // margin, so these are picture coordinates as well.
    const QPointF inWindow = QPointF(knob->pos()) + kb.center() - QPointF(kb.width() / 2 - 3, 0);
    EXPECT_TRUE(Pic::near(Pic::at(img, inWindow), QColor(10, 11, 13), 6))
        << Pic::at(img, inWindow).name().toStdString();
    Ev::release(qwindow(), k);
    const QPointF f = Ev::windowPoint(fader, QPointF(60, 22));
    Ev::press(qwindow(), f);
    Ev::move(qwindow(), f + QPointF(30, 0));
    driver.advance(0.2);
    // Exactly one, although the knob showed a bubble earlier in the same window: the overlay is
    // shared, and each control must take its own bubble away.
    EXPECT_EQ(BubbleOverlay::forWidget(fader)->bubbleCount(), 1);
    Pic::save(Pic::widget(window.get(), 0, 2));
    Ev::release(qwindow(), f + QPointF(30, 0));
    EXPECT_EQ(BubbleOverlay::forWidget(fader)->bubbleCount(), 0);
}

// ---- fader ----

TEST_F(Controls, FaderDragThroughTheWindow) {
    auto* fader = addFader(faderInputs(0.0f), 100);
    install();
    showWindow();
    EXPECT_EQ(fader->height(), 44);
    // A fader 100 wide has 60 points of travel, the rest being the 40-point cap. At value 0 the
    // cap's centre is at x = 20, so the drag starts on it and 60 points to the right reach 1.
    const QPointF start = Ev::windowPoint(fader, QPointF(20, 22));
    Ev::press(qwindow(), start);
    Ev::move(qwindow(), start + QPointF(60, 0));
    EXPECT_EQ(value, 1.0f);
    // Overshoots by 50 points and returns. The value is still 1 at 60 points, so, as with the
    // knob, travel beyond the end is counted and not re-based.
    Ev::move(qwindow(), start + QPointF(110, 0));
    Ev::move(qwindow(), start + QPointF(60, 0));
    EXPECT_EQ(value, 1.0f);
    // The hit area reaches 7 points beyond the row: vertical travel plays no part.
    Ev::move(qwindow(), start + QPointF(59, 30));
    EXPECT_NEAR(value, 59.0f / 60, 1e-6);
    EXPECT_EQ(BubbleOverlay::forWidget(fader)->bubbleCount(), 1);
    EXPECT_EQ(fader->bubbleRect().top(), OrvaneFader::rowTop + 2 - 20); // 20 above the cap's top
    Ev::release(qwindow(), start + QPointF(59, 0));
    EXPECT_EQ(calls().front(), "began");
    EXPECT_EQ(calls().back(), "ended");
    EXPECT_EQ(std::count(relay.calls->begin(), relay.calls->end(), "began"), 1);

    // Holding still then 40 points in a 360-point fader: fine.
    auto* wide = addFader(faderInputs(0.5f), 360, {20, 160});
    showWindow();
    const QPointF p = Ev::windowPoint(wide, QPointF(180, 22));
    Ev::press(qwindow(), p);
    driver.advance(0.5);
    // As with the knob, the first move after the hold only re-bases. The next 40 points would be
    // 0.125 at the normal rate but add 0.015625, an eighth of it.
    Ev::move(qwindow(), p + QPointF(1, 0));
    Ev::move(qwindow(), p + QPointF(41, 0));
    EXPECT_NEAR(value, 0.515625f, 1e-6);
    Ev::move(qwindow(), p + QPointF(42, 0), Qt::ShiftModifier);
    // Shift re-based at 42, so 32 points count: 32 / 320 = 0.1 at the normal rate, and a tenth of
    // that is the 0.01 expected.
    Ev::move(qwindow(), p + QPointF(74, 0), Qt::ShiftModifier);
    EXPECT_NEAR(value, 0.515625f + 0.01f, 1e-6);
    Ev::release(qwindow(), p + QPointF(73, 0));
}

TEST_F(Controls, FaderDoubleClickResetsAndDetentSteps) {
    auto in = faderInputs(0.3f, 0.65f);
    in.snap = [](float v) { return std::round(v * 4.0f) / 4.0f; };
    value = 0.25f;
    auto* fader = addFader(in, 200);
    install();
    showWindow();
    // At 0.25 the cap's centre is at x = 60, yet the click at x = 100 reports 0.2500 both times: a
    // press does not pull the cap to the pointer.
    Ev::doubleClick(qwindow(), Ev::windowPoint(fader, QPointF(100, 22)), Qt::NoModifier, Qt::LeftButton, 100);
    EXPECT_EQ(calls(),
              (std::vector<std::string>{"began", "onChange 0.2500", "ended", "began", "onChange 0.2500",
                                        "ended", "onChange 0.6500", "pulsed(discrete)"}));
    EXPECT_EQ(sink.starting("CTLEDIT"),
              std::vector<std::string>{"CTLEDIT via=doubleclick label=Mix value=0.650"});
    EXPECT_EQ(value, 0.65f);

    auto two = faderInputs(0.0f);
    // Two detents leave only the ends, 0 and 1, so a single accessibility step crosses the whole
    // range.
    two.detents = 2;
    auto* stepper = addFader(two, 100, {20, 160});
    showWindow();
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(stepper);
    EXPECT_EQ(a->text(QAccessible::Name), "Mix");
    a->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(value, 1.0f);
    EXPECT_EQ(a->text(QAccessible::Value), "100%");
}

TEST_F(Controls, FaderGeometryAndClampedDrawing) {
    // Exactly as wide as the cap, so nothing is left to travel. The drag gain must then be 0 and
    // not the result of dividing by zero, and the cap stays in the middle at 20.
    auto* none = addFader(faderInputs(0.5f), 40, {20, 160});
    // Stores 1.3 in the shared `value`, out of range for both faders. Without clamping the cap's
    // centre would be 20 + 1.3 × 60 = 98; at 80 it stays within the row.
    auto* fader = addFader(faderInputs(1.3f), 100);
    showWindow();
    EXPECT_EQ(fader->model().capCentre(), 80);
    EXPECT_EQ(none->model().travel(), 0);
    EXPECT_EQ(none->model().capCentre(), 20);
    EXPECT_EQ(none->affordances()->model().inputs().dragGain, 0.0f);
    EXPECT_FLOAT_EQ(fader->affordances()->model().inputs().dragGain, 1.0f / 60);
    const QPointF p = Ev::windowPoint(fader, QPointF(50, 22));
    Ev::press(qwindow(), p);
    // Drawing clamps only what is shown; the press is what writes the clamped value back to the
    // owner.
    EXPECT_EQ(value, 1.0f);
    Ev::release(qwindow(), p);
}

TEST_F(Controls, FaderPictures) {
    for (int scale : {1, 2}) {
        auto in = faderInputs(0.5f);
        in.tint = OvTheme::accent;
        auto* fader = addFader(in, 200);
        auto ticked = faderInputs(0.5f);
        ticked.detents = 5;
        auto* withTicks = addFader(ticked, 200, {20, 170});
        showWindow();
        const QImage img = Pic::widget(fader, Pic::kDefaultBleed, scale);
        Pic::save(img, QString("_rest_x%1").arg(scale));
        const double y = Pic::kDefaultBleed + 22;
        const double x0 = Pic::kDefaultBleed;
        // At 200 wide and value 0.5 the cap's centre is at 100, so x = 60 lies in the tinted part
        // to its left and x = 160 in the empty groove to its right.
        const QColor fill = Pic::at(img, QPointF(x0 + 60, y));
        EXPECT_TRUE(Pic::near(fill, QColor(214, 102, 58), 5)) << fill.name().toStdString();
        const QColor groove = Pic::at(img, QPointF(x0 + 160, y));
        EXPECT_LE(std::max({groove.red(), groove.green(), groove.blue()}), 11) << groove.name().toStdString();
        // The cap covers 80 to 120: its metal inside, the dark groove just outside.
        for (double x : {81.5, 100.0, 118.5}) {
            const QColor cap = Pic::at(img, QPointF(x0 + x, Pic::kDefaultBleed + 12));
            EXPECT_GT(cap.red() + cap.green() + cap.blue(), 60) << x << " " << cap.name().toStdString();
        }
        const QColor after = Pic::at(img, QPointF(x0 + 122, y));
        EXPECT_LE(std::max({after.red(), after.green(), after.blue()}), 11) << after.name().toStdString();
        Pic::save(Pic::widget(withTicks, Pic::kDefaultBleed, scale), QString("_ticks_x%1").arg(scale));

        const QPointF p = Ev::windowPoint(fader, QPointF(100, 22));
        Ev::press(qwindow(), p);
        Ev::move(qwindow(), p + QPointF(10, 0));
        driver.advance(0.2);
        // 0.2 s is enough for the dragged look to be fully on, so the picture saved next does not
        // catch it half way.
        EXPECT_EQ(fader->draggingAmount(), 1.0);
        Pic::save(Pic::widget(fader, Pic::kDefaultBleed, scale), QString("_dragged_x%1").arg(scale));
        Ev::release(qwindow(), p + QPointF(10, 0));
        // Both go before the next scale adds its own pair at the same positions; `faderInputs`
        // then also undoes the value left by the drag.
        delete fader;
        delete withTicks;
    }
}

} // namespace
