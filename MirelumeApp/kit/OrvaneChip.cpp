/*
 * A small toggle-like button drawn as a rounded pill with a text label, whose on state comes from
 * a callable that can be swapped. Its outline straddles the widget's edge, so the widget paints
 * the inner half and a bleed layer paints the outer half through the same pill routine. Changing
 * the on source therefore repaints both. Clicks, including those from assistive tools, end in the
 * stored action, and an accessible interface reports the chip as a selectable button.
 */
#include "kit/OrvaneChip.h"

#include "kit/BleedLayer.h"
#include "kit/ChoicePainting.h"
#include "kit/PaintHelpers.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>

#include <cmath>

namespace MirelumeApp {
namespace {

constexpr qreal kChipStrokeWidth = 1;
// A 1 point stroke centred on the edge reaches 0.5 outside, so one whole unit of bleed holds it.
constexpr int kOutlineBleed = 1;

// A button named by its text, selected when on.
class ChipAccessible final : public QAccessibleWidget {
public:
    explicit ChipAccessible(OrvaneChip* chip) : QAccessibleWidget(chip, QAccessible::Button) {}
    OrvaneChip* chip() const { return static_cast<OrvaneChip*>(widget()); }
    QString text(QAccessible::Text t) const override {
        // A name set explicitly on the widget wins; the label is the fallback.
        if (t == QAccessible::Name && chip()->accessibleName().isEmpty()) return chip()->text();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        s.selected = chip()->isOn();
        return s;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        // Going through click() runs the same action as a mouse press.
        if (name == pressAction()) chip()->click();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

QAccessibleInterface* chipFactory(const QString&, QObject* object) {
    // Qt offers the factory objects of other classes too; returning null leaves those to other
    // factories.
    if (auto* chip = dynamic_cast<OrvaneChip*>(object)) return new ChipAccessible(chip);
    return nullptr;
}

} // namespace

OrvaneChip::OrvaneChip(const QString& text, bool on, QColor tint, bool compact, std::function<void()> action,
                       QWidget* parent)
    : QAbstractButton(parent), on_([on] { return on; }), action_(std::move(action)), tint_(tint),
      metrics_(choiceMetrics(compact)) {
    // The static makes the first chip install the factory and later chips skip it.
    static const bool installed = [] {
        QAccessible::installFactory(&chipFactory);
        return true;
    }();
    (void)installed;
    setText(text);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The action may rebuild the chip's owner; hold it while it runs.
        const std::function<void()> action = action_;
        // Nothing of the chip is touched after the call, since the chip may be gone by then. An
        // empty action is skipped.
        if (action) action();
    });
    new BleedLayer(this, kOutlineBleed, [this](QPainter& p, const QRectF& frame) {
        // Only the outline's outer half, which lies outside the frame; the chip draws the rest.
        QPainterPath outside;
        outside.addRect(frame.adjusted(-kOutlineBleed, -kOutlineBleed, kOutlineBleed, kOutlineBleed));
        QPainterPath inside;
        inside.addRect(frame);
        // Cutting the frame out of the clip keeps the outline's inner half and the fill from being
        // painted twice, which would darken their translucent colours.
        p.setClipPath(outside.subtracted(inside));
        paintPill(p, frame, isOn(), tint_, metrics_);
    });
}

void OrvaneChip::setOn(bool on) {
    setOnSource([on] { return on; });
}

void OrvaneChip::setOnSource(std::function<bool()> on) {
    // The source replaces any fixed value set earlier. Nothing here watches it, so a later change
    // in its answer needs its own repaint.
    on_ = std::move(on);
    update();
    if (BleedLayer* layer = BleedLayer::of(this)) layer->update();
}

int OrvaneChip::pillHeight() const {
    return static_cast<int>(paddedLineHeight(choiceLineHeight(metrics_), metrics_.chipPaddingV));
}

QSize OrvaneChip::sizeHint() const {
    // Rounded up so that a fractional text width does not squeeze the label.
    const qreal w = choiceLabelWidth(text(), metrics_) + 2 * metrics_.chipPaddingH;
    return QSize(static_cast<int>(std::ceil(w)), pillHeight());
}

QSize OrvaneChip::minimumSizeHint() const { return sizeHint(); }

void OrvaneChip::paintPill(QPainter& p, const QRectF& pill, bool on, const QColor& tint,
                           const ChoiceMetrics& metrics) {
    const QPainterPath shape = continuousRoundedRect(pill, metrics.cornerRadius);
    p.fillPath(shape, on ? ovColor(OvTheme::cardSurface) : ovColor(OvTheme::scopeBg, 0.6));
    QColor outline = on ? tint : ovColor(OvTheme::knobChamfer);
    // Scales the tint's own alpha: an opaque tint gives 0.85, a half-transparent one about 0.43.
    if (on) outline.setAlphaF(static_cast<float>(tint.alphaF() * 0.85));
    p.setPen(QPen(outline, kChipStrokeWidth));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
}

void OrvaneChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Read once, so the pill and the label's ink agree within one paint.
    const bool on = isOn();
    const QRectF pill(rect());
    paintPill(p, pill, on, tint_, metrics_);
    const QRectF room = pill.adjusted(metrics_.chipPaddingH, metrics_.chipPaddingV, -metrics_.chipPaddingH,
                                      -metrics_.chipPaddingV);
    paintChoiceLabel(p, room, text(), metrics_, ovColor(on ? OvTheme::inkPrimary : OvTheme::inkDim));
}

} // namespace MirelumeApp
