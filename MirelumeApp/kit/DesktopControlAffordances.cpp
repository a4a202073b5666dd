/*
 * Turns the wheel and right-button events a pointer beacon delivers into calls on the value model,
 * and builds the popup menu and the typed-value dialog. A wheel event becomes a scroll delta for
 * the model; a right press asks the model for a menu description, which becomes menu rows that
 * call back into the model. Neither window blocks, so their handlers run later and carry copies of
 * what they need. Calls that depend on the environment read it at that moment, not when the window
 * opened.
 */
#include "kit/DesktopControlAffordances.h"

#include "kit/DarkAppearance.h"
#include "kit/ViewEnvironment.h"
#include "kit/PlainText.h"
#include "kit/ScreenRoom.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyleOptionMenuItem>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWidget>

namespace MirelumeApp {
namespace {

// QMenu has no indentation levels: rows with the "kitIndent" property are drawn (and measured)
// with their text moved right, while the action's own text stays exact.
class IndentingMenu final : public QMenu {
public:
    using QMenu::QMenu;

protected:
    // The base call fills the option's text, so it has to run first; the spaces then go on that
    // copy and never reach the action. An indent of 2 prepends four en spaces. A null action or a
    // missing property reads as 0 and leaves the text alone.
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override {
        QMenu::initStyleOption(option, action);
        const int indent = action ? action->property("kitIndent").toInt() : 0;
        if (indent > 0) option->text.prepend(QString(indent * 2, QChar(0x2002))); // en spaces
    }
};

} // namespace

// The beacon is a child of the control, not of this object, and its callbacks hold a bare this.
// The model is built before syncBeacon() reads its inputs.
DesktopControlAffordances::DesktopControlAffordances(QWidget* control, ControlAffordanceInputs inputs)
    : QObject(control), control_(control), model_(std::move(inputs)),
      beacon_(new DesktopPointerBeacon(control)) {
    beacon_->onScroll = [this](QWheelEvent* e) { scrolled(e); };
    beacon_->onContextMenu = [this](QMouseEvent* e, QWidget*) { contextMenuRequested(e); };
    syncBeacon();
}

// The beacon holds its own copies of these two values, so a change in the model's inputs does not
// reach it until this runs again.
void DesktopControlAffordances::syncBeacon() {
    beacon_->label = QString::fromStdString(model_.inputs().label);
    beacon_->resetTarget = model_.inputs().defaultValue;
}

ControlAffordanceModel::Environment DesktopControlAffordances::environment() const {
    return {ViewEnvironment::get(control_, Env::desktopControlGesture),
            ViewEnvironment::get(control_, Env::desktopModEditAvailable)};
}

void DesktopControlAffordances::scrolled(QWheelEvent* event) {
    ScrollDelta d;
    // Pixel deltas win when the device supplies them and are passed on unscaled, marked precise.
    // Otherwise the angle is turned into lines: an angle delta of 60 gives 0.5, and -120 gives -1.
    if (!event->pixelDelta().isNull()) {
        d.precise = true;
        d.dx = event->pixelDelta().x();
        d.dy = event->pixelDelta().y();
    } else {
        // One wheel notch is 120 eighths of a degree: one line.
        d.dx = event->angleDelta().x() / 120.0;
        d.dy = event->angleDelta().y() / 120.0;
    }
    d.shift = event->modifiers().testFlag(Qt::ShiftModifier);
    model_.scroll(d, environment());
}

void DesktopControlAffordances::contextMenuRequested(QMouseEvent* event) {
    const auto env = environment();
    // Read before the model builds the menu and then passed by value, so the dialog starts from
    // the value at the right press even if the control moves while the menu is open.
    const float current = model_.currentValue();
    showMenu(model_.openMenu(env), event->globalPosition().toPoint(), current);
}

void DesktopControlAffordances::showMenu(const ControlMenu& menu, QPoint globalPos, float current) {
    // Deferred deletion, because the old menu may still be in the middle of handling an event. The
    // QPointer is then pointed at the new menu.
    if (menu_) menu_->deleteLater();
    auto* qmenu = ownWindow(new IndentingMenu, control_);
    menu_ = qmenu;
    qmenu->setTitle(plainText(menu.title));
    applyDarkAppearance(qmenu);
    const auto& offer = menu.offer;
    using A = ControlMenuItem::Action;
    for (const ControlMenuItem& item : menu.items) {
        if (item.separator) {
            qmenu->addSeparator();
            continue;
        }
        QAction* action = qmenu->addAction(plainText(item.title));
        action->setEnabled(item.enabled());
        if (item.checked) {
            // A tick needs a checkable action, so only rows that start ticked are made checkable.
            action->setCheckable(true);
            action->setChecked(true);
        }
        action->setProperty("kitIndent", item.indent);
        switch (item.action) {
            case A::setDefault:
                // The environment is read when the row is chosen, since it may have changed while
                // the menu was open.
                connect(action, &QAction::triggered, this, [this] { model_.chooseDefault(environment()); });
                break;
            case A::enterValue:
                connect(action, &QAction::triggered, this,
                        [this, current] { openTypedValueDialog(current); });
                break;
            case A::modPick:
            case A::modRemoveAll:
            case A::modEdit:
                // The row and the offer are copied into the handler: popup() returns at once, and
                // the menu description may be gone by the time the row is clicked. With no offer,
                // the row appears but has no handler.
                if (offer)
                    connect(action, &QAction::triggered, this,
                            [this, item, offer = *offer] { model_.chooseModRow(item, offer); });
                break;
            case A::none:
                break;
        }
    }
    qmenu->popup(globalPos);
}

void DesktopControlAffordances::openTypedValueDialog(float current) {
    // The sheet's window: the one the control is seen in (past a graphics proxy, which would draw a
    // dialog parented inside it into its scene), else the application's active window; none, nothing.
    QWidget* anchor = control_ ? presentingWindow(control_) : nullptr;
    if (!anchor) anchor = QApplication::activeWindow();
    if (!anchor) return;
    // A second request replaces a dialog that is still open, so at most one is tracked. After a
    // normal close WA_DeleteOnClose destroys the dialog and the QPointer becomes null by itself.
    if (dialog_) dialog_->deleteLater();

    auto* dialog = new QDialog(anchor);
    dialog_ = dialog;
    dialog->setObjectName(TypedValueDialogNames::dialog);
    // Window modality blocks the anchor window and its parents but leaves the application's other
    // windows usable, which matters inside a plug-in host.
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    applyDarkAppearance(dialog);

    const QString label = QString::fromStdString(model_.inputs().label).toUpper();
    dialog->setWindowTitle(label);
    auto* layout = new QVBoxLayout(dialog);
    auto* message = new QLabel(label, dialog);
    message->setObjectName(TypedValueDialogNames::message);
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
    auto* info =
        new QLabel(QStringLiteral("Value as a percentage of this control's full range (0 to 100)."), dialog);
    info->setObjectName(TypedValueDialogNames::informative);
    info->setWordWrap(true);
    auto* field = new QLineEdit(QString::fromStdString(typedValueFieldText(current)), dialog);
    field->setObjectName(TypedValueDialogNames::field);
    field->setFixedSize(120, 22);
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* set = buttons->addButton(QStringLiteral("Set"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    // As the default button, Set is also triggered by Return in the field.
    set->setDefault(true);
    layout->addWidget(message);
    layout->addWidget(info);
    layout->addWidget(field);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    QPointer<QLineEdit> fieldRef = field;
    // The text goes to the model only on acceptance; Cancel changes nothing. Using this as the
    // context drops the connection if the affordances are destroyed first, and the guarded pointer
    // covers a field that has already gone.
    connect(dialog, &QDialog::accepted, this, [this, fieldRef] {
        if (fieldRef) model_.enterTyped(fieldRef->text().toStdString(), environment());
    });
    dialog->open();
    // Selecting the whole prefilled text lets the first typed digit replace it.
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
}

} // namespace MirelumeApp
