/*
 * Shows a skin's small picture as a fixed-size square widget. The constructor turns an asset name
 * into an image through a cache shared by all thumbnails, and the first thumbnail made also
 * installs the accessibility hook. Painting works only from the image stored then: it crops it to
 * a square, clips it to the rounded shape and strokes the border on top.
 */
#include "vizhost/SkinThumbnail.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QPainterPath>

#include <map>
#include <mutex>
#include <string>

#include "kit/PaintHelpers.h"
#include "visualizers/SkinThumbnailName.h"
#include "vizhost/SkinThumbnailBytes.h"

namespace MirelumeApp {

namespace {

constexpr qreal kCornerRadius = 8;

// Assistive tools skip the picture: no name, no role, invisible.
class HiddenThumbnailAccessible final : public QAccessibleWidget {
public:
    explicit HiddenThumbnailAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::NoRole) {}
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        return s;
    }
    QString text(QAccessible::Text) const override { return {}; }
};

// The class name Qt passes is ignored: SkinThumbnail has no Q_OBJECT, so it would arrive under its
// base's name, and the cast tells it apart. Null for other objects lets Qt go on to its other
// factories.
QAccessibleInterface* hiddenThumbnails(const QString&, QObject* object) {
    if (auto* thumbnail = dynamic_cast<SkinThumbnail*>(object))
        return new HiddenThumbnailAccessible(thumbnail);
    return nullptr;
}

} // namespace

SkinThumbnail::SkinThumbnail(OrvaneKit::VisualizerSkinID skin,
                             std::vector<OrvaneKit::VisualizerColor> palette, int size, QWidget* parent)
    : SkinThumbnail(skin, skinThumbnailAssetName(skin), std::move(palette), size, parent) {}

SkinThumbnail::SkinThumbnail(OrvaneKit::VisualizerSkinID skin, const std::string& assetName,
                             std::vector<OrvaneKit::VisualizerColor> palette, int size, QWidget* parent)
    : QWidget(parent), skin_(skin), palette_(std::move(palette)), size_(size), image_(image(assetName)) {
    static std::once_flag installed;
    // Qt's factory list serves the whole process, so one installation covers later thumbnails too.
    std::call_once(installed, [] { QAccessible::installFactory(hiddenThumbnails); });
    setFixedSize(size, size);
    setObjectName(QStringLiteral("qv-skin-thumbnail"));
}

QImage SkinThumbnail::image(const std::string& assetName) {
    // The main thread's cache: forty small pictures at most, decoded once each.
    static std::map<std::string, QImage> decoded;
    // A name without bytes is stored as a null image, so a miss is not looked up again either.
    auto found = decoded.find(assetName);
    if (found == decoded.end()) {
        const auto bytes = skinThumbnailBytes(assetName);
        QImage picture;
        if (!bytes.empty()) picture.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "PNG");
        found = decoded.emplace(assetName, picture).first;
    }
    return found->second;
}

void SkinThumbnail::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal side = size_;
    const QRectF square((width() - side) / 2, (height() - side) / 2, side, side);
    const QPainterPath shape = continuousRoundedRect(square, kCornerRadius);
    if (!image_.isNull()) {
        // Fill: the image covers the square, its overflow cropped about the centre.
        const qreal w = image_.width(), h = image_.height();
        // The larger ratio leaves no gap. With side 44 and an 88 × 132 image the ratios are 0.5
        // and 0.33; 0.5 wins, and the source is the 88 × 88 square starting at (0, 22).
        const qreal cover = std::max(side / w, side / h);
        const QSizeF shown(side / cover, side / cover);
        const QRectF source((w - shown.width()) / 2, (h - shown.height()) / 2, shown.width(), shown.height());
        // The clip is undone before the border is stroked, so it cuts only the picture.
        p.save();
        p.setClipPath(shape);
        p.drawImage(square, image_, source);
        p.restore();
    }
    strokeInside(p, square, kCornerRadius, QColor(255, 255, 255, 18), 0.5);
}

} // namespace MirelumeApp
