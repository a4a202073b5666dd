/*
 * Stores each change to bloom, drone level or layer mode, passes it to the engine and records it
 * in the patch. Engine and patch are separate optional targets: with one pointer null, the other
 * is still written.
 */
#include "panels/effects/model/BloomBusModel.h"

#include "OrvaneKit/OrvaneEngine.h"
#include "OrvaneKit/OrvanePatch.h"
#include "panels/shared/model/PanelText.h"

namespace MirelumeApp {

// modeName returns the first row's name for an unknown value, so the OFF row must stay first.
const std::array<BloomBusModel::LayerMode, 4>& BloomBusModel::layerModes() {
    static const std::array<LayerMode, 4> modes{{{"OFF", 0}, {"TRACK", 1}, {"NOTE", 2}, {"OPEN", 3}}};
    return modes;
}

std::string BloomBusModel::modeName(std::int64_t value) {
    for (const LayerMode& m : layerModes())
        if (m.value == value) return m.name;
    return layerModes()[0].name;
}

std::string BloomBusModel::percent(float value) { return wholePercent(value); }

void BloomBusModel::setBloom(float v) {
    bloom = v;
    if (engine_) engine_->setBloom(v);
    if (patch_) patch_->edit([v](OrvaneKit::OrvanePresetParams& p) { p.bloom = v; });
}

void BloomBusModel::setDrone(float v) {
    drone = v;
    if (engine_) engine_->setDroneLevel(v);
    if (patch_) patch_->edit([v](OrvaneKit::OrvanePresetParams& p) { p.droneLevel = v; });
}

void BloomBusModel::setLayerMode(std::int64_t mode) {
    layerMode = mode;
    if (engine_) engine_->setParallelMode(mode);
    if (patch_) patch_->edit([mode](OrvaneKit::OrvanePresetParams& p) { p.parallelMode = mode; });
}

void BloomBusModel::reseed() {
    // With no patch the three values stay as they were.
    if (!patch_) return;
    const OrvaneKit::OrvanePresetParams& p = patch_->params.get();
    bloom = p.bloom;
    drone = p.droneLevel;
    layerMode = p.parallelMode;
}

} // namespace MirelumeApp
