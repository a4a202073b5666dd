// The kit's menu picker offscreen: the chosen row's text (none for a value naming no row), the
// hidden title as the accessible name, a press popping up checkable rows with the disabled ones
// disabled, a choice writing its tag through the binding, and the disabled picker drawn dimmer.
#include "KitFixture.h"
#include "KitPictures.h"

#include "kit/OrvaneMenuPicker.h"
#include "kit/OvColor.h"
#include "model/OvTheme.h"

#include <QAccessible>
#include <QMenu>

#include <vector>

namespace {

using namespace MirelumeTest;
using namespace MirelumeApp;
namespace Ev = MirelumeTest::KitEvents;
namespace Pic = MirelumeTest::KitPictures;

class MenuPicker : public KitWindowTest {
protected:
    OrvaneMenuPicker* make() {
        std::vector<MenuPickerRow> rows{{"Modal", 0, true}, {"String", 2, true}, {"Blocked", 5, false}};
        picker = new OrvaneMenuPicker("Model", std::move(rows),
                                      {[this] { return value; },
                                       [this](std::int64_t v) {
                                           value = v;
                                           writes.push_back(v);
                                       }},
                                      window.get());
        picker->move(20, 20);
        picker->resize(picker->sizeHint());
        showWindow();
        return picker;
    }

    std::int64_t value = 2;
    std::vector<std::int64_t> writes;
    OrvaneMenuPicker* picker = nullptr;
};

TEST_F(MenuPicker, ShowsTheChosenRowAndOpensCheckableRows) {
    make();
    EXPECT_EQ(picker->shownText(), "String");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(picker)->text(QAccessible::Name), "Model");
    const QPointF at = Ev::centreInWindow(picker);
    Ev::press(qwindow(), at);
    Ev::release(qwindow(), at);
    QApplication::processEvents();
    QMenu* menu = picker->menu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 3);
    std::vector<bool> checked, enabled;
    for (QAction* a : menu->actions()) {
        EXPECT_TRUE(a->isCheckable());
        checked.push_back(a->isChecked());
        enabled.push_back(a->isEnabled());
    }
    EXPECT_EQ(checked, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(enabled, (std::vector<bool>{true, true, false}));
    EXPECT_FALSE(Ev::chooseMenuItem(menu, "Blocked"));
    ASSERT_TRUE(Ev::chooseMenuItem(menu, "Modal"));
    QApplication::processEvents();
    EXPECT_EQ(writes, std::vector<std::int64_t>{0});
    EXPECT_EQ(picker->shownText(), "Modal");

    // A value naming no row shows no text, only the chevron.
    value = 12;
    picker->refresh();
    EXPECT_EQ(picker->shownText(), "");
    EXPECT_EQ(picker->sizeHint().width(), static_cast<int>(OrvaneMenuPicker::kChevronSize));
}

TEST_F(MenuPicker, ADisabledPickerIsDrawnDimmer) {
    make();
    auto brightest = [](const QImage& img) {
        int best = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) best = std::max(best, img.pixelColor(x, y).red());
        return best;
    };
    const QImage on = Pic::widget(picker, 0);
    picker->setEnabled(false);
    const QImage off = Pic::widget(picker, 0);
    Pic::save(off, "-disabled");
    const int background = Pic::at(on, {0, 0}).red();
    const int accentRed = ovColor(OvTheme::accent).red();
    EXPECT_GT(brightest(on), accentRed - 30);
    // About 0.35 of the way from the background to the accent.
    EXPECT_LT(brightest(off), background + (accentRed - background) * 0.5);
}

} // namespace
