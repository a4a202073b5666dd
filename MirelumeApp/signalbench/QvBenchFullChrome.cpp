/*
 * Keeps one rendered image of the static layer and calls QvBenchFull::drawChrome again only when
 * the canvas size or device pixel ratio differs from the last request.
 */
#include "signalbench/QvBenchFullChrome.h"

#include "signalbench/QvBenchFull.h"
#include "signalbench/QvBenchChromeImage.h"
#include "signalbench/model/QvBenchDiag.h"

namespace MirelumeApp {

const QImage& QvBenchFullChrome::image(QSizeF size, qreal devicePixelRatio) {
    return image(size, devicePixelRatio, QvBenchDiag::active());
}

const QImage& QvBenchFullChrome::image(QSizeF size, qreal devicePixelRatio, QvBenchDiag* diag) {
    // Exact comparison on purpose: QSizeF's own == is fuzzy.
    if (size.width() == size_.width() && size.height() == size_.height() && devicePixelRatio == ratio_)
        return image_;
    // Reached only on a miss, so both counters count real renders. A reference returned earlier
    // now shows the new image.
    size_ = size;
    ratio_ = devicePixelRatio;
    ++renders_;
    if (diag && diag->isEnabled()) diag->countChromeRender();
    image_ = renderBenchChrome(size, devicePixelRatio, [](QPainter& painter, QSizeF canvas) {
        QvBenchFull::drawChrome(painter, canvas);
    });
    return image_;
}

} // namespace MirelumeApp
