#pragma once
// The dark appearance: Qt's Fusion style with a palette built from the theme, so Qt's own menus,
// dialogs, line edits and scroll bars match the editor.
#include <QPalette>

class QWidget;

namespace MirelumeApp {

QPalette ovDarkPalette();
// Sets the Fusion style, the dark palette and the body text style on a widget (the editor's root, a menu, a
// dialog).
void applyDarkAppearance(QWidget* widget);

// Every menu of the process opens in the dark appearance (the body font only where the menu chose
// none). A menu is a window: it takes nothing from the editor it opens over, so without this Qt's
// light default shows. Installed once by the editor's root view, in the application and inside a
// plug-in host alike; idempotent.
void themeEveryMenu();

} // namespace MirelumeApp
