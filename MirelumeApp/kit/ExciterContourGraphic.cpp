/*
 * Draws the contour plot with its handles and readout row, and turns left-button drags inside the
 * plot into value changes. The values, the moot flag and the plot height are read from `drag_`,
 * and each paint rebuilds the geometry from them. Painting runs through the bleed layer's callback
 * to `paintContour`. A press sets `dragStart_`, which marks a gesture as open; moves pass that
 * start and the current position to `drag_`, and `endDrag` closes the gesture on release or
 * cancellation.
 */
#include "kit/ExciterContourGraphic.h"

#include "kit/BleedLayer.h"
#include "kit/KitFonts.h"
#include "kit/OvColor.h"
#include "kit/PaintHelpers.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace MirelumeApp {
namespace {

using Stage = ExciterContourStage;
using Handle = ExciterContourHandle;

QFont readoutFont(qreal pixelSize) { return ovFont(pixelSize, OvWeight::regular, OvFontDesign::monospaced); }

QPointF toQt(ContourPoint p) { return {p.x, p.y}; }

} // namespace

ExciterContourGraphic::ExciterContourGraphic(ExciterContourInputs inputs, QWidget* parent)
    : QWidget(parent), drag_(std::move(inputs)) {
    setAccessibleName(QStringLiteral("Exciter contour"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A handle centred on the plot's edge sticks out by its radius, 3.5 pixels, which must stay
    // within `kBleed` (5).
    new BleedLayer(this, kBleed, [this](QPainter& p, const QRectF& frame) { paintContour(p, frame); });
}

void ExciterContourGraphic::setMoot(bool moot) {
    if (moot == this->moot()) return;
    drag_.setMoot(moot);
    refresh();
}

qreal ExciterContourGraphic::readoutRowHeight() {
    return std::ceil(QFontMetricsF(readoutFont(kReadoutPixelSize)).height());
}

QSize ExciterContourGraphic::sizeHint() const {
    return QSize(200, static_cast<int>(std::ceil(plotHeight() + kSpacing + readoutRowHeight())));
}

QSize ExciterContourGraphic::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

QRectF ExciterContourGraphic::plotRect() const { return QRectF(0, 0, width(), plotHeight()); }

QRectF ExciterContourGraphic::readoutRect(Stage stage) const {
    // The stage's enum value is its column index, so the values must run from 0 in display order.
    // With five stages in 200 pixels, stage 2 starts at 80.
    const qreal column = width() / static_cast<qreal>(kExciterContourStages.size());
    return QRectF(column * static_cast<int>(stage), plotHeight() + kSpacing, column, readoutRowHeight());
}

QString ExciterContourGraphic::readoutText(Stage stage) const {
    return QString::fromUtf8(readoutAbbreviation(stage).data(),
                             static_cast<int>(readoutAbbreviation(stage).size())) +
           QLatin1Char(' ') + QString::fromStdString(exciterContourReadout(stage, drag_.value(stage)));
}

QPointF ExciterContourGraphic::handlePosition(Handle handle) const {
    const ExciterContourGeometry g(drag_.values(), width(), plotHeight());
    return toQt(g.handle(handle));
}

QPainterPath ExciterContourGraphic::curve(const std::vector<QPointF>& points) {
    QPainterPath path;
    // `front()` on an empty vector is undefined, so no points gives an empty path.
    if (points.empty()) return path;
    path.moveTo(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(points[i]);
    return path;
}

void ExciterContourGraphic::refresh() {
    update();
    // The curve is painted by the layer, so it needs its own update; `of` may return null.
    if (BleedLayer* layer = BleedLayer::of(this)) layer->update();
}

void ExciterContourGraphic::paintContour(QPainter& p, const QRectF& frame) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(frame.topLeft());
    const bool isMoot = moot();
    const double w = frame.width();
    const double h = plotHeight();
    const QRectF plot(0, 0, w, h);

    // The well and its outline.
    const QPainterPath well = continuousRoundedRect(plot, 3);
    p.fillPath(well, ovColor(OvTheme::scopeBg, 0.7));
    p.strokePath(well, QPen(ovColor(OvTheme::knobChamfer), 1));

    const ExciterContourGeometry g(drag_.values(), w, h);
    // Points 0 to 1 are the delay and the rest the envelope. They are separate paths because a
    // moot contour dims the envelope but keeps the delay at full strength.
    std::vector<QPointF> envelopePoints;
    for (std::size_t i = 1; i < g.points.size(); ++i) envelopePoints.push_back(toQt(g.points[i]));
    const QPainterPath envelope = curve(envelopePoints);
    const QPainterPath delay = curve({toQt(g.points[0]), toQt(g.points[1])});

    QPen line(ovColor(OvTheme::accent), 1.5);
    line.setJoinStyle(Qt::RoundJoin);
    // Flat caps stop both strokes at their shared point instead of running past it.
    line.setCapStyle(Qt::FlatCap);
    const qreal envelopeOpacity = isMoot ? kMootOpacity : 1.0;
    p.setOpacity(envelopeOpacity);
    // Only the filled copy is closed; the stroked path stays open, so no line joins its end to its
    // start.
    QPainterPath filled = envelope;
    filled.closeSubpath();
    p.fillPath(filled, ovColor(OvTheme::accent, 0.16));
    p.strokePath(envelope, line);
    p.setOpacity(1.0);
    p.strokePath(delay, line);

    for (Handle handle : kExciterContourHandles) {
        p.setOpacity(isMoot && handle != Handle::delay ? kMootOpacity : 1.0);
        p.setPen(Qt::NoPen);
        p.setBrush(ovColor(OvTheme::accentSoft));
        const qreal r = kHandleDiameter / 2;
        p.drawEllipse(toQt(g.handle(handle)), r, r);
    }

    // The readouts share the row equally; a text too wide for its column shrinks to 60 %, then is cut.
    p.setPen(ovColor(OvTheme::inkDim));
    for (Stage stage : kExciterContourStages) {
        p.setOpacity(isMoot && stage != Stage::delay ? kMootOpacity : 1.0);
        const QRectF cell = readoutRect(stage);
        const QString text = readoutText(stage);
        QFont font = readoutFont(kReadoutPixelSize);
        const qreal natural = QFontMetricsF(font).horizontalAdvance(text);
        // The size is rounded down to whole pixels: a 50-pixel text in a 40-pixel cell gives 8 *
        // 0.8 = 6.4, so 6. The smallest result is 4, from 8 * 0.6.
        if (natural > cell.width() && natural > 0)
            font.setPixelSize(std::max(
                1, static_cast<int>(std::floor(kReadoutPixelSize * std::max(0.6, cell.width() / natural)))));
        p.setFont(font);
        // Measured with the font chosen above, so a text that now fits is not cut.
        const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, cell.width());
        p.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }
    p.restore();
}

bool ExciterContourGraphic::event(QEvent* e) {
    switch (e->type()) {
        case QEvent::Hide:
        case QEvent::UngrabMouse:
        case QEvent::WindowDeactivate:
            // The gesture was cancelled.
            endDrag();
            // The event still goes on to the base class. `endDrag` also runs here when no drag is
            // open.
            break;
        default:
            break;
    }
    return QWidget::event(e);
}

void ExciterContourGraphic::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !plotRect().contains(e->position()))
        return QWidget::mousePressEvent(e);
    dragStart_ = e->position();
    // A drag starts on the press: the press is its first change.
    drag_.change({dragStart_->x(), dragStart_->y()}, {dragStart_->x(), dragStart_->y()}, width(),
                 plotHeight());
    refresh();
}

void ExciterContourGraphic::mouseMoveEvent(QMouseEvent* e) {
    if (!dragStart_) return QWidget::mouseMoveEvent(e);
    // The start is passed with each move, not the step since the last one, and the position may
    // lie outside the plot.
    drag_.change({dragStart_->x(), dragStart_->y()}, {e->position().x(), e->position().y()}, width(),
                 plotHeight());
    refresh();
}

void ExciterContourGraphic::mouseReleaseEvent(QMouseEvent* e) {
    // Releasing another button leaves the drag running.
    if (!dragStart_ || e->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(e);
    endDrag();
}

void ExciterContourGraphic::endDrag() {
    // Cleared before `end`, so a move that arrives during that call no longer counts as part of
    // the drag.
    dragStart_.reset();
    drag_.end();
}

} // namespace MirelumeApp
