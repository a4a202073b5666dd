/*
 * Carries a fader move to the caller's mix, the engine and the patch in that order, and turns a
 * mix into its readout text.
 */
#include "model/MixControlModel.h"

#include "model/SoundBrowserRules.h"

#include <utility>

namespace MirelumeApp {

MixControlModel::MixControlModel(OrvaneKit::OrvaneEngine& engine, std::function<float()> mix,
                                 std::function<void(float)> setMix, OrvaneKit::OrvanePatch& patch)
    : engine_(engine), mix_(std::move(mix)), setMix_(std::move(setMix)), patch_(patch) {}

void MixControlModel::write(float value) {
    if (setMix_) setMix_(value);
    // Each step reads the mix again: the caller's binding may limit what it stores.
    engine_.setTextureMix(this->value());
    patch_.edit([this](OrvaneKit::OrvanePresetParams& p) { p.textureMix = this->value(); });
}

std::string MixControlModel::readout(float mix) {
    if (mix <= 0.001f) return "ORVANE";
    if (mix >= 0.999f) return "PARTICLES";
    // Cutting instead of rounding keeps "100%" from appearing: 0.998 gives 99.8 and reads "99%",
    // while 0.005 reads "0%".
    return std::to_string(SoundBrowserRules::wholeTowardZero(mix * 100.0f)) + "%";
}

} // namespace MirelumeApp
