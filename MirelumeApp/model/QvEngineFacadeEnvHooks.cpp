// The facade's developer switches: the hooks it owns, what the self-test drives through it, the
// scripted start's closures and the scripted auto-play.
#include "model/QvEngineFacade.h"

#include "model/QvEngineReadback.h"
#include "model/QvScriptedStart.h"

#include <OrvaneKit/AutoConfig.h>

#include <orvane.h>

namespace MirelumeApp {

namespace {

// The self-test's hands on the facade. Held weakly by the driver and owned by the facade, so it
// never outlives it; it holds the facade weakly in turn, since the facade owns it.
class FacadeDriveTarget final : public QvDriveTarget {
public:
    explicit FacadeDriveTarget(QvEngineFacade& facade) : facade_(facade) {}

    OrvaneKit::OrvanePatch& patch() override { return facade_.patch(); }
    std::string readbackLine() override { return facade_.readbackLine(); }
    void setFreeze(bool on) override { facade_.setFreeze(on); }
    void hostDidChange(int index, double value) override { facade_.store().hostDidChange(index, value); }
    float engineBloom() override { return orve_get_bloom(facade_.handle()); }
    std::int64_t loadToken() override { return facade_.loadToken.get(); }
    void simulateGestureOpen() override { facade_.simulateGestureOpen(); }
    void simulateGestureClose() override { facade_.simulateGestureClose(); }

private:
    QvEngineFacade& facade_;
};

} // namespace

std::string QvEngineFacade::readbackLine() const { return QvEngineReadback::read(handle_).line(); }

void QvEngineFacade::startScriptedAutoPlay() {
    suppressAutoPersist_ = true;
    OrvaneKit::AutoConfig config = autoDriver_->config();
    config.mode = OrvaneKit::AutoMode::arp(OrvaneKit::ArpPattern::up);
    config.sync = true;
    config.division = OrvaneKit::AutoDivision::eighth;
    config.probability = 1.0f;
    autoDriver_->setConfig(config);
    autoDriver_->setMovementDepth(0.5f);
    autoDriver_->setMovementOn(true);
    autoDriver_->start();
}

void QvEngineFacade::startEnvHooks() {
    driveTarget_ = std::make_shared<FacadeDriveTarget>(*this);

    QvEnvHooksSetup setup;
    setup.engine = handle_;
    setup.driveTarget = driveTarget_;
    setup.perfSource = QvPerfSource::ofPlugin(port_, plugin());
    const std::weak_ptr<QvEngineFacade> weak = weak_from_this();
    if (envHooksSetup_) envHooksSetup_(setup);

    // The scripted start reads the environment the switches were read from.
    setup.scriptedStart = [weak, env = setup.env, output = setup.output] {
        const auto facade = weak.lock();
        if (!facade) return;
        QvScriptedStart start;
        start.hostedFormat = facade->isHostedFormat();
        start.output = output;
        start.loadPreset = [weak](const std::string& document) {
            const auto target = weak.lock();
            auto decoded = OrvaneKit::OrvanePresetParams::decode(document);
            if (!target || !decoded) return false;
            target->loadPreset(std::move(decoded).value());
            return true;
        };
        start.startScriptedAutoPlay = [weak] {
            if (const auto target = weak.lock()) target->startScriptedAutoPlay();
        };
        start.run(env);
    };

    envHooks_ = std::make_unique<QvEnvHooks>(std::move(setup));
    envHooks_->start();
}

} // namespace MirelumeApp
