#pragma once
// What the effect edition's editor does with presets: the effect bank as the browser's rows, the
// input routing saved with and restored from user presets, a factory preset loaded the effect way
// (reference document, sends, freeze, exciter mode) and the starting patch's last step. No Qt.
#include "model/SoundBrowserSheetModel.h"

#include <OrvaneKit/OrvaneFXInputState.h>
#include <OrvaneKit/OrvanePresetParams.h>

#include <vector>

namespace MirelumeApp {
class QvEngineFacade;
}

namespace MirelumeFX {

// The facade's three sends and its freeze flag.
OrvaneKit::OrvaneFXInputState fxInputState(const MirelumeApp::QvEngineFacade& facade);
// Sets to-particles, to-resonator and particles-to-resonator through the send setters, in that
// order, then the freeze flag.
void applyFXInputState(MirelumeApp::QvEngineFacade& facade, const OrvaneKit::OrvaneFXInputState& state);

// One row per preset of the active bank, in bank order.
std::vector<MirelumeApp::FXFactoryPresetRow> fxFactoryPresetRows();
// One row's subtitle: "LOOP", "STRETCH" or "GRAINS" by texture engine mode, then the share of the
// input sent to the particles as a whole percentage (truncated).
std::string fxPresetSubtitle(int engineMode, float toParticlesSend);

// Loads preset `index` of the active bank; an index outside it leaves the sound as it is.
void loadEffectFactoryPreset(MirelumeApp::QvEngineFacade& facade, int index);

// The effect keeps the patch's own layer mode (1) in its starting patch.
void finishEffectStartingPatch(OrvaneKit::OrvanePresetParams& params);

} // namespace MirelumeFX
