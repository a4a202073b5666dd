// The bench's own dot raster against Qt's winding fill of the same paths: squares, trail pieces,
// discs and the outlines of stroked traces, a star and a circle, at device ratios 1 and 2 and under a
// fractional scale land on the same pixels in the same colours (squares and outlines within
// rounding, discs within the antialiasing of their edges); overlapping
// shapes of one batch merge as one path fill does; the clip rectangle and the painter's own clip
// hold; painters it cannot stand in for are declined; nothing outlives its layer.
#include "signalbench/QvBenchDotRaster.h"

#include "KitTestApp.h"
#include "RecordingPaintDevice.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

using namespace MirelumeApp;

const QColor kBackground(20, 22, 30);

struct Shape {
    bool disc;
    QRectF rect;    // a square or trail piece
    QPointF centre; // a disc
    double radius;
    QPainterPath path; // when not empty: an area filled by the winding rule
};

struct Batch {
    std::vector<Shape> shapes;
    QColor colour;
};

// Frames of scattered shapes in several colours and opacities, many overlapping, some past the clip.
std::vector<Batch> scatter(bool discs, bool squares) {
    const QColor colours[] = {QColor(240, 240, 230, 100), QColor(255, 120, 80, 200),
                              QColor(80, 200, 255, 60),   QColor(200, 200, 90, 255),
                              QColor(255, 255, 255, 30),  QColor(10, 250, 100, 160)};
    std::vector<Batch> batches;
    for (int f = 0; f < 6; ++f) {
        Batch batch{{}, colours[f]};
        for (int j = 0; j < 120; ++j) {
            const double t = j * 0.173 + f;
            const bool disc = discs && (!squares || f % 2 == 1);
            if (disc)
                batch.shapes.push_back({true,
                                        {},
                                        QPointF(100 + 95 * std::sin(t * 1.1), 60 + 55 * std::cos(t * 0.9)),
                                        2 + 4 * std::fabs(std::sin(t)),
                                        {}});
            else if (j % 3 == 0)
                batch.shapes.push_back(
                    {false,
                     QRectF(100 + 95 * std::sin(t * 1.3) - 6, 59 + 55 * std::cos(t), 6.2, 2),
                     {},
                     0,
                     {}});
            else
                batch.shapes.push_back({false,
                                        QRectF(100 + 95 * std::sin(t * 1.3) - 0.75,
                                               60 + 55 * std::cos(t * 0.7) - 0.75, 1.5, 1.5),
                                        {},
                                        0,
                                        {}});
        }
        batches.push_back(batch);
    }
    return batches;
}

// Traces as a thin pen with mitred corners and flat ends outlines them (a sine, a gate pattern with
// upright steps, one running out of the clip), a self-crossing star and a circle.
std::vector<Batch> outlines() {
    QPen pen(Qt::black, 1);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    const QPainterPathStroker stroker(pen);
    QPainterPath sine, gates, star, circle;
    for (int i = 0; i <= 80; ++i) {
        const QPointF at(20 + 2.0 * i, 30 + 12 * std::sin(i * 0.21));
        i == 0 ? sine.moveTo(at) : sine.lineTo(at);
    }
    for (int i = 0; i <= 80; ++i) {
        const QPointF at(-10 + 2.5 * i, (i / 5) % 3 == 0 ? 60.5 : 80.5);
        i == 0 ? gates.moveTo(at) : gates.lineTo(at);
    }
    for (int k = 0; k < 5; ++k) {
        const double a = k * 4 * M_PI / 5 - M_PI / 2;
        const QPointF at(150 + 30 * std::cos(a), 95 + 30 * std::sin(a));
        k == 0 ? star.moveTo(at) : star.lineTo(at);
    }
    star.closeSubpath();
    star.setFillRule(Qt::WindingFill);
    circle.addEllipse(QPointF(60, 100), 12.3, 12.3);
    circle.setFillRule(Qt::WindingFill);
    return {
        Batch{{Shape{false, {}, {}, 0, stroker.createStroke(sine)}}, QColor(240, 240, 230)},
        Batch{{Shape{false, {}, {}, 0, stroker.createStroke(gates)}}, QColor(255, 120, 80, 200)},
        Batch{{Shape{false, {}, {}, 0, star}, Shape{false, {}, {}, 0, circle}}, QColor(80, 200, 255, 120)}};
}

