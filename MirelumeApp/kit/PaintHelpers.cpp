/*
 * Builds rounded outlines, inside strokes and clockwise gradients, blurs images in memory, and
 * keeps drawn layers for reuse. A request for a layer either stamps the stored entry with a new
 * clock tick or draws it, adds its bytes to a running total and evicts the stalest entries until
 * the total fits the budget.
 */
#include "kit/PaintHelpers.h"

#include <algorithm>
#include <cmath>

namespace MirelumeApp {

QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius) {
    QPainterPath path;
    const qreal r = std::clamp(radius, qreal(0), std::min(rect.width(), rect.height()) / 2);
    path.addRoundedRect(rect, r, r);
    return path;
}

void strokeInside(QPainter& p, const QRectF& rect, qreal radius, const QBrush& brush, qreal width) {
    p.save();
    p.setPen(QPen(brush, width));
    p.setBrush(Qt::NoBrush);
    // The path is the stroke's centre line, half a width in from the border, so its radius shrinks
    // by that half: radius 6 with width 0.5 gives 5.75.
    p.drawPath(continuousRoundedRect(strokeInsideRect(rect, width), std::max(qreal(0), radius - width / 2)));
    p.restore();
}

QConicalGradient clockwiseAngularGradient(QPointF centre, qreal startDegrees,
                                          const std::vector<std::pair<qreal, QColor>>& stops) {
    // Clockwise from 12 at angle a is counter-clockwise from 3 at 90 - a; a stop at clockwise
    // fraction t sits at counter-clockwise fraction 1 - t.
    QConicalGradient g(centre, 90.0 - startDegrees);
    // With start 0 the gradient begins at 90 degrees, the top; a stop at 0.25 is set at 0.75,
    // which is 270 degrees further counter-clockwise, at 3 o'clock.
    for (const auto& [t, colour] : stops) g.setColorAt(std::clamp(1.0 - t, 0.0, 1.0), colour);
    return g;
}

QImage gaussianBlurred(const QImage& source, qreal radius) {
    QImage img = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (radius <= 0 || img.isNull()) return img;
    const qreal sigma = std::max(qreal(0.5), radius / 2);
    // Three standard deviations each side hold nearly all of the curve: radius 4 gives sigma 2,
    // half 6 and 13 weights.
    const int half = std::max(1, static_cast<int>(std::ceil(sigma * 3)));
    std::vector<float> kernel(2 * half + 1);
    float sum = 0;
    for (int i = -half; i <= half; ++i)
        sum += kernel[i + half] = std::exp(-float(i * i) / float(2 * sigma * sigma));
    // Weights that sum to 1 leave evenly coloured areas at their own value.
    for (float& k : kernel) k /= sum;

    const int w = img.width(), h = img.height();
    std::vector<float> tmp(static_cast<std::size_t>(w) * h * 4);
    // Horizontal pass into floats, vertical pass back into the image; edges clamp.
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            float acc[4] = {0, 0, 0, 0};
            for (int k = -half; k <= half; ++k) {
                const QRgb px = row[std::clamp(x + k, 0, w - 1)];
                const float f = kernel[k + half];
                acc[0] += f * qAlpha(px), acc[1] += f * qRed(px), acc[2] += f * qGreen(px),
                    acc[3] += f * qBlue(px);
            }
            std::copy(acc, acc + 4, &tmp[(static_cast<std::size_t>(y) * w + x) * 4]);
        }
    }
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            float acc[4] = {0, 0, 0, 0};
            for (int k = -half; k <= half; ++k) {
                const float* px = &tmp[(static_cast<std::size_t>(std::clamp(y + k, 0, h - 1)) * w + x) * 4];
                const float f = kernel[k + half];
                for (int c = 0; c < 4; ++c) acc[c] += f * px[c];
            }
            const auto ch = [](float v) { return std::clamp(static_cast<int>(std::lround(v)), 0, 255); };
            const int a = ch(acc[0]);
            // A premultiplied pixel must not hold a colour channel above its alpha, so each is
            // capped at the rounded alpha.
            row[x] = qRgba(std::min(ch(acc[1]), a), std::min(ch(acc[2]), a), std::min(ch(acc[3]), a), a);
        }
    }
    return img;
}

QImage LayerCache::image(const QString& name, QSizeF size, int state, qreal dpr, const Draw& draw) {
    const Key key{name, size.width(), size.height(), state, dpr};
    auto it = images_.find(key);
    if (it == images_.end()) {
        QImage img((size * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        // The image has size times ratio pixels, 40 by 40 for a 20 by 20 layer at 2; setting the
        // ratio before painting lets the draw function work in logical units.
        img.setDevicePixelRatio(dpr);
        img.fill(Qt::transparent);
        {
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            draw(p, size);
        }
        bytes_ += img.sizeInBytes();
        images_.insert(key, Entry{img, ++clock_});
        evictOver(key);
        return img;
    }
    it->lastUse = ++clock_;
    return it->image;
}

// Linear in the number of layers, but it runs only after a layer was drawn, which costs far more.
void LayerCache::evictOver(const Key& keep) {
    // The layer just drawn stays even when it alone exceeds the budget, since the loop stops at
    // one entry.
    while (bytes_ > budget_ && images_.size() > 1) {
        auto oldest = images_.end();
        for (auto it = images_.begin(); it != images_.end(); ++it)
            if (it.key() != keep && (oldest == images_.end() || it->lastUse < oldest->lastUse)) oldest = it;
        if (oldest == images_.end()) return;
        bytes_ -= oldest->image.sizeInBytes();
        images_.erase(oldest);
    }
}

} // namespace MirelumeApp
