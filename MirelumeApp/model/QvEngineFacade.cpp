// The facade's construction, its published members with effects, the lazy companions and the
// visualizer snapshot.
#include "model/QvEngineFacade.h"
#include "model/QvFacadeEdition.h"

#include "model/QvAutoInstanceState.h"
#include "model/QvInstanceAutoSeed.h"
#include "model/QvRouteLog.h"

#include <OrvaneKit/EnumSupport.h>
#include <OrvaneKit/GlissScale.h>

#include <orvane.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace MirelumeApp {

using OrvaneKit::AutoConfig;
using OrvaneKit::OrvanePresetParams;

namespace {

// The sound the editor starts from when the plug-in kept no editor document. The application
// starts in layer mode 0; an edition with its own last step (the effect keeps the patch's 1)
// replaces that step.
OrvanePresetParams startingDefaults() {
    OrvanePresetParams p;
    p.resonatorLevel = 1.0f;
    p.droneLevel = 1.0f;
    p.motorSpeed = 0;
    p.motorRateHz.reset();
    p.headEnabled = {true, false, false};
    if (const QvFacadeEditionHooks* edition = facadeEditionHooks(); edition && edition->finishStartingPatch)
        edition->finishStartingPatch(p);
    else
        p.parallelMode = 0;
    return p;
}

// The configuration the host's current auto-player parameters describe: each parameter applied
// in turn to the default configuration, so a value that cannot be read keeps the default.
AutoConfig hostAutoConfig(QvPluginPort& port, void* plugin) {
    AutoConfig config;
    for (const int index : QvAutoInstanceState::hostParamIndices) {
        const double plain = port.getParamValue(plugin, static_cast<unsigned>(index));
        if (auto next = QvAutoInstanceState::applying(index, plain, config)) config = std::move(*next);
    }
    return config;
}

} // namespace

std::shared_ptr<QvEngineFacade> QvEngineFacade::make(OrvaneKit::EngineHandle handle, void* plugin,
                                                     std::shared_ptr<QvParamStore> store, double sampleRate,
                                                     std::int64_t maxBlockSize, RangeFn range,
                                                     DefaultFn parameterDefault, Services services) {
    auto facade = std::make_shared<QvEngineFacade>(Passkey{}, handle, plugin, std::move(store), sampleRate,
                                                   maxBlockSize, std::move(range),
                                                   std::move(parameterDefault), std::move(services));
    facade->subscribe();
    facade->startEnvHooks();
    return facade;
}

