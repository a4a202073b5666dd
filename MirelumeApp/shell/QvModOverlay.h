#pragma once
// The modulation editor over the panel area, standing in until the editor lands: the dark card with
// its name and a close control ("qv-mod-overlay-close") that sets `isPresented` false.
#include "shell/PanelStandIn.h"

#include <memory>

class QAbstractButton;

namespace MirelumeApp {

class QvEngineFacade;

struct QvModOverlayInputs {
    std::shared_ptr<QvEngineFacade> facade;
    OvBinding<bool> isPresented;
};

class QvModOverlay final : public PanelStandInBody {
public:
    explicit QvModOverlay(QvModOverlayInputs inputs, QWidget* parent = nullptr);
    const QvModOverlayInputs& inputs() const { return inputs_; }
    void setInputs(QvModOverlayInputs inputs) { inputs_ = std::move(inputs); }
    QAbstractButton* closeButton() const { return close_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QvModOverlayInputs inputs_;
    QAbstractButton* close_ = nullptr;
};

} // namespace MirelumeApp
