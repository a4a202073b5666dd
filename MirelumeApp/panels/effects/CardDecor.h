#pragma once
// What the effect cards share: the heading's accent bar, the heading title, the band caption
// with its hairline, and the capsule pill of an effect card's switches.
#include "kit/OvColor.h"

#include <QAbstractButton>
#include <QImage>
#include <QWidget>

class QLabel;

namespace MirelumeApp {

// The 3 × 11 rounded bar beside a card's title, in the section's colour; hidden from
// accessibility.
class AccentBar final : public QWidget {
public:
    explicit AccentBar(QColor colour, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor colour_;
};

// A card title: monospaced, tracked, in inkDim, marked as a heading for accessibility.
QLabel* cardTitle(const QString& text, qreal pixelSize, int weight, QWidget* parent);

// A band caption: the text (8 px semibold monospaced, tracking 1.2, inkFaint) at its ideal size,
// then a 0.5-point hairline in cardEdgeLight over the rest of the width.
class BandCaption final : public QWidget {
public:
    explicit BandCaption(const QString& text, QWidget* parent = nullptr);
    QString text() const { return text_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

// The capsule switch of an effect card: title 8 px semibold monospaced (tracking 1.2), inset 8 by
// 4; on: text and border in the tint (border at 0.55) over the tint at 0.12; off: text inkFaint,
// border the tint at 0.18, no fill. A button named by its title, selected while on. A click
// only reports; the owner decides the state.
class CapsulePill final : public QAbstractButton {
public:
    explicit CapsulePill(const QString& title, QColor tint = ovColor(OvTheme::accent),
                         QWidget* parent = nullptr);
    void setOn(bool on);
    bool isOn() const { return on_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor tint_;
    bool on_ = false;
};

} // namespace MirelumeApp
