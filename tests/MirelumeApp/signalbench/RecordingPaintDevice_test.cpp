// The recording paint device the bench's drawing tests read: fills, strokes, images and text
// items with their boxes in device pixels, colours, opacity and clip.
#include "RecordingPaintDevice.h"

#include "KitTestApp.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {

using MirelumeTest::PaintRecord;
using MirelumeTest::RecordingPaintDevice;

TEST(RecordingPaintDevice, RecordsWhatIsDrawnWhere) {
    MirelumeTest::kitApp();
    // The device grows with the ratio while the drawing calls stay the same, so at ratio 2 the
    // fill at 10, 5 wide, must be recorded at 20 and 10 wide. A recorder that kept logical
    // coordinates would pass at ratio 1 and fail at 2.
    for (int ratio : {1, 2}) {
        SCOPED_TRACE(ratio);
        RecordingPaintDevice device(200 * ratio, 100 * ratio, ratio);
        {
            QPainter p(&device);
            p.fillRect(QRectF(10, 10, 5, 5), QColor(200, 10, 10));
            // Opacity is recorded apart from the colour: the stroke below must keep its full blue
            // and report 0.5 beside it.
            p.setOpacity(0.5);
            p.setPen(QPen(QColor(0, 0, 255), 1));
            // Without a brush drawRect gives a stroke alone, so the fill count stays at 1.
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(20, 20, 10, 10));
            p.setOpacity(1);
            // The clip covers the image only; it is switched off before the text, whose record
            // must then say it is not clipped.
            p.setClipRect(QRectF(0, 0, 50, 50));
            QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            p.drawImage(QRectF(30, 30, 4, 4), image);
            p.setClipping(false);
            p.setPen(QColor(1, 2, 3));
            p.drawText(QPointF(40, 60), "OUT");
        }
        // The counts are asserted first because a failed ASSERT ends the test, so the [0] accesses
        // below do not reach into an empty list.
        ASSERT_EQ(device.count(PaintRecord::Kind::fill), 1);
        ASSERT_EQ(device.count(PaintRecord::Kind::stroke), 1);
        ASSERT_EQ(device.count(PaintRecord::Kind::image), 1);
        ASSERT_EQ(device.count(PaintRecord::Kind::text), 1);
        const PaintRecord fill = device.of(PaintRecord::Kind::fill)[0];
        EXPECT_EQ(fill.rect, QRectF(10 * ratio, 10 * ratio, 5 * ratio, 5 * ratio));
        EXPECT_EQ(fill.color, QColor(200, 10, 10));
        const PaintRecord stroke = device.of(PaintRecord::Kind::stroke)[0];
        EXPECT_EQ(stroke.color, QColor(0, 0, 255));
        EXPECT_EQ(stroke.opacity, 0.5);
        const PaintRecord image = device.of(PaintRecord::Kind::image)[0];
        EXPECT_EQ(image.rect, QRectF(30 * ratio, 30 * ratio, 4 * ratio, 4 * ratio));
        EXPECT_TRUE(image.clipped);
        EXPECT_EQ(image.clip, QRectF(0, 0, 50 * ratio, 50 * ratio));
        const PaintRecord text = device.of(PaintRecord::Kind::text)[0];
        EXPECT_EQ(text.text, "OUT");
        EXPECT_EQ(text.color, QColor(1, 2, 3));
        EXPECT_FALSE(text.clipped);
        // drawText takes the left end of the baseline, so the box starts at x = 40 and must reach
        // both above and below y = 60, in device pixels.
        EXPECT_NEAR(text.rect.left(), 40 * ratio, 0.01);
        EXPECT_LT(text.rect.top(), 60 * ratio);
        EXPECT_GT(text.rect.bottom(), 60 * ratio);
    }
}

} // namespace
