/*
 * Draws and lays out a row of three painted buttons. The button classes read the stepper's inputs
 * and form each time they measure or paint, so setInputs has to store the new inputs before it
 * lays out. Widths build up from the label: it sets the name button's hint, which sets the row's
 * hint and the geometry in layOut. On painting, the name button passes the width left for the
 * label to fitName, which shrinks or cuts the text. Clicks go to the callbacks in the inputs,
 * where an empty one is skipped.
 */
#include "soundbrowser/SoundStepper.h"

#include "kit/KitFonts.h"
#include "kit/KitIcons.h"
#include "kit/OvColor.h"
#include "kit/PaintHelpers.h"
#include "model/OvTheme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace MirelumeApp {

class SoundStepper::ChevronButton final : public QAbstractButton {
public:
    ChevronButton(SoundStepper& owner, QString symbol, QString name, QWidget* parent)
        : QAbstractButton(parent), owner_(owner), symbol_(std::move(symbol)) {
        setAccessibleName(name);
        // Keeps a click from taking the keyboard focus away from another widget.
        setFocusPolicy(Qt::NoFocus);
    }
    QSize sizeHint() const override { return owner_.form().chevronFrame; }

protected:
    void paintEvent(QPaintEvent*) override {
        const Form& f = owner_.form();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF frame(rect());
        p.fillPath(continuousRoundedRect(frame, f.chevronRadius),
                   ovColor(OvTheme::scopeBg, kChevronPlateOpacity));
        paintSymbol(p, symbol_, frame.center(), f.chevronSize, ovColor(OvTheme::inkFaint));
    }

private:
    SoundStepper& owner_;
    QString symbol_;
};

class SoundStepper::NameButton final : public QAbstractButton {
public:
    NameButton(SoundStepper& owner, QWidget* parent) : QAbstractButton(parent), owner_(owner) {
        setFocusPolicy(Qt::NoFocus);
    }

    // Everything in the row but the label.
    qreal fixedPart() const {
        const auto& in = owner_.inputs();
        // Compact with no badge: 2 * 8 + 10 + 6 + 6 + 8 = 46. paintEvent subtracts the same sum to
        // find the label's room, so an item added to the row must be counted here too.
        qreal w = 2.0 * owner_.form().namePadding + kWaveformSize + kNameRowSpacing + kNameRowSpacing +
                  kChevronDownSize;
        if (in.badge) w += in.badge->size.width() + kNameRowSpacing;
        return w;
    }
    qreal labelWidth() const {
        const auto& in = owner_.inputs();
        // A given width wins over the text's own, and a negative one counts as 0.
        return in.nameWidth ? std::max<qreal>(0, *in.nameWidth) : owner_.naturalNameWidth();
    }
    QSize sizeHint() const override {
        const int h = std::max(owner_.form().nameMinHeight,
                               static_cast<int>(std::ceil(QFontMetricsF(owner_.nameFont(1)).height())));
        // Rounded up, so the label gets at least its measured width: 46 + 70.3 becomes 117, which
        // leaves 71 for the text.
        return {static_cast<int>(std::ceil(fixedPart() + labelWidth())), h};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const auto& in = owner_.inputs();
        const Form& f = owner_.form();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF frame(rect());
        if (in.compact)
            p.fillPath(continuousRoundedRect(frame, 5), ovColor(OvTheme::scopeBg, kNamePlateOpacity));
        const qreal midY = frame.center().y();
        qreal x = f.namePadding;
        if (in.badge) {
            const QSizeF s = in.badge->size;
            // A badge without a paint function still takes up its space. The painter is the row's
            // own, with no save and restore around the call, so paint has to leave the transform
            // and clip as it found them.
            if (in.badge->paint) in.badge->paint(p, QRectF(x, midY - s.height() / 2, s.width(), s.height()));
            x += s.width() + kNameRowSpacing;
        }
        paintSymbol(p, QStringLiteral("waveform"), {x + kWaveformSize / 2, midY}, kWaveformSize,
                    ovColor(OvTheme::bloom));
        x += kWaveformSize + kNameRowSpacing;
        // The label takes what the row leaves it.
        const qreal labelW = std::max<qreal>(0, frame.width() - fixedPart());
        const NameFit fit = owner_.fitName(labelW);
        p.setFont(fit.font);
        p.setPen(ovColor(OvTheme::inkPrimary));
        p.drawText(QRectF(x, 0, labelW, frame.height()), Qt::AlignLeft | Qt::AlignVCenter, fit.text);
        x += labelW + kNameRowSpacing;
        paintSymbol(p, QStringLiteral("chevron.down"), {x + kChevronDownSize / 2, midY}, kChevronDownSize,
                    ovColor(OvTheme::inkFaint));
    }

private:
    SoundStepper& owner_;
};

