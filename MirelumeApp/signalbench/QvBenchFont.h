#pragma once
// The font every bench drawing routine passes around: the kit's monospaced design (JetBrains Mono)
// at a size in points (one point is one device-independent pixel) and a weight. Weights keep the
// CSS numbers Qt uses: bold 700, semibold 600, medium 500, heavy 800, light 300; anything else is
// regular 400.
#include <QFont>

namespace MirelumeApp {

struct QvBenchFont {
    QFont font;
    qreal size = 0;
    int weight = 400;

    static QvBenchFont make(qreal size, int weight = 400);
};

} // namespace MirelumeApp
