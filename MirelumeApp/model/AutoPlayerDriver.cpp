/*
 * Drives the engine's auto player from a stored configuration and publishes its progress to views.
 * Configuration changes are saved and then pushed whole, together with note tables built from the
 * scale and base note. While the player is on, a poll timer reads the engine's step counter and
 * snapshots; a second timer can start and stop the player with the host's transport. Both timers
 * hold the driver weakly, so a shared pointer must own it before either starts, which is why make
 * does that work after construction.
 */
#include "model/AutoPlayerDriver.h"

#include "OrvaneKit/AutoDivision.h"
#include "OrvaneKit/AutoRateKnob.h"
#include "OrvaneKit/EnumSupport.h"
#include "OrvaneKit/GlissGrid.h"
#include "OrvaneKit/RidgeDensity.h"

#include "model/QvAutoInstanceState.h"
#include "model/QvAutoSeed.h"

#include <algorithm>
#include <cmath>

namespace MirelumeApp {

using OrvaneKit::AutoConfig;

namespace {

// Sent to the engine as 0..1; what is not a number at all is sent as 0.
float unitForEngine(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

// The layers' table keeps this span whatever octave count the configuration has.
constexpr std::int64_t kLayerSpanOctaves = 3;

} // namespace

std::shared_ptr<AutoPlayerDriver> AutoPlayerDriver::make(Setup setup) {
    const bool engineAutoEnabled = setup.engineAutoEnabled;
    std::shared_ptr<AutoPlayerDriver> driver(new AutoPlayerDriver(std::move(setup)));
    driver->pushAllConfig();
    driver->pushNoteTable();
    // A reopened editor attaches to a player that kept running in the engine, without restarting it.
    if (engineAutoEnabled) {
        // Sets the flag directly: start would send the enable call again, and once the flag is set
        // it returns without starting the poll.
        driver->isOn_.set(true);
        driver->startPolling();
    }
    driver->updateFollowTimer();
    return driver;
}

// The initialisers of customScales_ and followsHostTransport_ read preferences_, so it has to be
// declared before both in the class: members are initialised in declaration order.
AutoPlayerDriver::AutoPlayerDriver(Setup setup)
    : config_(this, setup.seedConfig), engine_(std::move(setup.engine)), patch_(std::move(setup.patch)),
      preferences_(setup.preferences ? std::move(setup.preferences)
                                     : foundation::PreferenceSuite::standard()),
      customScales_(preferences_),
      // Only a host's session follows its transport; the application never does.
      followsHostTransport_(this, setup.hosted && preferences_->boolean(followHostKey).value_or(false)) {
    if (!engine_) {
        // Without an engine every call is the flat interface's no-op on a null handle.
        engine_ = std::make_shared<OrvaneKit::OrvaneEngine>(OrvaneKit::OrvaneEngine::adopting, nullptr,
                                                            48000.0, 512);
    }
    if (!patch_) patch_ = std::make_shared<OrvaneKit::OrvanePatch>();
    const auto& restored = patch_->params.get();
    // A scale ID that matches no known scale falls back to dorian.
    scale_ =
        OrvaneKit::fromRaw<OrvaneKit::GlissScale>(restored.scaleID).value_or(OrvaneKit::GlissScale::dorian);
    baseNote_ = restored.rootNote;
    hasLiveHostTempo_ = setup.hosted;
}

AutoPlayerDriver::~AutoPlayerDriver() = default;

void AutoPlayerDriver::setConfig(AutoConfig config) {
    const AutoConfig previous = config_.get();
    config_.set(std::move(config));
    configChanged(previous);
}

void AutoPlayerDriver::configChanged(const AutoConfig& /*previous*/) {
    // Even an equal configuration is stored and pushed: the engine may have been reset meanwhile.
    persist(config_.get(), *preferences_);
    pushAllConfig();
}

void AutoPlayerDriver::setMovementOn(bool on) {
    // Only the depth is written to the preferences; the on state is kept in memory and sent to the
    // engine.
    movementOn_.set(on);
    pushBreathe();
}

void AutoPlayerDriver::setMovementDepth(float depth) {
    movementDepth_.set(depth);
    preferences_->setSoon(moveDepthKey, static_cast<double>(depth));
    pushBreathe();
}

void AutoPlayerDriver::pushBreathe() { engine_->setBreathe(movementOn_.get(), movementDepth_.get()); }

void AutoPlayerDriver::setFollowsHostTransport(bool follows) {
    if (follows == followsHostTransport_.get()) return;
    followsHostTransport_.set(follows);
    preferences_->set(followHostKey, follows);
    // Forgets the transport state seen under the earlier setting, so the next follow tick starts
    // with no previous state to compare against.
    lastHostRunning_.reset();
    updateFollowTimer();
}

void AutoPlayerDriver::start() {
    // A repeated start neither enables the engine again nor restarts the poll timer.
    if (isOn_.get()) return;
    isOn_.set(true);
    engine_->autoSetEnabled(true);
    startPolling();
}

void AutoPlayerDriver::stop() {
    // There is no early return here, so stopping a player already marked off still sends the
    // disable call and cancels the poll.
    isOn_.set(false);
    engine_->autoSetEnabled(false);
    pollTimer_.cancel();
    pollTimer_ = foundation::Timer();
}

std::int32_t AutoPlayerDriver::modeCode(const OrvaneKit::AutoMode& mode) {
    return QvAutoInstanceState::code(mode);
}

void AutoPlayerDriver::pushAllConfig() {
    // Works on a copy taken once, so all the settings sent below come from the same configuration.
    const AutoConfig c = config_.get();
    OrvaneKit::OrvaneEngine& e = *engine_;
    e.autoSetMode(modeCode(c.mode));
    e.autoSetStepSeconds(static_cast<float>(c.stepSeconds));
    e.autoSetDivisionBeats(static_cast<float>(OrvaneKit::beats(c.division)));
    e.autoSetSync(c.sync);
    e.autoSetGateFraction(static_cast<float>(c.gateFraction));
    e.autoSetLock(c.lock);
    e.autoSetProbability(c.probability);
    e.autoSetVelocity(c.baseVelocity, c.velocityJitter);
    e.autoSetRestProb(c.restProb);
    e.autoSetOctaves(c.octaves);
    e.autoSetTuringLength(c.steps);
    e.autoSetGateLock(unitForEngine(c.gateLock));
    e.autoSetTuringRange(unitForEngine(c.range));
    // The table depends on the configured octave count, so it has to follow each configuration
    // push.
    pushNoteTable();
}

std::vector<std::uint8_t> AutoPlayerDriver::noteTable(std::int64_t spanOctaves) const {
    // Custom intervals come from the patch as it is now, whereas the scale and base note are the
    // driver's own fields.
    const auto intervals = customScales_.resolvedIntervals(scale_, patch_->params.get().customScaleIntervals);
    const OrvaneKit::GlissGrid grid(baseNote_, scale_, spanOctaves, OrvaneKit::RidgeDensity::medium,
                                    std::nullopt, intervals);
    // The grid bounds its span, so the table stays small whatever the configuration holds.
    const std::int64_t degrees = std::max<std::int64_t>(grid.degreeCount(), 0);
    std::vector<std::uint8_t> table;
    table.reserve(static_cast<std::size_t>(degrees) + 1);
    // The upper bound is included, so 21 degrees give 22 entries, the last being degree 21. A
    // count of zero or less still gives one entry, so the table is never empty. Notes beyond the
    // MIDI range are held at 0 or 127.
    for (std::int64_t i = 0; i <= degrees; ++i) {
        table.push_back(static_cast<std::uint8_t>(std::clamp<std::int64_t>(grid.degreeMidi(i), 0, 127)));
    }
    return table;
}

void AutoPlayerDriver::pushLayerNoteTable() { engine_->layerSetNoteTable(noteTable(kLayerSpanOctaves)); }

void AutoPlayerDriver::pushNoteTable() {
    pushLayerNoteTable();
    // When this callback is set and returns true, it replaces the auto player's ordinary table.
    // The layer table has already been sent by then, so it goes out either way.
    if (microtonalPush_ && microtonalPush_()) return;
    engine_->autoSetNoteTable(noteTable(config_.get().octaves));
}

void AutoPlayerDriver::reseed() {
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch).count();
    // A clock set before 1970 gives a negative count, which is raised to 0 before the unsigned
    // conversion.
    engine_->autoReseed(static_cast<std::uint64_t>(std::max<std::int64_t>(micros, 0)));
}

void AutoPlayerDriver::startPolling() {
    pollTimer_.cancel();
    // The first tick must not count the step the engine is already on.
    lastSeenStepCount_ = engine_->autoStepCounter();
    // A strong pointer in the closure would let the timer keep its own driver alive. With a weak
    // one, a tick after the driver's release does nothing.
    std::weak_ptr<AutoPlayerDriver> weak = weak_from_this();
    pollTimer_ = foundation::MainQueue::main().startTimer(pollInterval, [weak] {
        if (const auto self = weak.lock()) self->pollTick();
    });
}

void AutoPlayerDriver::pollTick() {
    const std::uint32_t count = engine_->autoStepCounter();
    // Testing for a difference, not an increase, still works when the 32-bit counter wraps to 0.
    // Several steps between two ticks update the date once, with the time of the tick, not of the
    // step.
    if (count != lastSeenStepCount_) {
        lastSeenStepCount_ = count;
        lastStepDate_.set(std::chrono::system_clock::now());
    }
    // Published only on a change, so the views redraw on real steps alone.
    const std::uint32_t reg = engine_->autoRegisterSnapshot();
    if (reg != registerSnapshot_.get()) registerSnapshot_.set(reg);
    const std::uint32_t drift = engine_->autoDriftSnapshot();
    if (drift != driftSnapshot_.get()) driftSnapshot_.set(drift);
}

void AutoPlayerDriver::updateFollowTimer() {
    // Cancelled first in every case, so repeated calls leave at most one follow timer, and none
    // when following is off or there is no host tempo.
    followTimer_.cancel();
    followTimer_ = foundation::Timer();
    if (!(followsHostTransport_.get() && hasLiveHostTempo_)) return;
    std::weak_ptr<AutoPlayerDriver> weak = weak_from_this();
    followTimer_ = foundation::MainQueue::main().startTimer(followInterval, [weak] {
        if (const auto self = weak.lock()) self->followTick();
    });
}

void AutoPlayerDriver::followTick() {
    const bool running = engine_->autoHostTransportRunning();
    using Follow = OrvaneKit::AutoTransportFollow;
    // The decision takes both the previous and the current transport state, so lastHostRunning_
    // must be updated only after it. The actions go through start and stop, which keeps the flag,
    // the engine and the poll timer in step.
    switch (Follow::action(followsHostTransport_.get(), hasLiveHostTempo_, lastHostRunning_, running,
                           isOn_.get())) {
        case Follow::Action::start:
            start();
            break;
        case Follow::Action::stop:
            stop();
            break;
        case Follow::Action::none:
            break;
    }
    lastHostRunning_ = running;
}

// Saves a part of the configuration: values such as octaves, gate fraction and velocity are pushed
// to the engine but not written here.
void AutoPlayerDriver::persist(const AutoConfig& c, foundation::PreferenceSuite& preferences) {
    preferences.setSoon(modeKey, QvAutoSeed::modeText(c.mode));
    preferences.setSoon(rateKey, c.stepSeconds);
    preferences.setSoon(lockKey, static_cast<double>(c.lock));
    preferences.setSoon(probKey, static_cast<double>(c.probability));
    preferences.setSoon(syncKey, c.sync);
    preferences.setSoon(divisionKey, OrvaneKit::rawValue(c.division));
}

} // namespace MirelumeApp
