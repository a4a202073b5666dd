/*
 * Holds the selected engine mode and carries a change of it into the engine and the patch. select
 * does the whole switch, adjusts head 0 where the new mode needs it, then runs the clock sweep;
 * reseed only brings the store in line with given parameters. The switching flag is shared by
 * both: it blocks a further select until a delayed main-queue task or a reseed clears it.
 */
#include "OrvaneKit/CloudEngineModeStore.h"

#include "OrvaneKit/ParticlesClockSweep.h"

#include <foundation/MainQueue.h>

#include <algorithm>

namespace OrvaneKit {

namespace {
// Values 1 to 3 pass through and everything else becomes 0, so a stored 7 or -1 starts as mode 0.
std::int64_t storedMode(std::int64_t raw) { return raw >= 1 && raw <= 3 ? raw : 0; }
} // namespace

CloudEngineModeStore::CloudEngineModeStore(std::int64_t initialMode)
    : mode(this, storedMode(initialMode)), switching(this, false),
      token_(std::make_shared<CloudEngineModeStore*>(this)) {}

CloudEngineModeStore::~CloudEngineModeStore() = default;

// True means that head 0 was adjusted as well. A plain successful switch returns false, just like
// a refused one, so the result does not tell whether the mode changed.
bool CloudEngineModeStore::select(std::int64_t next, OrvaneEngine& engine, OrvanePatch& patch) {
    if (switching.get() || next == mode.get()) return false;
    const auto engineMode = fromRaw<OrvaneEngine::CloudEngineMode>(next);
    if (!engineMode) return false;

    switching.set(true);
    mode.set(next);
    engine.setCloudEngineMode(*engineMode);
    patch.edit([&](OrvanePresetParams& p) { p.cloudEngineMode = next; });
    // Both calls run before the results are combined, because a direct || would skip the second
    // after a true.
    const bool voice = ensureALiveVoice(next, engine, patch);
    const bool speed = ensureAudibleStretchSpeed(next, engine, patch);
    ParticlesClockSweep::run(patch, engine);

    // The task may outlive the store. It holds only a weak reference to the token, so once the
    // store is destroyed the lock fails and the dead pointer is not touched.
    std::weak_ptr<CloudEngineModeStore*> guard = token_;
    foundation::MainQueue::main().postAfter(switchGuardSeconds, [guard] {
        if (const auto store = guard.lock()) (*store)->switching.set(false);
    });
    return voice || speed;
}

void CloudEngineModeStore::reseed(const OrvanePresetParams& from) {
    const std::int64_t next = storedMode(from.cloudEngineMode);
    if (next != mode.get()) mode.set(next);
    if (switching.get()) switching.set(false);
}

bool CloudEngineModeStore::ensureALiveVoice(std::int64_t m, OrvaneEngine& engine, OrvanePatch& patch) {
    if (m != rawValue(OrvaneEngine::CloudEngineMode::spectral)) return false;
    const auto& enabled = patch.params.get().headEnabled;
    // Head 0 is what counts here: {false, true, true} still gets head 0 switched on.
    if (enabled.size() < 2 || enabled[0]) return false;
    patch.edit([](OrvanePresetParams& p) { p.headEnabled[0] = true; });
    engine.setCloudHeadEnabled(0, true);
    return true;
}

bool CloudEngineModeStore::ensureAudibleStretchSpeed(std::int64_t m, OrvaneEngine& engine,
                                                     OrvanePatch& patch) {
    if (m != rawValue(OrvaneEngine::CloudEngineMode::stretch)) return false;
    const auto& speeds = patch.params.get().headSpeedPercent;
    // Only an exact zero is replaced by 50; a slow speed such as 0.1 is kept.
    if (speeds.empty() || speeds[0] != 0.0f) return false;
    patch.edit([](OrvanePresetParams& p) { p.headSpeedPercent[0] = 50.0f; });
    engine.setCloudHeadSpeed(0, 50.0f);
    return true;
}

namespace CloudEngineSelectorOptions {

std::vector<std::int64_t> visibleIndices(std::optional<std::span<const std::int64_t>> selectable,
                                         std::int64_t labelCount, std::int64_t current) {
    std::vector<std::int64_t> out;
    if (!selectable) {
        for (std::int64_t i = 0; i < labelCount; ++i) out.push_back(i);
        return out;
    }
    const auto inRange = [&](std::int64_t i) { return i >= 0 && i < labelCount; };
    for (std::int64_t i : *selectable) {
        if (inRange(i)) out.push_back(i);
    }
    // The current index is listed even if it is not selectable. Selectable {2, 0, 7} with four
    // labels and current 3 gives {0, 2, 3}; sorting comes first because unique drops only
    // neighbouring duplicates.
    if (inRange(current)) out.push_back(current);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

} // namespace CloudEngineSelectorOptions

} // namespace OrvaneKit
