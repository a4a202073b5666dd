/*
 * Paints a small clickable badge that sums up an exciter chain: two slot dots, a crossfade bar
 * with an optional knob, and two glyphs. Frames, opacities and knob position come from the badge
 * model, while this code does the drawing and the button behaviour. A new summary replaces the
 * stored one, refreshes the descriptive text and schedules a repaint. The size does not depend on
 * the summary, so no new layout is needed.
 */
#include "kit/ExciterChainBadge.h"

#include "kit/OvColor.h"
#include "kit/PaintHelpers.h"

#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace MirelumeApp {
namespace {

namespace Badge = ExciterChainBadgeModel;

QRectF itemRect(Badge::Item item) {
    const Badge::ItemFrame f = Badge::frameOf(item);
    return {f.x, f.y, f.width, f.height};
}

// Sets the painter's opacity outright and leaves it set, so whatever is drawn next must choose its
// own.
void strokeGlyph(QPainter& p, ChainGlyphShape::Kind kind, const QRectF& rect, qreal opacity) {
    QPen pen(ovColor(OvTheme::inkDim), 1);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::FlatCap);
    p.setOpacity(opacity);
    p.strokePath(ChainGlyphShape{kind}.path(rect), pen);
}

} // namespace

// Points are fractions of the rectangle, with y growing downwards. In a 10 by 8 rectangle at the
// origin the envelope runs (0,8), (1.5,8), (3.5,0), (5.5,3.6), (7.8,3.6), (10,8). The filter stays
// level at y = 2 up to x = 5, then curves down to (10,8) with its control point at (7.8,2.4). Both
// paths stay open, as they are meant to be stroked, not filled.
QPainterPath ChainGlyphShape::path(const QRectF& r) const {
    const qreal w = r.width();
    const qreal h = r.height();
    const QPointF o = r.topLeft();
    QPainterPath path;
    switch (kind) {
        case Kind::envelope:
            path.moveTo(o + QPointF(0, h));
            path.lineTo(o + QPointF(0.15 * w, h));
            path.lineTo(o + QPointF(0.35 * w, 0));
            path.lineTo(o + QPointF(0.55 * w, 0.45 * h));
            path.lineTo(o + QPointF(0.78 * w, 0.45 * h));
            path.lineTo(o + QPointF(w, h));
            break;
        case Kind::filter:
            path.moveTo(o + QPointF(0, 0.25 * h));
            path.lineTo(o + QPointF(0.5 * w, 0.25 * h));
            path.quadTo(o + QPointF(0.78 * w, 0.3 * h), o + QPointF(w, h));
            break;
    }
    return path;
}

ExciterChainBadge::ExciterChainBadge(ExciterChainSummary summary, std::function<void()> action,
                                     QWidget* parent)
    : QAbstractButton(parent), summary_(std::move(summary)), action_(std::move(action)) {
    setObjectName(QStringLiteral("qv-exciter-badge"));
    setFixedSize(sizeHint());
    // Clicking the badge does not take keyboard focus from the widget that has it.
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The action may rebuild the badge's owner; hold it while it runs.
        const std::function<void()> action = action_;
        if (action) action();
    });
    describe();
}

void ExciterChainBadge::setSummary(ExciterChainSummary summary) {
    summary_ = std::move(summary);
    describe();
    update();
}

// The tooltip and the accessible name are built from the same text, so this must run whenever the
// summary changes.
void ExciterChainBadge::describe() {
    const QString hover = QString::fromStdString(summary_.hoverText());
    setToolTip(hover);
    setAccessibleName(QStringLiteral("Exciter chain: ") + hover);
}

// The distance from the bar's left edge to the knob's left edge, or nothing when the model shows
// no knob for this summary; paintEvent() then skips the knob.
std::optional<double> ExciterChainBadge::knobOffset() const {
    if (!Badge::showsKnob(summary_)) return std::nullopt;
    return Badge::knobOffset(summary_.mixPercent);
}

// Rounds up so that a fractional width keeps its last partial pixel: 40.2 would give 41. Painting
// still uses the unrounded measures.
QSize ExciterChainBadge::sizeHint() const {
    return QSize(static_cast<int>(std::ceil(Badge::width())), static_cast<int>(std::ceil(Badge::height())));
}

void ExciterChainBadge::paintEvent(QPaintEvent*) {
    using Item = Badge::Item;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF whole(0, 0, Badge::width(), Badge::height());
    const QPainterPath shape = continuousRoundedRect(whole, Badge::kCornerRadius);
    p.fillPath(shape, ovColor(OvTheme::scopeBg, 0.6));

    p.setPen(Qt::NoPen);
    // Slot A's dot.
    p.setBrush(ovColor(OvTheme::accent));
    p.drawEllipse(itemRect(Item::slotADot));

    // The crossfade bar, from A's colour to B's, with the knob at the mix.
    const QRectF bar = itemRect(Item::crossfadeBar);
    // The track is centred vertically in the item's frame, which may be taller than the bar
    // itself. Half the bar height as corner radius gives it round ends.
    const QRectF track(bar.left(), bar.center().y() - Badge::kBarHeight / 2, Badge::kBarWidth,
                       Badge::kBarHeight);
    QLinearGradient gradient(track.topLeft(), track.topRight());
    gradient.setColorAt(0, ovColor(OvTheme::accent));
    gradient.setColorAt(1, ovColor(OvTheme::freeze));
    p.setOpacity(Badge::barOpacity(summary_));
    p.fillPath(continuousRoundedRect(track, Badge::kBarHeight / 2), gradient);
    // The bar's opacity must not carry over to the knob, which is drawn at full strength.
    p.setOpacity(1);
    if (const auto offset = knobOffset()) {
        const QRectF knob(bar.left() + *offset, bar.center().y() - Badge::kKnobHeight / 2, Badge::kKnobWidth,
                          Badge::kKnobHeight);
        p.fillPath(continuousRoundedRect(knob, Badge::kKnobWidth / 2), ovColor(OvTheme::inkDim));
    }

    // Slot B's dot.
    p.setOpacity(Badge::opacityOf(Item::slotBDot, summary_));
    p.setBrush(ovColor(OvTheme::freeze));
    p.drawEllipse(itemRect(Item::slotBDot));

    strokeGlyph(p, ChainGlyphShape::Kind::envelope, itemRect(Item::envelopeGlyph),
                Badge::opacityOf(Item::envelopeGlyph, summary_));
    strokeGlyph(p, ChainGlyphShape::Kind::filter, itemRect(Item::filterGlyph),
                Badge::opacityOf(Item::filterGlyph, summary_));

    // Undoes the opacity left by the last glyph, which would otherwise fade the border. The border
    // comes last so that it lies over the fill.
    p.setOpacity(1);
    strokeInside(p, whole, Badge::kCornerRadius, ovColor(OvTheme::accent, 0.4), 0.8);
}

} // namespace MirelumeApp
