#pragma once
// The one owner of the selected cloud engine mode: a selection switches engine and patch together,
// repairs the playhead setting that would leave the new mode silent, re-pushes the clock-dependent
// controls and refuses further selections for a short guard time.
#include "OrvaneKit/OrvaneEngine.h"
#include "OrvaneKit/OrvanePatch.h"

#include <foundation/Published.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace OrvaneKit {

class CloudEngineModeStore final : public foundation::ObservableObject {
public:
    static constexpr double switchGuardSeconds = 0.015;

    explicit CloudEngineModeStore(std::int64_t initialMode = 0);
    ~CloudEngineModeStore();

    foundation::Published<std::int64_t> mode;
    foundation::Published<bool> switching;

    std::int64_t effective() const { return mode.get(); }
    // True when a playhead setting was repaired besides the mode (callers re-read the patch).
    bool select(std::int64_t next, OrvaneEngine& engine, OrvanePatch& patch);
    // Adopts a loaded or restored patch's mode; the engine is not touched.
    void reseed(const OrvanePresetParams& from);

    // Spectral mode is silent without playhead 0.
    static bool ensureALiveVoice(std::int64_t mode, OrvaneEngine& engine, OrvanePatch& patch);
    // Stretch mode is silent while playhead 0 stands still.
    static bool ensureAudibleStretchSpeed(std::int64_t mode, OrvaneEngine& engine, OrvanePatch& patch);

private:
    // The guard job holds this weakly, so a store gone before it runs is never touched.
    std::shared_ptr<CloudEngineModeStore*> token_;
};

namespace CloudEngineSelectorOptions {

// Granular, looping delay and stretch: the compact layout's selectable modes.
inline constexpr std::array<std::int64_t, 3> iOSStudioModes{0, 1, 2};

// The entries a selector shows; the current mode stays visible even when not selectable.
std::vector<std::int64_t> visibleIndices(std::optional<std::span<const std::int64_t>> selectable,
                                         std::int64_t labelCount, std::int64_t current);

} // namespace CloudEngineSelectorOptions

} // namespace OrvaneKit
