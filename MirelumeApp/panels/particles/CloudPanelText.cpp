/*
 * Makes fonts and labels styled through the palette, not a style sheet.
 */
#include "panels/particles/CloudPanelText.h"

#include "kit/KitFonts.h"
#include "kit/OvColor.h"

#include <QLabel>

namespace MirelumeApp::cloudtext {

QFont monoFont(qreal size, int weight, qreal tracking) {
    QFont f = ovFont(size, weight, OvFontDesign::monospaced);
    // Zero leaves the font's spacing untouched.
    if (tracking != 0) setTracking(f, tracking);
    return f;
}

QLabel* textLabel(const QString& text, const QFont& font, OvRgb colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    // Changing a copy keeps the other colour roles.
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, ovColor(colour));
    label->setPalette(pal);
    return label;
}

} // namespace MirelumeApp::cloudtext
