#pragma once
// Painting rules shared by every kit widget: rounded ("continuous") corners, strokes kept inside a
// shape's border, angular gradients given clockwise from 12 o'clock, the two blend modes the views
// use, a Gaussian blur for shadows and glows, and a cache for layers drawn once per size and state.
#include <QColor>
#include <QConicalGradient>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>

#include <functional>
#include <utility>
#include <vector>

namespace MirelumeApp {

// A rounded rectangle standing in for continuous corners (radius clamped to half the short side).
QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius);
// The rectangle on which a stroke of `width` must be centred to lie inside `rect`'s border.
inline QRectF strokeInsideRect(const QRectF& rect, qreal width) {
    return rect.adjusted(width / 2, width / 2, -width / 2, -width / 2);
}
// Strokes `rect`'s rounded outline inside its border.
void strokeInside(QPainter& p, const QRectF& rect, qreal radius, const QBrush& brush, qreal width);

// An angular gradient with stops measured clockwise from 12 o'clock starting at `startDegrees`
// (clockwise from 12), as the views describe them. QConicalGradient runs counter-clockwise from
// 3 o'clock, so the stops are mirrored and the start angle converted.
QConicalGradient clockwiseAngularGradient(QPointF centre, qreal startDegrees,
                                          const std::vector<std::pair<qreal, QColor>>& stops);

enum class OvBlend { normal, overlay, screen };
inline QPainter::CompositionMode compositionMode(OvBlend blend) {
    switch (blend) {
        case OvBlend::overlay:
            return QPainter::CompositionMode_Overlay;
        case OvBlend::screen:
            return QPainter::CompositionMode_Screen;
        case OvBlend::normal:
            break;
    }
    return QPainter::CompositionMode_SourceOver;
}

// Gaussian blur of an image (converted to premultiplied ARGB) with the given radius in pixels
// (standard deviation radius / 2); the image keeps its size, so callers pad it for the spread.
QImage gaussianBlurred(const QImage& image, qreal radius);

// Layers that are flattened in the views (knob cap, engraved track, fader cap) drawn once into an
// image per size, state and pixel ratio. Sizes follow the window while it is resized, so the cache
// keeps a byte budget and lets the least recently used layers go; images are returned by value
// (shared, not copied) so that one stays valid whatever later calls evict.
class LayerCache {
public:
    using Draw = std::function<void(QPainter&, QSizeF)>;
    static constexpr qsizetype defaultByteBudget = qsizetype{48} << 20;
    explicit LayerCache(qsizetype byteBudget = defaultByteBudget) : budget_(byteBudget) {}

    // The cached image for the key, drawing it with `draw` on a transparent image when missing.
    QImage image(const QString& name, QSizeF size, int state, qreal devicePixelRatio, const Draw& draw);
    std::size_t size() const { return static_cast<std::size_t>(images_.size()); }
    qsizetype bytes() const { return bytes_; }
    void clear() {
        images_.clear();
        bytes_ = 0;
    }

    // Looked up on every paint of every knob and card: compared field by field, never formatted
    // into text.
    struct Key {
        QString name;
        qreal width = 0;
        qreal height = 0;
        int state = 0;
        qreal devicePixelRatio = 0;
        bool operator==(const Key&) const = default;
    };

private:
    struct Entry {
        QImage image;
        quint64 lastUse = 0;
    };
    void evictOver(const Key& keep);

    QHash<Key, Entry> images_;
    qsizetype budget_;
    qsizetype bytes_ = 0;
    quint64 clock_ = 0;
};

inline size_t qHash(const LayerCache::Key& key, size_t seed = 0) {
    return qHashMulti(seed, key.name, key.width, key.height, key.state, key.devicePixelRatio);
}

} // namespace MirelumeApp
