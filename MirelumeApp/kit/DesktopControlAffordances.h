#pragma once
// Scroll steps and the right-click menu for any value control: attaches a pointer beacon to the
// control and turns routed events into the model's edits. The menu is a dark QMenu popped up at the
// event (never a blocking exec); "Enter Value…" opens a window-modal dialog on the control's
// window.
#include "kit/DesktopPointerRegistry.h"
#include "kit/model/ControlAffordanceModel.h"

#include <QDialog>
#include <QMenu>
#include <QObject>
#include <QPointer>

class QWidget;

namespace MirelumeApp {

class DesktopControlAffordances final : public QObject {
public:
    // Attaches to `control` (and is destroyed with it).
    DesktopControlAffordances(QWidget* control, ControlAffordanceInputs inputs);

    ControlAffordanceModel& model() { return model_; }
    DesktopPointerBeacon* beacon() const { return beacon_; }
    // Label and default also feed the beacon; call after changing them in the model.
    void syncBeacon();

    // The environment values of the control, read afresh at each event.
    ControlAffordanceModel::Environment environment() const;

    // The entry points the beacon calls (public so a control may forward events sent to it).
    void scrolled(QWheelEvent* event);
    void contextMenuRequested(QMouseEvent* event);

    // The menu last shown (it stays until the next one replaces it) and the open dialog, if any.
    QMenu* menu() const { return menu_; }
    QDialog* typedValueDialog() const { return dialog_; }

private:
    void showMenu(const ControlMenu& menu, QPoint globalPos, float current);
    void openTypedValueDialog(float current);

    QWidget* control_;
    ControlAffordanceModel model_;
    DesktopPointerBeacon* beacon_;
    QPointer<QMenu> menu_;
    QPointer<QDialog> dialog_;
};

// Object names of the typed-value dialog's parts, for tests and accessibility.
namespace TypedValueDialogNames {
inline constexpr const char* dialog = "qv-kit-typed-value";
inline constexpr const char* message = "qv-kit-typed-value-message";
inline constexpr const char* informative = "qv-kit-typed-value-info";
inline constexpr const char* field = "qv-kit-typed-value-field";
} // namespace TypedValueDialogNames

} // namespace MirelumeApp
