#pragma once
// The look of small controls drawn over the visualizer hero: system 14 semibold in `inkDim`, 7
// points of padding, on a rounded plate (radius 6) of `scopeBg` at 0.92 with a hairline of `inkDim`
// at 0.22 inside its border. `QvHeroChip` is the plate as a container for one control.
#include <QColor>
#include <QFont>
#include <QRectF>
#include <QWidget>

class QPainter;

namespace MirelumeApp {

struct QvHeroChipStyle {
    static constexpr int kPadding = 7;
    static constexpr qreal kCornerRadius = 6;
    static constexpr qreal kFillOpacity = 0.92;
    static constexpr qreal kStrokeOpacity = 0.22;
    static constexpr qreal kStrokeWidth = 0.5;

    static QFont font();
    static QColor foreground();
    static void paintPlate(QPainter& p, const QRectF& rect);
};

class QvHeroChip final : public QWidget {
public:
    // Takes the control; it gets the chip's font and foreground colour.
    explicit QvHeroChip(QWidget* content, QWidget* parent = nullptr);
    QWidget* content() const { return content_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* content_;
};

} // namespace MirelumeApp
