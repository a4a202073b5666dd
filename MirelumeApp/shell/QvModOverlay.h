#pragma once
// The modulation editor over the studio layout's panel area: the slot rail (260 wide), a divider and
// the detail of the selected slot, on the theme's background. The selection lives in the facade
// (`modOverlayState`), so the editor reopens on the slot shown last; whether it is shown is the
// layout's flag, which the back button, Escape (through the key catcher) and the cancel command set
// false.
#include "kit/model/OrvaneOption.h"

#include <foundation/Published.h>

#include <QWidget>

#include <memory>
#include <vector>

class QAbstractButton;
class QAction;

namespace MirelumeApp {

class QvEngineFacade;
class QvEscapeKeyCatcher;
class QvModSlotDetail;
class QvModSlotRail;

struct QvModOverlayInputs {
    std::shared_ptr<QvEngineFacade> facade;
    OvBinding<bool> isPresented;
};

class QvModOverlay final : public QWidget {
public:
    static constexpr int kRailWidth = 260;

    explicit QvModOverlay(QvModOverlayInputs inputs, QWidget* parent = nullptr);
    ~QvModOverlay() override;

    const QvModOverlayInputs& inputs() const { return inputs_; }
    void setInputs(QvModOverlayInputs inputs) { inputs_ = std::move(inputs); }

    QvModSlotRail* rail() const { return rail_; }
    QvModSlotDetail* detail() const { return detail_; }
    QAbstractButton* backButton() const;
    QvEscapeKeyCatcher* escapeCatcher() const { return escape_; }
    // The window's cancel command (Escape) for the whole overlay.
    QAction* cancelAction() const { return cancel_; }

    // The rail's selection: 0 to 7 is stored in the facade, anything else is refused.
    void select(int slot);
    void close();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void followSelection();

    QvModOverlayInputs inputs_;
    QvModSlotRail* rail_ = nullptr;
    QvModSlotDetail* detail_ = nullptr;
    QvEscapeKeyCatcher* escape_ = nullptr;
    QAction* cancel_ = nullptr;
    std::vector<foundation::Subscription> bag_;
};

} // namespace MirelumeApp
