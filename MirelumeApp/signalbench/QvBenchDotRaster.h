#pragma once
// Batches of many small antialiased squares and discs in one colour, filled by the bench itself
// instead of by Qt's path filler. On the raster engine a path of a few hundred tiny subpaths costs
// about 2 µs a subpath (and hands its spans to Qt's fill threads), which made the stereo field's
// dots and the grain field the dearest parts of a frame; these shapes are simple enough to compute
// their exact pixel coverage directly.
//
// A batch is what one path fill would be: the coverage of every shape added since the last `fill`
// is summed per pixel and clamped at full, as a winding fill of the same path does, then composited
// source-over in one colour into a layer the size of the clip rectangle. `end` draws the layer
// through the painter, clipped to that rectangle, so the clip, the painter's state and the order of
// the fills stay what the path fills gave. `begin` declines (and the caller fills paths) unless the
// painter draws into an image on the raster engine through a transform that only scales (evenly)
// and moves, at full opacity with source-over.
//
// Main thread only: one layer shared by the bench's drawing, allocated once for the largest clip.
#include <QColor>
#include <QPolygonF>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QRectF>

#include <vector>

class QPainter;
class QPainterPath;

namespace MirelumeApp {

class QvBenchDotRaster {
public:
    // The layer every bench drawing shares.
    static QvBenchDotRaster& shared();

    // Starts a layer over `clip` (the painter's coordinates); false when the painter is not one this
    // raster can stand in for, and nothing was started.
    bool begin(QPainter& painter, const QRectF& clip);
    // Shapes in the painter's coordinates, added to the current batch.
    void addRect(const QRectF& rect);
    void addDisc(const QPointF& centre, qreal radius);
    // The area inside `path` by the winding rule, curves flattened; each subpath on its own, so
    // subpaths that overlap merge like any two shapes of a batch (a stroke's outline, which
    // QPainterPathStroker makes one subpath per stroked subpath, is exact).
    void addPath(const QPainterPath& path);
    // Composites the batch in `colour` and starts the next one.
    void fill(const QColor& colour);
    // Draws the layer (clipped to the rectangle given to `begin`) and leaves it clear for the next.
    void end(QPainter& painter);

private:
    struct Box {
        int x0, y0, x1, y1; // layer pixels, half-open
    };

    static constexpr std::size_t kPieces = 32;
    static Box unite(const Box& a, const Box& b);
    static long area(const Box& b);
    void touch(const Box& box);
    void addPolygon(const QPolygonF& polygon);
    void addEdge(QPointF from, QPointF to);
    float* row(int y) {
        return cover_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride_);
    }

    QRectF clip_;
    // Painter coordinates to layer pixels: x → x × scale + dx.
    qreal scale_ = 1, dx_ = 0, dy_ = 0;
    // The layer's top-left in device pixels and its size.
    QPoint origin_;
    int width_ = 0, height_ = 0;
    int stride_ = 0;
    std::vector<float> cover_;
    // A polygon's signed area per pixel, as differences along each row (one more cell a row than
    // the layer, for the cell past the last column); zero between polygons.
    std::vector<float> edges_;
    std::vector<Box> batch_;
    // Everything composited into the layer, and the first pieces of it (all of them unless
    // `manyPieces_`).
    Box drawn_{0, 0, 0, 0};
    std::vector<Box> pieces_;
    bool manyPieces_ = false;
    QImage layer_;
    bool started_ = false;
};

} // namespace MirelumeApp
