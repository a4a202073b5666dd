#pragma once
// Re-pushes every clock-dependent cloud control together whenever the clock, the engine mode, the
// tempo, the main loop time or the tape length changes. The patch keeps the knobs as the user set
// them; only the engine receives quantised values.
#include "OrvaneKit/OrvaneEngine.h"
#include "OrvaneKit/OrvanePatch.h"
#include "OrvaneKit/ParticlesClockState.h"

#include <foundation/Published.h>

#include <functional>
#include <vector>

namespace OrvaneKit {

using TuningLadderSource = std::function<std::vector<float>()>;

namespace ParticlesClockSweep {

ParticlesClockState run(OrvanePatch& patch, OrvaneEngine& engine,
                        const TuningLadderSource& tuningLadder = {});
ParticlesClockState setClock(ParticlesClock clock, OrvanePatch& patch, OrvaneEngine& engine,
                             const TuningLadderSource& tuningLadder = {});
void bufferLengthDidChange(bool sync, float beats, float seconds, OrvanePatch& patch, OrvaneEngine& engine);
void mainTimeDidChange(float knob, OrvanePatch& patch, OrvaneEngine& engine);
// The tempo the caller keeps as its last swept one: small changes accumulate until they reach epsilon.
double tempoDidChange(double to, double from, OrvanePatch& patch, OrvaneEngine& engine, double epsilon);
bool shouldResweep(double previousBpm, double newBpm, double epsilon);

} // namespace ParticlesClockSweep

// The selected particle clock, for the views; selecting writes patch and engine together.
class ParticlesClockStore final : public foundation::ObservableObject {
public:
    explicit ParticlesClockStore(ParticlesClock initial = ParticlesClock::free) : clock(this, initial) {}

    foundation::Published<ParticlesClock> clock;

    ParticlesClock effective() const { return clock.get(); }
    bool select(ParticlesClock next, OrvanePatch& patch, OrvaneEngine& engine,
                const TuningLadderSource& tuningLadder = {});
    // Follows a patch that was already applied; the engine is not touched.
    void reseed(const OrvanePresetParams& from);
    ParticlesClockState state(const OrvanePatch& patch, OrvaneEngine& engine) const;
};

} // namespace OrvaneKit
