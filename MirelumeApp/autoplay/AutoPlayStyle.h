#pragma once
// The auto-player views' shared text and line styles.
#include "kit/KitFonts.h"
#include "kit/OvColor.h"

#include <QFrame>
#include <QLabel>
#include <QMargins>
#include <QVBoxLayout>

namespace MirelumeApp {

// A label in a palette colour.
inline QLabel* autoText(const QString& text, const QFont& font, OvRgb colour, QWidget* parent,
                        qreal opacity = 1.0) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ovColor(colour, opacity));
    label->setPalette(palette);
    return label;
}

// The captions of the auto-player's controls: 10 px semibold monospaced in `inkDim`.
inline QLabel* autoCaption(const QString& text, QWidget* parent) {
    return autoText(text, ovFont(10, OvWeight::semibold, OvFontDesign::monospaced), OvTheme::inkDim, parent);
}

// A 1-point rule in `inkFaint` at 30 %.
inline QFrame* autoDivider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, ovColor(OvTheme::inkFaint, 0.3));
    line->setPalette(palette);
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return line;
}

// A vertical layout on `owner` with the given spacing and margins (none by default).
inline QVBoxLayout* autoColumn(QWidget* owner, int spacing, QMargins margins = {}) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace MirelumeApp
