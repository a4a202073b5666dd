#include "signalbench/QvBenchDotRaster.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace MirelumeApp {

namespace {

// Rows of a disc are sampled at this many heights; across a row its coverage is exact.
constexpr int kDiscSubRows = 4;

// Each 8-bit channel of a premultiplied pixel times a / 255, rounded.
QRgb byteMul(QRgb x, unsigned a) {
    unsigned t = (x & 0xff00ffu) * a;
    t = ((t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
    unsigned u = ((x >> 8) & 0xff00ffu) * a;
    u = (u + ((u >> 8) & 0xff00ffu) + 0x800080u) & 0xff00ff00u;
    return u | t;
}

// `v` as an index within lo ... hi; not a number is lo. Clamped before the conversion, so no double
// is converted out of an int's range.
int toIndex(double v, int lo, int hi) {
    return std::isnan(v) ? lo
                         : static_cast<int>(std::clamp(v, static_cast<double>(lo), static_cast<double>(hi)));
}

} // namespace

QvBenchDotRaster::Box QvBenchDotRaster::unite(const Box& a, const Box& b) {
    return Box{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

long QvBenchDotRaster::area(const Box& b) { return static_cast<long>(b.x1 - b.x0) * (b.y1 - b.y0); }

QvBenchDotRaster& QvBenchDotRaster::shared() {
    static QvBenchDotRaster raster;
    return raster;
}

bool QvBenchDotRaster::begin(QPainter& painter, const QRectF& clip) {
    if (started_) return false;
    const QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || !painter.device() ||
        painter.device()->devType() != QInternal::Image)
        return false;
    if (painter.opacity() != 1.0 || painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    const QTransform t = painter.deviceTransform();
    if (t.type() > QTransform::TxScale || t.m11() != t.m22() || !(t.m11() > 0)) return false;

    const QRectF device = t.mapRect(clip);
    const auto* image = static_cast<const QImage*>(painter.device());
    const int x0 = toIndex(std::floor(device.left()), 0, image->width());
    const int y0 = toIndex(std::floor(device.top()), 0, image->height());
    const int x1 = toIndex(std::ceil(device.right()), 0, image->width());
    const int y1 = toIndex(std::ceil(device.bottom()), 0, image->height());
    clip_ = clip;
    origin_ = QPoint(x0, y0);
    width_ = std::max(0, x1 - x0);
    height_ = std::max(0, y1 - y0);
    scale_ = t.m11();
    dx_ = t.dx() - x0;
    dy_ = t.dy() - y0;
    stride_ = width_;
    // Coverage is zero everywhere between batches and the layer transparent between layers, so
    // growing keeps both true and nothing needs clearing here.
    const std::size_t cells = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    if (cover_.size() < cells) cover_.resize(cells, 0.0f);
    const std::size_t edgeCells = static_cast<std::size_t>(width_ + 1) * static_cast<std::size_t>(height_);
    if (edges_.size() < edgeCells) edges_.resize(edgeCells, 0.0f);
    if (layer_.width() < width_ || layer_.height() < height_) {
        layer_ = QImage(std::max(layer_.width(), width_), std::max(layer_.height(), height_),
                        QImage::Format_ARGB32_Premultiplied);
        layer_.fill(Qt::transparent);
    }
    batch_.clear();
    drawn_ = Box{0, 0, 0, 0};
    pieces_.clear();
    manyPieces_ = false;
    started_ = true;
    return true;
}

void QvBenchDotRaster::touch(const Box& box) {
    if (box.x0 < box.x1 && box.y0 < box.y1) batch_.push_back(box);
}

void QvBenchDotRaster::addRect(const QRectF& rect) {
    const QRectF r = rect.normalized();
    if (!started_ || !std::isfinite(r.left()) || !std::isfinite(r.right()) || !std::isfinite(r.top()) ||
        !std::isfinite(r.bottom()))
        return;
    const double left = std::max(0.0, r.left() * scale_ + dx_);
    const double right = std::min(static_cast<double>(width_), r.right() * scale_ + dx_);
    const double top = std::max(0.0, r.top() * scale_ + dy_);
    const double bottom = std::min(static_cast<double>(height_), r.bottom() * scale_ + dy_);
    if (!(left < right) || !(top < bottom)) return;
    const Box box{static_cast<int>(left), static_cast<int>(top), static_cast<int>(std::ceil(right)),
                  static_cast<int>(std::ceil(bottom))};
    for (int y = box.y0; y < box.y1; ++y) {
        const float wy = static_cast<float>(std::min<double>(y + 1, bottom) - std::max<double>(y, top));
        float* cells = row(y);
        for (int x = box.x0; x < box.x1; ++x)
            cells[x] += wy * static_cast<float>(std::min<double>(x + 1, right) - std::max<double>(x, left));
    }
    touch(box);
}

void QvBenchDotRaster::addDisc(const QPointF& centre, qreal radius) {
    const double cx = centre.x() * scale_ + dx_, cy = centre.y() * scale_ + dy_, r = radius * scale_;
    if (!started_ || !(r > 0) || !std::isfinite(r) || !std::isfinite(cx) || !std::isfinite(cy)) return;
    const int y0 = toIndex(std::floor(cy - r), 0, height_), y1 = toIndex(std::ceil(cy + r), 0, height_);
    const int x0 = toIndex(std::floor(cx - r), 0, width_), x1 = toIndex(std::ceil(cx + r), 0, width_);
    if (y0 >= y1 || x0 >= x1) return;
    constexpr float share = 1.0f / kDiscSubRows;
    for (int y = y0; y < y1; ++y) {
        float* cells = row(y);
        for (int k = 0; k < kDiscSubRows; ++k) {
            const double dy = y + (k + 0.5) / kDiscSubRows - cy;
            if (std::abs(dy) >= r) continue;
            const double half = std::sqrt(r * r - dy * dy);
            const double a = std::max<double>(x0, cx - half), b = std::min<double>(x1, cx + half);
            if (!(a < b)) continue;
            const int first = static_cast<int>(a), last = static_cast<int>(std::ceil(b));
            for (int x = first; x < last; ++x)
                cells[x] += share * static_cast<float>(std::min<double>(x + 1, b) - std::max<double>(x, a));
        }
    }
    touch(Box{x0, y0, x1, y1});
}

void QvBenchDotRaster::addPath(const QPainterPath& path) {
    if (!started_ || path.isEmpty()) return;
    // Qt flattens curves to about half a unit of the coordinates it is given; flattened in eighths
    // of a pixel and brought back, a curve's edge pixels come out as its fill's.
    bool curved = false;
    for (int i = 0; i < path.elementCount() && !curved; ++i) curved = path.elementAt(i).isCurveTo();
    const double fine = curved ? 8 : 1;
    const QTransform toLayer(scale_ * fine, 0, 0, scale_ * fine, dx_ * fine, dy_ * fine);
    for (QPolygonF polygon : path.toSubpathPolygons(toLayer)) {
        if (curved)
            for (QPointF& point : polygon) point /= fine;
        addPolygon(polygon);
    }
}

// Signed coverage by rows: an edge crossing a row adds, to every pixel of that row right of it, the
// row height it spans (up for +, down for −), and to the pixels it passes through the part of that
// height right of the edge. Kept as differences between neighbouring pixels, a running sum along the
// row gives each pixel its winding-weighted coverage; |sum| clamped to 1 is the nonzero rule's.
void QvBenchDotRaster::addEdge(QPointF from, QPointF to) {
    double dir = 1;
    if (from.y() > to.y()) {
        std::swap(from, to);
        dir = -1;
    }
    if (!(to.y() > from.y()) || !std::isfinite(from.x()) || !std::isfinite(to.x()) ||
        !std::isfinite(from.y()) || !std::isfinite(to.y()))
        return; // level edges cover nothing
    const double slope = (to.x() - from.x()) / (to.y() - from.y());
    const int stride = width_ + 1;
    const int r0 = toIndex(std::floor(from.y()), 0, height_), r1 = toIndex(std::ceil(to.y()), 0, height_);
    // ∫ of the share of pixel column 0 right of a point at u (1 left of the pixel, 0 right of it).
    const auto partial = [](double u) { return u <= 0 ? u : u >= 1 ? 0.5 : u - 0.5 * u * u; };
    for (int r = r0; r < r1; ++r) {
        const double ya = std::max<double>(from.y(), r), yb = std::min<double>(to.y(), r + 1);
        const double dy = yb - ya;
        if (!(dy > 0)) continue;
        const double xa = from.x() + (ya - from.y()) * slope, xb = from.x() + (yb - from.y()) * slope;
        const double lo = std::min(xa, xb), hi = std::max(xa, xb);
        float* cells = edges_.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(stride);
        // Columns left of the layer count as one at −1: their differences add up to what that one
        // receives, which lands on the first column. Past `last` every column receives the same.
        const int first = toIndex(std::floor(lo), -1, width_ + 1), last = toIndex(std::ceil(hi), -1, width_);
        double before = 0; // what the column left of `first` received: nothing
        for (int i = first; i <= last; ++i) {
            double share;
            if (hi - lo < 1e-9)
                share = std::clamp(i + 1 - lo, 0.0, 1.0);
            else
                share = (partial(hi - i) - partial(lo - i)) / (hi - lo);
            const double here = dir * dy * share;
            cells[std::max(i, 0)] += static_cast<float>(here - before);
            before = here;
        }
    }
}

void QvBenchDotRaster::addPolygon(const QPolygonF& polygon) {
    if (!started_ || polygon.size() < 3) return;
    const QRectF bounds = polygon.boundingRect();
    const int r0 = toIndex(std::floor(bounds.top()), 0, height_),
              r1 = toIndex(std::ceil(bounds.bottom()), 0, height_);
    const int c0 = toIndex(std::floor(bounds.left()), 0, width_);
    const int c1 = toIndex(std::ceil(bounds.right()) + 1, 0, width_);
    if (r0 >= r1 || c0 >= c1) return; // wholly outside the layer
    for (qsizetype k = 0; k < polygon.size(); ++k)
        addEdge(polygon[k], polygon[(k + 1) % polygon.size()]); // closed, as a fill closes it
    const int stride = width_ + 1;
    for (int r = r0; r < r1; ++r) {
        float* diffs = edges_.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(stride);
        float* cells = row(r);
        float sum = 0;
        // A closed polygon's differences sum to zero past its right edge.
        for (int x = c0; x < c1; ++x) {
            sum += diffs[x];
            diffs[x] = 0;
            cells[x] += std::min(std::abs(sum), 1.0f);
        }
        diffs[c1] = 0;
    }
    touch(Box{c0, r0, std::min(c1, width_), r1});
}

void QvBenchDotRaster::fill(const QColor& colour) {
    if (!started_ || batch_.empty()) return;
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
                const unsigned k = v >= 1 ? 255u : static_cast<unsigned>(v * 255 + 0.5f);
                if (k == 0) continue;
                const QRgb src = k == 255 ? ink : byteMul(ink, k);
                pixels[x] = src + byteMul(pixels[x], 255 - qAlpha(src));
            }
        }
        drawn_ = drawn_.x0 < drawn_.x1 ? unite(drawn_, box) : box;
        if (pieces_.size() < kPieces)
            pieces_.push_back(box);
        else
            manyPieces_ = true;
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
    if (drawn_.x0 >= drawn_.x1) return;
    // A few pieces far apart (traces in separate lanes) are drawn one by one rather than as the
    // mostly empty rectangle around them all; overlapping pieces are merged first, so no pixel of
    // the layer is drawn twice.
    std::vector<Box>& blits = pieces_;
    if (manyPieces_) blits.assign(1, drawn_);
    for (bool merged = true; merged && blits.size() > 1;) {
        merged = false;
        for (std::size_t i = 0; i < blits.size() && !merged; ++i)
            for (std::size_t j = i + 1; j < blits.size() && !merged; ++j)
                if (blits[i].x0 < blits[j].x1 && blits[j].x0 < blits[i].x1 && blits[i].y0 < blits[j].y1 &&
                    blits[j].y0 < blits[i].y1) {
                    blits[i] = unite(blits[i], blits[j]);
                    blits.erase(blits.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                }
    }
    long pieceArea = 0;
    for (const Box& b : blits) pieceArea += area(b);
    if (pieceArea * 5 > area(drawn_) * 3) blits.assign(1, drawn_);

    const qreal ratio = painter.device()->devicePixelRatio();
    painter.save();
    painter.setClipRect(clip_, Qt::IntersectClip);
    // Device pixels, so the layer lands on the pixels it was computed for.
    painter.resetTransform();
    painter.scale(1 / ratio, 1 / ratio);
    for (const Box& b : blits)
        painter.drawImage(QPointF(origin_.x() + b.x0, origin_.y() + b.y0), layer_,
                          QRectF(b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0));
    painter.restore();
    for (const Box& b : blits)
        for (int y = b.y0; y < b.y1; ++y)
            std::memset(layer_.scanLine(y) + 4 * b.x0, 0, 4 * static_cast<std::size_t>(b.x1 - b.x0));
}

} // namespace MirelumeApp
