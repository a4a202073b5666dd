#pragma once
// The name of the preset the current sound came from and whether the sound was edited since: what
// the chrome bar's preset menu shows. The name also travels with the host's saved state: every
// assignment is mirrored into the plug-in's preset-name shadow, the model starts from the name the
// shadow holds, and a host restore published by the facade replaces it.
//
// Edits are compared with the patch taken over at the last load, 250 ms after the last change of a
// burst (on the main queue), so the 97 fields are compared once per quiet period, not per knob step.
//
// One per editor window. The facade is held weakly: once it is gone every operation and both
// subscriptions do nothing. Main thread only.
#include "model/QvEngineFacade.h"
#include "model/QvPresetBrowserStore.h"

#include <OrvaneKit/OrvanePresetParams.h>

#include <foundation/MainQueue.h>
#include <foundation/Published.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace MirelumeApp {

// The patch the sound is compared with, and the result of the last comparison.
struct QvPresetDirtyTracker {
    OrvaneKit::OrvanePresetParams baseline;
    bool isDirty = false;
};

class QvPresetBrowserModel final : public foundation::ObservableObject {
public:
    static constexpr double kDirtyDebounceSeconds = 0.25;

    QvPresetBrowserModel(const std::shared_ptr<QvEngineFacade>& facade, QvPresetBrowserStore store);
    ~QvPresetBrowserModel();
    QvPresetBrowserModel(const QvPresetBrowserModel&) = delete;
    QvPresetBrowserModel& operator=(const QvPresetBrowserModel&) = delete;

    // The stored user presets, listed once at creation.
    foundation::Published<std::vector<std::string>> userPresetNames{this};
    // Read through `currentName()`; written only through `setCurrentName`, which mirrors it.
    const std::optional<std::string>& currentName() const { return currentName_.get(); }
    foundation::Published<bool> isDirty{this, false};

    [[nodiscard]] foundation::Subscription
    subscribeCurrentName(std::function<void(const std::optional<std::string>&)> callback,
                         foundation::SubscribeOptions options = {}) {
        return currentName_.subscribe(std::move(callback), options);
    }

    // Sets the name, then writes it (the empty text for none) into the preset-name shadow while
    // the facade lives and its plug-in is attached and not detached.
    void setCurrentName(std::optional<std::string> name);

    // Loads the factory preset through the facade, takes the loaded patch as the clean baseline
    // and names it. Nothing at all once the facade is gone.
    void loadFactoryPreset(int index, const std::string& name);
    // The sound someone else just applied (the sound browser) becomes the clean baseline under
    // `name`; the facade forgets the slots' remembered kinds and refreshes its modulation views.
    void syncAfterExternalApply(const std::string& name);
    // Loads the factory preset `delta` steps from the current name in the active bank, wrapping
    // both ways; from a name not in the bank (or none), back lands on the last preset and forward
    // on the first. An empty bank loads nothing.
    void stepFactoryPreset(int delta);

    const QvPresetBrowserStore& store() const { return store_; }
    const QvPresetDirtyTracker& dirtyTracker() const { return tracker_; }

private:
    void takeBaseline(QvEngineFacade& facade);
    void patchChanged(const OrvaneKit::OrvanePresetParams& params);
    void compare();

    foundation::Published<std::optional<std::string>> currentName_{this, std::nullopt};
    QvPresetBrowserStore store_;
    QvPresetDirtyTracker tracker_;
    std::weak_ptr<QvEngineFacade> facade_;
    std::vector<foundation::Subscription> bag_;
    // The debounce: the latest patch of the running burst and the timer that delivers it.
    std::optional<OrvaneKit::OrvanePresetParams> pending_;
    foundation::Timer debounce_;
};

// The index `delta` steps from `name` in a bank of `count` presets named by `nameAt`, by the
// rule above; none for an empty bank.
std::optional<int> factoryStepTarget(int count, const std::function<const char*(int)>& nameAt,
                                     const std::optional<std::string>& name, int delta);

} // namespace MirelumeApp
