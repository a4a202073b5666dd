#include "panels/resonator/model/ResonatorPanelModel.h"

#include <cmath>
#include <cstdio>

namespace MirelumeApp {

namespace {

std::string wholeNumber(float rounded) {
    char text[48];
    std::snprintf(text, sizeof text, "%.0f", static_cast<double>(rounded));
    return text;
}

} // namespace

std::string ResonatorPanelModel::modeLabel(float mode) {
    if (std::isnan(mode) || mode <= 0.0f) return "LP";
    if (mode >= 1.0f) return "HP";
    if (mode == 0.5f) return "BP";
    // Single precision and halves away from zero, as the readouts of the knob beside it.
    if (mode < 0.5f) return "LP→BP " + wholeNumber(std::round(200.0f * mode)) + "%";
    return "BP→HP " + wholeNumber(std::round(200.0f * (mode - 0.5f))) + "%";
}

std::string ResonatorPanelModel::excitationCutoffLabel() const {
    // Rounded as a float, never through an integer type: the patch may carry any float.
    if (std::isnan(cutoffHz_) || cutoffHz_ < 0.0f) return {};
    const float hz = std::fmin(cutoffHz_, kCutoffCeilingHz);
    return modeLabel(mode_) + " " + wholeNumber(std::round(hz)) + " Hz";
}

std::string ResonatorPanelModel::excitationResonanceLabel() const {
    if (std::isnan(resonance_) || resonance_ < 0.0f) return {};
    return wholeNumber(resonance_ * 100.0f) + "%";
}

} // namespace MirelumeApp
