#pragma once
// The bench layouts' static layer drawn once into an image of a canvas size at a device pixel
// ratio (transparent where the chrome draws nothing), for the chrome caches to keep.
#include <QImage>
#include <QPainter>
#include <QSizeF>

#include <algorithm>
#include <cmath>

namespace MirelumeApp {

template <class DrawChrome> QImage renderBenchChrome(QSizeF size, qreal devicePixelRatio, DrawChrome&& draw) {
    const int w = std::max(1, static_cast<int>(std::ceil(size.width() * devicePixelRatio)));
    const int h = std::max(1, static_cast<int>(std::ceil(size.height() * devicePixelRatio)));
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    draw(painter, size);
    return image;
}

} // namespace MirelumeApp
