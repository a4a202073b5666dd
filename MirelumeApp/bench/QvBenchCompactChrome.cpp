/*
 * Keeps one rendered image of the chrome and paints it again only when the size or pixel ratio
 * changes; the returned reference is to that member, so a later render replaces its content.
 */
#include "bench/QvBenchCompactChrome.h"

#include "bench/QvBenchCompact.h"
#include "bench/model/QvBenchDiag.h"

#include <QPainter>

#include <cmath>

namespace MirelumeApp {

const QImage& QvBenchCompactChrome::image(QSizeF size, qreal devicePixelRatio) {
    return image(size, devicePixelRatio, QvBenchDiag::active());
}

const QImage& QvBenchCompactChrome::image(QSizeF size, qreal devicePixelRatio, QvBenchDiag* diag) {
    if (size == size_ && devicePixelRatio == ratio_) return image_;
    size_ = size;
    ratio_ = devicePixelRatio;
    ++renders_;
    if (diag && diag->isEnabled()) diag->countChromeRender();
    // Rounded up to cover a fractional edge: 33.3 at ratio 1.5 is 49.95, so 50. At least 1, since
    // an empty QImage cannot be painted on.
    const int w = std::max(1, static_cast<int>(std::ceil(size.width() * devicePixelRatio)));
    const int h = std::max(1, static_cast<int>(std::ceil(size.height() * devicePixelRatio)));
    image_ = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    image_.setDevicePixelRatio(devicePixelRatio);
    image_.fill(Qt::transparent);
    QPainter painter(&image_);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QvBenchCompact::drawChrome(painter, size);
    return image_;
}

} // namespace MirelumeApp
