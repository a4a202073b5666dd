#pragma once
// The INPUT ROUTING sheet: how much of the host's input goes into the resonator, how much goes dry
// into the particles and how much of the particles goes back into the resonator. Three faders
// bound to the facade's sends; the sheet keeps nothing, so closing it undoes nothing.
#include <foundation/Published.h>

#include <QWidget>

#include <array>
#include <memory>

class QLabel;

namespace MirelumeApp {
class OrvaneFader;
class QvEngineFacade;
} // namespace MirelumeApp

namespace MirelumeFX {

class QvInputSettings final : public QWidget {
public:
    explicit QvInputSettings(std::shared_ptr<MirelumeApp::QvEngineFacade> facade, QWidget* parent = nullptr);
    ~QvInputSettings() override;

    // A level as its row shows it: 0.126 reads "13%".
    static QString valueText(float value);

private:
    std::shared_ptr<MirelumeApp::QvEngineFacade> facade_;
    std::array<foundation::Subscription, 3> subscriptions_;
};

} // namespace MirelumeFX
