/*
 * Paints the small decorations the effect cards share and gives two of them their accessible
 * roles. The first title or pill made installs an accessibility factory, which answers for its own
 * kind of object and returns null for the rest. The caption and the pill measure their text with
 * the same font helper they paint with, so the size they ask for fits what they draw. The pill's
 * on flag changes through setOn alone; a click just emits the button's signal and leaves the flag
 * to the owner.
 */
#include "panels/effects/CardDecor.h"

#include "kit/KitFonts.h"
#include "kit/OrvaneDarkCard.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QPainter>

#include <cmath>

namespace MirelumeApp {

namespace {

constexpr double kPillInsetX = 8;
constexpr double kPillInsetY = 4;

QFont cardPillFont() {
    QFont f = ovFont(8, OvWeight::semibold, OvFontDesign::monospaced);
    setTracking(f, 1.2);
    return f;
}

QFont bandFont() {
    QFont f = ovFont(8, OvWeight::semibold, OvFontDesign::monospaced);
    setTracking(f, 1.2);
    return f;
}

// Reports the on flag as selected instead of checked, because the pill's constructor does not make
// the button checkable.
class PillAccessible final : public QAccessibleWidget {
public:
    explicit PillAccessible(CapsulePill* pill) : QAccessibleWidget(pill, QAccessible::Button) {}
    CapsulePill* pill() const { return static_cast<CapsulePill*>(widget()); }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return pill()->text();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        s.selected = pill()->isOn();
        return s;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    // Goes through click(), so a press from a screen reader emits the same clicked signal as the
    // mouse and reaches the owner's handler.
    void doAction(const QString& name) override {
        if (name == pressAction()) pill()->click();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

// CapsulePill declares no Q_OBJECT, so the class name passed in is that of a Qt base and
// qobject_cast cannot pick the pill out; dynamic_cast can.
QAccessibleInterface* pillFactory(const QString&, QObject* object) {
    if (auto* pill = dynamic_cast<CapsulePill*>(object)) return new PillAccessible(pill);
    return nullptr;
}

class HeadingAccessible final : public QAccessibleWidget {
public:
    explicit HeadingAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::Heading) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return static_cast<QLabel*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* headingFactory(const QString&, QObject* object) {
    auto* label = qobject_cast<QLabel*>(object);
    // A label without the property yields an invalid variant, which reads as false, so ordinary
    // labels keep Qt's own interface.
    if (label && label->property("mirelumeHeading").toBool()) return new HeadingAccessible(label);
    return nullptr;
}

} // namespace

AccentBar::AccentBar(QColor colour, QWidget* parent) : QWidget(parent), colour_(colour) {
    setFixedSize(3, 11);
    setAccessibleName(QString());
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AccentBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour_);
    p.drawRoundedRect(QRectF(rect()), 1, 1);
}

QLabel* cardTitle(const QString& text, qreal pixelSize, int weight, QWidget* parent) {
    // The static runs its initialiser once, however many titles are made, so the factory is not
    // installed again for each label.
    static const bool installed = [] {
        QAccessible::installFactory(&headingFactory);
        return true;
    }();
    (void)installed;
    auto* label = new QLabel(text, parent);
    label->setProperty("mirelumeHeading", true);
    QFont font = ovFont(pixelSize, weight, OvFontDesign::monospaced);
    setTracking(font, 0.5);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, ovColor(OvTheme::inkDim));
    label->setPalette(pal);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return label;
}

// ---- band caption ----

BandCaption::BandCaption(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(text);
}

QSize BandCaption::sizeHint() const {
    const QFontMetricsF fm(bandFont());
    // Room for the text, a gap of 6 and at least 8 of hairline: a text 40.3 wide gives 41 + 6 + 8
    // = 55, and the painted line runs from 47 to 55.
    return QSize(static_cast<int>(std::ceil(fm.horizontalAdvance(text_))) + 6 + 8,
                 static_cast<int>(std::ceil(fm.height())));
}

QSize BandCaption::minimumSizeHint() const { return sizeHint(); }

void BandCaption::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont font = bandFont();
    const QFontMetricsF fm(font);
    const double textWidth = fm.horizontalAdvance(text_);
    p.setFont(font);
    p.setPen(ovColor(OvTheme::inkFaint));
    p.drawText(QRectF(0, 0, textWidth + 2, height()), Qt::AlignLeft | Qt::AlignVCenter, text_);
    const double left = std::ceil(textWidth) + 6;
    // In a widget too narrow for text and gap the line is left out, as its width would be zero or
    // negative.
    if (left < width())
        p.fillRect(QRectF(left, height() / 2.0 - 0.25, width() - left, 0.5), ovColor(OvTheme::cardEdgeLight));
}

// ---- capsule pill ----

CapsulePill::CapsulePill(const QString& title, QColor tint, QWidget* parent)
    : QAbstractButton(parent), tint_(tint) {
    static const bool installed = [] {
        QAccessible::installFactory(&pillFactory);
        return true;
    }();
    (void)installed;
    setText(title);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// An unchanged state returns early, so an owner may call this on every refresh without repaints or
// repeated announcements.
void CapsulePill::setOn(bool on) {
    if (on_ == on) return;
    on_ = on;
    update();
    QAccessible::State changed;
    // This marks which state changed, not its new value, so it is true for switching off as well;
    // the new value comes from PillAccessible::state.
    changed.selected = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

QSize CapsulePill::sizeHint() const {
    const QFontMetricsF fm(cardPillFont());
    // Rounded up before toSize, which rounds to nearest: a width of 46.2 becomes 47, where toSize
    // alone would give 46 and cut into the inset.
    return QSizeF(std::ceil(fm.horizontalAdvance(text()) + 2 * kPillInsetX),
                  std::ceil(fm.height() + 2 * kPillInsetY))
        .toSize();
}

void CapsulePill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A stroke is centred on its path, so half a unit of inset keeps the 1-wide border inside the
    // widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = r.height() / 2.0;
    QColor fill = tint_;
    fill.setAlphaF(0.12f);
    QColor edge = tint_;
    edge.setAlphaF(on_ ? 0.55f : 0.18f);
    if (on_) {
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(r, radius, radius);
    }
    // Without this reset the border's rectangle would be filled too, laying the tint over itself
    // while on.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(edge, 1.0));
    p.drawRoundedRect(r, radius, radius);
    p.setFont(cardPillFont());
    p.setPen(on_ ? tint_ : ovColor(OvTheme::inkFaint));
    p.drawText(QRectF(rect()), Qt::AlignCenter, text());
}

} // namespace MirelumeApp
