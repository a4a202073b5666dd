/*
 * Chooses the opening skin from the environment, the persisted value and the available list, and
 * holds the high-resolution setting. The shared setting reaches the connected query through a
 * function-level static. Availability and the user's wish are cached separately, each in an
 * optional that stays empty until it is needed.
 */
#include "model/QvSkinSeed.h"

#include <algorithm>
#include <utility>

namespace MirelumeApp {

using OrvaneKit::VisualizerSkinID;

VisualizerSkinID QvSkinSeed::resolve(const QvEnvironment& environment,
                                     std::optional<VisualizerSkinID> persisted,
                                     std::span<const VisualizerSkinID> available) {
    VisualizerSkinID candidate = VisualizerSkinID::cloud;
    if (const auto forced = envValue(environment, "QV_VIZ_SKIN")) {
        candidate = OrvaneKit::fromRaw<VisualizerSkinID>(*forced).value_or(VisualizerSkinID::cloud);
    } else if (persisted) {
        candidate = *persisted;
    }
    return std::ranges::find(available, candidate) != available.end() ? candidate : VisualizerSkinID::cloud;
}

namespace {

VizHiResSetting::DeviceQuery& connectedQuery() {
    static VizHiResSetting::DeviceQuery query;
    return query;
}

} // namespace

VizHiResSetting::VizHiResSetting(std::shared_ptr<foundation::PreferenceSuite> defaults, DeviceQuery query)
    : defaults_(std::move(defaults)), query_(std::move(query)) {}

VizHiResSetting& VizHiResSetting::shared() {
    // The query is looked up at the first ask, so a connection made after this call still counts.
    static VizHiResSetting setting(foundation::PreferenceSuite::standard(),
                                   [] { return connectedQuery() ? connectedQuery()() : false; });
    return setting;
}

void VizHiResSetting::connectDeviceQuery(DeviceQuery query) { connectedQuery() = std::move(query); }

bool VizHiResSetting::availableOnThisSurface() {
    // A false answer is cached too, so a query connected after the first ask has no effect on this
    // instance.
    if (!available_) available_ = query_ ? query_() : false;
    return *available_;
}

bool VizHiResSetting::isEnabled() {
    if (!enabled_) enabled_ = defaults_ ? defaults_->boolean(kKey).value_or(false) : false;
    return *enabled_;
}

void VizHiResSetting::setEnabled(bool enabled) {
    // Filling the cache here makes a later isEnabled return this value without reading the
    // preference, even with no suite to write to.
    enabled_ = enabled;
    if (defaults_) defaults_->set(kKey, enabled);
}

} // namespace MirelumeApp
