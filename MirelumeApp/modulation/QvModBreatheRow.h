#pragma once
// The BREATHE row of the slot rail: the switch of the auto-player's slow drift and its depth fader
// with a percentage readout, dimmed to 40 % while the drift is off (still usable), and a caption.
// It reads the driver at every change the driver publishes and writes only through it.
#include <foundation/Published.h>

#include <QWidget>

#include <vector>

class QGraphicsOpacityEffect;

namespace MirelumeApp {

class AutoPlayerDriver;
class OrvaneFader;
class OrvaneSwitch;
class QvModLabel;

class QvModBreatheRow final : public QWidget {
public:
    explicit QvModBreatheRow(AutoPlayerDriver& driver, QWidget* parent = nullptr);

    OrvaneSwitch* toggle() const { return toggle_; }
    OrvaneFader* fader() const { return fader_; }
    QWidget* depthRow() const { return depthRow_; }
    QvModLabel* readout() const { return readout_; }
    double depthRowOpacity() const;

private:
    void refresh();

    AutoPlayerDriver& driver_;
    OrvaneSwitch* toggle_ = nullptr;
    QWidget* depthRow_ = nullptr;
    QGraphicsOpacityEffect* dim_ = nullptr;
    OrvaneFader* fader_ = nullptr;
    QvModLabel* readout_ = nullptr;
    std::vector<foundation::Subscription> bag_;
};

} // namespace MirelumeApp
