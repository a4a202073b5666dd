#pragma once
// The editor-wide skin the hero area shows. Every user choice is kept under "orvane.desktop.skin"
// in the editor suite; a soak (QV_VIZ_SOAK switches, one per QV_VIZ_SOAK_INTERVAL) walks the host's
// skins on a main-queue timer without keeping them, to exercise every renderer in turn. At most one
// soak runs per process, so reopening the editor does not start another. Observable, main thread only.
#include "model/QvEnvironment.h"

#include "OrvaneKit/VisualizerSkinID.h"

#include <foundation/MainQueue.h>
#include <foundation/PreferenceSuite.h>
#include <foundation/Published.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace MirelumeApp {

// What the environment asks of the soak.
struct QvSoakRequest {
    // QV_VIZ_SOAK as a whole decimal integer; 0 when absent or unreadable.
    std::int64_t switches = 0;
    // QV_VIZ_SOAK_INTERVAL in seconds; 1.0 when absent, unreadable, not finite or not positive,
    // otherwise held within 0.05 s … 1 day.
    double interval = 1.0;

    static QvSoakRequest fromEnvironment(const QvEnvironment& env);
};

class QvSkinSelection : public foundation::ObservableObject {
public:
    static constexpr const char* kSkinKey = "orvane.desktop.skin";

    // What the selection runs on. The defaults are the process's: its environment, its one soak
    // claim, its UI script and the host's skins; tests hand in their own.
    struct Setup {
        std::shared_ptr<foundation::PreferenceSuite> defaults;
        QvSoakRequest soak = processSoakRequest();
        std::shared_ptr<bool> soakClaim = processSoakClaim();
        std::function<bool()> scripted = defaultScripted();
        std::vector<OrvaneKit::VisualizerSkinID> soakSkins = processSoakSkins();
    };

    // The process's values, worked out on first use.
    static std::int64_t soakSwitches() { return processSoakRequest().switches; }
    static double soakInterval() { return processSoakRequest().interval; }
    static bool soakClaimed() { return *processSoakClaim(); }
    static const std::vector<OrvaneKit::VisualizerSkinID>& soakSkins() { return processSoakSkins(); }

    // The host's skins without the two that are views of their own (Signal Bench, vocal tract).
    static std::vector<OrvaneKit::VisualizerSkinID>
    soakSkinsOf(const std::vector<OrvaneKit::VisualizerSkinID>& host);

    // The skin an editor opens with: QV_VIZ_SKIN, else the skin kept under "orvane.desktop.skin",
    // whichever the host can show, else `cloud`.
    static OrvaneKit::VisualizerSkinID
    startingSkin(const QvEnvironment& env, const foundation::PreferenceSuite* defaults,
                 const std::vector<OrvaneKit::VisualizerSkinID>& available);

    QvSkinSelection(OrvaneKit::VisualizerSkinID initial, Setup setup);
    ~QvSkinSelection();
    QvSkinSelection(const QvSkinSelection&) = delete;
    QvSkinSelection& operator=(const QvSkinSelection&) = delete;

    // Every change is kept, except while soaking or while a UI script runs.
    foundation::Published<OrvaneKit::VisualizerSkinID> skin;

    // Starts the soak when the environment asks for one and none ran yet in this process.
    void startSoakIfRequested();
    void stop();

    bool isSoaking() const { return isSoaking_; }
    bool hasTimer() const { return timer_.active(); }
    std::int64_t remaining() const { return remaining_; }
    std::size_t index() const { return index_; }
    const std::vector<OrvaneKit::VisualizerSkinID>& walkedSkins() const { return setup_.soakSkins; }

private:
    static const QvSoakRequest& processSoakRequest();
    static const std::shared_ptr<bool>& processSoakClaim();
    static const std::vector<OrvaneKit::VisualizerSkinID>& processSoakSkins();
    static std::function<bool()> defaultScripted();

    void advance();
    void changed(OrvaneKit::VisualizerSkinID now);

    Setup setup_;
    foundation::Subscription changeHandling_;
    OrvaneKit::VisualizerSkinID previous_;
    foundation::Timer timer_;
    std::int64_t remaining_ = 0;
    std::size_t index_ = 0;
    bool isSoaking_ = false;
};

} // namespace MirelumeApp
