/*
 * Turns a QPainter's calls into a list of PaintRecords instead of pixels. The painter first
 * reports state changes, which RecordingEngine caches as pen, brush, opacity and transform, then
 * issues draw calls, which are mapped to device pixels with that cached state and appended through
 * add. The device owns the engine, and the engine writes back into the device's public records.
 * Nothing here empties that list, so records of successive paints pile up until a test clears it.
 */
#include "RecordingPaintDevice.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextItem>

namespace MirelumeTest {

namespace {

class RecordingEngine final : public QPaintEngine {
public:
    // AllFeatures makes QPainter pass shapes on untransformed rather than emulate what an engine
    // lacks, which is why each draw method applies transform_ itself.
    explicit RecordingEngine(RecordingPaintDevice& device)
        : QPaintEngine(QPaintEngine::AllFeatures), device_(device) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    // Only the flagged parts are copied. The rest must keep their cached value, because a draw
    // call relies on settings that may have been reported many calls earlier.
    void updateState(const QPaintEngineState& state) override {
        const QPaintEngine::DirtyFlags flags = state.state();
        if (flags & DirtyPen) pen_ = state.pen();
        if (flags & DirtyBrush) brush_ = state.brush();
        if (flags & DirtyOpacity) opacity_ = state.opacity();
        if (flags & DirtyTransform) transform_ = state.transform();
    }

    void drawPath(const QPainterPath& path) override {
        const QRectF box = transform_.mapRect(path.boundingRect());
        const QPainterPath shape = transform_.map(path);
        // A shape with both brush and pen leaves two records, the fill before the stroke, sharing
        // one box. The pen's width does not enlarge that box.
        if (brush_.style() != Qt::NoBrush) add(PaintRecord::Kind::fill, box, brush_.color(), {}, shape);
        if (pen_.style() != Qt::NoPen) add(PaintRecord::Kind::stroke, box, pen_.color(), {}, shape);
    }
    void drawRects(const QRectF* rects, int n) override {
        // Each rectangle takes its own trip through drawPath, so three rectangles with brush and
        // pen add six records.
        for (int i = 0; i < n; ++i) {
            QPainterPath path;
            path.addRect(rects[i]);
            drawPath(path);
        }
    }
    void drawPolygon(const QPointF* points, int n, PolygonDrawMode mode) override {
        QPainterPath path;
        path.addPolygon(QPolygonF(QList<QPointF>(points, points + n)));
        // A polyline is open and has no inside, so it must not reach drawPath, where a set brush
        // would add a fill.
        if (mode == PolylineMode) {
            if (pen_.style() != Qt::NoPen)
                add(PaintRecord::Kind::stroke, transform_.mapRect(path.boundingRect()), pen_.color(), {},
                    transform_.map(path));
            return;
        }
        drawPath(path);
    }
    void drawPixmap(const QRectF& r, const QPixmap&, const QRectF&) override {
        add(PaintRecord::Kind::image, transform_.mapRect(r), QColor());
    }
    void drawImage(const QRectF& r, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {
        add(PaintRecord::Kind::image, transform_.mapRect(r), QColor());
    }
    void drawTextItem(const QPointF& p, const QTextItem& item) override {
        const qreal width = item.width();
        // The point is the left end of the baseline, so the box starts one ascent above it: y 50,
        // ascent 12 and descent 3 give a box from 38 to 53.
        const QRectF box(p.x(), p.y() - item.ascent(), width, item.ascent() + item.descent());
        add(PaintRecord::Kind::text, transform_.mapRect(box), pen_.color(), item.text());
    }

private:
    void add(PaintRecord::Kind kind, const QRectF& rect, const QColor& color, const QString& text = {},
             const QPainterPath& shape = {}) {
        PaintRecord r;
        r.kind = kind;
        r.rect = rect;
        r.color = color;
        r.opacity = opacity_;
        r.text = text;
        r.path = shape;
        if (kind == PaintRecord::Kind::stroke) r.penWidth = pen_.widthF();
        // The clip is read from the active painter, since updateState does not cache it. Its
        // bounds come in logical coordinates and need the device transform; a clip that is not a
        // rectangle is recorded by its bounding box.
        if (const QPainter* p = painter(); p && p->hasClipping()) {
            r.clipped = true;
            r.clip = p->deviceTransform().mapRect(p->clipBoundingRect());
        }
        device_.records.push_back(r);
    }

    RecordingPaintDevice& device_;
    QPen pen_;
    QBrush brush_;
    qreal opacity_ = 1;
    QTransform transform_;
};

} // namespace

RecordingPaintDevice::RecordingPaintDevice(int width, int height, qreal ratio)
    : width_(width), height_(height), ratio_(ratio), engine_(std::make_unique<RecordingEngine>(*this)) {}

RecordingPaintDevice::~RecordingPaintDevice() = default;

QPaintEngine* RecordingPaintDevice::paintEngine() const { return engine_.get(); }

int RecordingPaintDevice::count(PaintRecord::Kind kind) const {
    int n = 0;
    for (const PaintRecord& r : records) n += r.kind == kind;
    return n;
}

std::vector<PaintRecord> RecordingPaintDevice::of(PaintRecord::Kind kind) const {
    std::vector<PaintRecord> out;
    for (const PaintRecord& r : records)
        if (r.kind == kind) out.push_back(r);
    return out;
}

int RecordingPaintDevice::metric(PaintDeviceMetric m) const {
    switch (m) {
        case PdmWidth:
            return width_;
        case PdmHeight:
            return height_;
        case PdmWidthMM:
            // Millimetres follow from the 96 dpi reported below and are cut to whole numbers: 100
            // pixels give 26.
            return static_cast<int>(width_ * 25.4 / 96);
        case PdmHeightMM:
            return static_cast<int>(height_ * 25.4 / 96);
        case PdmNumColors:
            return 0x7fffffff;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            // This metric holds whole ratios only, so 1.5 becomes 1; the scaled one below keeps
            // the fraction.
            return static_cast<int>(ratio_);
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(ratio_ * QPaintDevice::devicePixelRatioFScale());
        default:
            return 0;
    }
}

} // namespace MirelumeTest
