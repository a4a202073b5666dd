/*
 * Serves the stages' display texts from one constant table through a shared lookup; the pointers
 * returned are to string literals and stay valid for the whole run.
 */
#include "signalbench/model/QvBenchStageNames.h"

namespace MirelumeApp::QvBenchStageNames {

namespace {

struct Names {
    const char* card;
    const char* full;
    const char* source;
};

// Indexed by the stage's raw value, so the rows must keep the order of `QvBenchStage`.
constexpr Names kNames[kBenchStageCount] = {
    {"INPUT", "Input (FX mode)", "qv_get_input_level (reads \u2014\u221E in instrument mode)"},
    {"EXC IN", "Exciter input \u2014 bloom, strum and external input only", "exciter scope ring"},
    {"RES A", "Resonator A", "resonator A scope ring"},
    {"RES B \u00B7 DRONE", "Resonator B", "resonator B scope ring"},
    {"VOICES \u00B7 DRY", "Dry resonators (A+B)", "dry scope ring"},
    {"CLOUD", "Particle cloud (wet)", "cloud scope ring"},
    {"DELAY", "Delay", "no tap yet (Tier 1)"},
    {"REVERB WET", "Reverb (wet)", "reverb wet scope ring"},
    {"LIMITER", "Limiter", "mirrors OUT until the Tier 1 pre-limit tap"},
    {"OUTPUT", "Output", "final output scope ring"},
};

// The remainder keeps a raw value outside 0 ... 9 within the table: 12 reads row 2.
const Names& of(QvBenchStage stage) { return kNames[benchIndex(stage) % kBenchStageCount]; }

} // namespace

const char* cardName(QvBenchStage stage) { return of(stage).card; }
const char* fullName(QvBenchStage stage) { return of(stage).full; }
const char* sourceDescription(QvBenchStage stage) { return of(stage).source; }

} // namespace MirelumeApp::QvBenchStageNames
