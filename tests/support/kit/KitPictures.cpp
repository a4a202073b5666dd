/*
 * Paints frames and widgets onto an opaque background canvas with a margin, writes pictures as PNG
 * files and compares single colours. Both painting functions start from canvas, whose device pixel
 * ratio lets them draw in points at either scale, and at uses the same ratio to get back to
 * pixels.
 */
#include "KitPictures.h"

#include "kit/BleedLayer.h"
#include "kit/OvColor.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>
#include <QWidget>

#include <cstdlib>

namespace MirelumeTest::KitPictures {

using namespace MirelumeApp;

QImage canvas(QSizeF frame, qreal bleed, int scale) {
    // A 60 × 60 frame with a bleed of 16 at scale 2 gives (60 + 32) × 2 = 184 pixels a side.
    const QSize pixels = ((frame + QSizeF(2 * bleed, 2 * bleed)) * scale).toSize();
    QImage img(pixels, QImage::Format_RGBA8888);
    img.fill(ovColor(OvTheme::background));
    img.setDevicePixelRatio(scale);
    return img;
}

QImage paint(QSizeF frame, const std::function<void(QPainter&, const QRectF&)>& draw, qreal bleed,
             int scale) {
    QImage img = canvas(frame, bleed, scale);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p, QRectF(QPointF(bleed, bleed), frame));
    return img;
}

QImage widget(QWidget* w, qreal bleed, int scale) {
    QImage img = canvas(QSizeF(w->size()), bleed, scale);
    QPainter p(&img);
    // DrawChildren without the window background flag lets the canvas colour show wherever the
    // widget paints nothing.
    w->render(&p, QPoint(qRound(bleed), qRound(bleed)), QRegion(), QWidget::DrawChildren);
    if (const BleedLayer* layer = BleedLayer::of(w)) {
        p.save();
        // Puts the layer's origin its own bleed outside the frame: with a canvas bleed of 16 and a
        // layer bleed of 6 it starts at 10. A layer reaching further than the canvas is cut off at
        // the image's edge.
        p.translate(bleed - layer->bleed(), bleed - layer->bleed());
        p.setRenderHint(QPainter::Antialiasing);
        layer->paintContent(p);
        p.restore();
    }
    return img;
}

QString save(const QImage& image, const QString& suffix) {
#ifdef MIRELUME_PICTURES_DIR
    const QString dir = QStringLiteral(MIRELUME_PICTURES_DIR);
#else
    const QString dir = QDir::tempPath() + "/pictures";
#endif
    QDir().mkpath(dir);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    QString name =
        info ? QString("%1.%2").arg(info->test_suite_name(), info->name()) : QStringLiteral("picture");
    // Parameterised tests have slashes in their names, which would otherwise point into folders
    // that do not exist.
    name.replace('/', '_');
    const QString path = dir + "/" + name + suffix + ".png";
    image.save(path);
    return path;
}

QString saveThumbnail(const QImage& square, const QString& assetName) {
#ifdef MIRELUME_PICTURES_DIR
    const QString dir = QStringLiteral(MIRELUME_PICTURES_DIR) + "/thumbnails";
#else
    const QString dir = QDir::tempPath() + "/pictures/thumbnails";
#endif
    QDir().mkpath(dir);
    // A picture that is not square is stretched to fit; RGB32 drops the alpha channel.
    QImage picture = square.scaled(132, 132, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_RGB32);
    picture.setDevicePixelRatio(1);
    const QString path = dir + "/" + assetName + ".png";
    picture.save(path);
    return path;
}

QColor at(const QImage& image, QPointF point) {
    // Scales points to pixels and drops the fraction: 10.5 at ratio 2 reads pixel 21.
    const qreal s = image.devicePixelRatio();
    return image.pixelColor(static_cast<int>(point.x() * s), static_cast<int>(point.y() * s));
}

bool near(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace MirelumeTest::KitPictures
