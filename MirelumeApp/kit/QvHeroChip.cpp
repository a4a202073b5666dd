/*
 * Supplies the font, ink colour and plate drawing for a hero chip, and a container that applies
 * them to one control. The control's font and palette are set once in the constructor, while the
 * plate is drawn on each paint event.
 */
#include "kit/QvHeroChip.h"

#include "kit/KitFonts.h"
#include "kit/OvColor.h"
#include "kit/PaintHelpers.h"
#include "model/OvTheme.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace MirelumeApp {

QFont QvHeroChipStyle::font() { return ovFont(14, OvWeight::semibold); }

QColor QvHeroChipStyle::foreground() { return ovColor(OvTheme::inkDim); }

void QvHeroChipStyle::paintPlate(QPainter& p, const QRectF& rect) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    plate.addRoundedRect(rect, kCornerRadius, kCornerRadius);
    p.fillPath(plate, ovColor(OvTheme::scopeBg, kFillOpacity));
    // Drawn after the fill so that the hairline, lying wholly within the plate's edge, is not
    // covered by it.
    strokeInside(p, rect, kCornerRadius, ovColor(OvTheme::inkDim, kStrokeOpacity), kStrokeWidth);
    p.restore();
}

QvHeroChip::QvHeroChip(QWidget* content, QWidget* parent) : QWidget(parent), content_(content) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(QvHeroChipStyle::kPadding, QvHeroChipStyle::kPadding,
                               QvHeroChipStyle::kPadding, QvHeroChipStyle::kPadding);
    if (content_) {
        content_->setFont(QvHeroChipStyle::font());
        QPalette palette = content_->palette();
        // Labels, buttons and text fields take their text colour from different roles, so all
        // three are set.
        for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
            palette.setColor(role, QvHeroChipStyle::foreground());
        content_->setPalette(palette);
        layout->addWidget(content_);
    }
}

void QvHeroChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QvHeroChipStyle::paintPlate(p, QRectF(rect()));
}

} // namespace MirelumeApp
