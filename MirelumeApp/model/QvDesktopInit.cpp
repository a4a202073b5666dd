/*
 * Builds the opening sound by overwriting chosen fields of a default-constructed parameter set, so
 * a field not assigned here follows the struct's own defaults.
 */
#include "model/QvDesktopInit.h"

namespace MirelumeApp {

OrvaneKit::OrvanePresetParams QvDesktopInit::params() {
    OrvaneKit::OrvanePresetParams p;
    p.resonatorModel = 0;
    p.resonatorStructure = 0.23935843f;
    p.resonatorBrightness = 0.3988997f;
    p.resonatorPosition = 0.635189f;
    p.resonatorPolyphony = 4;
    p.bloom = 0.0f;
    p.parallelMode = 2;
    p.droneLevel = 0.51949894f;
    p.voiceWidth = 0.67191374f;
    p.motorSpeed = 1;
    p.motorRateHz = 1.8421361f;
    p.headEnabled = {true, true, true};
    return p;
}

} // namespace MirelumeApp
