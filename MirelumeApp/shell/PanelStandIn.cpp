/*
 * Gives a panel's placeholder its picture and its accessible name, both from the one type name;
 * the card fills whatever size the widget has.
 */
#include "shell/PanelStandIn.h"

#include "kit/KitFonts.h"
#include "kit/OrvaneDarkCard.h"
#include "kit/OvColor.h"
#include "model/OvTheme.h"

#include <QPainter>

namespace MirelumeApp {

PanelStandInBody::PanelStandInBody(QString typeName, QSize naturalSize, QWidget* parent)
    : QWidget(parent), typeName_(std::move(typeName)), naturalSize_(naturalSize) {
    // Reads typeName_, since the parameter was moved from in the initialiser list.
    setAccessibleName(typeName_);
}

void PanelStandInBody::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintOrvaneDarkCard(p, QRectF(rect()), 10, ovColor(OvTheme::cardSurface));
    p.setFont(ovFont(OvTextStyle::footnote, OvWeight::semibold, OvFontDesign::monospaced));
    p.setPen(ovColor(OvTheme::inkFaint));
    p.drawText(rect(), Qt::AlignCenter, typeName_);
}

} // namespace MirelumeApp
