#pragma once
// The one object every editor view reads and changes the sound through. It adopts the plug-in's
// engine handle, owns the live patch, routes every patch change to the host, the engine or the
// plug-in's shadows (one host bracket per parameter per pointer gesture), takes host automation
// back into the patch without sending it out again, hands the patch document to the plug-in, and
// keeps presets, modulation slots, tuning and the auto-player in step.
//
// Main thread only. Made with `make` (shared ownership), because every subscription, timer job
// and companion closure holds it weakly and does nothing once it is gone. After `detachPlugin` no
// path hands the plug-in pointer to the port any more; the port then gets a null plug-in, as the
// flat functions would.
#include "model/AutoPlayerDriver.h"
#include "model/DesktopControlObjects.h"
#include "model/MidiLearnSession.h"
#include "model/ModTelemetryPoll.h"
#include "model/QvEditorPrefs.h"
#include "model/QvEnvHooks.h"
#include "model/QvParamField.h"
#include "model/QvParamRouter.h"
#include "model/QvPatchSnapshotBox.h"
#include "model/QvPluginPort.h"
#include "model/TuningModel.h"
#include "modulation/model/QvModOverlayState.h"
#include "visualizers/VizFrameInput.h"

#include <OrvaneKit/AutoConfig.h>
#include <OrvaneKit/OrvaneEngine.h>
#include <OrvaneKit/OrvaneModSlot.h>
#include <OrvaneKit/OrvaneModTarget.h>
#include <OrvaneKit/OrvanePatch.h>
#include <OrvaneKit/OrvanePresetParams.h>

#include <foundation/MainQueue.h>
#include <foundation/PreferenceSuite.h>
#include <foundation/Published.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace MirelumeApp {

