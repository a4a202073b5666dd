#pragma once
// The "orvane.velocityToBrightness" switch of the standard preferences as one observable value per
// suite: the strip's VELOCITY switch writes it through here, and every view that shows something
// for it (the auto-play panel's accent hint) hears the change in the same turn.
#include <foundation/PreferenceSuite.h>
#include <foundation/Published.h>

#include <memory>

namespace MirelumeApp {

class VelocityBrightnessSetting final : public foundation::ObservableObject {
public:
    // The one setting over the suite (made on first use, read from it then).
    static std::shared_ptr<VelocityBrightnessSetting>
    shared(const std::shared_ptr<foundation::PreferenceSuite>& suite);

    bool on() const { return on_.get(); }
    // Stores the value and publishes it.
    void set(bool on);
    [[nodiscard]] foundation::Subscription subscribe(std::function<void(const bool&)> cb,
                                                     foundation::SubscribeOptions o = {}) {
        return on_.subscribe(std::move(cb), o);
    }

    explicit VelocityBrightnessSetting(std::shared_ptr<foundation::PreferenceSuite> suite);

private:
    std::shared_ptr<foundation::PreferenceSuite> suite_;
    foundation::Published<bool> on_;
};

} // namespace MirelumeApp
