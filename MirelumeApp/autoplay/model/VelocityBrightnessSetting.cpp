/*
 * Reads the switch from the suite once, at construction, with false when there is no suite or
 * stored value; later reads use the published copy.
 */
#include "autoplay/model/VelocityBrightnessSetting.h"

#include <OrvaneKit/OrvaneEngine.h>

#include <map>

namespace MirelumeApp {

VelocityBrightnessSetting::VelocityBrightnessSetting(std::shared_ptr<foundation::PreferenceSuite> suite)
    : suite_(std::move(suite)),
      on_(this, suite_ ? suite_->boolean(OrvaneKit::OrvaneEngine::velocityToBrightnessKey).value_or(false)
                       : false) {}

std::shared_ptr<VelocityBrightnessSetting>
VelocityBrightnessSetting::shared(const std::shared_ptr<foundation::PreferenceSuite>& suite) {
    // Main thread only, as every observable of the editor.
    static std::map<const foundation::PreferenceSuite*, std::weak_ptr<VelocityBrightnessSetting>> settings;
    // Weak entries do not keep a setting alive: once its last holder lets go, the next call builds
    // another from the suite.
    auto& slot = settings[suite.get()];
    if (auto existing = slot.lock()) return existing;
    auto made = std::make_shared<VelocityBrightnessSetting>(suite);
    slot = made;
    return made;
}

void VelocityBrightnessSetting::set(bool on) {
    // Stored before publishing, so a subscriber reading the suite finds the new value.
    if (suite_) suite_->set(OrvaneKit::OrvaneEngine::velocityToBrightnessKey, on);
    on_.set(on);
}

} // namespace MirelumeApp
