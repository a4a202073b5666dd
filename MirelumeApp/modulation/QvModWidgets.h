#pragma once
// Small pieces the modulation views are built from: a one-line text (cut with an ellipsis when it
// does not fit), a thin divider, and the chip, a plain button whose text sits on a rounded
// rectangle tinted while it is selected.
#include "model/OvTheme.h"

#include <QAbstractButton>
#include <QFont>
#include <QWidget>

#include <functional>

namespace MirelumeApp {

class QvModLabel : public QWidget {
public:
    QvModLabel(const QString& text, const QFont& font, OvRgb colour, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    OvRgb colour() const { return colour_; }
    void setColour(OvRgb colour);
    void setAlignment(Qt::Alignment alignment);
    // A fixed width (readouts); the text's own width otherwise, and it may be squeezed.
    void setFixedTextWidth(int width);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QFont font_;
    OvRgb colour_;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
};

// A 1-point horizontal rule.
class QvModDivider final : public QWidget {
public:
    explicit QvModDivider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A chip: the text (inkPrimary) on a rounded rectangle of radius 4, accent at 25 % when selected and
// cardSurface otherwise; the whole rectangle clicks. Whether it is selected is asked afresh at every
// paint.
class QvModChip final : public QAbstractButton {
public:
    QvModChip(const QString& text, const QFont& font, std::function<bool()> selected,
              QWidget* parent = nullptr);

    bool isSelected() const { return selected_ && selected_(); }
    QSize sizeHint() const override;

    static constexpr int kPadX = 8;
    static constexpr int kPadY = 4;
    static constexpr double kRadius = 4.0;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont font_;
    std::function<bool()> selected_;
};

} // namespace MirelumeApp
