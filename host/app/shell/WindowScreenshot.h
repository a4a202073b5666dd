#pragma once
// Saves a widget's image as a PNG file.
#include <string>

class QWidget;

namespace mirelume::app {

// Renders `widget` (OpenGL children included) at the screen's pixel ratio and writes the PNG
// through a temporary file beside `path` and a rename. False for a null widget, an empty path,
// an unwritable folder or an encoding failure; no partial file is left behind.
bool SaveWindowScreenshot(QWidget* widget, const std::string& path);

} // namespace mirelume::app