QvEngineFacade::QvEngineFacade(Passkey, OrvaneKit::EngineHandle handle, void* plugin,
                               std::shared_ptr<QvParamStore> store, double sampleRate,
                               std::int64_t maxBlockSize, RangeFn range, DefaultFn parameterDefault,
                               Services services)
    : port_(*services.port),
      editorPrefs_(services.editorPrefs ? std::move(services.editorPrefs) : QvEditorPrefs::defaults()),
      standardPrefs_(services.standardPrefs ? std::move(services.standardPrefs)
                                            : foundation::PreferenceSuite::standard()),
      handle_(handle), snapshot_(std::make_shared<QvPatchSnapshotBox>()),
      modValuesBox_(std::make_shared<MovementValuesBox>()), attachedPlugin_(plugin), store_(std::move(store)),
      range_(std::move(range)), parameterDefault_(std::move(parameterDefault)),
      envHooksSetup_(std::move(services.envHooks)) {
    // Step 2: the edition.
    isHostedFormat_ = port_.isHostedFormat(plugin);
    if (!store_) store_ = std::make_shared<QvParamStore>();

    // Step 3: the kit wrapper adopts the handle and never frees it.
    engine_ = std::make_shared<OrvaneKit::OrvaneEngine>(OrvaneKit::OrvaneEngine::adopting, handle, sampleRate,
                                                        maxBlockSize);

    // Step 4: the delay's time-change mode from the preference.
    const auto mode = QvEditorPrefs::delayTimeChangeMode(*editorPrefs_);
    delayTimeChangeMode_.set(mode);
    if (engine_->delayTimeChangeMode() != mode) engine_->setDelayTimeChangeMode(mode);

    // Steps 5 and 6: the document the plug-in kept, else the defaults; the exciter mode is always
    // the plug-in's, which its audio block already plays.
    const std::optional<OrvanePresetParams> restored = restoredEditorParams(port_, plugin);
    OrvanePresetParams starting = restored.value_or(startingDefaults());
    starting.exciterMode = port_.getExciterModeShadow(plugin);
    // Without a document the plug-in never pushed an editor patch into its engine, which plays the
    // plug-in's own parameter values (the effect edition starts without bloom): the fields the host
    // carries start from them, so the controls show what sounds and the first host report of each
    // value is the editor's own.
    if (!restored && plugin)
        for (const QvParamField field : automatableFields())
            if (const auto index = paramIndex(field))
                writeHostValue(field, port_.getParamValue(plugin, static_cast<unsigned>(*index)), starting);

    // Step 7: a document without tuning of its own takes the application's.
    if (!starting.hasHostTuningState) {
        starting.tuningBankName = QvTuningPrefs::bank(*editorPrefs_);
        starting.tuningCustomSclName = QvTuningPrefs::customName(*editorPrefs_);
        starting.tuningCustomSclText = QvTuningPrefs::customText(*editorPrefs_);
        starting.tuningRefA4 = QvTuningPrefs::refA4(*editorPrefs_);
        starting.hasHostTuningState = true;
    }

    // Step 8.
    patch_ = std::make_shared<OrvaneKit::OrvanePatch>(starting);
    lastParams_ = starting;

    // Steps 9 to 11: the auto-player, from the instance's seed (the driver takes its scale and key
    // from the patch, an unknown scale giving dorian).
    const QvInstanceAutoSeed seed = instanceAutoSeed(&port_, plugin, *editorPrefs_);
    seedFromSuite_ = seed.fromSuite;
    AutoPlayerDriver::Setup setup;
    setup.engine = engine_;
    setup.patch = patch_;
    setup.seedConfig = seed.config;
    setup.hosted = isHostedFormat_;
    setup.engineAutoEnabled = orve_auto_get_enabled(handle) != 0;
    setup.preferences = standardPrefs_;
    autoDriver_ = AutoPlayerDriver::make(std::move(setup));
    if (const auto stored = standardPrefs_->real(AutoPlayerDriver::moveDepthKey); stored && *stored > 0.0)
        autoDriver_->setMovementDepth(static_cast<float>(std::min(*stored, 1.0)));

    // Step 12: the poll, started by the root view.
    modPoll_ = std::make_unique<ModTelemetryPoll>(*engine_, modValuesBox_, 15.0);

    // Step 13.
    autoDriver_->setMovementDepth(seed.movementDepth);
    lastAutoConfig_ = seed.config;

    // Step 14.
    TuningModel::Services tuningServices;
    tuningServices.preferences = standardPrefs_;
    tuningModel_ = TuningModel::make(engine_, autoDriver_, {}, &starting, std::move(tuningServices));

    // Step 15: the router, normalising on the host's ranges.
    router_ = std::make_unique<QvParamRouter>(
        *store_, *engine_,
        [range = range_](int index, float value) {
            if (!range) return 0.0;
            const auto [minimum, maximum] = range(index);
            return normalizeOnRange(value, minimum, maximum);
        },
        port_, plugin, *patch_);

    // Step 16: the plug-in's shadows.
    port_.setExciterModeShadow(plugin, static_cast<int>(starting.exciterMode));
    port_.setExciterSlotBKindShadow(plugin, static_cast<int>(starting.exciterSlotBKind));
    port_.setExciterSlotAKindShadow(plugin, static_cast<int>(starting.exciterSlotAKind));

    // Step 17: freeze from the engine, sends from the plug-in, through the setters.
    setFreeze(orve_get_cloud_freeze(handle));
    pushSendsFromPlugin();

    // Step 18.
    refreshSnapshot();

    // Step 19: a plug-in seeded from the application's preferences brings the host's Turing
    // parameters in line with the seed.
    if (plugin && seed.fromSuite) {
        writeAutoHostParams(
            hostAutoConfig(port_, plugin), seed.config,
            std::vector<int>{QvAutoInstanceState::turingLengthIndex, QvAutoInstanceState::turingLockIndex,
                             QvAutoInstanceState::turingGateLockIndex, QvAutoInstanceState::turingRangeIndex,
                             QvAutoInstanceState::turingDensityIndex});
    }
}

