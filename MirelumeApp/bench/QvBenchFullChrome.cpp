/*
 * Holds the static layer as one image and paints it again only when the canvas size or device
 * pixel ratio differs from the previous call.
 */
#include "bench/QvBenchFullChrome.h"

#include "bench/QvBenchFull.h"
#include "bench/model/QvBenchDiag.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace MirelumeApp {

const QImage& QvBenchFullChrome::image(QSizeF size, qreal devicePixelRatio) {
    return image(size, devicePixelRatio, QvBenchDiag::active());
}

const QImage& QvBenchFullChrome::image(QSizeF size, qreal devicePixelRatio, QvBenchDiag* diag) {
    // Exact comparison on purpose: QSizeF's own == is fuzzy.
    if (size.width() == size_.width() && size.height() == size_.height() && devicePixelRatio == ratio_)
        return image_;
    size_ = size;
    ratio_ = devicePixelRatio;
    ++renders_;
    if (diag && diag->isEnabled()) diag->countChromeRender();
    // Rounding up keeps the last partial pixel: 100.5 points at ratio 1.5 make 150.75, so 151. The
    // floor of one keeps an empty canvas from giving a null QImage, which no painter can open.
    const int w = std::max(1, static_cast<int>(std::ceil(size.width() * devicePixelRatio)));
    const int h = std::max(1, static_cast<int>(std::ceil(size.height() * devicePixelRatio)));
    image_ = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    image_.setDevicePixelRatio(devicePixelRatio);
    image_.fill(Qt::transparent);
    QPainter painter(&image_);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QvBenchFull::drawChrome(painter, size);
    return image_;
}

} // namespace MirelumeApp
