#pragma once
// Palette colours as Qt colours.
#include "model/OvTheme.h"

#include <QColor>

namespace MirelumeApp {

inline QColor ovColor(OvRgb c, qreal opacity = 1.0) {
    QColor q(c.r, c.g, c.b);
    q.setAlphaF(static_cast<float>(opacity));
    return q;
}

} // namespace MirelumeApp
