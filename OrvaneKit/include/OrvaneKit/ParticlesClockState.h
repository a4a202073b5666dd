#pragma once
// The particle clock as the pushes see it: free or synced, the cloud engine mode and the
// quantiser's context read from the patch and the engine.
#include "OrvaneKit/OrvaneEngine.h"
#include "OrvaneKit/OrvanePresetParams.h"
#include "OrvaneKit/ParticlesClockQuantizer.h"

namespace OrvaneKit {

struct ParticlesClockState {
    ParticlesClock clock = ParticlesClock::free;
    OrvaneEngine::CloudEngineMode mode = OrvaneEngine::CloudEngineMode::granular;
    ParticlesClockQuantizer::Context context = defaultContext();

    bool operator==(const ParticlesClockState&) const = default;

    static constexpr ParticlesClockQuantizer::Context defaultContext() {
        return {120.0, 6.0, 48000.0, 0.0f, 0.5f, false};
    }
    static const ParticlesClockState free;

    ParticlesClockQuantizer::Seat seat(CloudControlLabels::Control control) const { return {control, mode}; }
    bool synced() const { return clock == ParticlesClock::sync; }

    // Reads tempo, tape maximum, freeze and sample rate from the engine only while synced and shown.
    static ParticlesClockState derive(const OrvanePresetParams& params, OrvaneEngine& engine,
                                      bool clockVisible);
};

// The patch's engine mode, granular for a number naming none.
OrvaneEngine::CloudEngineMode cloudEngineModeOf(std::int64_t raw);

} // namespace OrvaneKit
