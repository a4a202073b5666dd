/*
 * Draws the resonator panel's small shared widgets and answers accessibility queries for widgets
 * marked as decorative. The label and the button keep their full text, fonts and glyph as state
 * and work out their size hints from it, then fit or centre the content in whatever rectangle the
 * layout gives. The accessibility part hangs on one dynamic property: hideFromAccessibility sets
 * it, and hiddenFactory looks for it when Qt asks for an interface.
 */
#include "panels/resonator/ResonatorFaceWidgets.h"

#include "kit/KitFonts.h"
#include "kit/OvColor.h"
#include "kit/PaintHelpers.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace MirelumeApp {

namespace {

constexpr const char* kHiddenProperty = "_resonator_hidden_from_accessibility";

// Gives assistive tools nothing to read or focus. Reporting no children also stops a walk down the
// tree here, before the widget's own children.
class HiddenAccessible final : public QAccessibleWidget {
public:
    explicit HiddenAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::NoRole) {}
    QString text(QAccessible::Text) const override { return {}; }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        s.focusable = false;
        return s;
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
};

// Null for an unmarked widget, or for an object that is no widget, lets Qt go on to its usual
// interface.
QAccessibleInterface* hiddenFactory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget && widget->property(kHiddenProperty).toBool()) return new HiddenAccessible(widget);
    return nullptr;
}

} // namespace

ResonatorAccentBar::ResonatorAccentBar(QWidget* parent) : QWidget(parent) { setFixedSize(3, 11); }

void ResonatorAccentBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(continuousRoundedRect(QRectF(rect()), 1), ovColor(OvTheme::accent));
}

QLabel* resonatorText(const QString& text, const QFont& font, OvRgb colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ovColor(colour));
    label->setPalette(palette);
    return label;
}

// ---- the shrinking caption ----

ResonatorShrinkingLabel::ResonatorShrinkingLabel(const QString& text, QFont font, OvRgb colour,
                                                 double minimumScale, QWidget* parent)
    : QLabel(parent), full_(text), font_(std::move(font)), minimumScale_(minimumScale) {
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, ovColor(colour));
    setPalette(palette);
    setFont(font_);
    setText(full_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Measured from full_ and font_, not from the text and font shown now, which fit() changes: a
// label once shrunk would otherwise ask for the smaller width and not grow back.
QSize ResonatorShrinkingLabel::sizeHint() const {
    const QFontMetricsF fm(font_);
    return QSizeF(std::ceil(fm.horizontalAdvance(full_)) + 1, std::ceil(fm.height())).toSize();
}

QSize ResonatorShrinkingLabel::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

void ResonatorShrinkingLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    fit();
}

// Starts from the full text and font each time, so a wider label gets them back. With a minimum
// scale of 0.8 and a 10-pixel font, text 100 wide in a width of 90 gets a 9-pixel font; in 60 the
// ratio 0.6 is held at 0.8, the font is 8 pixels and the ellipsis does the rest.
void ResonatorShrinkingLabel::fit() {
    const double natural = QFontMetricsF(font_).horizontalAdvance(full_);
    scale_ = natural > width() && natural > 0 ? std::max(minimumScale_, width() / natural) : 1.0;
    QFont f = font_;
    if (scale_ < 1.0) {
        // A QFont holds its size in pixels or in points, and pixelSize() is -1 for points. Pixel
        // sizes are whole, so the scaled one is rounded down to stay within the width.
        if (font_.pixelSize() > 0)
            f.setPixelSize(std::max(1, static_cast<int>(std::floor(font_.pixelSize() * scale_))));
        else
            f.setPointSizeF(font_.pointSizeF() * scale_);
    }
    setFont(f);
    setText(QFontMetrics(f).elidedText(full_, Qt::ElideRight, width()));
}

// ---- the chain button ----

ResonatorChainButton::ResonatorChainButton(const QString& title, bool filled, qreal padX, QWidget* parent)
    : QAbstractButton(parent), filled_(filled), padX_(padX) {
    QFont f = ovFont(9, OvWeight::bold, OvFontDesign::monospaced);
    setTracking(f, 0.5);
    setFont(f);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setTitle(title);
}

QFont ResonatorChainButton::glyphFont() const { return ovFont(10, OvWeight::bold, OvFontDesign::monospaced); }

void ResonatorChainButton::setFilled(bool filled) {
    if (filled == filled_) return;
    filled_ = filled;
    update();
}

void ResonatorChainButton::setTitle(const QString& title) {
    if (title == text() && !title.isEmpty()) return;
    setText(title);
    setAccessibleName(title);
    updateGeometry();
    update();
}

void ResonatorChainButton::setGlyph(const QString& glyph) {
    glyph_ = glyph;
    updateGeometry();
    update();
}

QSize ResonatorChainButton::sizeHint() const {
    const QFontMetricsF fm(font());
    double w = fm.horizontalAdvance(text());
    double h = fm.height();
    if (!glyph_.isEmpty()) {
        const QFontMetricsF gm(glyphFont());
        w += gm.horizontalAdvance(glyph_) + kGlyphGap;
        h = std::max(h, gm.height());
    }
    return QSizeF(std::ceil(w + 2 * padX_), std::ceil(h + 2 * kPadY)).toSize();
}

void ResonatorChainButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    p.fillPath(continuousRoundedRect(r, kRadius),
               filled_ ? ovColor(OvTheme::accent) : ovColor(OvTheme::scopeBg, 0.6));
    strokeInside(p, r, kRadius, ovColor(OvTheme::accent, filled_ ? 1.0 : 0.4), kBorder);
    p.setPen(filled_ ? ovColor(OvTheme::scopeBg) : ovColor(OvTheme::inkDim));
    const QFontMetricsF fm(font());
    double glyphWidth = 0;
    if (!glyph_.isEmpty()) glyphWidth = QFontMetricsF(glyphFont()).horizontalAdvance(glyph_) + kGlyphGap;
    const double content = glyphWidth + fm.horizontalAdvance(text());
    // Glyph, gap and title are centred as one block: in a button 60 wide, a 10-wide glyph and a
    // 26-wide title make 10 + 4 + 26 = 40, so the glyph starts at 10 and the title at 24.
    double x = (r.width() - content) / 2.0;
    if (!glyph_.isEmpty()) {
        p.setFont(glyphFont());
        p.drawText(QRectF(x, 0, glyphWidth, r.height()), Qt::AlignLeft | Qt::AlignVCenter, glyph_);
        x += glyphWidth;
    }
    p.setFont(font());
    p.drawText(QRectF(x, 0, r.width() - x, r.height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

// ---- accessibility ----

void hideFromAccessibility(QWidget* widget) {
    if (!widget) return;
    static const bool installed = [] {
        QAccessible::installFactory(&hiddenFactory);
        return true;
    }();
    (void)installed;
    // The mark has to be set before the query below, because that query can run hiddenFactory,
    // which decides by this property.
    widget->setProperty(kHiddenProperty, true);
    widget->setAccessibleName(QString());
    // An interface made before the mark would keep answering; the next query makes ours.
    if (QAccessibleInterface* cached = QAccessible::queryAccessibleInterface(widget);
        cached && !dynamic_cast<HiddenAccessible*>(cached))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(cached));
}

// False for null and for a widget that was not marked, whose missing property reads as false.
bool isHiddenFromAccessibility(const QWidget* widget) {
    return widget && widget->property(kHiddenProperty).toBool();
}

} // namespace MirelumeApp
