// The painter's routines: a sheet of bench labels drawn directly and through the cache at scales 1
// and 2 puts its ink in the same places (pictures under build/pictures/); a run of pieces is drawn
// whole from the cache or as one direct line, never partly; long lines and a switched-off cache
// draw directly; the goniometer's trail fades by 0.75 a frame. The style's colours and fonts.
#include "signalbench/QvBenchPainter.h"
#include "signalbench/QvBenchStyle.h"
#include "signalbench/QvBenchTextCache.h"
#include "signalbench/model/QvBenchLabels.h"
#include "signalbench/model/QvBenchPoll.h"
#include "signalbench/model/QvBenchStageNames.h"
#include "kit/OvColor.h"

#include "KitPictures.h"
#include "KitTestApp.h"
#include "RecordingPaintDevice.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace MirelumeApp;
using MirelumeTest::PaintRecord;
using MirelumeTest::RecordingPaintDevice;

// Checks the bench painter's routines in two ways: by comparing pixels of images drawn along two
// routes, and by counting the text, image, fill and stroke calls that reach a recording device.
// Text takes the cached route through a cache published for the whole process, which the tests
// prepare with begin and setTransform before they draw. The cache limits its renders per frame, so
// the text tests run several frames before they judge the result. Outlines, traces and the
// goniometer trail are drawn without the cache.
class BenchPainter : public ::testing::Test {
protected:
    BenchPainter() { MirelumeTest::kitApp(); }
    // A test's cache is a local of the test body, so the published pointer is cleared before the
    // next test can draw through it.
    ~BenchPainter() override { QvBenchTextCache::publish(nullptr, false); }

    QvBenchFont font = QvBenchFont::make(10, 500);
    QColor ink = ovColor(OvTheme::inkPrimary);
};

// Sixty labels as the bench shows them: numbers from the tables, names, units, mixed anchors.
std::vector<QString> sheetLabels() {
    // The strings must differ from one another: the cache test expects 60 entries from 60 labels,
    // and a repeated label would share one.
    std::vector<QString> out;
    for (int i = 0; i < 20; ++i)
        out.push_back(QString::fromStdString(QvBenchLabels::tenths(-60.0f + 7.3f * i)));
    for (QvBenchStage s : kBenchAllStages) out.push_back(QString::fromUtf8(QvBenchStageNames::cardName(s)));
    for (int i = 0; i < 10; ++i)
        out.push_back(QString::fromStdString(QvBenchLabels::dbLabel(-101.0f + 12.0f * i)));
    for (int i = 0; i < 10; ++i)
        out.push_back(
            QString::fromStdString(QvBenchLabels::noteNames()[static_cast<std::size_t>(30 + 7 * i)]));
    for (const char* u : {"dB", "ms", "%", "Hz", "\u00B5s", "BPM", "p50", "p99", "CPU", "GRAINS"})
        out.push_back(u);
    return out;
}

// With 3 columns and 20 rows the sheet measures 420 x 480 points.
constexpr qreal kCellW = 140, kCellH = 24;

void drawSheet(QPainter& p, const QvBenchFont& font, const QColor& ink) {
    const std::vector<QString> labels = sheetLabels();
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const qreal col = static_cast<qreal>(i % 3), row = static_cast<qreal>(i / 3);
        // The anchor follows the column, and x keeps 10 points from the cell's sides: 10 for
        // column 0, 140 + 10 + 60 = 210 for column 1 (its middle), 280 + 10 + 120 = 410 for column
        // 2.
        const qreal anchor = 0.5 * col; // left, centred, right
        QvBenchPainter::text(p, labels[i], col * kCellW + 10 + anchor * (kCellW - 20), row * kCellH + 17,
                             font, ink, anchor);
    }
}