SoundStepper::SoundStepper(SoundStepperInputs inputs, QWidget* parent) : QWidget(parent) {
    previous_ =
        new ChevronButton(*this, QStringLiteral("chevron.left"), QStringLiteral("Previous sound"), this);
    name_ = new NameButton(*this, this);
    next_ = new ChevronButton(*this, QStringLiteral("chevron.right"), QStringLiteral("Next sound"), this);
    connect(previous_, &QAbstractButton::clicked, this, [this] {
        if (inputs_.onStep) inputs_.onStep(-1);
    });
    connect(next_, &QAbstractButton::clicked, this, [this] {
        if (inputs_.onStep) inputs_.onStep(+1);
    });
    connect(name_, &QAbstractButton::clicked, this, [this] {
        if (inputs_.onOpenBrowser) inputs_.onOpenBrowser();
    });
    // Comes last because setInputs needs all three buttons to exist.
    setInputs(std::move(inputs));
}

void SoundStepper::setInputs(SoundStepperInputs inputs) {
    inputs_ = std::move(inputs);
    name_->setAccessibleName(QStringLiteral("Sound: ") + inputs_.soundLabel +
                             QStringLiteral(". Opens the sound browser."));
    setSizePolicy(inputs_.compact ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Fixed);
    updateGeometry();
    // Called directly because new inputs may leave the control's size as it was, and then no
    // resizeEvent follows.
    layOut();
    update();
    name_->update();
}

// Tracking shrinks with the size, so the letters keep their proportions: at 8 of 11 pixels the
// compact 1.4 becomes about 1.02.
QFont SoundStepper::nameFont(qreal scale) const {
    const Form& f = form();
    QFont font = ovFont(f.labelSize * scale, OvWeight::bold);
    setTracking(font, f.tracking * scale);
    return font;
}

qreal SoundStepper::naturalNameWidth() const {
    return QFontMetricsF(nameFont(1)).horizontalAdvance(inputs_.soundLabel.toUpper());
}

SoundStepper::NameFit SoundStepper::fitName(qreal width) const {
    NameFit fit;
    fit.text = inputs_.soundLabel.toUpper();
    // Whole pixel sizes from the full size down to 0.7 of it; half a pixel of slack for the
    // rounding of tracked advances.
    const qreal full = form().labelSize;
    // The compact 11 gives ceil(7.7) = 8, so 11, 10, 9 and 8 are tried; the large 12 stops at 9.
    // Taking off 1e-9 keeps a product a hair above a whole number from rounding up a size.
    const int smallest = static_cast<int>(std::ceil(full * kMinimumScale - 1e-9));
    for (int px = qRound(full); px >= smallest; --px) {
        fit.font = nameFont(px / full);
        if (QFontMetricsF(fit.font).horizontalAdvance(fit.text) <= width + 0.5) return fit;
    }
    // No size fitted, so fit.font still holds the smallest one tried, and the text is cut in that
    // font.
    fit.cut = true;
    fit.text = QFontMetricsF(fit.font).elidedText(fit.text, Qt::ElideRight, width);
    return fit;
}

QSize SoundStepper::sizeHint() const {
    const Form& f = form();
    const QSize chevron = f.chevronFrame;
    const QSize name = name_->sizeHint();
    return {2 * chevron.width() + name.width() + 2 * f.spacing, std::max(chevron.height(), name.height())};
}

void SoundStepper::resizeEvent(QResizeEvent*) { layOut(); }

// Gives the buttons their hinted sizes: a large row with a hint of 300 in a width of 400 starts at
// 50. In a narrower control the start stays at 0 and the row runs past the right edge;
// minimumSizeHint asks layouts not to go that low.
void SoundStepper::layOut() {
    const Form& f = form();
    const QSize hint = sizeHint();
    const QSize chevron = f.chevronFrame;
    const QSize name = name_->sizeHint();
    // The large form centres its row in the whole width; the compact one starts at the left.
    const int left = inputs_.compact ? 0 : std::max(0, (width() - hint.width()) / 2);
    const int h = height() > 0 ? height() : hint.height();
    int x = left;
    previous_->setGeometry(x, (h - chevron.height()) / 2, chevron.width(), chevron.height());
    x += chevron.width() + f.spacing;
    name_->setGeometry(x, (h - name.height()) / 2, name.width(), name.height());
    x += name.width() + f.spacing;
    next_->setGeometry(x, (h - chevron.height()) / 2, chevron.width(), chevron.height());
}

} // namespace MirelumeApp
