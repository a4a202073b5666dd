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

} // namespace MirelumeApp
