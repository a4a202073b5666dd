#pragma once
// Text of the choice widgets: the label font of the regular and compact metrics, and one-line labels
// that shrink down to 70 % and are then cut at the end; the caption above a selector or a grid.
#include "kit/model/ChoiceMetrics.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QWidget>

class QPainter;

namespace MirelumeApp {

QFont choiceFont(const ChoiceMetrics& metrics);
qreal choiceLineHeight(const ChoiceMetrics& metrics);
// The label's width at full size.
qreal choiceLabelWidth(const QString& text, const ChoiceMetrics& metrics);
// Draws the label centred in `room`, shrunk or cut to fit its width.
void paintChoiceLabel(QPainter& p, const QRectF& room, const QString& text, const ChoiceMetrics& metrics,
                      const QColor& colour);

// The title above a selector or a chip grid: JetBrains Mono 10 px regular in inkDim.
class SelectorCaption final : public QWidget {
public:
    explicit SelectorCaption(const QString& title, QWidget* parent = nullptr);
    QString title() const { return title_; }
    void setTitle(const QString& title);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    static QFont font();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
};

} // namespace MirelumeApp
