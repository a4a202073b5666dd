#pragma once
// The left column of the modulation editor: the back button, the BREATHE row, a divider and one
// row per slot, in a vertical scroll area. It keeps nothing of its own: after every slot write (the
// facade's modRevision) and every new sound it reads the eight slots from the patch again.
#include <OrvaneKit/OrvaneModSlot.h>

#include "kit/model/OrvaneOption.h"

#include <foundation/Published.h>

#include <QAbstractButton>
#include <QScrollArea>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace MirelumeApp {

class QvEngineFacade;
class QvModBreatheRow;
class QvModSlotRow;

struct QvModSlotRailInputs {
    std::shared_ptr<QvEngineFacade> facade;
    int selectedSlot = 0;
    std::function<void(int)> onSelect;
    std::function<void()> onClose;
};

// "‹ BACK" on a card-coloured rounded rectangle across the rail: closes the editor.
class QvModBackButton final : public QAbstractButton {
public:
    explicit QvModBackButton(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class QvModSlotRail final : public QScrollArea {
public:
    static constexpr int kSlots = OrvaneKit::OrvaneModSlot::slotCount;

    explicit QvModSlotRail(QvModSlotRailInputs inputs, QWidget* parent = nullptr);
    ~QvModSlotRail() override;

    void setSelectedSlot(int index);
    int selectedSlot() const { return inputs_.selectedSlot; }
    // Slot i of the patch, written through the facade.
    OvBinding<OrvaneKit::OrvaneModSlot> slotBinding(int index);

    QAbstractButton* backButton() const { return back_; }
    QvModBreatheRow* breatheRow() const { return breathe_; }
    QvModSlotRow* row(int index) const;
    // Reads the slots again (what every published change does).
    void refresh();

private:
    QvModSlotRailInputs inputs_;
    QvModBackButton* back_ = nullptr;
    QvModBreatheRow* breathe_ = nullptr;
    std::array<QvModSlotRow*, kSlots> rows_{};
    std::vector<foundation::Subscription> bag_;
};

} // namespace MirelumeApp