QvEngineFacade::~QvEngineFacade() {
    // The timers would stop with their members; stopping them first keeps any job that is already
    // queued from finding a half-destroyed facade.
    if (envHooks_) envHooks_->invalidate();
    perfProbe_.cancel();
    ctlGeoTimer_.cancel();
    scrollDebounce_.cancel();
    gestureWatchdog_.cancel();
    bag_.clear();
    // The store's hook holds the facade weakly and finds nothing from now on; it is left in place,
    // since a newer facade on the same store may have set its own.
}

void QvEngineFacade::subscribe() {
    const std::weak_ptr<QvEngineFacade> weak = weak_from_this();

    // 1. Every patch publication, on a later turn of the main queue.
    foundation::SubscribeOptions later;
    later.nextTurn = true;
    bag_.push_back(patch_->params.subscribe(
        [weak](const OrvanePresetParams&) {
            if (auto self = weak.lock()) {
                self->diffAndPush();
                self->publishEditorSnapshot();
            }
        },
        later));

    // 2. The document once, now.
    publishEditorSnapshot();

    // 3. The tuning model's three published values, their current values dropped.
    foundation::SubscribeOptions changesOnly;
    changesOnly.dropFirst = 1;
    auto tuningChanged = [weak](const auto&) {
        if (auto self = weak.lock()) self->syncTuningToPatch();
    };
    bag_.push_back(tuningModel_->referenceA4.subscribe(tuningChanged, changesOnly));
    bag_.push_back(tuningModel_->selectedIndex.subscribe(tuningChanged, changesOnly));
    bag_.push_back(tuningModel_->customScaleName.subscribe(tuningChanged, changesOnly));

    // 4 and 5. The auto-player's configuration and movement depth.
    bag_.push_back(autoDriver_->subscribeConfig(
        [weak](const AutoConfig& config) {
            if (auto self = weak.lock()) self->configSink(config);
        },
        changesOnly));
    bag_.push_back(autoDriver_->subscribeMovementDepth(
        [weak](const float& depth) {
            if (auto self = weak.lock()) self->movementDepthSink(depth);
        },
        changesOnly));

    // 6. Host changes the store lets through.
    store_->setHostChangeHook([weak](int index, double value) {
        if (auto self = weak.lock()) self->applyHostValue(index, value);
    });
}

// ---- published members with effects ----

void QvEngineFacade::setFreeze(bool on) {
    const bool old = freeze_.get();
    freeze_.set(on);
    if (on != old) {
        engine_->setCloudFreeze(on);
        refreshSnapshot();
    }
}

void QvEngineFacade::setDelayTimeChangeMode(OrvaneKit::OrvaneEngine::DelayTimeChangeMode mode) {
    const auto old = delayTimeChangeMode_.get();
    delayTimeChangeMode_.set(mode);
    if (mode != old) {
        engine_->setDelayTimeChangeMode(mode);
        QvEditorPrefs::setDelayTimeChangeMode(mode, *editorPrefs_);
    }
}

void QvEngineFacade::setToResonatorSend(float send) {
    const float old = toResonatorSend_.get();
    toResonatorSend_.set(send);
    if (send != old) port_.setToResonatorSend(plugin(), send);
}

