#include "signalbench/QvBenchFont.h"

#include "kit/KitFonts.h"

namespace MirelumeApp {

QvBenchFont QvBenchFont::make(qreal size, int weight) {
    const int w =
        weight == 700 || weight == 600 || weight == 500 || weight == 800 || weight == 300 ? weight : 400;
    QFont font = ovFont(size, w, OvFontDesign::monospaced);
    // Text images and direct drawing must put the same grey pixels in the same places.
    font.setStyleStrategy(QFont::NoSubpixelAntialias);
    return {font, size, w};
}

} // namespace MirelumeApp
