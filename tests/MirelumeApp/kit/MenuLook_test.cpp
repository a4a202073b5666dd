// Menus as the editor shows them: a model string with "&" ("S&H") reads as written in a menu, and
// every menu, even one opened from a panel shown scaled through a graphics proxy, is a window of
// its own in the editor's dark palette rather than Qt's light default or a band in the scene.
#include "KitFixture.h"
#include "KitPictures.h"

#include "kit/DarkAppearance.h"
#include "kit/OrvaneMenuPicker.h"
#include "kit/PlainText.h"
#include "kit/QvFitToHeight.h"

#include <QAction>
#include <QGraphicsProxyWidget>
#include <QMenu>
#include <QWindow>

#include <string>
#include <vector>

namespace {

using namespace MirelumeTest;
using namespace MirelumeApp;
namespace Ev = MirelumeTest::KitEvents;
namespace Pic = MirelumeTest::KitPictures;

// An action needs the application object, which the window fixture makes.
class PlainText : public KitWindowTest {};

TEST_F(PlainText, AmpersandsReadAsWrittenWhereQtLooksForMnemonics) {
    const std::vector<std::pair<std::string, QString>> cases{{"S&H", "S&H"}, {"A&&B", "A&&B"},
                                                             {"&", "&"},     {"Modal", "Modal"},
                                                             {"", ""},       {"Ext/Voice", "Ext/Voice"}};
    for (const auto& [model, shown] : cases) {
        SCOPED_TRACE(model);
        QAction action(plainText(model));
        // What a menu shows of the entry: Qt's reading of the text with mnemonics taken out.
        EXPECT_EQ(action.iconText(), shown);
        EXPECT_EQ(plainText(QString::fromStdString(model)), plainText(model));
    }
}

class MenuLook : public KitWindowTest {};

TEST_F(MenuLook, AMenuFromAScaledPanelIsADarkWindowOfItsOwn) {
    themeEveryMenu();
    auto* panel = new QWidget();
    panel->setMinimumSize(400, 200);
    std::int64_t value = 0;
    auto* picker = new OrvaneMenuPicker("Exciter", {{"Classic", 0, true}, {"S&H", 8, true}},
                                        {[&] { return value; }, [&](std::int64_t v) { value = v; }}, panel);
    picker->move(20, 20);
    picker->resize(picker->sizeHint());
    auto* fit = new QvFitToHeight(panel, window.get());
    window->resize(400, 240);
    fit->setGeometry(0, 0, 300, 200);
    showWindow();
    ASSERT_NE(panel->graphicsProxyWidget(), nullptr);

    Ev::press(Ev::windowOf(picker), Ev::centreInWindow(picker));
    Ev::release(Ev::windowOf(picker), Ev::centreInWindow(picker));
    QApplication::processEvents();
    auto* menu = picker->findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->graphicsProxyWidget(), nullptr) << "not drawn into the panel's scene";
    ASSERT_NE(menu->windowHandle(), nullptr);
    EXPECT_TRUE(menu->windowHandle()->isVisible());
    const QPalette dark = ovDarkPalette();
    EXPECT_EQ(menu->palette().color(QPalette::Window), dark.color(QPalette::Window));
    EXPECT_EQ(menu->palette().color(QPalette::WindowText), dark.color(QPalette::WindowText));
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[1]->iconText(), "S&H");
    Pic::save(Pic::widget(menu, 0, 2));
    menu->actions()[1]->trigger();
    EXPECT_EQ(value, 8);
    EXPECT_EQ(picker->text(), "S&H") << "the picker itself draws the text as it is";
}

} // namespace