void QvEngineFacade::setToParticlesSend(float send) {
    const float old = toParticlesSend_.get();
    toParticlesSend_.set(send);
    if (send != old) port_.setToParticlesSend(plugin(), send);
}

void QvEngineFacade::setParticlesResonatorSend(float send) {
    const float old = particlesResonatorSend_.get();
    particlesResonatorSend_.set(send);
    if (send != old) port_.setParticlesResonatorSend(plugin(), send);
}

void QvEngineFacade::pushSendsFromPlugin() {
    setToResonatorSend(port_.getToResonatorSend(plugin()));
    setToParticlesSend(port_.getToParticlesSend(plugin()));
    setParticlesResonatorSend(port_.getParticlesResonatorSend(plugin()));
}

// ---- host ranges ----

double QvEngineFacade::normalized(int index, double plain) const {
    if (!range_) return 0.0;
    const auto [minimum, maximum] = range_(index);
    if (!(maximum > minimum)) return 0.0;
    const double n = (plain - minimum) / (maximum - minimum);
    return std::isfinite(n) ? std::clamp(n, 0.0, 1.0) : 0.0;
}

double QvEngineFacade::plainOf(int index, double value) const {
    if (!range_) return value;
    const auto [minimum, maximum] = range_(index);
    return minimum + value * (maximum - minimum);
}

// ---- lazy companions ----

const std::shared_ptr<VizVocalLink>& QvEngineFacade::vocalLink() {
    if (!vocalLink_) {
        auto link = std::make_shared<VizVocalLink>();
        std::random_device seed;
        std::mt19937 generator(seed());
        link->passage = std::uniform_int_distribution<std::int64_t>(0, 369)(generator);
        link->onBoardChose = [weak = weak_from_this()](std::int64_t index) {
            auto self = weak.lock();
            if (!self || index < 0 || index > 369) return;
            // Only while sung words are on, and only with a passage table to take the text from.
            if (self->engine_->vocalWords().empty() || !self->passageTable_) return;
            if (auto text = self->passageTable_(index)) self->engine_->setVocalWords(*text);
        };
        vocalLink_ = std::move(link);
    }
    return vocalLink_;
}

MidiLearnSession& QvEngineFacade::midiLearn() {
    if (!midiLearn_) {
        midiLearn_ =
            std::make_unique<MidiLearnSession>(engine_, [prefs = editorPrefs_](const std::string& text) {
                QvEditorPrefs::setMidiCcOverrides(text, *prefs);
            });
    }
    return *midiLearn_;
}

const std::shared_ptr<DesktopParamDefaults>& QvEngineFacade::paramDefaults() {
    if (!paramDefaults_) {
        paramDefaults_ = std::make_shared<DesktopParamDefaults>();
        paramDefaults_->lookup =
            [weak = weak_from_this()](OrvaneKit::OrvaneParamAddress address) -> std::optional<float> {
            auto self = weak.lock();
            if (!self || !self->range_ || !self->parameterDefault_) return std::nullopt;
            const auto& table = indexByAddress();
            const auto found = table.find(address);
            if (found == table.end()) return std::nullopt;
            const auto [minimum, maximum] = self->range_(found->second);
            if (!(maximum > minimum)) return std::nullopt;
            const double n = (self->parameterDefault_(found->second) - minimum) / (maximum - minimum);
            if (!std::isfinite(n)) return std::nullopt;
            return static_cast<float>(std::clamp(n, 0.0, 1.0));
        };
    }
    return paramDefaults_;
}

