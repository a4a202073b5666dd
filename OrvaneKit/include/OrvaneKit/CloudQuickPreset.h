#pragma once
// Five one-tap settings of the whole cloud and its playheads. Applying one writes every value into
// the patch and sends it, the clock-dependent ones through the particle clock so that a synced
// clock quantises them as usual. Mode, tape format and clock stay as they are.
#include "OrvaneKit/OrvaneEngine.h"
#include "OrvaneKit/OrvanePatch.h"

#include <string>
#include <vector>

namespace OrvaneKit {

struct CloudQuickPreset {
    std::string id;
    std::string name;
    float position = 0.0f;
    float size = 0.0f;
    float density = 0.0f;
    float texture = 0.0f;
    float spread = 0.0f;
    float feedback = 0.0f;
    float tone = 0.5f;
    bool seedDeterministic = false;
    float positionJitter = 0.0f;
    std::vector<bool> headEnabled;
    std::vector<float> headSpeedPercent;
    std::vector<float> headPitch;
    std::vector<float> headPosition;
    std::vector<float> headPan;
    std::vector<bool> headSync;
    std::vector<float> headSyncBeats;

    bool operator==(const CloudQuickPreset&) const = default;

    static const CloudQuickPreset shimmerHalo;
    static const CloudQuickPreset stretchPad;
    static const CloudQuickPreset ice;
    static const CloudQuickPreset swarm;
    static const CloudQuickPreset bloomLoop;
    static const std::vector<CloudQuickPreset>& slate();

    void apply(OrvanePatch& patch, OrvaneEngine& engine) const;
};

} // namespace OrvaneKit
