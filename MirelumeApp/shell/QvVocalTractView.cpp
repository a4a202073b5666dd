/*
 * Turns the voice state into a plan and paints that plan. Showing the view makes the state if
 * there is none and starts the timer; each tick advances the state from the engine and asks for a
 * repaint, and painting computes a fresh plan from the state and the current size. Hiding cancels
 * the timer but keeps the state, so a view shown again goes on from where it stopped. paintPlan()
 * is static and works from the plan and the theme alone, so a plan can be drawn on another painter
 * too.
 */
#include "shell/QvVocalTractView.h"

#include "OrvaneKit/OrvaneEngine.h"
#include "kit/KitFonts.h"
#include "kit/OvColor.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace MirelumeApp {

namespace {

constexpr double kTickSeconds = 1.0 / 60.0;

QColor colour(const VocalTractPlan::Colour& c) { return ovColor(c.rgb, c.opacity); }

QPainterPath outlinePath(const VocalTractPlan& plan) {
    QPainterPath path;
    const auto points = plan.outline();
    for (std::size_t i = 0; i < points.size(); ++i) {
        const QPointF pt(points[i].first, points[i].second);
        if (i == 0)
            path.moveTo(pt);
        else
            path.lineTo(pt);
    }
    path.closeSubpath();
    return path;
}

} // namespace

QvVocalTractView::QvVocalTractView(OrvaneKit::OrvaneEngine& engine, QWidget* parent)
    : QWidget(parent), engine_(engine) {
    setObjectName(QStringLiteral("qv-vocal-tract-skin"));
    setAccessibleName(QStringLiteral("Vocal tract visualizer"));
    // Qt does not clear the background with this set, so paintEvent() has to fill the whole
    // rectangle before it draws.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

VocalTractPlan QvVocalTractView::plan() const {
    // Stands in before the first show, so plan() gives a result without a state; it is made once
    // and shared by the views.
    static const Tract resting;
    return planVocalTract(tract_ ? *tract_ : resting, width(), height(),
                          [this](std::int64_t syllable) { return engine_.vocalWord(syllable); });
}

void QvVocalTractView::tick() {
    if (!tract_) return;
    tract_->advance(&engine_);
    update();
}

void QvVocalTractView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!tract_) tract_ = std::make_unique<Tract>();
    timer_ = foundation::MainQueue::main().startTimer(kTickSeconds, [this] { tick(); });
}

void QvVocalTractView::hideEvent(QHideEvent* event) {
    timer_.cancel();
    QWidget::hideEvent(event);
}

void QvVocalTractView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), ovColor(OvTheme::scopeBg));
    paintPlan(p, plan());
    // Counts paints and not ticks: Qt may merge several update() calls into one paint.
    ++frames_;
}

void QvVocalTractView::paintPlan(QPainter& p, const VocalTractPlan& plan) {
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath outline = outlinePath(plan);

    // The pressure glow, clipped to the tube.
    {
        // The restore at the end of the block lifts the clip; were it left on, the scope, texts
        // and meter would be cut to the tube.
        p.save();
        p.setClipPath(outline);
        // Stop locations are fractions of the way from x0 to x1: with x0 = 20 and x1 = 220, a stop
        // at 0.5 lies at x = 120.
        QLinearGradient glow(QPointF(plan.x0, plan.cy), QPointF(plan.x1, plan.cy));
        for (int i = 0; i < plan.sections; ++i) {
            const VocalTractPlan::Stop& s = plan.stops[static_cast<std::size_t>(i)];
            glow.setColorAt(s.location, ovColor(VocalTractPlan::kGlow, s.opacity));
        }
        p.fillRect(QRectF(plan.glowRect.x, plan.glowRect.y, plan.glowRect.w, plan.glowRect.h), glow);
        p.restore();
    }

    QPen stroke(ovColor(OvTheme::inkPrimary, plan.outlineOpacity), plan.outlineWidth, Qt::SolidLine,
                Qt::FlatCap, Qt::RoundJoin);
    stroke.setMiterLimit(10);
    p.setPen(stroke);
    // drawPath() also fills with the current brush, which would cover the glow.
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);

    QPen dashed(ovColor(OvTheme::inkFaint, 0.7), plan.boundaryWidth, Qt::CustomDashLine, Qt::FlatCap,
                Qt::MiterJoin);
    // Qt measures dashes in pen widths.
    dashed.setDashPattern({plan.dashOn / plan.boundaryWidth, plan.dashOff / plan.boundaryWidth});
    p.setPen(dashed);
    p.drawLine(QPointF(plan.xb, plan.boundaryTop), QPointF(plan.xb, plan.boundaryBottom));

    // Scope panel and its middle line.
    const QRectF scope(plan.scope.x, plan.scope.y, plan.scope.w, plan.scope.h);
    p.setPen(QPen(ovColor(OvTheme::cardEdgeLight), 1));
    p.drawRect(scope);
    p.drawLine(QPointF(plan.scopeMiddle, scope.top()), QPointF(plan.scopeMiddle, scope.bottom()));
    // Both traces take their x values from traceX, so the two curves line up sample by sample.
    const auto trace = [&p, &plan](const std::array<double, VocalTract::kTrace>& ys, const QColor& c) {
        QPolygonF line;
        line.reserve(static_cast<qsizetype>(ys.size()));
        for (std::size_t j = 0; j < ys.size(); ++j) line << QPointF(plan.traceX[j], ys[j]);
        QPen pen(c, plan.traceWidth, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
        pen.setMiterLimit(10);
        p.setPen(pen);
        p.drawPolyline(line);
    };
    // Drawn first, so the airflow lies on top where the curves cross.
    trace(plan.foldY, ovColor(VocalTractPlan::kFoldColor));
    trace(plan.flowY, ovColor(OvTheme::accent));

    // Texts, at their anchors, vertically centred.
    for (const VocalTractPlan::Text& t : plan.texts) {
        const QFont font = ovFont(t.size, t.weight, OvFontDesign::monospaced);
        const QFontMetricsF fm(font);
        const QString text = QString::fromStdString(t.text);
        const double w = fm.horizontalAdvance(text);
        // The text starts at the left edge x, so other anchors shift it: a text 40 wide at 100
        // starts at 80 when centred and at 60 when trailing.
        double x = t.x;
        if (t.anchor == VocalTractPlan::Anchor::centre) x -= w / 2;
        if (t.anchor == VocalTractPlan::Anchor::trailing) x -= w;
        p.setFont(font);
        p.setPen(colour(t.colour));
        // drawText() places the baseline, not the middle. With an ascent of 9 and a descent of 3
        // the baseline goes 3 below t.y, and the text spans 6 above to 6 below it.
        p.drawText(QPointF(x, t.y + (fm.ascent() - fm.descent()) / 2), text);
    }

    // Level meter.
    p.setPen(Qt::NoPen);
    const QRectF track(plan.meterTrack.x, plan.meterTrack.y, plan.meterTrack.w, plan.meterTrack.h);
    p.setBrush(ovColor(OvTheme::cardEdgeLight));
    p.drawRoundedRect(track, plan.meterRadius, plan.meterRadius);
    // At zero the track is left empty; otherwise the bar grows rightwards from the track's left
    // edge at its full height.
    if (plan.meterBar > 0) {
        p.setBrush(ovColor(OvTheme::inkPrimary));
        p.drawRoundedRect(QRectF(track.topLeft(), QSizeF(plan.meterBar, track.height())), plan.meterRadius,
                          plan.meterRadius);
    }
}

} // namespace MirelumeApp