class QvEngineFacade final : public foundation::ObservableObject,
                             public std::enable_shared_from_this<QvEngineFacade> {
public:
    // Plain range (minimum, maximum) and plain default of a host parameter.
    using RangeFn = std::function<std::pair<double, double>(int index)>;
    using DefaultFn = std::function<double(int index)>;

    // Where the facade's outside world is. Tests give their own suites; null suites mean the
    // editor suite and the standard preferences.
    struct Services {
        QvPluginPort* port = nullptr; // required; outlives the facade
        std::shared_ptr<foundation::PreferenceSuite> editorPrefs;
        std::shared_ptr<foundation::PreferenceSuite> standardPrefs;
        // Completes the developer switches' setup before they start: the editor's shell gives the
        // control kit's probe sink and geometry dump (the model knows neither), tests their own
        // environment and output. None: the process environment and no control-kit lines.
        std::function<void(QvEnvHooksSetup& setup)> envHooks;
    };

    static constexpr double kScrollDebounceSeconds = 0.25;
    static constexpr double kGestureWatchdogSeconds = 60.0;
    static constexpr int kModSlotCount = 8;
    // Editor documents handed to the plug-in are 1 to this many bytes.
    static constexpr std::size_t kMaxEditorDocumentBytes = 1048576;

    static std::shared_ptr<QvEngineFacade> make(OrvaneKit::EngineHandle handle, void* plugin,
                                                std::shared_ptr<QvParamStore> store, double sampleRate,
                                                std::int64_t maxBlockSize, RangeFn range,
                                                DefaultFn parameterDefault, Services services);
    ~QvEngineFacade();
    QvEngineFacade(const QvEngineFacade&) = delete;
    QvEngineFacade& operator=(const QvEngineFacade&) = delete;

    // ---- owned parts ----
    OrvaneKit::OrvaneEngine& engine() const { return *engine_; }
    OrvaneKit::EngineHandle handle() const { return handle_; }
    OrvaneKit::OrvanePatch& patch() const { return *patch_; }
    const std::shared_ptr<QvPatchSnapshotBox>& snapshot() const { return snapshot_; }
    AutoPlayerDriver& autoDriver() const { return *autoDriver_; }
    const std::shared_ptr<MovementValuesBox>& modValuesBox() const { return modValuesBox_; }
    ModTelemetryPoll& modPoll() const { return *modPoll_; }
    TuningModel& tuningModel() const { return *tuningModel_; }
    QvParamRouter& router() const { return *router_; }
    QvParamStore& store() const { return *store_; }
    const OrvaneKit::OrvanePresetParams& lastParams() const { return lastParams_; }
    const std::shared_ptr<foundation::PreferenceSuite>& standardPrefs() const { return standardPrefs_; }

    // ---- lazily made companions ----
    const std::shared_ptr<VizVocalLink>& vocalLink();
    MidiLearnSession& midiLearn();
    const std::shared_ptr<DesktopParamDefaults>& paramDefaults();
    const std::shared_ptr<DesktopControlGestureRelay>& gestureRelay();
    const std::shared_ptr<DesktopModBridge>& modBridge();
    // The built-in passage table of the voice panel; without one a chosen passage sends nothing.
    using PassageTable = std::function<std::optional<std::string>(std::int64_t index)>;
    void setPassageTable(PassageTable table) { passageTable_ = std::move(table); }

    // ---- published state ----
    foundation::Published<std::int64_t> loadToken{this, 0};
    foundation::Published<std::int64_t> modRevision{this, 0};
    foundation::Published<std::int64_t> modEditRequest{this, 0};
    foundation::Published<QvModOverlayState> modOverlayState{this, {}};
    foundation::Published<std::optional<std::string>> hostRestoredPresetName{this, std::nullopt};

    bool freeze() const { return freeze_.get(); }
    void setFreeze(bool on);
    OrvaneKit::OrvaneEngine::DelayTimeChangeMode delayTimeChangeMode() const {
        return delayTimeChangeMode_.get();
    }
    void setDelayTimeChangeMode(OrvaneKit::OrvaneEngine::DelayTimeChangeMode mode);
    float toResonatorSend() const { return toResonatorSend_.get(); }
    void setToResonatorSend(float send);
    float toParticlesSend() const { return toParticlesSend_.get(); }
    void setToParticlesSend(float send);
    float particlesResonatorSend() const { return particlesResonatorSend_.get(); }
    void setParticlesResonatorSend(float send);

    [[nodiscard]] foundation::Subscription subscribeFreeze(std::function<void(const bool&)> cb,
                                                           foundation::SubscribeOptions o = {}) {
        return freeze_.subscribe(std::move(cb), o);
    }
    [[nodiscard]] foundation::Subscription
    subscribeDelayTimeChangeMode(std::function<void(const OrvaneKit::OrvaneEngine::DelayTimeChangeMode&)> cb,
                                 foundation::SubscribeOptions o = {}) {
        return delayTimeChangeMode_.subscribe(std::move(cb), o);
    }
    [[nodiscard]] foundation::Subscription subscribeToResonatorSend(std::function<void(const float&)> cb,
                                                                    foundation::SubscribeOptions o = {}) {
        return toResonatorSend_.subscribe(std::move(cb), o);
    }
    [[nodiscard]] foundation::Subscription subscribeToParticlesSend(std::function<void(const float&)> cb,
                                                                    foundation::SubscribeOptions o = {}) {
        return toParticlesSend_.subscribe(std::move(cb), o);
    }
    [[nodiscard]] foundation::Subscription
    subscribeParticlesResonatorSend(std::function<void(const float&)> cb,
                                    foundation::SubscribeOptions o = {}) {
        return particlesResonatorSend_.subscribe(std::move(cb), o);
    }

    // ---- plain state ----
    void* attachedPlugin() const { return attachedPlugin_; }
    bool isHostedFormat() const { return isHostedFormat_; }
    bool pluginDetached() const { return pluginDetached_; }
    // Whether the plug-in answers the MIDI controllers its host sends (always in the application).
    // Setting it, in the hosted edition and only when it differs from the live flag, announces
    // the change first, then sets the flag and stores it for later instances.
    bool pluginMidiCcEnabled();
    void setPluginMidiCcEnabled(bool on);
    bool reseedScheduled() const { return reseedScheduled_; }
    bool reseedPending() const { return reseedPending_; }
    int dragDepth() const { return dragDepth_; }
    bool scrollDebouncePending() const { return scrollDebounce_.active(); }
    bool gestureWatchdogArmed() const { return gestureWatchdog_.active(); }
    const OrvaneKit::AutoConfig& lastAutoConfig() const { return lastAutoConfig_; }
    bool applyingHostAuto() const { return applyingHostAuto_; }
    bool suppressAutoPersist() const { return suppressAutoPersist_; }
    void setSuppressAutoPersist(bool on) { suppressAutoPersist_ = on; }
    const std::array<std::optional<OrvaneKit::OrvaneModSlot::Kind>, kModSlotCount>&
    rememberedModKind() const {
        return rememberedModKind_;
    }
    // Forgets the kind each modulation slot had before it was switched off (a new sound came in).
    void forgetRememberedModKinds() { rememberedModKind_.fill(std::nullopt); }
    // The port the facade reaches the plug-in through.
    QvPluginPort& port() const { return port_; }
    // Editor documents refused for their size (the first refusal also writes one line).
    int oversizedDocumentSkips() const { return oversizedDocumentSkips_; }

    // The developer switches started at construction (none before `make` returns).
    QvEnvHooks* envHooks() const { return envHooks_.get(); }
    // The engine read-back line of the self-test.
    std::string readbackLine() const;
    // The scripted auto-play: the arpeggio up in eighths, movement at half depth, the player on.
    void startScriptedAutoPlay();

    // The visualizer's patch snapshot, rebuilt from the patch.
    void refreshSnapshot();

    // ---- edits going out ----
    void diffAndPush();
    // Ends any gesture at once (the root view going away).
    void closePointerGestureScope();
    // The routing self-test's gestures: the scope handling without timers.
    void simulateGestureOpen();
    void simulateGestureClose();

    // ---- host echoes, reseeding, the editor document ----
    void applyHostValue(int index, double normalized);
    void scheduleReseed();
    void reseedFromHostRestoredState();
    void applyMidiCcEngineTarget(std::int32_t target, float value);
    void publishEditorSnapshot();
    void persistEditorState();
    // The editor document the plug-in kept, decoded; none without a plug-in or a usable document.
    static std::optional<OrvaneKit::OrvanePresetParams> restoredEditorParams(QvPluginPort& port,
                                                                             void* plugin);
    void detachPlugin();
    // The live document for the plug-in's pull: its length, 0 when it does not fit, -1 off the main
    // thread (the patch is then not touched) or when it cannot be encoded.
    int pullLiveEditorStateInto(std::uint8_t* dst, int capacity);

    // ---- presets, modulation, tuning, auto-player ----
    void loadPreset(OrvaneKit::OrvanePresetParams params);
    void loadFactoryPreset(int index);
    void setModSlot(int index, OrvaneKit::OrvaneModSlot slot);
    void setModSlotEnabled(int index, bool enabled);
    void toggleModRoute(OrvaneKit::OrvaneModTarget target, int slot);
    void removeAllModRoutes(OrvaneKit::OrvaneModTarget onto);
    void requestModEdit(int slot);
    void syncTuningToPatch();
    void writeAutoHostParams(const OrvaneKit::AutoConfig& from, const OrvaneKit::AutoConfig& to,
                             const std::optional<std::vector<int>>& onlyIndices = std::nullopt);
    void applyHostAuto(int index, double plain);
    void reseedAutoFromPlugin();

    // Writes the plug-in's current plain value of a host-routed field into `params` (rounded for
    // the integer fields); a value that is not finite leaves the field as it is.
    static void writeHostValue(QvParamField field, double plain, OrvaneKit::OrvanePresetParams& params);
    // Fields the facade rounds when the host writes them.
    static bool isIntegerHostField(QvParamField field);
    // Halves away from zero, as the host steps its integer parameters; saturated at the 64-bit
    // range (a NaN gives 0), so no value reaches an undefined conversion.
    static std::int64_t roundHalfAway(double value);

private:
    struct Passkey {};

public:
    QvEngineFacade(Passkey, OrvaneKit::EngineHandle handle, void* plugin, std::shared_ptr<QvParamStore> store,
                   double sampleRate, std::int64_t maxBlockSize, RangeFn range, DefaultFn parameterDefault,
                   Services services);

private:
    // Construction steps that need the shared owner (subscriptions holding the facade weakly).
    void subscribe();
    void startEnvHooks();

    // The plug-in for a port call: none once detached.
    void* plugin() const { return pluginDetached_ ? nullptr : attachedPlugin_; }
    double normalized(int index, double plain) const;
    double plainOf(int index, double normalized) const;

    // Gesture scopes.
    void openScope();
    void armWatchdog();
    void scheduleScopeClose();
    void runPendingReseed();
    void watchdogFired();
    void scrollDebounceFired();

    void reassertClockQuantised(QvParamField field, const QvRoutedValue& value);
    bool matchesPatch(QvParamField field, const QvRoutedValue& hostValue) const;
    void configSink(const OrvaneKit::AutoConfig& config);
    void movementDepthSink(float depth);
    void writeSlot(int index, OrvaneKit::OrvaneModSlot slot);
    // Encoded patch document, or none when encoding fails or the document is too large.
    std::optional<std::string> editorDocument();
    void pushSendsFromPlugin();

    // A one-shot timer on the main queue that calls `member` while the facade lives.
    foundation::Timer oneShot(double seconds, void (QvEngineFacade::*member)());

    QvPluginPort& port_;
    std::shared_ptr<foundation::PreferenceSuite> editorPrefs_;
    std::shared_ptr<foundation::PreferenceSuite> standardPrefs_;

    std::shared_ptr<OrvaneKit::OrvaneEngine> engine_;
    OrvaneKit::EngineHandle handle_;
    std::shared_ptr<OrvaneKit::OrvanePatch> patch_;
    std::shared_ptr<QvPatchSnapshotBox> snapshot_;
    std::shared_ptr<VizVocalLink> vocalLink_;
    std::shared_ptr<AutoPlayerDriver> autoDriver_;
    std::shared_ptr<MovementValuesBox> modValuesBox_;
    std::unique_ptr<ModTelemetryPoll> modPoll_;
    std::shared_ptr<TuningModel> tuningModel_;
    foundation::Published<bool> freeze_{this, false};
    std::unique_ptr<MidiLearnSession> midiLearn_;
    foundation::Published<OrvaneKit::OrvaneEngine::DelayTimeChangeMode> delayTimeChangeMode_{
        this, OrvaneKit::OrvaneEngine::DelayTimeChangeMode::fade};
    foundation::Published<float> toResonatorSend_{this, 0.0f};
    foundation::Published<float> toParticlesSend_{this, 0.0f};
    foundation::Published<float> particlesResonatorSend_{this, 1.0f};
    void* attachedPlugin_;
    bool isHostedFormat_ = false;
    bool pluginDetached_ = false;
    std::shared_ptr<QvParamStore> store_;
    std::unique_ptr<QvParamRouter> router_;
    RangeFn range_;
    OrvaneKit::OrvanePresetParams lastParams_;
    std::vector<foundation::Subscription> bag_;
    bool reseedScheduled_ = false;
    bool reseedPending_ = false;
    int dragDepth_ = 0;
    foundation::Timer scrollDebounce_;
    foundation::Timer gestureWatchdog_;
    std::shared_ptr<DesktopParamDefaults> paramDefaults_;
    DefaultFn parameterDefault_;
    std::shared_ptr<DesktopControlGestureRelay> gestureRelay_;
    OrvaneKit::AutoConfig lastAutoConfig_;
    bool applyingHostAuto_ = false;
    foundation::Timer perfProbe_;
    bool suppressAutoPersist_ = false;
    foundation::Timer ctlGeoTimer_;
    std::array<std::optional<OrvaneKit::OrvaneModSlot::Kind>, kModSlotCount> rememberedModKind_{};
    std::shared_ptr<DesktopModBridge> modBridge_;

    PassageTable passageTable_;
    int oversizedDocumentSkips_ = 0;
    bool seedFromSuite_ = false;

    std::function<void(QvEnvHooksSetup&)> envHooksSetup_;
    // The self-test's view of the facade, owned here so that it goes with the facade.
    std::shared_ptr<QvDriveTarget> driveTarget_;
    // Last: it goes first, ending every developer timer before the members they read.
    std::unique_ptr<QvEnvHooks> envHooks_;
};

} // namespace MirelumeApp
