/*
 * Draws and drives a horizontal fader: mouse events go through drag_ to dragTo and endDrag, which
 * update model_, while the wrapped setValue repaints after each write. paintRow, run by the bleed
 * layer, stacks groove, glowing fill, ticks and cap, using the model's cap centre and
 * draggingAmount_, which eases between rest and drag. The value bubble is drawn on a separate
 * overlay in window coordinates and follows the cap while the model is active. The model needs the
 * current width, so both resizeEvent and dragTo set it.
 */
#include "kit/OrvaneFader.h"

#include "kit/BleedLayer.h"
#include "kit/BubbleOverlay.h"
#include "kit/KitAccessibility.h"
#include "kit/MachinedPaint.h"
#include "kit/OvColor.h"
#include "kit/ValueBubble.h"
#include "kit/ViewEnvironment.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace MirelumeApp {
namespace {

// Offset and blur reach 34 points, the padding of the cap's layer in paintRow; the 1.06 drag scale
// stretches that to about 36.
constexpr int kBleed = 36; // the cap's shadow at drag: offset 12, blur 22

} // namespace

OrvaneFader::OrvaneFader(FaderInputs inputs, QWidget* parent)
    : QWidget(parent), model_(std::move(inputs)),
      drag_(ControlDrag::Axis::horizontal,
            {[this] { return model_.active(); }, [this](const DragUpdate& u) { dragTo(u); },
             [this] { endDrag(); },
             [this] { model_.reset(ViewEnvironment::get(this, Env::desktopControlGesture)); }}) {
    auto& in = model_.inputs();
    // The caller's setter is copied out before it is replaced, or the wrapper would call itself.
    // The wrapping also comes before `aff.setValue` is copied below, so values written by the
    // affordances repaint the fader too.
    const auto write = in.setValue;
    in.setValue = [this, write](float v) {
        if (write) write(v);
        refresh();
    };
    setAccessibleName(QString::fromStdString(in.accessibilityLabel));
    setFixedHeight(widgetHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    ControlAffordanceInputs aff;
    aff.label = in.accessibilityLabel;
    aff.value = in.value;
    aff.setValue = in.setValue;
    aff.defaultValue = in.defaultValue;
    aff.format = [this](float v) { return model_.format(v); };
    // Zero until the first resizeEvent, since the gain is taken from the model once its width is
    // set.
    aff.dragGain = 0.0f;
    aff.snap = in.snap;
    aff.onChange = in.onChange;
    affordances_ = new DesktopControlAffordances(this, std::move(aff));

    setAccessibleValueControl(this, {[this] { return QString::fromStdString(model_.format(model_.value())); },
                                     [this] { model_.increment(); },
                                     [this] { model_.decrement(); },
                                     {}});
    bleed_ = new BleedLayer(this, kBleed, [this](QPainter& p, const QRectF& frame) { paintRow(p, frame); });
}

OrvaneFader::~OrvaneFader() {
    // The overlay was given this fader as the bubble's owner, so the bubble must go before the
    // fader does.
    if (bubbleOverlay_) bubbleOverlay_->hideBubble(this);
}

void OrvaneFader::resizeEvent(QResizeEvent* e) {
    model_.setWidth(width());
    // Precise scrolling moves the cap one point per point scrolled.
    affordances_->model().inputs().dragGain = static_cast<float>(model_.dragGain());
    QWidget::resizeEvent(e);
}

void OrvaneFader::refresh() {
    update();
    if (bleed_) bleed_->update();
    if (model_.active()) showBubble();
}

bool OrvaneFader::event(QEvent* e) {
    switch (e->type()) {
        case QEvent::Hide:
        case QEvent::UngrabMouse:
        case QEvent::WindowDeactivate:
            // The release may never arrive after these, which would leave the fader stuck in its
            // dragging look. If no drag is running, endDrag returns early.
            endDrag();
            break;
        default:
            break;
    }
    return QWidget::event(e);
}

void OrvaneFader::mousePressEvent(QMouseEvent* e) {
    // Presses that drag_ declines go to QWidget, which ignores them so that they reach the parent;
    // the other mouse handlers do the same.
    if (!drag_.press(e)) QWidget::mousePressEvent(e);
}

void OrvaneFader::mouseDoubleClickEvent(QMouseEvent* e) {
    if (!drag_.doubleClick(e)) QWidget::mouseDoubleClickEvent(e);
}

void OrvaneFader::mouseMoveEvent(QMouseEvent* e) {
    if (!drag_.move(e)) QWidget::mouseMoveEvent(e);
}

void OrvaneFader::mouseReleaseEvent(QMouseEvent* e) {
    if (!drag_.release(e)) QWidget::mouseReleaseEvent(e);
}

void OrvaneFader::dragTo(const DragUpdate& u) {
    // Read before dragUpdate, which can make the model active: the animation starts on the first
    // step of a drag and not on later ones.
    const bool was = model_.active();
    model_.setWidth(width());
    model_.dragUpdate(u, ViewEnvironment::get(this, Env::desktopControlGesture));
    if (!was) draggingChanged();
    showBubble();
}

void OrvaneFader::endDrag() {
    // The model answers false when there is nothing to end, so a release followed by a hide runs
    // the closing animation once.
    if (!model_.endDrag(ViewEnvironment::get(this, Env::desktopControlGesture))) return;
    draggingChanged();
    if (bubbleOverlay_) bubbleOverlay_->hideBubble(this);
}

void OrvaneFader::draggingChanged() {
    // Starts from the present amount, so a quick release shrinks back from wherever the growth had
    // got to. Each step repaints the bleed layer, where paintRow uses the amount.
    draggingAnimator_.animate(
        draggingAmount_, model_.active() ? 1.0 : 0.0, AnimationCurve::easeOut(0.12),
        [this](double v) {
            draggingAmount_ = v;
            if (bleed_) bleed_->update();
        },
        ViewEnvironment::get(this, Env::reduceMotion));
    refresh();
}

QRectF OrvaneFader::bubbleRect() const {
    const QString text = QString::fromStdString(model_.format(model_.value()));
    const QSizeF size = ValueBubble::size(text);
    const double capTop = rowTop + (FaderModel::rowHeight - FaderModel::capHeight) / 2;
    return {model_.capCentre() - size.width() / 2, capTop - FaderModel::bubbleLift, size.width(),
            size.height()};
}

void OrvaneFader::showBubble() {
    auto* overlay = BubbleOverlay::forWidget(this);
    if (!overlay) return;
    // Remembered so that the end of the drag and the destructor hide the bubble on the overlay
    // that last showed it.
    bubbleOverlay_ = overlay;
    auto text = model_.bubbleText();
    // No text means no bubble, so one already showing is taken away.
    if (!text) return overlay->hideBubble(this);
    const QRectF local = bubbleRect();
    const QRectF inWindow(QPointF(mapTo(window(), QPoint(0, 0))) + local.topLeft(), local.size());
    const QString label = QString::fromStdString(*text);
    overlay->showBubble(this, inWindow,
                        [label](QPainter& p, const QRectF& r) { ValueBubble::paint(p, r, label); });
}

void OrvaneFader::paintRow(QPainter& p, const QRectF& frame) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const double w = frame.width();
    const double midY = frame.top() + rowTop + FaderModel::rowHeight / 2;
    const double gh = FaderModel::grooveHeight;
    const QRectF groove(frame.left(), midY - gh / 2, w, gh);
    const QColor tint = ovColor(model_.inputs().tint);
    const double amount = draggingAmount_;

    // Groove: dark fill, an inner shadow (black 0.9, blur 2, offset (0, 1.5)), a faint outline;
    // flattened once per width.
    const double groovePad = 6;
    const QSizeF grooveLayer(w + 2 * groovePad, gh + 2 * groovePad);
    const QImage& grooveImage =
        machinedLayerCache().image(QStringLiteral("groove"), grooveLayer, 0, dpr, [&](QPainter& gp, QSizeF) {
            const QRectF g(groovePad, groovePad, w, gh);
            const QPainterPath shape = continuousRoundedRect(g, gh / 2);
            gp.fillPath(shape, QColor(8, 9, 11));
            QImage inner((grooveLayer * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
            inner.setDevicePixelRatio(dpr);
            // The inner shadow is a black sheet with the groove's shape cut out 1.5 points lower.
            // Blurred and clipped to the real groove, it darkens mostly the upper edge.
            inner.fill(QColor(0, 0, 0, 230));
            {
                QPainter ip(&inner);
                ip.setRenderHint(QPainter::Antialiasing);
                ip.setCompositionMode(QPainter::CompositionMode_Clear);
                ip.fillPath(continuousRoundedRect(g.translated(0, 1.5), gh / 2), Qt::black);
            }
            inner = gaussianBlurred(inner, 2 * dpr);
            inner.setDevicePixelRatio(dpr);
            gp.save();
            gp.setClipPath(shape);
            gp.drawImage(QPointF(0, 0), inner);
            gp.restore();
            strokeInside(gp, g, gh / 2, ovColor(OvTheme::bevelHi, 0.35), 0.5);
        });
    p.drawImage(groove.topLeft() - QPointF(groovePad, groovePad), grooveImage);

    // Fill with its glow.
    const double centre = frame.left() + model_.capCentre();
    // The fill runs to the cap's centre, so its rounded end lies beneath the cap. At zero width
    // there is nothing to draw.
    const QRectF fill(frame.left(), groove.top(), centre - frame.left(), gh);
    if (fill.width() > 0) {
        const QPainterPath fillShape = continuousRoundedRect(fill, gh / 2);
        // At rest the glow has radius 4 and opacity 0.38, in full drag 10 and 0.85; halfway it has
        // 7 and 0.615.
        const double glowRadius = 4 + 6 * amount;
        const double glowOpacity = 0.38 + (0.85 - 0.38) * amount;
        const double pad = 14;
        // The glow is blurred again only when the fill's length, the state or the scale changes.
        const GlowKey key{fill.width(), amount, dpr, model_.inputs().tint};
        if (!(key == glowKey_) || glowImage_.isNull()) {
            QImage glow(((fill.size() + QSizeF(2 * pad, 2 * pad)) * dpr).toSize(),
                        QImage::Format_ARGB32_Premultiplied);
            glow.setDevicePixelRatio(dpr);
            glow.fill(Qt::transparent);
            {
                QPainter gp(&glow);
                gp.setRenderHint(QPainter::Antialiasing);
                QColor c = tint;
                c.setAlphaF(static_cast<float>(glowOpacity));
                gp.fillPath(continuousRoundedRect(QRectF(QPointF(pad, pad), fill.size()), gh / 2), c);
            }
            // The blur works in pixels: at scale 2 the resting radius of 4 points becomes 8.
            glowImage_ = gaussianBlurred(glow, glowRadius * dpr);
            glowImage_.setDevicePixelRatio(dpr);
            glowKey_ = key;
        }
        const QImage& glow = glowImage_;
        p.drawImage(fill.topLeft() - QPointF(pad, pad), glow);
        QLinearGradient g(fill.topLeft(), fill.bottomLeft());
        QColor top = tint;
        top.setAlphaF(0.92f);
        g.setColorAt(0, top);
        g.setColorAt(1, tint);
        p.fillPath(fillShape, g);
    }

    // Detent ticks.
    for (double edge : model_.tickLeadingEdges()) {
        // Each tick is a dark and a light half side by side, centred on the groove's middle and
        // drawn over the fill but under the cap.
        const QRectF mark(frame.left() + edge, midY - 1, 2, 2);
        p.fillRect(QRectF(mark.left(), mark.top(), 1, 2), QColor(0, 0, 0, 230));
        p.fillRect(QRectF(mark.left() + 1, mark.top(), 1, 2), ovColor(OvTheme::knobChamfer, 0.5));
    }

    // The cap with its shadow, flattened per state; scaled by 1.06 while dragged.
    const double cw = FaderModel::capWidth, ch = FaderModel::capHeight;
    const double capPad = 34;
    const QSizeF layer(cw + 2 * capPad, ch + 2 * capPad);
    const bool dragging = model_.active();
    // Cached once for rest and once for drag, so the shadow switches at once when a drag starts,
    // while the size eases through `amount`.
    const QImage& cap = machinedLayerCache().image(
        QStringLiteral("faderCap"), layer, dragging ? 1 : 0, dpr, [&](QPainter& lp, QSizeF sz) {
            QImage body((sz * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
            body.setDevicePixelRatio(dpr);
            body.fill(Qt::transparent);
            {
                QPainter bp(&body);
                bp.setRenderHint(QPainter::Antialiasing);
                paintMachinedFaderCap(bp, QRectF(capPad, capPad, cw, ch));
            }
            const QColor shadow(0, 0, 0, dragging ? 204 : 178);
            lp.drawImage(QPointF(0, dragging ? 0.3 * cw : 0.2 * cw),
                         shadowImage(body, shadow, dragging ? 0.55 * cw : 0.35 * cw));
            lp.drawImage(QPointF(0, 0), body);
        });
    const double scale = 1.0 + 0.06 * amount;
    // The origin moves to the cap's centre before scaling, so the cap grows evenly about that
    // point and stays on its position; at amount 0.5 the scale is 1.03.
    p.translate(centre, midY);
    p.scale(scale, scale);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QPointF(-layer.width() / 2, -layer.height() / 2), cap);
    p.restore();
}

} // namespace MirelumeApp
