/*
 * Fills the widget and centres its label over the fill, both in one paint pass.
 */
#include "shell/QvHeroPlaceholder.h"

#include "kit/KitFonts.h"
#include "kit/OvColor.h"

#include <QPainter>

namespace MirelumeApp {

QvHeroPlaceholder::QvHeroPlaceholder(QString label, QWidget* parent)
    : QWidget(parent), label_(std::move(label)) {
    // Qt does not erase the widget beforehand, so paintEvent() has to cover the whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void QvHeroPlaceholder::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ovColor(OvTheme::background));
    painter.setPen(ovColor(OvTheme::inkFaint));
    painter.setFont(ovFont(13, OvWeight::medium, OvFontDesign::monospaced));
    painter.drawText(rect(), Qt::AlignCenter, label_);
}

} // namespace MirelumeApp
