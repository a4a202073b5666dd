#pragma once
// The stepper: two small arrow buttons that step a value owned elsewhere by a fixed step within a
// range (a button does nothing at its end of the range and is drawn dimmed there). The label is
// hidden; it names the control for accessibility, whose value is the caller's text and whose
// increment and decrement actions press the arrows.
#include "kit/model/OrvaneOption.h"

#include <QWidget>

#include <functional>

class QAbstractButton;

namespace MirelumeApp {

class OrvaneStepper final : public QWidget {
public:
    static constexpr int kButtonWidth = 18;
    static constexpr int kButtonHeight = 20;

    struct Inputs {
        QString label; // accessible name (the label itself is not shown)
        OvBinding<double> value;
        double minimum = 0.0;
        double maximum = 1.0;
        double step = 1.0;
        std::function<QString(double)> valueText; // accessible value; none: the number
    };

    explicit OrvaneStepper(Inputs inputs, QWidget* parent = nullptr);

    void increment();
    void decrement();
    QAbstractButton* incrementButton() const { return up_; }
    QAbstractButton* decrementButton() const { return down_; }
    // Reads the bound value again (ends of the range dim their arrows).
    void refresh();

    QSize sizeHint() const override { return {2 * kButtonWidth + 1, kButtonHeight}; }

private:
    void stepBy(double delta);

    Inputs inputs_;
    QAbstractButton* up_ = nullptr;
    QAbstractButton* down_ = nullptr;
};

} // namespace MirelumeApp
