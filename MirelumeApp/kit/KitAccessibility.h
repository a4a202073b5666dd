#pragma once
// Accessibility of value controls: the accessible name is the widget's accessibleName (the label),
// the accessible value is the control's format text, and the actions are increase, decrease and
// the control's own named actions ("Reset"). Each control supplies what they do; tests and
// assistive tools find the controls by accessible name.
#include <QString>

#include <functional>
#include <utility>
#include <vector>

class QWidget;

namespace MirelumeApp {

struct AccessibleValueControl {
    std::function<QString()> valueText;
    std::function<void()> increment;
    std::function<void()> decrement;
    std::vector<std::pair<QString, std::function<void()>>> customActions;
};

// Makes `widget` an accessible value control (installs the kit's accessibility factory once).
void setAccessibleValueControl(QWidget* widget, AccessibleValueControl control);

} // namespace MirelumeApp
