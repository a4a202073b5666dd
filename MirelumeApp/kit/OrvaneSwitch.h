#pragma once
// The switch-style toggle: a rounded track with a white knob, tinted while on, in three sizes,
// with an optional visible label after it. One checkable button named by its label (the label
// stays the accessible name when it is hidden). A click flips the checked state and runs the
// caller's toggle; owners that bind it to a value owned elsewhere set the checked state back from
// that value when it changes.
#include "kit/OvColor.h"

#include <QAbstractButton>
#include <QFont>

#include <functional>

namespace MirelumeApp {

class OrvaneSwitch final : public QAbstractButton {
public:
    enum class Size { regular, small, mini };
    struct Track {
        int width;
        int height;
    };
    static constexpr int kLabelGap = 8;

    OrvaneSwitch(const QString& label, Size size = Size::regular, QColor tint = ovColor(OvTheme::accent),
                 bool labelVisible = true, QWidget* parent = nullptr);

    static Track track(Size size);
    Size switchSize() const { return size_; }
    QColor tint() const { return tint_; }
    bool labelVisible() const { return labelVisible_; }
    void setLabelFont(const QFont& font);
    void setLabelColour(QColor colour);
    // The track's rectangle in the widget.
    QRectF trackRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Size size_;
    QColor tint_;
    bool labelVisible_;
    QFont labelFont_;
    QColor labelColour_;
};

} // namespace MirelumeApp
