/*
 * Presents a widget to assistive tools as a slider whose value text and actions come from the
 * caller's callbacks. `setAccessibleValueControl` hangs the callbacks on the widget as a child
 * object, reachable through a dynamic property. Qt then asks `factory` for an interface, and it
 * answers just for widgets with such a description. The interface looks the description up on each
 * call and keeps no copy.
 */
#include "kit/KitAccessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace MirelumeApp {
namespace {

constexpr const char* kControlProperty = "_kit_accessible_value_control";

// The description lives in a child object, so it goes with its widget.
class ControlDescription final : public QObject {
public:
    ControlDescription(QWidget* owner, AccessibleValueControl c) : QObject(owner), control(std::move(c)) {
        // Stored as a plain `QObject*`, a type QVariant can carry; `descriptionOf` casts it back.
        owner->setProperty(kControlProperty, QVariant::fromValue(static_cast<QObject*>(this)));
    }
    AccessibleValueControl control;
};

ControlDescription* descriptionOf(QObject* object) {
    auto* w = qobject_cast<QWidget*>(object);
    if (!w) return nullptr;
    // An unset property yields a null pointer, and the cast then returns null too.
    return dynamic_cast<ControlDescription*>(w->property(kControlProperty).value<QObject*>());
}

// QAccessibleWidget already answers the action interface; the value control replaces its actions.
class AccessibleValueWidget final : public QAccessibleWidget {
public:
    explicit AccessibleValueWidget(QWidget* w) : QAccessibleWidget(w, QAccessible::Slider) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) {
            auto* d = descriptionOf(object());
            return d && d->control.valueText ? d->control.valueText() : QString();
        }
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override {
        QStringList names;
        auto* d = descriptionOf(object());
        if (!d) return names;
        if (d->control.increment) names << increaseAction();
        if (d->control.decrement) names << decreaseAction();
        // A custom action is listed even if its function is empty; `doAction` then does nothing.
        for (const auto& [name, _] : d->control.customActions) names << name;
        return names;
    }

    void doAction(const QString& name) override {
        auto* d = descriptionOf(object());
        if (!d) return;
        if (name == increaseAction() && d->control.increment) return d->control.increment();
        if (name == decreaseAction() && d->control.decrement) return d->control.decrement();
        for (const auto& [custom, action] : d->control.customActions)
            if (custom == name && action) return action();
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

QAccessibleInterface* factory(const QString&, QObject* object) {
    if (descriptionOf(object)) return new AccessibleValueWidget(static_cast<QWidget*>(object));
    // Null lets Qt go on to its other factories and its default interface.
    return nullptr;
}

} // namespace

void setAccessibleValueControl(QWidget* widget, AccessibleValueControl control) {
    static const bool installed = [] {
        QAccessible::installFactory(&factory);
        return true;
    }();
    (void)installed;
    if (auto* existing = descriptionOf(widget)) {
        // Replacing the callbacks in place is enough, because an existing interface reads them
        // through the description.
        existing->control = std::move(control);
        return;
    }
    // The description must be attached before the query below, since `factory` recognises the
    // widget by it.
    new ControlDescription(widget, std::move(control));
    // Qt may already have made (and cached) a plain interface for the widget, for example when its
    // accessible name was set; drop it so the next query makes the kit's.
    if (QAccessibleInterface* cached = QAccessible::queryAccessibleInterface(widget);
        cached && !dynamic_cast<AccessibleValueWidget*>(cached))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(cached));
}

} // namespace MirelumeApp
