/*
 * Draws many small rectangles and discs by adding up their pixel coverage in a float buffer
 * instead of sending each one through QPainter. The order is begin, then batches of addRect and
 * addDisc each closed by fill, then end. Shapes may be added only after begin has returned true;
 * when it returns false the caller has to draw another way. A fill composites its batch into a
 * transparent layer, and end paints the used part of that layer in one call. Both buffers are kept
 * for the next layer and must be left zeroed.
 */
#include "bench/QvBenchDotRaster.h"

#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace MirelumeApp {

namespace {

// Rows of a disc are sampled at this many heights; across a row its coverage is exact.
constexpr int kDiscSubRows = 4;

// Each 8-bit channel of a premultiplied pixel times a / 255, rounded.
QRgb byteMul(QRgb x, unsigned a) {
    // Works on two channels at once, each with 16 bits of room. Adding the product's own high byte
    // and 128 before the shift gives a rounded division by 255: 200 × 128 = 25600, plus 100 and
    // 128, shifted by 8 gives 100.
    unsigned t = (x & 0xff00ffu) * a;
    t = ((t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
    unsigned u = ((x >> 8) & 0xff00ffu) * a;
    u = (u + ((u >> 8) & 0xff00ffu) + 0x800080u) & 0xff00ff00u;
    return u | t;
}

} // namespace

QvBenchDotRaster& QvBenchDotRaster::shared() {
    // One instance serves successive layers, so buffers that have grown are reused.
    static QvBenchDotRaster raster;
    return raster;
}

bool QvBenchDotRaster::begin(QPainter& painter, const QRectF& clip) {
    // Refuses a second layer while one is open, as both would write to the same buffers.
    if (started_) return false;
    const QPaintEngine* engine = painter.paintEngine();
    // Only a raster engine painting on a QImage qualifies; the cast to QImage below depends on
    // this test.
    if (!engine || engine->type() != QPaintEngine::Raster || !painter.device() ||
        painter.device()->devType() != QInternal::Image)
        return false;
    if (painter.opacity() != 1.0 || painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    const QTransform t = painter.deviceTransform();
    // Only translation and one positive scale shared by both axes are accepted, because discs are
    // computed with a single radius and rectangles stay parallel to the axes.
    if (t.type() > QTransform::TxScale || t.m11() != t.m22() || !(t.m11() > 0)) return false;

    const QRectF device = t.mapRect(clip);
    const auto* image = static_cast<const QImage*>(painter.device());
    // The working window is the clip rounded out to whole device pixels and cut to the image; it
    // may turn out empty.
    const int x0 = std::max(0, static_cast<int>(std::floor(device.left())));
    const int y0 = std::max(0, static_cast<int>(std::floor(device.top())));
    const int x1 = std::min(image->width(), static_cast<int>(std::ceil(device.right())));
    const int y1 = std::min(image->height(), static_cast<int>(std::ceil(device.bottom())));
    clip_ = clip;
    origin_ = QPoint(x0, y0);
    width_ = std::max(0, x1 - x0);
    height_ = std::max(0, y1 - y0);
    scale_ = t.m11();
    // With the window's origin taken off, shape coordinates map straight to buffer cells.
    dx_ = t.dx() - x0;
    dy_ = t.dy() - y0;
    stride_ = width_;
    // Coverage is zero everywhere between batches and the layer transparent between layers, so
    // growing keeps both true and nothing needs clearing here.
    const std::size_t cells = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    if (cover_.size() < cells) cover_.resize(cells, 0.0f);
    if (layer_.width() < width_ || layer_.height() < height_) {
        // Grows each side separately and never shrinks, so alternating wide and tall layers do not
        // reallocate every time.
        layer_ = QImage(std::max(layer_.width(), width_), std::max(layer_.height(), height_),
                        QImage::Format_ARGB32_Premultiplied);
        layer_.fill(Qt::transparent);
    }
    batch_.clear();
    drawn_ = Box{0, 0, 0, 0};
    started_ = true;
    return true;
}

void QvBenchDotRaster::touch(const Box& box) {
    if (box.x0 < box.x1 && box.y0 < box.y1) batch_.push_back(box);
}

void QvBenchDotRaster::addRect(const QRectF& rect) {
    const QRectF r = rect.normalized();
    // Cutting to the window here keeps the indices below in range and makes the integer casts
    // round down, as nothing is negative.
    const double left = std::max(0.0, r.left() * scale_ + dx_);
    const double right = std::min(static_cast<double>(width_), r.right() * scale_ + dx_);
    const double top = std::max(0.0, r.top() * scale_ + dy_);
    const double bottom = std::min(static_cast<double>(height_), r.bottom() * scale_ + dy_);
    if (!(left < right) || !(top < bottom)) return;
    const Box box{static_cast<int>(left), static_cast<int>(top), static_cast<int>(std::ceil(right)),
                  static_cast<int>(std::ceil(bottom))};
    for (int y = box.y0; y < box.y1; ++y) {
        // A pixel's coverage is its covered height times its covered width. An edge span from 1.25
        // to 3.5 gives widths of 0.75, 1 and 0.5.
        const float wy = static_cast<float>(std::min<double>(y + 1, bottom) - std::max<double>(y, top));
        float* cells = row(y);
        for (int x = box.x0; x < box.x1; ++x)
            cells[x] += wy * static_cast<float>(std::min<double>(x + 1, right) - std::max<double>(x, left));
    }
    touch(box);
}

void QvBenchDotRaster::addDisc(const QPointF& centre, qreal radius) {
    const double cx = centre.x() * scale_ + dx_, cy = centre.y() * scale_ + dy_, r = radius * scale_;
    if (!(r > 0) || !std::isfinite(cx) || !std::isfinite(cy)) return;
    const int y0 = std::max(0, static_cast<int>(std::floor(cy - r)));
    const int y1 = std::min(height_, static_cast<int>(std::ceil(cy + r)));
    const int x0 = std::max(0, static_cast<int>(std::floor(cx - r)));
    const int x1 = std::min(width_, static_cast<int>(std::ceil(cx + r)));
    if (y0 >= y1 || x0 >= x1) return;
    constexpr float share = 1.0f / kDiscSubRows;
    for (int y = y0; y < y1; ++y) {
        float* cells = row(y);
        for (int k = 0; k < kDiscSubRows; ++k) {
            // The four sample heights are 0.125, 0.375, 0.625 and 0.875 into the row.
            const double dy = y + (k + 0.5) / kDiscSubRows - cy;
            // Skips sample lines that miss the disc, which also keeps the square root below from
            // going negative.
            if (std::abs(dy) >= r) continue;
            const double half = std::sqrt(r * r - dy * dy);
            const double a = std::max<double>(x0, cx - half), b = std::min<double>(x1, cx + half);
            if (!(a < b)) continue;
            const int first = static_cast<int>(a), last = static_cast<int>(std::ceil(b));
            // Each sample line adds a quarter of its exact horizontal overlap, so a fully covered
            // pixel reaches 1.
            for (int x = first; x < last; ++x)
                cells[x] += share * static_cast<float>(std::min<double>(x + 1, b) - std::max<double>(x, a));
        }
    }
    touch(Box{x0, y0, x1, y1});
}

void QvBenchDotRaster::fill(const QColor& colour) {
    if (!started_ || batch_.empty()) return;
    // The layer holds premultiplied pixels, so the colour is converted once before it is scaled by
    // coverage.
    const QRgb ink = qPremultiply(colour.rgba());
    for (const Box& box : batch_) {
        for (int y = box.y0; y < box.y1; ++y) {
            float* cells = row(y);
            auto* pixels = reinterpret_cast<QRgb*>(layer_.scanLine(y));
            for (int x = box.x0; x < box.x1; ++x) {
                const float v = cells[x];
                if (v <= 0) continue;
                // Cleared as it is used, so a pixel that two shapes share is composited once.
                cells[x] = 0;
                // Overlapping shapes can add up to more than 1 and count as full coverage: 0.6 +
                // 0.6 is 1.2, so 255.
                const unsigned k = v >= 1 ? 255u : static_cast<unsigned>(v * 255 + 0.5f);
                if (k == 0) continue;
                const QRgb src = k == 255 ? ink : byteMul(ink, k);
                // Source-over blending: opaque ink at coverage 0.5 gets k = 128, and the pixel
                // below keeps 127 / 255 of its value.
                pixels[x] = src + byteMul(pixels[x], 255 - qAlpha(src));
            }
        }
        // Grows the bounds of everything filled in this layer, so that end copies and clears only
        // that part.
        drawn_ = drawn_.x0 < drawn_.x1 ? Box{std::min(drawn_.x0, box.x0), std::min(drawn_.y0, box.y0),
                                             std::max(drawn_.x1, box.x1), std::max(drawn_.y1, box.y1)}
                                       : box;
    }
    batch_.clear();
}

void QvBenchDotRaster::end(QPainter& painter) {
    if (!started_) return;
    started_ = false;
    // Shapes added after the last fill are dropped, as an unfilled path would be.
    for (const Box& box : batch_)
        for (int y = box.y0; y < box.y1; ++y) std::fill(row(y) + box.x0, row(y) + box.x1, 0.0f);
    batch_.clear();
    // Nothing was filled, so the layer is still transparent and there is nothing to paint or
    // clear.
    if (drawn_.x0 >= drawn_.x1) return;
    const qreal ratio = painter.device()->devicePixelRatio();
    painter.save();
    // Set while the painter still has the caller's transform, because clip_ is in the caller's
    // coordinates.
    painter.setClipRect(clip_, Qt::IntersectClip);
    // Device pixels, so the layer lands on the pixels it was computed for.
    painter.resetTransform();
    // Undoes the device pixel ratio, which QPainter applies even after resetTransform.
    painter.scale(1 / ratio, 1 / ratio);
    painter.drawImage(QPointF(origin_.x() + drawn_.x0, origin_.y() + drawn_.y0), layer_,
                      QRectF(drawn_.x0, drawn_.y0, drawn_.x1 - drawn_.x0, drawn_.y1 - drawn_.y0));
    painter.restore();
    // Clears the used area after it has been painted, restoring the transparent layer that the
    // next begin relies on; a pixel takes 4 bytes.
    for (int y = drawn_.y0; y < drawn_.y1; ++y)
        std::memset(layer_.scanLine(y) + 4 * drawn_.x0, 0,
                    4 * static_cast<std::size_t>(drawn_.x1 - drawn_.x0));
}

} // namespace MirelumeApp
