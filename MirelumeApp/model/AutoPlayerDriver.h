#pragma once
// The editor's controller of the engine's auto-player. The player itself (arpeggios, the Turing
// register, drift) runs in the engine on the audio thread; the driver holds the configuration the
// panels edit, pushes it and the scale's note tables into the engine, starts and stops the
// sequencer, polls its step counter and snapshots ten times a second for the views, follows the
// host transport inside a plug-in host, switches the engine's slow movement modulation, and keeps
// part of its state in the standard preferences ("auto.*").
//
// One driver per engine facade, which builds it with `make` and holds it. Main thread only. Its two
// timers hold it weakly: a tick after the driver is gone does nothing.
#include "OrvaneKit/AutoConfig.h"
#include "OrvaneKit/CustomScaleStore.h"
#include "OrvaneKit/GlissScale.h"
#include "OrvaneKit/OrvaneEngine.h"
#include "OrvaneKit/OrvanePatch.h"

#include <foundation/MainQueue.h>
#include <foundation/PreferenceSuite.h>
#include <foundation/Published.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace MirelumeApp {

class AutoPlayerDriver final : public foundation::ObservableObject,
                               public std::enable_shared_from_this<AutoPlayerDriver> {
public:
    using Date = std::chrono::system_clock::time_point;
    // `lastStepDate` before the poll saw a step.
    static constexpr Date distantPast() { return Date::min(); }
    static constexpr double pollInterval = 0.1;
    static constexpr double followInterval = 0.1;

    static constexpr std::string_view modeKey = "auto.mode";
    static constexpr std::string_view rateKey = "auto.rate";
    static constexpr std::string_view lockKey = "auto.lock";
    static constexpr std::string_view probKey = "auto.prob";
    static constexpr std::string_view syncKey = "auto.sync";
    static constexpr std::string_view divisionKey = "auto.division";
    static constexpr std::string_view moveDepthKey = "auto.movedepth";
    static constexpr std::string_view followHostKey = "auto.followHost";

    // What the facade found before it builds the driver.
    struct Setup {
        std::shared_ptr<OrvaneKit::OrvaneEngine> engine;
        std::shared_ptr<OrvaneKit::OrvanePatch> patch; // the restored patch
        OrvaneKit::AutoConfig seedConfig;
        bool hosted = false;            // running inside a plug-in host
        bool engineAutoEnabled = false; // the engine's player was already running
        // The standard preferences; null means foundation's standard suite.
        std::shared_ptr<foundation::PreferenceSuite> preferences;
    };

    // Builds the driver and brings the engine in line: pushes the whole configuration and the note
    // tables, attaches to a player that kept running in the engine, and arms the follower when it
    // should follow. The facade assigns the seed's movement depth afterwards.
    static std::shared_ptr<AutoPlayerDriver> make(Setup setup);

    ~AutoPlayerDriver();
    AutoPlayerDriver(const AutoPlayerDriver&) = delete;
    AutoPlayerDriver& operator=(const AutoPlayerDriver&) = delete;

    // ---- published state ----
    bool isOn() const { return isOn_.get(); }
    const OrvaneKit::AutoConfig& config() const { return config_.get(); }
    // Every assignment, of an equal value too, persists the configuration and pushes all of it.
    void setConfig(OrvaneKit::AutoConfig config);
    Date lastStepDate() const { return lastStepDate_.get(); }
    std::uint32_t registerSnapshot() const { return registerSnapshot_.get(); }
    std::uint32_t driftSnapshot() const { return driftSnapshot_.get(); }
    bool movementOn() const { return movementOn_.get(); }
    // Switches the engine's movement (breathe) on or off, on every assignment.
    void setMovementOn(bool on);
    float movementDepth() const { return movementDepth_.get(); }
    // Stores "auto.movedepth" and sets the engine's movement, on every assignment.
    void setMovementDepth(float depth);
    bool followsHostTransport() const { return followsHostTransport_.get(); }
    // A change is stored in "auto.followHost", forgets the last host state and re-arms the follower.
    void setFollowsHostTransport(bool follows);

    using BoolCallback = std::function<void(const bool&)>;
    [[nodiscard]] foundation::Subscription subscribeIsOn(BoolCallback cb,
                                                         foundation::SubscribeOptions o = {}) {
        return isOn_.subscribe(std::move(cb), o);
    }
    [[nodiscard]] foundation::Subscription
    subscribeConfig(std::function<void(const OrvaneKit::AutoConfig&)> cb,
                    foundation::SubscribeOptions o = {}) {
        return config_.subscribe(std::move(cb), o);
    }
    [[nodiscard]] foundation::Subscription subscribeLastStepDate(std::function<void(const Date&)> cb,
                                                                 foundation::SubscribeOptions o = {}) {
        return lastStepDate_.subscribe(std::move(cb), o);
    }
    [[nodiscard]] foundation::Subscription
    subscribeRegisterSnapshot(std::function<void(const std::uint32_t&)> cb,
                              foundation::SubscribeOptions o = {}) {
        return registerSnapshot_.subscribe(std::move(cb), o);
    }
    [[nodiscard]] foundation::Subscription
    subscribeDriftSnapshot(std::function<void(const std::uint32_t&)> cb,
                           foundation::SubscribeOptions o = {}) {
        return driftSnapshot_.subscribe(std::move(cb), o);
    }
    [[nodiscard]] foundation::Subscription subscribeMovementOn(BoolCallback cb,
                                                               foundation::SubscribeOptions o = {}) {
        return movementOn_.subscribe(std::move(cb), o);
    }
    [[nodiscard]] foundation::Subscription subscribeMovementDepth(std::function<void(const float&)> cb,
                                                                  foundation::SubscribeOptions o = {}) {
        return movementDepth_.subscribe(std::move(cb), o);
    }
    [[nodiscard]] foundation::Subscription
    subscribeFollowsHostTransport(BoolCallback cb, foundation::SubscribeOptions o = {}) {
        return followsHostTransport_.subscribe(std::move(cb), o);
    }

    // ---- plain state ----
    // True inside a plug-in host: the follower may run and the panels read the engine's tempo.
    bool hasLiveHostTempo() const { return hasLiveHostTempo_; }
    OrvaneKit::GlissScale scale() const { return scale_; }
    // The ribbon's scale control sets it, then calls pushNoteTable().
    void setScale(OrvaneKit::GlissScale scale) { scale_ = scale; }
    std::int64_t baseNote() const { return baseNote_; }
    void setBaseNote(std::int64_t note) { baseNote_ = note; }
    // The tuning model's hook: true when it pushed its own microtonal tables instead.
    using MicrotonalPush = std::function<bool()>;
    const MicrotonalPush& microtonalPush() const { return microtonalPush_; }
    void setMicrotonalPush(MicrotonalPush hook) { microtonalPush_ = std::move(hook); }

    OrvaneKit::OrvaneEngine& engine() const { return *engine_; }
    const std::shared_ptr<OrvaneKit::OrvaneEngine>& sharedEngine() const { return engine_; }
    OrvaneKit::OrvanePatch& patch() const { return *patch_; }
    const OrvaneKit::CustomScaleStore& customScales() const { return customScales_; }
    const std::shared_ptr<foundation::PreferenceSuite>& preferences() const { return preferences_; }

    bool pollTimerArmed() const { return pollTimer_.active(); }
    std::uint32_t lastSeenStepCount() const { return lastSeenStepCount_; }
    bool followTimerArmed() const { return followTimer_.active(); }
    std::optional<bool> lastHostRunning() const { return lastHostRunning_; }

    // ---- actions ----
    // Marks the driver on, switches the engine's player on and starts the step poll; nothing when on.
    void start();
    // Marks the driver off, switches the engine's player off and ends the poll, whatever the state.
    void stop();
    // The layer table, then the player's table unless the microtonal hook pushed its own.
    void pushNoteTable();
    // The layer voice's table over three octaves.
    void pushLayerNoteTable();
    // A new random seed for the sequencer: the time in whole microseconds since 1970.
    void reseed();
    // Every configuration field in the engine's fixed order, then the note tables.
    void pushAllConfig();
    // (Re)arms the 0.1 s step poll.
    void startPolling();
    // (Re)arms the 0.1 s host-transport follower when following inside a host, else disarms it.
    void updateFollowTimer();

    // The six configuration keys of the standard preferences, in a fixed order. Visible at once, the
    // file written behind (a fader drag assigns the configuration at every step).
    static void persist(const OrvaneKit::AutoConfig& config, foundation::PreferenceSuite& preferences);
    // The engine's numbering of the modes.
    static std::int32_t modeCode(const OrvaneKit::AutoMode& mode);
    // The MIDI notes of every degree of the grid plus the root one span above, clamped to 0..127.
    std::vector<std::uint8_t> noteTable(std::int64_t spanOctaves) const;

private:
    explicit AutoPlayerDriver(Setup setup);
    void configChanged(const OrvaneKit::AutoConfig& previous);
    void pollTick();
    void followTick();
    void pushBreathe();

    foundation::Published<bool> isOn_{this, false};
    foundation::Published<OrvaneKit::AutoConfig> config_;
    foundation::Published<Date> lastStepDate_{this, distantPast()};
    foundation::Published<std::uint32_t> registerSnapshot_{this, 0};
    foundation::Published<std::uint32_t> driftSnapshot_{this, 0};
    bool hasLiveHostTempo_ = false;
    OrvaneKit::GlissScale scale_ = OrvaneKit::GlissScale::dorian;
    std::int64_t baseNote_ = 48;
    MicrotonalPush microtonalPush_;
    foundation::Published<bool> movementOn_{this, false};
    foundation::Published<float> movementDepth_{this, 0.25f};
    std::shared_ptr<OrvaneKit::OrvaneEngine> engine_;
    std::shared_ptr<OrvaneKit::OrvanePatch> patch_;
    std::shared_ptr<foundation::PreferenceSuite> preferences_;
    OrvaneKit::CustomScaleStore customScales_;
    foundation::Timer pollTimer_;
    std::uint32_t lastSeenStepCount_ = 0;
    foundation::Timer followTimer_;
    std::optional<bool> lastHostRunning_;
    foundation::Published<bool> followsHostTransport_;
};

} // namespace MirelumeApp
