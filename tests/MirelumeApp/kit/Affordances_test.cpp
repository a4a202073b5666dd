// Scroll steps, the right-click menu and the typed-value dialog of a control, driven through the
// window as a user's events arrive.
#include "KitFixture.h"
#include "KitPictures.h"
#include "TestPad.h"

#include "kit/ViewEnvironment.h"

#include <QAccessible>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>

#include <cstdio>

namespace {

using namespace MirelumeTest;
using namespace MirelumeApp;
namespace Ev = MirelumeTest::KitEvents;
using Kind = OrvaneKit::OrvaneModSlot::Kind;

// Sends wheel and right-click events through a real window to a test pad, then checks the result
// in three places: the log lines in sink, the pad's own list of changes, and the calls noted by a
// recording relay. The fixtures build on each other: this one makes pads, ContextMenu adds opening
// and reading the menu, and ModulationRows adds a fake modulation bridge with two slots already
// routed. A test installs an environment if it needs one, shows the window, sends an event and
// clears the sink between steps, so that each expected list covers one action. Loops delete their
// pad at the end of a pass because the window is shared by all passes.
class Affordances : public KitWindowTest {
protected:
    // The pad is a child of the window, which deletes it unless the test does so first. It is
    // shown explicitly because a child added to a window that is already visible stays hidden
    // until show() is called, as happens from the second pass of a loop on.
    TestPad* addPad(TestPad::Options options = {}) {
        auto* pad = new TestPad(std::move(options), window.get());
        pad->move(20, 30);
        pad->show();
        return pad;
    }
    RecordingRelay relay;
};

struct ScrollCase {
    const char* what;
    float start;
    // Zero leaves the value continuous. The one case with 5 takes a step from 0.5 to 0.52 that is
    // rounded back to 0.5, and that counts as no change at all.
    int snapSteps;
    float dragGain;
    enum { lines, pixels } kind;
    double dx, dy;
    bool shift;
    const char* edit; // expected CTLEDIT line, or null for no change
};

// A line is worth 0.02 and a trackpad point is worth dragGain, so 5 points times 0.004 also give
// 0.02. Ten lines would give 0.20 but are held to 0.06, the same step that three horizontal lines
// reach unclamped. With only horizontal movement raw stays 0.000, since it reports the vertical
// delta, while step shows what was applied.
TEST_F(Affordances, ScrollStepsThroughTheWindow) {
    const ScrollCase cases[] = {
        {"one line up", 0.5f, 0, 0.004f, ScrollCase::lines, 0, 1, false,
         "CTLEDIT via=scroll label=Pad value=0.5200 raw=1.000 precise=false shift=false step=0.0200"},
        {"shift makes a tenth", 0.5f, 0, 0.004f, ScrollCase::lines, 0, 1, true,
         "CTLEDIT via=scroll label=Pad value=0.5020 raw=1.000 precise=false shift=true step=0.0020"},
        {"five points of trackpad", 0.5f, 0, 0.004f, ScrollCase::pixels, 0, 5, false,
         "CTLEDIT via=scroll label=Pad value=0.5200 raw=5.000 precise=true shift=false step=0.0200"},
        {"ten lines clamp", 0.5f, 0, 0.004f, ScrollCase::lines, 0, 10, false,
         "CTLEDIT via=scroll label=Pad value=0.5600 raw=10.000 precise=false shift=false step=0.0600"},
        {"one line down", 0.5f, 0, 0.004f, ScrollCase::lines, 0, -1, false,
         "CTLEDIT via=scroll label=Pad value=0.4800 raw=-1.000 precise=false shift=false step=-0.0200"},
        {"horizontal alone", 0.5f, 0, 0.004f, ScrollCase::lines, 3, 0, false,
         "CTLEDIT via=scroll label=Pad value=0.5600 raw=0.000 precise=false shift=false step=0.0600"},
        {"zero delta", 0.5f, 0, 0.004f, ScrollCase::lines, 0, 0, false, nullptr},
        {"already at the top", 1.0f, 0, 0.004f, ScrollCase::lines, 0, 1, false, nullptr},
        {"already at the bottom", 0.0f, 0, 0.004f, ScrollCase::lines, 0, -1, false, nullptr},
        {"snap rounds back", 0.5f, 5, 0.004f, ScrollCase::lines, 0, 1, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestPad::Options o;
        o.value = c.start;
        o.snapSteps = c.snapSteps;
        o.dragGain = c.dragGain;
        auto* pad = addPad(o);
        installEnvironment(window.get(), relay.relay, nullptr, nullptr);
        showWindow();
        // Making and showing the pad may already have logged something, so the sink and the relay
        // are emptied right before the event; the counts below then belong to this one scroll.
        sink.clear();
        relay.calls->clear();
        const QPointF at = Ev::centreInWindow(pad);
        const auto mods = c.shift ? Qt::ShiftModifier : Qt::NoModifier;
        const bool consumed = c.kind == ScrollCase::lines
                                  ? Ev::wheelLines(qwindow(), at, c.dy, c.dx, mods)
                                  : Ev::wheelPixels(qwindow(), at, QPointF(c.dx, c.dy), mods);
        // The event counts as consumed in the cases without an edit too: a zero delta, a value
        // already at its limit, or a step undone by snapping.
        EXPECT_TRUE(consumed);
        char route[64];
        std::snprintf(route, sizeof route, "CTLROUTE label=Pad type=22 pt=(%d,%d)", int(at.x()), int(at.y()));
        ASSERT_FALSE(sink.lines.empty());
        // The route line comes first whether or not an edit follows. An edit adds exactly one more
        // line, so the size of the sink tells the two outcomes apart.
        EXPECT_EQ(sink.lines.front(), route);
        if (c.edit) {
            ASSERT_EQ(sink.lines.size(), 2u);
            EXPECT_EQ(sink.lines[1], c.edit);
            ASSERT_EQ(pad->changes.size(), 1u);
            EXPECT_EQ(*relay.calls, (std::vector<std::string>{"pulsed(scroll)"}));
        } else {
            EXPECT_EQ(sink.lines.size(), 1u);
            EXPECT_TRUE(pad->changes.empty());
            // Exact comparison is right here: with no edit made, the pad must still hold the very
            // float it was given.
            EXPECT_EQ(pad->value, c.start);
            EXPECT_TRUE(relay.calls->empty());
        }
        // The next pass puts its pad at the same place in the same window, so this one has to go
        // first.
        delete pad;
    }
}

TEST_F(Affordances, OneLineUpCallsOnChangeWithTheNewValue) {
    auto* pad = addPad();
    showWindow();
    Ev::wheelLines(qwindow(), Ev::centreInWindow(pad), 1);
    ASSERT_EQ(pad->changes.size(), 1u);
    EXPECT_FLOAT_EQ(pad->changes[0], 0.52f);
    // Without a relay in the environment the edit is still made.
    EXPECT_FLOAT_EQ(pad->value, 0.52f);
}

TEST_F(Affordances, AccessibleNameValueAndActions) {
    TestPad::Options o;
    o.label = "Mix";
    o.value = 0.98f;
    o.defaultValue = 0.25f;
    auto* pad = addPad(o);
    showWindow();
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(pad);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(QAccessible::Name), "Mix");
    EXPECT_EQ(a->text(QAccessible::Value), "98%");
    QAccessibleActionInterface* actions = a->actionInterface();
    ASSERT_NE(actions, nullptr);
    // The whole list is compared, so the order of the actions matters as well as their names.
    EXPECT_EQ(actions->actionNames(), (QStringList{QAccessibleActionInterface::increaseAction(),
                                                   QAccessibleActionInterface::decreaseAction(), "Reset"}));
    actions->doAction(QAccessibleActionInterface::increaseAction());
    // Starting at 0.98, a step of 0.02 or more would reach or pass the top, so the result must be
    // exactly 1.0. Reset then goes to defaultValue, 0.25, and not back to the starting value.
    EXPECT_EQ(pad->value, 1.0f);
    actions->doAction("Reset");
    EXPECT_EQ(a->text(QAccessible::Value), "25%");
}

class ContextMenu : public Affordances {
protected:
    // Value and default differ, 0.5 against 0.65, so that choosing the default makes a visible
    // change. The move to the window's origin makes pad points equal window points, which is why
    // the route line reads pt=(30,30).
    TestPad* mixPad(std::optional<OrvaneKit::OrvaneModTarget> target = std::nullopt) {
        TestPad::Options o;
        o.label = "Mix";
        o.value = 0.5f;
        o.defaultValue = 0.65f;
        o.modTarget = target;
        auto* pad = addPad(o);
        pad->move(0, 0);
        return pad;
    }
    // Pending events are run before the menu is fetched. The menu's content is settled when it
    // opens, so tests call this again after each choice or change of slots instead of keeping an
    // older pointer.
    QMenu* rightClickAt30(TestPad* pad) {
        Ev::rightClick(qwindow(), Ev::windowPoint(pad, {30, 30}));
        QApplication::processEvents();
        return pad->affordances->menu();
    }
    // Separators become "---" so that they keep their place in the list; the fixed indexes used
    // further down count them as items.
    static std::vector<std::string> texts(QMenu* menu) {
        std::vector<std::string> out;
        for (QAction* a : menu->actions()) out.push_back(a->isSeparator() ? "---" : a->text().toStdString());
        return out;
    }
    // Matches the full text, including any percentage or ellipsis, and returns the first hit. The
    // result is null when no item has that text.
    static QAction* action(QMenu* menu, const QString& text) {
        for (QAction* a : menu->actions())
            if (a->text() == text) return a;
        return nullptr;
    }
};

TEST_F(ContextMenu, HeaderDefaultAndEnterValue) {
    auto* pad = mixPad();
    installEnvironment(window.get(), relay.relay, nullptr, nullptr);
    showWindow();
    QMenu* menu = rightClickAt30(pad);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->title(), "Mix");
    EXPECT_EQ(texts(menu),
              (std::vector<std::string>{"MIX  50%", "---", "Set to Default (65%)", "Enter Value\u2026"}));
    EXPECT_FALSE(action(menu, "MIX  50%")->isEnabled());
    // The four items are the header, the separator, the default row and the typed-value row; the
    // separator is counted. Both modulation counts are zero because this pad has no target and no
    // bridge was installed.
    EXPECT_EQ(sink.lines,
              (std::vector<std::string>{"CTLROUTE label=Mix type=3 pt=(30,30)",
                                        "CTLMENU label=Mix value=0.5000 items=4 modRows=0 modSlotRows=0"}));
    KitPictures::save(KitPictures::widget(pad, 16, 2), "_pad");
    const QImage menuImage = menu->grab().toImage();
    // The canvas holds the 60-point pad, a 16-point gap and the menu side by side, and is as tall
    // as the taller of the two. The menu is therefore drawn at x = 16 + 60 + 16, past the margin,
    // the pad and the gap.
    QImage both =
        KitPictures::canvas(QSizeF(60 + 16 + menuImage.width(), std::max(60, menuImage.height())), 16, 2);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // picture is saved.
        QPainter p(&both);
        pad->render(&p, QPoint(16, 16), QRegion(), QWidget::DrawChildren);
        p.drawImage(QPointF(16 + 60 + 16, 16), menuImage);
    }
    KitPictures::save(both);

    sink.clear();
    ASSERT_TRUE(Ev::chooseMenuItem(menu, "Set to Default (65%)"));
    // The action is logged before the edit it causes. The trailing space in the edit line is part
    // of the expected text.
    EXPECT_EQ(sink.lines, (std::vector<std::string>{"CTLMENU action=default label=Mix value=0.6500",
                                                    "CTLEDIT via=menu label=Mix value=0.6500 "}));
    EXPECT_EQ(pad->changes, (std::vector<float>{0.65f}));
    EXPECT_EQ(*relay.calls, (std::vector<std::string>{"pulsed(discrete)"}));

    // At the default already: only the action line.
    sink.clear();
    menu = rightClickAt30(pad);
    // Opening the menu logs its own route and menu lines, so the sink is cleared a second time to
    // leave only what the choice produces.
    sink.clear();
    ASSERT_TRUE(Ev::chooseMenuItem(menu, "Set to Default (65%)"));
    EXPECT_EQ(sink.lines, (std::vector<std::string>{"CTLMENU action=default label=Mix value=0.6500"}));
    EXPECT_EQ(pad->changes.size(), 1u);
}