// The batches drawn into a fresh image, through the raster or as winding-filled paths.
QImage draw(const std::vector<Batch>& batches, int ratio, double scale, bool raster, const QRectF& clip) {
    QImage image(static_cast<int>(220 * ratio), static_cast<int>(130 * ratio),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(kBackground);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    QvBenchDotRaster& r = QvBenchDotRaster::shared();
    if (raster) {
        EXPECT_TRUE(r.begin(p, clip));
    } else {
        p.save();
        p.setClipRect(clip, Qt::IntersectClip);
    }
    for (const Batch& batch : batches) {
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        for (const Shape& s : batch.shapes) {
            if (!s.path.isEmpty() && raster)
                r.addPath(s.path);
            else if (!s.path.isEmpty())
                path.addPath(s.path);
            else if (raster && s.disc)
                r.addDisc(s.centre, s.radius);
            else if (raster)
                r.addRect(s.rect);
            else if (s.disc)
                path.addEllipse(s.centre, s.radius, s.radius);
            else
                path.addRect(s.rect);
        }
        if (raster)
            r.fill(batch.colour);
        else
            p.fillPath(path, batch.colour);
    }
    if (raster)
        r.end(p);
    else
        p.restore();
    return image;
}

int channelDiff(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
}

// How far each picture is from the background, summed over every pixel and channel.
long ink(const QImage& image) {
    long sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) sum += channelDiff(image.pixel(x, y), kBackground.rgba());
    return sum;
}

class BenchDotRaster : public ::testing::Test {
protected:
    BenchDotRaster() { MirelumeTest::kitApp(); }
};

TEST_F(BenchDotRaster, BatchesMatchQtsWindingFillOfTheSamePaths) {
    struct Case {
        const char* name;
        bool discs, squares, paths;
        int ratio;
        double scale;
        int maxDiff; // per channel, on any pixel
    };
    // Squares, trail pieces and straight outlines are exact up to rounding; the edge pixels of a
    // disc or a curved outline differ by Qt's coarser flattening of the circle into a polygon,
    // never by a misplaced or mis-sized shape.
    const Case cases[] = {{"squares", false, true, false, 1, 1.0, 4},
                          {"squares ratio 2", false, true, false, 2, 1.0, 4},
                          {"squares scaled", false, true, false, 1, 0.703125, 4},
                          {"discs", true, false, false, 1, 1.0, 48},
                          {"discs ratio 2", true, false, false, 2, 1.0, 48},
                          {"mixed scaled", true, true, false, 1, 0.703125, 48},
                          {"outlines", false, false, true, 1, 1.0, 16},
                          {"outlines ratio 2", false, false, true, 2, 1.0, 16},
                          {"outlines scaled", false, false, true, 1, 0.703125, 16}};
    const QRectF clip(20.3, 10.6, 160.2, 100.1);
    for (const Case& c : cases) {
        const std::vector<Batch> batches = c.paths ? outlines() : scatter(c.discs, c.squares);
        const QImage qt = draw(batches, c.ratio, c.scale, false, clip);
        const QImage own = draw(batches, c.ratio, c.scale, true, clip);
        int worst = 0;
        for (int y = 0; y < qt.height(); ++y)
            for (int x = 0; x < qt.width(); ++x)
                worst = std::max(worst, channelDiff(qt.pixel(x, y), own.pixel(x, y)));
        EXPECT_LE(worst, c.maxDiff) << c.name;
        const long a = ink(qt), b = ink(own);
        ASSERT_GT(a, 10000) << c.name;
        EXPECT_NEAR(static_cast<double>(b) / static_cast<double>(a), 1.0, 0.03) << c.name;
    }
}

