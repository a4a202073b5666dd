#pragma once
// The exciter contour as a small plot the user shapes by dragging four handles (delay, attack,
// decay-and-sustain, release), with a row of five readouts below it (DLY, A, D, S, R) in engine
// units. The graphic keeps no copy of the values: it redraws from the caller's bindings, so edits
// made elsewhere show at the next repaint (`refresh`). Each stored value is reported through the
// caller's `commit`. The handles at the plot's edges are drawn beyond the frame (bleed layer); the
// drag area is the plot itself.
#include "kit/model/ExciterContour.h"

#include <QPainterPath>
#include <QWidget>

#include <optional>

namespace MirelumeApp {

class ExciterContourGraphic final : public QWidget {
public:
    explicit ExciterContourGraphic(ExciterContourInputs inputs, QWidget* parent = nullptr);

    static constexpr qreal kSpacing = 4;
    static constexpr qreal kHandleDiameter = 7;
    static constexpr qreal kMootOpacity = 0.35;
    static constexpr qreal kReadoutPixelSize = 8;
    static constexpr int kBleed = 5;

    const ExciterContourDrag& drag() const { return drag_; }
    bool moot() const { return drag_.inputs().moot; }
    void setMoot(bool moot);
    double plotHeight() const { return drag_.inputs().plotHeight; }
    // The plot in the widget's coordinates (the full width, `plotHeight` high, at the top).
    QRectF plotRect() const;
    QRectF readoutRect(ExciterContourStage stage) const;
    // "DLY 0ms", "S 100%".
    QString readoutText(ExciterContourStage stage) const;
    // A handle's centre in the widget's coordinates.
    QPointF handlePosition(ExciterContourHandle handle) const;

    // An open polyline through the points (empty for none).
    static QPainterPath curve(const std::vector<QPointF>& points);

    // Repaints after the values changed elsewhere.
    void refresh();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void paintContour(QPainter& p, const QRectF& frame) const;
    void endDrag();
    static qreal readoutRowHeight();

    ExciterContourDrag drag_;
    std::optional<QPointF> dragStart_;
};

} // namespace MirelumeApp