// The ink box of a cell in device pixels (pixels brighter than the background), or an empty one.
QRect inkBox(const QImage& image, int col, int row, qreal scale) {
    // Cells are laid out in points while pixel() takes device pixels, hence the scale. QRect's
    // bottom() and right() are the last pixels inside, so the loops below include them.
    const QRect cell(static_cast<int>(col * kCellW * scale), static_cast<int>(row * kCellH * scale),
                     static_cast<int>(kCellW * scale), static_cast<int>(kCellH * scale));
    // Starts as a null rectangle, which united() ignores, so the first bright pixel alone sets the
    // box.
    QRect box;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x)
            if (qGray(image.pixel(x, y)) > 60) box = box.united(QRect(x, y, 1, 1));
    return box;
}

TEST_F(BenchPainter, CachedLabelsPutTheirInkWhereDirectDrawingDoes) {
    for (int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        const QSizeF size(3 * kCellW, 20 * kCellH);
        auto canvas = [&] {
            QImage image((size * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
            // With the ratio set, the painter takes points at both scales and drawSheet needs no
            // change.
            image.setDevicePixelRatio(scale);
            image.fill(ovColor(OvTheme::background));
            return image;
        };
        QImage direct = canvas();
        {
            QPainter p(&direct);
            p.setRenderHint(QPainter::Antialiasing);
            drawSheet(p, font, ink);
        }
        // Lives outside the frame loop, since what one frame renders has to be there for the next.
        QvBenchTextCache cache;
        QImage cached;
        for (int frame = 0; frame < 3; ++frame) {
            // Each frame gets a clean canvas, so the comparison sees the last frame's ink alone
            // and not earlier direct drawing beneath it.
            cached = canvas();
            cache.begin(QvBenchEnvironment::of(cached));
            // The explicit false keeps the cache in use even when the process runs with its switch
            // set to off.
            QvBenchTextCache::publish(&cache, false);
            QPainter p(&cached);
            p.setRenderHint(QPainter::Antialiasing);
            cache.setTransform(1, {});
            drawSheet(p, font, ink);
            QvBenchTextCache::publish(nullptr, false);
        }
        ASSERT_EQ(cache.index.size(), 60u) << "every label is cached by the third frame";
        MirelumeTest::KitPictures::save(direct, QString("_direct_x%1").arg(scale));
        MirelumeTest::KitPictures::save(cached, QString("_cached_x%1").arg(scale));
        for (int i = 0; i < 60; ++i) {
            // Column and row are derived from the index as in drawSheet, so both boxes belong to
            // the same label.
            const QRect a = inkBox(direct, i % 3, i / 3, scale), b = inkBox(cached, i % 3, i / 3, scale);
            SCOPED_TRACE(sheetLabels()[static_cast<std::size_t>(i)].toStdString());
            ASSERT_FALSE(a.isEmpty());
            // The tolerance is one device pixel, so at scale 2 the ink may move by no more than
            // half a point.
            EXPECT_LE(std::abs(a.left() - b.left()), 1);
            EXPECT_LE(std::abs(a.right() - b.right()), 1);
            EXPECT_LE(std::abs(a.top() - b.top()), 1);
            EXPECT_LE(std::abs(a.bottom() - b.bottom()), 1);
        }
    }
}

TEST_F(BenchPainter, ARunIsDrawnWholeFromTheCacheOrDirectlyAsOneLine) {
    QvBenchTextCache cache;
    RecordingPaintDevice device(400, 100);
    // Empty pieces in the middle and at the end must neither draw anything nor keep the run from
    // being drawn from the cache.
    const std::array<QString, 6> run{"CPU ", "3.0", "", "%", "", ""};
    auto frame = [&] {
        cache.begin({1, true});
        cache.setTransform(1, {});
        QvBenchTextCache::publish(&cache, false);
    };
    // Two frames have to begin before the lookups below are expected to deliver; they put two of
    // the run's three non-empty pieces in the cache.
    frame();
    frame();
    ASSERT_TRUE(cache.lookup("CPU ", font, ink));
    ASSERT_TRUE(cache.lookup("3.0", font, ink));
    frame();
    // Uses up this frame's renders on strings that are new to the cache, so "%" cannot be rendered
    // when the run asks for it.
    for (int i = 0; i < QvBenchTextCache::kRendersPerFrame; ++i)
        cache.lookup(QString("use %1").arg(i), font, ink);
    {
        QPainter p(&device);
        QvBenchPainter::textRun(p, run, 20, 50, font, ink, 0);
    }
    ASSERT_EQ(device.count(PaintRecord::Kind::text), 1) << "the third piece was refused this frame";
    EXPECT_EQ(device.of(PaintRecord::Kind::text)[0].text, "CPU 3.0%");
    // The two pieces already cached must not appear as images either; mixing them with direct text
    // would draw the run partly each way.
    EXPECT_EQ(device.count(PaintRecord::Kind::image), 0);

    // A new frame brings new renders, so "%" can now be made and the run becomes three images, one
    // per non-empty piece, placed from left to right.
    frame();
    device.records.clear();
    {
        QPainter p(&device);
        QvBenchPainter::textRun(p, run, 20, 50, font, ink, 0);
    }
    EXPECT_EQ(device.count(PaintRecord::Kind::text), 0);
    const auto images = device.of(PaintRecord::Kind::image);
    ASSERT_EQ(images.size(), 3u);
    EXPECT_LT(images[0].rect.left(), images[1].rect.left());
    EXPECT_LT(images[1].rect.left(), images[2].rect.left());
}

TEST_F(BenchPainter, LongLinesEmptyLinesAndNoCache) {
    QvBenchTextCache cache;
    cache.begin({1, true});
    cache.setTransform(1, {});
    cache.begin({1, true});
    cache.setTransform(1, {});
    QvBenchTextCache::publish(&cache, false);
    RecordingPaintDevice device(600, 100);
    {
        QPainter p(&device);
        QvBenchPainter::text(p, QString(30, 'x'), 10, 20, font, ink, 0);
        QvBenchPainter::text(p, "", 10, 40, font, ink, 0);
    }
    EXPECT_EQ(device.count(PaintRecord::Kind::text), 1) << "30 characters are drawn directly, empty nothing";
    // The draw count alone would not show whether the cache had rendered the long line for
    // nothing.
    EXPECT_EQ(cache.renders, 0);
    // The middle character lies outside the basic plane and takes two UTF-16 units, so the
    // string's size() is 4 while it has 3 code points.
    EXPECT_EQ(QvBenchPainter::codePoints(QString::fromUtf8("\u2212\U0001F3B5x")), 3);

    // The second argument switches the cache off although one is published, so even a short label
    // goes straight to the painter.
    QvBenchTextCache::publish(&cache, true);
    device.records.clear();
    {
        QPainter p(&device);
        QvBenchPainter::text(p, "12.5", 10, 20, font, ink, 0.5);
    }
    EXPECT_EQ(device.count(PaintRecord::Kind::text), 1) << "the switched-off cache draws directly";
    EXPECT_EQ(cache.renders, 0);
}

TEST_F(BenchPainter, TheGoniometerTrailFadesFrameByFrame) {
    auto poll = std::make_unique<QvBenchPoll>(nullptr, nullptr, nullptr, QvBenchModSource{},
                                              QvBenchPluginSource{}, QvBenchTelemetrySource{});
    QvGonioHistory& g = poll->gonio;
    // k = 100 x 0.45 / 0.703125 = 64 points per unit: each point lands on whole pixels.
    g.follower.value = 0.703125f;
    for (int f = 0; f < 3; ++f) {
        g.counts[static_cast<std::size_t>(f)] = 1;
        // A frame's slot is 512 floats long, so frame f starts at 512 f. The points 0.125, 0.25
        // and 0.375 land at x = 58, 66 and 74, far enough apart that the squares do not overlap
        // and add up their alphas.
        g.store[static_cast<std::size_t>(f) * 512] = 0.125f * static_cast<float>(f + 1);
        g.store[static_cast<std::size_t>(f) * 512 + 1] = 0.0f;
    }
    // Slot 2 is the newest and all three are filled, so the age of frame f is 2 - f.
    g.head = 2;
    g.filled = 3;
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        QvBenchPainter::drawGonio(p, QRectF(0, 0, 100, 100), *poll, 2);
    }
    // Frame f's square spans x = 50 + 8(f + 1) - 1 ... + 2, y = 49 ... 51; the newest is frame 2.
    const double expected[] = {0.225, 0.3, 0.4};
    for (int f = 0; f < 3; ++f) {
        const int x = 50 + 8 * (f + 1);
        EXPECT_NEAR(qAlpha(image.pixel(x, 50)) / 255.0, expected[f], 1.0 / 255 + 1e-9) << "frame " << f;
        EXPECT_NEAR(qAlpha(image.pixel(x - 1, 49)) / 255.0, expected[f], 1.0 / 255 + 1e-9) << "frame " << f;
        // The square covers the columns x - 1 and x; any alpha in the next one would mean a
        // blurred or shifted edge.
        EXPECT_EQ(qAlpha(image.pixel(x + 1, 50)), 0) << "frame " << f;
    }
    RecordingPaintDevice device(100, 100);
    {
        QPainter p(&device);
        QvBenchPainter::drawGonio(p, QRectF(0, 0, 100, 100), *poll, 2);
    }
    ASSERT_EQ(device.count(PaintRecord::Kind::fill), 3) << "one path per frame";
    EXPECT_TRUE(device.records[0].clipped);
    EXPECT_NEAR(device.records[0].color.alphaF(), 0.225, 0.005) << "oldest first";

    // Counts, points and head stay as they were, so filled alone must stop the drawing.
    g.filled = 0;
    QImage empty(100, 100, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; without this fill the check for zero alpha would mean
    // nothing.
    empty.fill(Qt::transparent);
    {
        QPainter p(&empty);
        QvBenchPainter::drawGonio(p, QRectF(0, 0, 100, 100), *poll, 2);
    }
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) ASSERT_EQ(qAlpha(empty.pixel(x, y)), 0);
}

TEST_F(BenchPainter, OutlinesFilledOnImagesMatchTheirStrokes) {
    QPen thin(QColor(200, 160, 90), 1);
    thin.setCapStyle(Qt::FlatCap);
    QPen wide(QColor(200, 160, 90, 160), 3);
    wide.setCapStyle(Qt::FlatCap);
    QPainterPath card;
    // The half-point offset lets a pen of width 1 cover whole pixels: the top edge at 10.5 runs
    // from 10 to 11.
    card.addRoundedRect(QRectF(10.5, 10.5, 139, 29), 3, 3);
    QPainterPath arc;
    arc.moveTo(20, 90);
    arc.cubicTo(QPointF(50, 120), QPointF(110, 120), QPointF(140, 80));
    struct Case {
        const char* name;
        const QPainterPath& path;
        const QPen& pen;
        int ratio;
        int maxDiff;   // per channel on any pixel
        double inkOff; // the share by which the total ink may differ
    };
    // From two device pixels a point Qt strokes through the same outline; at one, its thin-pen
    // line path antialiases curves more lightly (a tenth less ink on a slanting arc), never
    // straight edges.
    const Case cases[] = {{"card", card, thin, 1, 96, 0.03},   {"card x2", card, thin, 2, 8, 0.01},
                          {"arc", arc, thin, 1, 96, 0.12},     {"arc x2", arc, thin, 2, 8, 0.01},
                          {"wide arc", arc, wide, 1, 8, 0.01}, {"wide arc x2", arc, wide, 2, 8, 0.01}};
    const auto draw = [](const Case& c, bool outline) {
        QImage image(160 * c.ratio, 130 * c.ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(c.ratio);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        if (outline)
            QvBenchPainter::strokeOutline(p, c.path, c.pen);
        else
            p.strokePath(c.path, c.pen);
        return image;
    };
    for (const Case& c : cases) {
        const QImage stroked = draw(c, false), filled = draw(c, true);
        // The worst pixel catches a local fault and the total catches many small differences in
        // one direction that stay under the pixel limit.
        long inkStroked = 0, inkFilled = 0;
        int worst = 0;
        for (int y = 0; y < stroked.height(); ++y)
            for (int x = 0; x < stroked.width(); ++x) {
                const int a = qAlpha(stroked.pixel(x, y)), b = qAlpha(filled.pixel(x, y));
                inkStroked += a;
                inkFilled += b;
                worst = std::max(worst, std::abs(a - b));
            }
        EXPECT_LE(worst, c.maxDiff) << c.name;
        // Guards the division below, and keeps two blank pictures from passing as equal.
        ASSERT_GT(inkStroked, 0) << c.name;
        EXPECT_NEAR(static_cast<double>(inkFilled) / static_cast<double>(inkStroked), 1.0, c.inkOff)
            << c.name;
    }
    // Straight edges on pixel centres come out the same whichever way.
    const QImage stroked = draw(cases[0], false), filled = draw(cases[0], true);
    // From 20 to 139 the edge is straight, clear of the rounded corners, which end at 13.5 and
    // begin again at 146.5. Row 10 holds the line and row 11 is the one just below it; whole
    // pixels are compared here, colour included.
    for (int x = 20; x < 140; ++x) {
        EXPECT_EQ(stroked.pixel(x, 10), filled.pixel(x, 10)) << x;
        EXPECT_EQ(stroked.pixel(x, 11), filled.pixel(x, 11)) << x;
    }

    // The outline route is for images; on this device the same call must arrive as one stroke
    // record and not as a fill.
    RecordingPaintDevice device(200, 200);
    {
        QPainter p(&device);
        QvBenchPainter::strokeOutline(p, card, thin);
    }
    EXPECT_EQ(device.count(PaintRecord::Kind::stroke), 1) << "elsewhere a plain stroke";
}

TEST_F(BenchPainter, TracesStrokedOnImagesMatchQtsStrokes) {
    QPen pen(QColor(230, 220, 200), 1);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    // Two lanes' traces in one path: a sine and a gate pattern with upright steps.
    QPainterPath traces;
    // The sine has 81 points from x = 10 to 170 and stays between y = 11 and 29, clear of the
    // second trace.
    for (int i = 0; i <= 80; ++i) {
        const QPointF at(10 + 2.0 * i, 20 + 9 * std::sin(i * 0.23));
        i == 0 ? traces.moveTo(at) : traces.lineTo(at);
    }
    for (int i = 0; i <= 80; ++i) {
        // Integer division makes steps of six samples: 0 to 5 lie at 48, 6 to 17 at 70, and 18
        // returns to 48. The moveTo at i = 0 starts a new subpath, so the two traces are not
        // joined.
        const QPointF at(10 + 2.0 * i, (i / 6) % 3 == 0 ? 48 : 70);
        i == 0 ? traces.moveTo(at) : traces.lineTo(at);
    }
    struct Case {
        int ratio;
        double width;
        int maxDiff; // per channel on any pixel
    };
    // At one device pixel a point the trace is Qt's own line drawing, pixel for pixel; wider pens
    // are Qt's outline filled by the bench, the same up to rounding.
    const Case cases[] = {{1, 1, 0}, {2, 1, 8}, {1, 2.5, 8}, {2, 2.5, 8}};
    for (const Case& c : cases) {
        pen.setWidthF(c.width);
        std::array<QImage, 2> images;
        for (int k = 0; k < 2; ++k) {
            images[k] = QImage(180 * c.ratio, 90 * c.ratio, QImage::Format_ARGB32_Premultiplied);
            images[k].setDevicePixelRatio(c.ratio);
            images[k].fill(Qt::transparent);
            QPainter p(&images[k]);
            p.setRenderHint(QPainter::Antialiasing);
            // Image 0 is Qt's own stroke, the reference; image 1 is the bench's.
            if (k == 0)
                p.strokePath(traces, pen);
            else
                QvBenchPainter::strokeTrace(p, traces, pen);
        }
        int worst = 0;
        long ink = 0;
        for (int y = 0; y < images[0].height(); ++y)
            for (int x = 0; x < images[0].width(); ++x) {
                ink += qAlpha(images[0].pixel(x, y));
                worst =
                    std::max(worst, std::abs(qAlpha(images[0].pixel(x, y)) - qAlpha(images[1].pixel(x, y))));
            }
        // Without ink in the reference, a routine that draws nothing would pass with a difference
        // of 0.
        ASSERT_GT(ink, 0);
        EXPECT_LE(worst, c.maxDiff) << "ratio " << c.ratio << ", width " << c.width;
    }
}

TEST_F(BenchPainter, StyleColoursAndFonts) {
    EXPECT_EQ(QvBenchStyle::meterFoot(), QColor(107, 90, 60));
    const QGradientStops& stops = QvBenchStyle::meterGradient();
    // Stops the test before the indexing below if the gradient has fewer stops.
    ASSERT_EQ(stops.size(), 4);
    EXPECT_EQ(stops[1].first, 0.75);
    EXPECT_EQ(stops[1].second, ovColor(OvTheme::bloom));
    EXPECT_EQ(stops[3].second, ovColor(OvTheme::accent));
    EXPECT_EQ(QvBenchStyle::headColor(1), ovColor(OvTheme::bloomSoft));
    EXPECT_EQ(QvBenchStyle::headColor(3), ovColor(OvTheme::inkDim));
    // An index below zero is answered with the dim colour, the same as for 3.
    EXPECT_EQ(QvBenchStyle::headColor(-1), ovColor(OvTheme::inkDim));
    EXPECT_EQ(QvBenchStyle::tipFont().size, 9);
    EXPECT_EQ(QvBenchStyle::tipFont().weight, 400);
    EXPECT_EQ(QvBenchFont::make(10, 800).weight, 800);
    // A weight of 650 is not rounded to a neighbour but falls back to 400, while 800 above is
    // kept.
    EXPECT_EQ(QvBenchFont::make(10, 650).weight, 400);
    EXPECT_EQ(QvBenchFont::make(10).font.family(), QStringLiteral("JetBrains Mono"));
}

// Run once as discovered and once more by CTest with QV_BENCH_TEXT_CACHE=0: the process's switch
// decides whether a published cache is used at all.
TEST_F(BenchPainter, TheProcessSwitchDecidesWhetherTheCacheIsUsed) {
    const char* value = std::getenv("QV_BENCH_TEXT_CACHE");
    // Exactly "0" switches the cache off; an unset variable or any other value leaves it on. The
    // null check has to come first because a std::string cannot be built from a null pointer.
    const bool off = value && std::string(value) == "0";
    EXPECT_EQ(QvBenchTextCache::disabled(), off);
    QvBenchTextCache cache;
    RecordingPaintDevice device(200, 100);
    for (int frame = 0; frame < 3; ++frame) {
        cache.begin({1, true});
        // Called without the second argument, unlike in the other tests, so that the process's
        // switch decides.
        QvBenchTextCache::publish(&cache);
        cache.setTransform(1, {});
        // Clearing the records in each frame leaves the last frame's calls for the counts below.
        device.records.clear();
        QPainter p(&device);
        QvBenchPainter::text(p, "12.5", 10, 20, font, ink, 0);
        QvBenchTextCache::publish(nullptr);
    }
    // With the cache on, one render serves all three frames and the last one draws the label as an
    // image; with it off, nothing is rendered and the label arrives as text.
    EXPECT_EQ(cache.renders, off ? 0 : 1);
    EXPECT_EQ(device.count(PaintRecord::Kind::text), off ? 1 : 0);
    EXPECT_EQ(device.count(PaintRecord::Kind::image), off ? 0 : 1);
}

} // namespace
