#pragma once
// A paint device that draws nothing and records what a painter asks of it: every fill, stroke,
// image blit and text item with its rectangle (or bounding box) in device pixels, its colour,
// opacity and clip (and for fills and strokes the shape itself), so tests of the bench's drawing can check
// what is drawn where, and count fill and stroke calls per frame, without reading pixels.
#include <QColor>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <memory>
#include <vector>

namespace MirelumeTest {

struct PaintRecord {
    enum class Kind { fill, stroke, image, text };

    Kind kind = Kind::fill;
    QRectF rect;  // device pixels: the shape's bounding box, the image's target, the text's box
    QColor color; // the brush's colour for fills, the pen's for strokes and text
    qreal opacity = 1;
    bool clipped = false;
    QRectF clip;        // device pixels, when clipped
    QString text;       // text items only
    qreal penWidth = 0; // strokes: the pen's width in the painter's own units
    QPainterPath path;  // fills and strokes: the shape in device pixels (before any stroking)
};

class RecordingPaintDevice final : public QPaintDevice {
public:
    RecordingPaintDevice(int width, int height, qreal devicePixelRatio = 1);
    ~RecordingPaintDevice() override;

    QPaintEngine* paintEngine() const override;
    std::vector<PaintRecord> records;

    int count(PaintRecord::Kind kind) const;
    std::vector<PaintRecord> of(PaintRecord::Kind kind) const;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    int width_, height_;
    qreal ratio_;
    std::unique_ptr<QPaintEngine> engine_;
};

} // namespace MirelumeTest