const std::shared_ptr<DesktopControlGestureRelay>& QvEngineFacade::gestureRelay() {
    if (!gestureRelay_) {
        auto relay = std::make_shared<DesktopControlGestureRelay>();
        const std::weak_ptr<QvEngineFacade> weak = weak_from_this();
        relay->began = [weak] {
            auto self = weak.lock();
            if (!self) return;
            ++self->dragDepth_;
            self->scrollDebounce_.cancel();
            self->openScope();
            self->armWatchdog();
        };
        relay->ended = [weak] {
            auto self = weak.lock();
            if (!self) return;
            if (self->dragDepth_ >= 2) {
                --self->dragDepth_;
                return;
            }
            self->dragDepth_ = 0;
            if (self->scrollDebounce_.active()) return; // its timer closes the scope
            self->scheduleScopeClose();
        };
        relay->pulsed = [weak](DesktopControlPulse pulse) {
            auto self = weak.lock();
            if (!self) return;
            self->openScope();
            self->armWatchdog();
            if (self->dragDepth_ > 0) return; // the drag's end closes the scope
            if (pulse == DesktopControlPulse::discrete) {
                self->scheduleScopeClose();
                return;
            }
            self->scrollDebounce_ =
                self->oneShot(kScrollDebounceSeconds, &QvEngineFacade::scrollDebounceFired);
        };
        gestureRelay_ = std::move(relay);
    }
    return gestureRelay_;
}

const std::shared_ptr<DesktopModBridge>& QvEngineFacade::modBridge() {
    if (!modBridge_) {
        auto bridge = std::make_shared<DesktopModBridge>();
        const std::weak_ptr<QvEngineFacade> weak = weak_from_this();
        bridge->slots = [weak]() -> std::vector<OrvaneKit::OrvaneModSlot> {
            auto self = weak.lock();
            return self ? self->patch_->params.get().modSlots : std::vector<OrvaneKit::OrvaneModSlot>{};
        };
        bridge->toggle = [weak](OrvaneKit::OrvaneModTarget target, int slot) {
            if (auto self = weak.lock()) self->toggleModRoute(target, slot);
        };
        bridge->removeAll = [weak](OrvaneKit::OrvaneModTarget target) {
            if (auto self = weak.lock()) self->removeAllModRoutes(target);
        };
        bridge->edit = [weak](int slot) {
            if (auto self = weak.lock()) self->requestModEdit(slot);
        };
        modBridge_ = std::move(bridge);
    }
    return modBridge_;
}

// ---- the visualizer's snapshot ----

void QvEngineFacade::refreshSnapshot() {
    const OrvanePresetParams& p = patch_->params.get();
    VizPatchState state;
    state.resonatorModel = p.resonatorModel;
    state.structure = p.resonatorStructure;
    state.brightness = p.resonatorBrightness;
    state.damping = p.resonatorDamping;
    state.position = p.resonatorPosition;
    state.bloom = p.bloom;
    state.textureMix = p.textureMix;
    state.cloudSize = p.cloudSize;
    state.cloudDensity = p.cloudDensity;
    state.cloudTexture = p.cloudTexture;
    state.cloudSpread = p.cloudSpread;
    state.cloudFeedback = p.cloudFeedback;
    state.reverbMix = p.reverbMix;
    state.delayMix = p.delayMix;
    state.delayTime = p.delayTime;
    state.delayFeedback = p.delayFeedback;
    state.delayPingPong = p.delayPingPong;
    state.delayTone = p.delayTone;
    state.reverbSize = p.reverbSize;
    state.reverbDamping = p.reverbDamping;
    state.reverbShimmer = p.reverbShimmer;
    state.parallelMode = p.parallelMode;
    state.freeze = freeze_.get();
    state.exciterChain = VizExciterChain::fromParams(p);
    snapshot_->replace(std::move(state));
}

// ---- one-shot timers ----

foundation::Timer QvEngineFacade::oneShot(double seconds, void (QvEngineFacade::*member)()) {
    // A repeating timer that stops itself at its first firing: unlike a posted job it can be
    // cancelled, which the debounce and the watchdog need.
    return foundation::MainQueue::main().startTimer(seconds, [weak = weak_from_this(), member] {
        if (auto self = weak.lock()) (self.get()->*member)();
    });
}

} // namespace MirelumeApp