// Typed text is read as a percentage and clamped: 150 becomes 1.0 and -5 becomes 0.0. Spaces
// around a number are ignored for the value, 42.5 giving 0.425, yet the log keeps the text as
// typed. A percent sign, empty text or letters change nothing, and neither does a valid number
// when the dialog is cancelled.
TEST_F(ContextMenu, TypedValues) {
    struct Case {
        const char* typed;
        bool set;
        std::optional<float> value; // none: nothing changes and no action line
        const char* action;
    };
    const Case cases[] = {
        {"150", true, 1.0f, "CTLMENU action=enter label=Mix typed=150 value=1.0000"},
        {"-5", true, 0.0f, "CTLMENU action=enter label=Mix typed=-5 value=0.0000"},
        {" 42.5 ", true, 0.425f, "CTLMENU action=enter label=Mix typed= 42.5  value=0.4250"},
        {"42%", true, std::nullopt, nullptr},
        {"", true, std::nullopt, nullptr},
        {"abc", true, std::nullopt, nullptr},
        {"30", false, std::nullopt, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        auto* pad = mixPad();
        showWindow();
        QMenu* menu = rightClickAt30(pad);
        // Choosing the item returns while the dialog is still open, so its contents can be read
        // here and the answer given afterwards.
        ASSERT_TRUE(Ev::chooseMenuItem(menu, "Enter Value\u2026"));
        QDialog* dialog = pad->affordances->typedValueDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
        EXPECT_EQ(dialog->findChild<QLabel*>(TypedValueDialogNames::message)->text(), "MIX");
        EXPECT_EQ(dialog->findChild<QLabel*>(TypedValueDialogNames::informative)->text(),
                  "Value as a percentage of this control's full range (0 to 100).");
        auto* field = dialog->findChild<QLineEdit*>(TypedValueDialogNames::field);
        EXPECT_EQ(field->text(), "50.0");
        EXPECT_EQ(field->size(), QSize(120, 22));
        EXPECT_EQ(dialog->focusWidget(), field);
        sink.clear();
        ASSERT_TRUE(Ev::answerTypedValue(*pad->affordances, c.typed, c.set));
        if (c.value) {
            // The action line is followed by one more line for the edit. This holds because none
            // of the accepted numbers equals the starting value of 0.5.
            ASSERT_EQ(sink.lines.size(), 2u);
            EXPECT_EQ(sink.lines[0], c.action);
            EXPECT_FLOAT_EQ(pad->value, *c.value);
        } else {
            EXPECT_TRUE(sink.lines.empty());
            EXPECT_EQ(pad->value, 0.5f);
            EXPECT_TRUE(pad->changes.empty());
        }
        delete pad;
        // Runs what this pass left in the event queue before the next pad is made.
        QApplication::processEvents();
    }
}

class ModulationRows : public ContextMenu {
protected:
    // Slot indexes count from zero while the rows count from one, so slots 1 and 4 appear as MOD 2
    // and MOD 5. Slot 4 has a second route, which must not keep it from being checked for this
    // target.
    FakeModBridge mod;
    ModulationRows() {
        mod.setSlot(1, Kind::lfo, {"resonatorBrightness"});
        mod.setSlot(4, Kind::lfo, {"resonatorBrightness", "reverbMix"});
    }
};

TEST_F(ModulationRows, SlotsDrivingTheTargetAreCheckedWithRemoveAndOneEditRow) {
    installEnvironment(window.get(), relay.relay, nullptr, mod.bridge);
    auto* pad = mixPad(OrvaneKit::OrvaneModTarget::resonatorBrightness);
    showWindow();
    QMenu* menu = rightClickAt30(pad);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(texts(menu),
              (std::vector<std::string>{"MIX  50%", "---", "Set to Default (65%)", "Enter Value\u2026", "---",
                                        "Modulate with", "MOD 1", "MOD 2", "MOD 3", "MOD 4", "MOD 5", "MOD 6",
                                        "MOD 7", "MOD 8", "Remove Modulation", "Edit MOD 2\u2026"}));
    EXPECT_FALSE(action(menu, "Modulate with")->isEnabled());
    for (int n = 1; n <= 8; ++n) {
        QAction* row = action(menu, QString("MOD %1").arg(n));
        EXPECT_EQ(row->isChecked(), n == 2 || n == 5) << n;
        EXPECT_TRUE(row->isEnabled()) << n;
        EXPECT_EQ(row->property("kitIndent").toInt(), 1);
    }
    // Of the 16 items, 12 belong to modulation: the separator, the heading, eight slot rows, the
    // remove row and the edit row. Only the eight slot rows count as modSlotRows.
    EXPECT_EQ(sink.lines.back(), "CTLMENU label=Mix value=0.5000 items=16 modRows=12 modSlotRows=8");
    KitPictures::save(menu->grab().toImage());

    sink.clear();
    ASSERT_TRUE(Ev::chooseMenuItem(menu, "MOD 2"));
    // The logged slot is the zero-based index of MOD 2, and checked=true agrees with the check
    // mark the row showed when the menu opened.
    EXPECT_EQ(sink.lines, (std::vector<std::string>{
                              "CTLMENU action=modtoggle target=resonatorBrightness slot=1 checked=true"}));
    EXPECT_EQ(mod.calls, (std::vector<std::string>{"toggle resonatorBrightness 1"}));
    // Route edits go through the bridge only: the control's value is untouched.
    EXPECT_TRUE(pad->changes.empty());

    menu = rightClickAt30(pad);
    sink.clear();
    ASSERT_TRUE(Ev::chooseMenuItem(menu, "Remove Modulation"));
    EXPECT_EQ(sink.lines, (std::vector<std::string>{"CTLMENU action=modremove target=resonatorBrightness"}));

    menu = rightClickAt30(pad);
    sink.clear();
    ASSERT_TRUE(Ev::chooseMenuItem(menu, "Edit MOD 2\u2026"));
    EXPECT_EQ(sink.lines,
              (std::vector<std::string>{"CTLMENU action=modedit target=resonatorBrightness slot=1"}));
    EXPECT_EQ(mod.calls.back(), "edit 1");
}

TEST_F(ModulationRows, EditRowEnablingAndOffSlots) {
    struct Case {
        const char* what;
        std::function<void(FakeModBridge&)> setup;
        bool canEdit;
        std::vector<std::string> expectTail;       // items after "Modulate with" and the eight rows
        std::vector<std::pair<int, bool>> enabled; // (row number, enabled)
        std::vector<std::pair<int, std::string>> titles;
    };
    // Each setup runs after slots 1 and 4 have been routed to the target, so it can override them.
    // When slot 1 drives the target the edit row names MOD 2; with slot 4 as the only driver it
    // has the title without a number.
    const Case cases[] = {
        {"slot 5 alone drives",
         [](FakeModBridge& m) { m.setSlot(1, Kind::off, {}); },
         true,
         {"Remove Modulation", "Edit Modulation\u2026"},
         {},
         {}},
        {"no edit without canEdit", [](FakeModBridge&) {}, false, {"Remove Modulation"}, {}, {}},
        {"full slot routing elsewhere is disabled",
         [](FakeModBridge& m) {
             // Four routes fill the slot and none is the menu's target, so there is no room to add
             // one and MOD 3 is disabled.
             m.setSlot(2, Kind::euclid, {"reverbMix", "reverbSize", "delayMix", "delayTone"});
         },
         true,
         {"Remove Modulation", "Edit MOD 2\u2026"},
         {{3, false}},
         {}},
        {"off slot with routes",
         [](FakeModBridge& m) {
             // Two slots that are off, differing only in their route: slot 6 leads elsewhere and
             // its row is disabled, while slot 7 already has the target and its row stays enabled.
             // Both titles gain "(off)".
             m.setSlot(6, Kind::off, {"reverbMix"});
             m.setSlot(7, Kind::off, {"resonatorBrightness"});
         },
         true,
         {"Remove Modulation", "Edit MOD 2\u2026"},
         {{7, false}, {8, true}},
         {{7, "MOD 7 (off)"}, {8, "MOD 8 (off)"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeModBridge m;
        m.setSlot(1, Kind::lfo, {"resonatorBrightness"});
        m.setSlot(4, Kind::lfo, {"resonatorBrightness"});
        c.setup(m);
        installEnvironment(window.get(), nullptr, nullptr, m.bridge, c.canEdit);
        auto* pad = mixPad(OrvaneKit::OrvaneModTarget::resonatorBrightness);
        showWindow();
        QMenu* menu = rightClickAt30(pad);
        const auto all = texts(menu);
        // Guards the iterator arithmetic below. Fourteen items come before the tail: four basic
        // ones, a separator, the heading and eight rows. The heading is at index 5, so row n is at
        // 5 + n.
        ASSERT_GE(all.size(), 14u);
        EXPECT_EQ(std::vector<std::string>(all.begin() + 14, all.end()), c.expectTail);
        for (const auto& [row, enabled] : c.enabled)
            EXPECT_EQ(menu->actions()[5 + row]->isEnabled(), enabled) << row;
        for (const auto& [row, title] : c.titles) EXPECT_EQ(all[5 + row], title);
        // The pad is removed while this pass's bridge is still alive, since m is destroyed at the
        // end of the loop body.
        delete pad;
    }
}

TEST_F(ModulationRows, ABridgeSetAfterTheControlWasMadeReachesItsMenu) {
    auto* pad = mixPad(OrvaneKit::OrvaneModTarget::resonatorBrightness);
    showWindow();
    // Nothing has been installed yet, so a target alone gives the four basic items. The same pad
    // must show all 16 once the bridge is there, without being rebuilt.
    EXPECT_EQ(rightClickAt30(pad)->actions().size(), 4);
    installEnvironment(window.get(), nullptr, nullptr, mod.bridge);
    EXPECT_EQ(rightClickAt30(pad)->actions().size(), 16);
    // Slots are read when the menu opens.
    mod.setSlot(1, Kind::off, {});
    QMenu* menu = rightClickAt30(pad);
    EXPECT_FALSE(action(menu, "MOD 2")->isChecked());
    EXPECT_NE(action(menu, "Edit Modulation…"), nullptr);
}

TEST_F(ModulationRows, WithoutTargetOrSlotsTheMenuHasFourItems) {
    // A bridge with no slots. The first pass pairs a working bridge with a pad without a target,
    // the second pairs a target with this empty bridge; either gap alone is enough to drop the
    // modulation rows.
    FakeModBridge none(0);
    for (int variant = 0; variant < 2; ++variant) {
        SCOPED_TRACE(variant);
        installEnvironment(window.get(), nullptr, nullptr, variant == 0 ? mod.bridge : none.bridge);
        auto* pad = mixPad(variant == 0 ? std::nullopt
                                        : std::optional(OrvaneKit::OrvaneModTarget::resonatorBrightness));
        showWindow();
        QMenu* menu = rightClickAt30(pad);
        EXPECT_EQ(menu->actions().size(), 4);
        delete pad;
    }
}

} // namespace