TEST_F(BenchDotRaster, OverlappingShapesOfABatchMergeAndTheClipsHold) {
    QImage image(100, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setClipRect(QRect(0, 0, 60, 60)); // the painter's own clip cuts the layer's rectangle
        QvBenchDotRaster& r = QvBenchDotRaster::shared();
        ASSERT_TRUE(r.begin(p, QRectF(10, 10, 80, 40)));
        r.addRect(QRectF(20, 20, 10, 10));
        r.addRect(QRectF(20, 20, 10, 10)); // the same square twice is still one coat
        r.addDisc(QPointF(32, 25), 4);     // overlapping the square's right edge
        r.addRect(QRectF(0, 0, 15, 15));   // partly outside the layer's rectangle
        r.addRect(QRectF(70, 20, 10, 10)); // outside the painter's clip
        r.fill(QColor(255, 0, 0, 128));
        r.addRect(QRectF(40, 40, 5, 5)); // never filled: dropped
        r.end(p);
    }
    EXPECT_EQ(qAlpha(image.pixel(25, 25)), 128);
    EXPECT_EQ(qAlpha(image.pixel(29, 25)), 128) << "square and disc overlap: one coat";
    EXPECT_EQ(qAlpha(image.pixel(12, 12)), 128);
    EXPECT_EQ(qAlpha(image.pixel(5, 5)), 0) << "outside the layer's rectangle";
    EXPECT_EQ(qAlpha(image.pixel(75, 25)), 0) << "outside the painter's clip";
    EXPECT_EQ(qAlpha(image.pixel(42, 42)), 0) << "added but never filled";

    // The next layer starts clear: nothing of the last one is drawn again.
    QImage next(100, 60, QImage::Format_ARGB32_Premultiplied);
    next.fill(Qt::transparent);
    {
        QPainter p(&next);
        QvBenchDotRaster& r = QvBenchDotRaster::shared();
        ASSERT_TRUE(r.begin(p, QRectF(0, 0, 100, 60)));
        r.fill(Qt::red);
        r.end(p);
    }
    for (int y = 0; y < next.height(); ++y)
        for (int x = 0; x < next.width(); ++x) ASSERT_EQ(qAlpha(next.pixel(x, y)), 0) << x << "," << y;
}

TEST_F(BenchDotRaster, ShapesFarOutsideTheLayerOrNotFinite) {
    const double huge = 1e12, nan = std::nan("");
    struct Case {
        const char* name;
        std::function<void(QvBenchDotRaster&)> add;
        int inkedUpTo; // columns 0 ... inkedUpTo - 1 of row 30 fully inked, the rest clear
    };
    const Case cases[] = {
        {"a rectangle over everything",
         [&](QvBenchDotRaster& r) { r.addRect(QRectF(-huge, -huge, 2 * huge, 2 * huge)); }, 100},
        {"a disc over everything", [&](QvBenchDotRaster& r) { r.addDisc(QPointF(50, 30), huge); }, 100},
        {"a polygon reaching from far left",
         [&](QvBenchDotRaster& r) {
             QPainterPath path;
             path.addPolygon(
                 QPolygonF({QPointF(-huge, 0), QPointF(40, 0), QPointF(40, 60), QPointF(-huge, 60)}));
             r.addPath(path);
         },
         40},
        {"a polygon wholly left",
         [&](QvBenchDotRaster& r) {
             QPainterPath path;
             path.addRect(QRectF(-huge, 0, 10, 60));
             r.addPath(path);
         },
         0},
        {"not finite",
         [&](QvBenchDotRaster& r) {
             r.addRect(QRectF(nan, 0, 10, 10));
             r.addRect(QRectF(0, 0, huge * huge * huge, nan));
             r.addDisc(QPointF(nan, 30), 5);
             r.addDisc(QPointF(30, 30), nan);
         },
         0}};
    for (const Case& c : cases) {
        QImage image(100, 60, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            QvBenchDotRaster& r = QvBenchDotRaster::shared();
            ASSERT_TRUE(r.begin(p, QRectF(0, 0, 100, 60)));
            c.add(r);
            r.fill(Qt::red);
            r.end(p);
        }
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(qAlpha(image.pixel(x, 30)), x < c.inkedUpTo ? 255 : 0) << c.name << ", column " << x;
    }
}

TEST_F(BenchDotRaster, DeclinesPaintersItCannotStandInFor) {
    QvBenchDotRaster& r = QvBenchDotRaster::shared();
    const QRectF rect(0, 0, 50, 50);
    {
        MirelumeTest::RecordingPaintDevice device(100, 100);
        QPainter p(&device);
        EXPECT_FALSE(r.begin(p, rect)) << "not an image";
    }
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const auto declines = [&](auto&& setUp) {
        QPainter p(&image);
        setUp(p);
        return !r.begin(p, rect);
    };
    EXPECT_TRUE(declines([](QPainter& p) { p.setOpacity(0.5); }));
    EXPECT_TRUE(declines([](QPainter& p) { p.rotate(10); }));
    EXPECT_TRUE(declines([](QPainter& p) { p.scale(1, 2); }));
    EXPECT_TRUE(declines([](QPainter& p) { p.setCompositionMode(QPainter::CompositionMode_Plus); }));
    EXPECT_FALSE(declines([](QPainter& p) { p.translate(3.5, 2); }));
    // That last layer was begun; one painter's layer at a time.
    {
        QPainter p(&image);
        EXPECT_FALSE(r.begin(p, rect));
        r.end(p);
        EXPECT_TRUE(r.begin(p, rect));
        r.end(p);
    }
}

} // namespace
