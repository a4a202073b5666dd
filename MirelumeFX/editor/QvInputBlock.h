#pragma once
// The effect's input strip in the chrome bar: the caption "INPUT", the live level meter and the
// gear that opens the INPUT ROUTING sheet.
#include <QWidget>

#include <memory>

namespace MirelumeApp {
class GearSheet;
class QvEngineFacade;
} // namespace MirelumeApp

namespace MirelumeFX {

class QvInputLevelMeter;

class QvInputBlock final : public QWidget {
public:
    static constexpr int kMeterWidth = 88;
    static constexpr int kSpacing = 6;

    explicit QvInputBlock(std::shared_ptr<MirelumeApp::QvEngineFacade> facade, QWidget* parent = nullptr);
    ~QvInputBlock() override;

    QvInputLevelMeter* meter() const { return meter_; }
    MirelumeApp::GearSheet* gear() const { return gear_; }

private:
    QvInputLevelMeter* meter_ = nullptr;
    MirelumeApp::GearSheet* gear_ = nullptr;
};

} // namespace MirelumeFX
