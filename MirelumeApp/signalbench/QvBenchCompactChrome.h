#pragma once
// The compact layout's static layer: the chrome rendered into an image for one canvas size and
// device pixel ratio, and rendered again only when either changes. Each render adds one to the
// diagnostics' chrome count when they are on.
#include <QImage>
#include <QSizeF>

namespace MirelumeApp {

class QvBenchDiag;

class QvBenchCompactChrome {
public:
    // The chrome for this size and ratio, rendering it when they differ from the last.
    const QImage& image(QSizeF size, qreal devicePixelRatio);
    const QImage& image(QSizeF size, qreal devicePixelRatio, QvBenchDiag* diag);
    int renders() const { return renders_; }

private:
    QImage image_;
    QSizeF size_{-1, -1};
    qreal ratio_ = 0;
    int renders_ = 0;
};

} // namespace MirelumeApp
