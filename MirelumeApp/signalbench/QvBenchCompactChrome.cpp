/*
 * Keeps one rendered chrome and returns it by reference, so a later call with another size or
 * ratio replaces the picture behind references already handed out.
 */
#include "signalbench/QvBenchCompactChrome.h"

#include "signalbench/QvBenchCompact.h"
#include "signalbench/QvBenchChromeImage.h"
#include "signalbench/model/QvBenchDiag.h"

namespace MirelumeApp {

const QImage& QvBenchCompactChrome::image(QSizeF size, qreal devicePixelRatio) {
    return image(size, devicePixelRatio, QvBenchDiag::active());
}

const QImage& QvBenchCompactChrome::image(QSizeF size, qreal devicePixelRatio, QvBenchDiag* diag) {
    // The starting size of -1 by -1 and ratio of 0 match no real canvas, so the first call
    // renders.
    if (size == size_ && devicePixelRatio == ratio_) return image_;
    size_ = size;
    ratio_ = devicePixelRatio;
    ++renders_;
    if (diag && diag->isEnabled()) diag->countChromeRender();
    image_ = renderBenchChrome(size, devicePixelRatio, [](QPainter& painter, QSizeF canvas) {
        QvBenchCompact::drawChrome(painter, canvas);
    });
    return image_;
}

} // namespace MirelumeApp
