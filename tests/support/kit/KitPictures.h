#pragma once
// Pictures of kit widgets for people to look at, and for tests that compare chosen pixels: the
// widget painted on an OvTheme.background canvas reaching `bleed` points beyond its frame on every
// side, at scale 1 or 2, into an opaque 8-bit RGBA image of (frame + 2 × bleed) × scale pixels,
// with the frame's top-left at (bleed, bleed). Saved as build/pictures/<test name>.png.
#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>

#include <functional>

class QPainter;
class QWidget;

namespace MirelumeTest::KitPictures {

inline constexpr qreal kDefaultBleed = 16;

// A canvas for a frame of `frame` points; its device pixel ratio is the scale.
QImage canvas(QSizeF frame, qreal bleed = kDefaultBleed, int scale = 1);
// Paints with a function given the frame's rectangle on the canvas (in points).
QImage paint(QSizeF frame, const std::function<void(QPainter&, const QRectF& frame)>& draw,
             qreal bleed = kDefaultBleed, int scale = 1);
// Renders a widget (with its children and its bleed layer, if any).
QImage widget(QWidget* w, qreal bleed = kDefaultBleed, int scale = 1);

// Writes the image under the pictures folder, named after the running test plus `suffix`;
// returns the path.
QString save(const QImage& image, const QString& suffix = {});

// The skin picker's picture of a skin drawn by its own view: the square image smoothed down to
// 132 × 132 and written as pictures/thumbnails/<assetName>.png (committed to resources/thumbnails
// once looked at); returns the path.
QString saveThumbnail(const QImage& square, const QString& assetName);

// The colour at a point given in points of the canvas (frame's top-left is (bleed, bleed)).
QColor at(const QImage& image, QPointF point);
// Whether two colours differ by at most `tolerance` in each of red, green and blue.
bool near(const QColor& a, const QColor& b, int tolerance);

} // namespace MirelumeTest::KitPictures
