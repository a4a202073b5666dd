// Construction, parameters, reset, idle work, presets and shadows of the plug-in object.
#include "Mirelume.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ApplyParam.h"
#include "FactoryPreset.h"
#include "GlissGrid.h"
#include "PresetHold.h"
#include "ParamRegistry.h"
#include "foundation/PreferenceSuite.h"
#include "orvane_midi_cc.h"
#include "qv_editor.h"
#include "qvstate/ParamBlock.h"
#include "vocalith.h"

namespace {

constexpr const char* kMidiCcOverridesKey = "orvane.desktop.midiCcOverrides";
constexpr const char* kPluginMidiCcKey = "orvane.desktop.pluginMidiCc";
// Longer text is ignored as a whole, not cut: 4095 bytes are accepted, 4096 are not.
constexpr std::size_t kMaxOverridesText = 4095;

// Application defaults that differ from the registry rows (the rows keep theirs for migrating
// older states).
struct DefaultOverride {
    int index;
    double value;
};
// initParams writes these over the registry defaults in the application edition only, keeping each
// row's range.
constexpr DefaultOverride kApplicationDefaults[] = {
    {qvbrain::param::resonatorModel, 0.0},
    {qvbrain::param::resonatorStructure, 0.23935843},
    {qvbrain::param::resonatorBrightness, 0.3988997},
    {qvbrain::param::resonatorPosition, 0.635189},
    {qvbrain::param::resonatorPolyphony, 4.0},
    {qvbrain::param::bloom, 0.0},
    {qvbrain::param::voiceWidth, 0.67191374},
};

// Used by the pushes that follow a host reset or host edits. PushAllParamsToEngine does not
// consult it and sends every row.
bool skippedOnHold(int index) { return mirelume::heldByPresetHold(index); }

} // namespace

// Fills in the instrument's values first, then overwrites only what differs for the hosted effect.
// It runs while the base class is still being constructed, so it must stay static and read no
// members.
iplug::Config Mirelume::MakeConfig(iplug::EEdition edition) {
    iplug::Config c;
    c.nParams = kParamCount;
    c.nPresets = qvbrain::factoryPresetCount();
    c.channelIOStr = "2-2";
    c.pluginName = c.productName = "Mirelume";
    c.mfrName = "Brackwell";
    c.vendorVersion = 0x10401;
    c.uniqueID = iplug::FourCC("MrLm");
    c.mfrID = iplug::FourCC("BkWl");
    // The resonator voice plays each 24-frame step once it is whole, so hosts compensate for it.
    c.latency = ORVE_RESONATOR_LATENCY_FRAMES;
    c.plugDoesMidiIn = true;
    c.plugDoesMidiOut = true;
    c.plugDoesMPE = false;
    c.plugDoesChunks = true;
    c.plugType = iplug::EPlugType::kInstrument;
    c.plugHasUI = true;
    c.plugWidth = 1280;
    c.plugHeight = 760;
    c.plugMinWidth = 1100;
    c.plugMinHeight = 700;
    c.plugMaxWidth = 2560;
    c.plugMaxHeight = 1600;
    c.plugHostResize = true;
    c.bundleID = "com.Brackwell.app.Mirelume";
    c.appGroupID = "group.com.Brackwell.Mirelume";
    if (edition == iplug::EEdition::kHostedEffect) {
        // Each pair is inputs-outputs, so the effect accepts a mono input as well as a stereo one.
        c.channelIOStr = "1-2 2-2";
        c.pluginName = c.productName = "Mirelume FX";
        // A separate ID lets a host tell the effect from the instrument.
        c.uniqueID = iplug::FourCC("MrLF");
        c.plugType = iplug::EPlugType::kEffect;
        c.bundleID = "com.Brackwell.vst3.MirelumeFX";
        c.appGroupID = "group.com.Brackwell.MirelumeFX";
    }
    return c;
}

iplug::IPlugAPP* iplug::MakePlug(const iplug::InstanceInfo& info) {
    // Held through the whole construction, so two instances are never built at once by this
    // factory. The caller owns the result.
    std::lock_guard lock(iplug::FactoryMutex());
    return new Mirelume(info);
}

// The order of the steps counts. Parameters need their values before they are pushed, the engine
// must exist before the controller preferences are decoded into it, and the host baseline comes
// last so that nothing set up here shows as a host change.
Mirelume::Mirelume(const iplug::InstanceInfo& info)
    : IPlugAPP(info, MakeConfig(info.edition)), inputStage_(std::make_unique<mirelume::InputStage>()) {
    const char* diag = std::getenv("QV_PERF_DIAG");
    // Only the exact text "1" switches this on; an unset variable or any other value leaves it
    // off.
    perfDiag_ = diag && std::strcmp(diag, "1") == 0;
    // Host ticks are nanoseconds (time base 1/1): numerator / (denominator x 1000) us per tick.
    microsecondsPerTick_ = 1.0 / 1000.0;

    initParams();

    // The sung voices' shared tables are built here, once per process, so no later state load or
    // activation pays for them (and the audio thread, which never makes a voice, cannot).
    vocalith_warm_up();
    engine_ = orve_create(GetBlockSize(), GetSampleRate());
    orve_set_internal_exciter(engine_, true);
    orve_set_resonator_level(engine_, 0.8f);
    // The new engine gets every row, including those a later reset holds back.
    PushAllParamsToEngine();

    // The effect edition starts without an editor state; its editor builds its own patch.
    if (!isHostedFormat()) storeInitialEditorState();
    readMidiControllerPreferences();
    registerFactoryPresets();

    // refreshHostBaselineLocked expects its caller to hold the state mutex.
    std::lock_guard lock(stateMutex_);
    refreshHostBaselineLocked();
}

Mirelume::~Mirelume() {
    // No idle job may reach the object while it comes apart, and queued reseeds find the token
    // dead.
    StopIdleTimer();
    // Queued jobs share ownership of the token, so they can still read this flag after the object
    // is gone.
    reseedToken_->alive.store(false);
    // The window goes while the engine still exists, since closing the editor may need it.
    if (viewController_) CloseWindow();
    orve_destroy(engine_);
    engine_ = nullptr;
}

// Each index from 0 to 70 must have a registry row, because the pointer is dereferenced unchecked.
// Stepped rows become integer parameters, milliseconds move in steps of 0.1 and the rest in steps
// of 0.001.
void Mirelume::initParams() {
    for (int i = 0; i < kParamCount; ++i) {
        const qvbrain::ParamInfo& row = *qvbrain::paramInfo(i);
        iplug::IParam* p = GetParam(i);
        if (row.stepped)
            p->InitInt(row.name, static_cast<int>(row.defaultValue), static_cast<int>(row.minValue),
                       static_cast<int>(row.maxValue));
        else if (std::strcmp(row.unit, qvbrain::kUnitMilliseconds) == 0)
            p->InitDouble(row.name, row.defaultValue, row.minValue, row.maxValue, 0.1, "ms");
        else
            p->InitDouble(row.name, row.defaultValue, row.minValue, row.maxValue, 0.001);
    }
    // Initialises a parameter again with a new default and value, passing its own name, range,
    // label and group back in so that they survive.
    auto reinit = [this](int index, double value) {
        iplug::IParam* p = GetParam(index);
        if (p->Type() == iplug::IParam::EType::kInt)
            p->InitInt(p->GetName(), static_cast<int>(value), static_cast<int>(p->GetMin()),
                       static_cast<int>(p->GetMax()), p->GetLabel(), p->GetGroup());
        else
            p->InitDouble(p->GetName(), value, p->GetMin(), p->GetMax(), p->GetStep(), p->GetLabel(),
                          p->GetGroup());
    };
    if (GetEdition() == iplug::EEdition::kApplication) {
        for (const DefaultOverride& o : kApplicationDefaults) reinit(o.index, o.value);
    } else {
        // The effect edition starts without bloom; its other rows keep the registry defaults.
        reinit(qvbrain::param::bloom, 0.0);
    }
}

// A hosted build listens to controllers only if the stored preference says so; a missing key or
// suite means off. The application never writes the flag here and keeps its initial true.
void Mirelume::readMidiControllerPreferences() {
    std::string overrides;
    if (const auto suite = foundation::PreferenceSuite::open(foundation::PreferenceSuite::kEditorSuite)) {
        if (auto text = suite->string(kMidiCcOverridesKey); text && text->size() <= kMaxOverridesText)
            overrides = std::move(*text);
        if (isHostedFormat()) midiCcEnabled_.store(suite->boolean(kPluginMidiCcKey).value_or(false));
    } else if (isHostedFormat()) {
        midiCcEnabled_.store(false);
    }
    orve_midi_cc_overrides_decode(engine_, overrides.c_str());
    // The engine hands this pointer back to MidiCcApply as its context, so the object must outlive
    // the engine. The destructor ensures that by destroying the engine itself.
    orve_midi_cc_set_apply(engine_, &Mirelume::MidiCcApply, this);
}

// ----- parameters into the engine -----

double Mirelume::ReadParamForApply(void* context, int index) {
    const auto* self = static_cast<const Mirelume*>(context);
    const iplug::IParam* p = self ? self->GetParam(index) : nullptr;
    return p ? p->Value() : std::nan("");
}

void Mirelume::MidiCcApply(void* context, int target, float value) {
    auto* self = static_cast<Mirelume*>(context);
    const int index = qvbrain::paramForAuAddress(target);
    // Only the engine changes here. The parameter object, the host and the editor catch up in
    // MirrorMidiCcIntoParams. A target without a parameter gives a negative index and is left for
    // that method to forward.
    if (self && index >= 0)
        qvbrain::applyParam(self->engine_, index, value, &Mirelume::ReadParamForApply, context);
}

void Mirelume::OnParamChange(int paramIdx) {
    const iplug::IParam* p = GetParam(paramIdx);
    // The engine pointer is null until the constructor has created it, and a change arriving
    // before then is dropped. The later full push picks up the value.
    if (engine_ && p) qvbrain::applyParam(engine_, paramIdx, p->Value(), &Mirelume::ReadParamForApply, this);
}

// Along with each value goes ReadParamForApply, through which applyParam can look up the current
// value of other rows.
void Mirelume::PushAllParamsToEngine() {
    for (int i = 0; i < kParamCount; ++i)
        qvbrain::applyParam(engine_, i, GetParam(i)->Value(), &Mirelume::ReadParamForApply, this);
}

void Mirelume::PushParamsAfterHostReset() {
    for (int i = 0; i < kParamCount; ++i)
        if (!skippedOnHold(i))
            qvbrain::applyParam(engine_, i, GetParam(i)->Value(), &Mirelume::ReadParamForApply, this);
}

void Mirelume::ReapplyHostDirty(const std::uint64_t bits[2]) {
    // Null means nothing to reapply.
    if (!bits) return;
    for (int i = 0; i < kParamCount; ++i)
        if (!skippedOnHold(i) && ((bits[i / 64] >> (i % 64)) & 1u))
            qvbrain::applyParam(engine_, i, GetParam(i)->Value(), &Mirelume::ReadParamForApply, this);
}

void Mirelume::PushAllParamsToHostUI() {
    for (int i = 0; i < kParamCount; ++i) SendParameterValueFromUI(i, GetParam(i)->GetNormalized());
}

void Mirelume::MirrorMidiCcIntoParams() {
    CMidiCcChange changes[kMidiCcChangeBatch];
    // Takes at most one batch of 128 changes per call.
    const int n = orve_midi_cc_take_changes(engine_, changes, kMidiCcChangeBatch);
    for (int k = 0; k < n; ++k) {
        const int index = qvbrain::paramForAuAddress(changes[k].target);
        if (index < 0) {
            ForwardEngineTargetToEditor(changes[k].target, changes[k].value);
            continue;
        }
        iplug::IParam* p = GetParam(index);
        // The engine already has this value, so it is only stored and not applied again. It must
        // be set before the normalised value is read on the next line.
        p->Set(changes[k].value);
        const double normalized = p->GetNormalized();
        // A plug-in host keeps its automation in step; the application has no host to tell.
        if (isHostedFormat())
            if (iplug::IHostParamSink* host = GetHostParamSink())
                host->InformHostOfParamChange(index, normalized);
        // The last argument says that the value is already normalised.
        SendParameterValueFromDelegate(index, normalized, true);
    }
}

void Mirelume::ForwardEngineTargetToEditor(int target, float value) {
    // editorOpen() takes and releases the state mutex by itself, so the lock is not held during
    // the call into the editor.
    if (viewController_ && editorOpen())
        QvEditorMidiCcEngineTarget(viewController_, static_cast<std::uint16_t>(target), value);
}

void Mirelume::OnIdle() { MirrorMidiCcIntoParams(); }

// ----- reset -----

void Mirelume::OnReset() {
    // Only raises a request; the MPE encoder itself is not touched here.
    mpeResetRequest_.store(true);
    const double rate = GetSampleRate();
    const int block = GetBlockSize();
    orve_prepare(engine_, rate, block);

    const double ringRate = recordingRing_.sampleRate();
    // An unchanged rate is not published again, unless the ring still has a rate change pending.
    // Written as a negated equality, the test also passes for a NaN rate.
    if (!(ringRate == rate) || (recordingRing_.state() & qvviz::kRingRateChangeBit))
        recordingRing_.publishSampleRate(rate);

    // At least one frame, so the buffers are never empty. assign() both resizes and clears them,
    // and may allocate, which is fine here because processing is stopped.
    const std::size_t frames = static_cast<std::size_t>(std::max(1, block));
    for (auto* v : {&exciterIn_, &outLeft_, &outRight_, &effectLeft_, &effectRight_}) v->assign(frames, 0.0f);

    // The host parameters go first and the stored patch second, so where both set the same thing
    // the patch wins.
    PushParamsAfterHostReset();
    pushStoredPatchOnReset();

    const int mode = exciterMode_.load();
    // Modes 0 to 9 pass through and anything else is sent as 1; a stored 12 plays as mode 1 while
    // the shadow keeps 12. Coming after the patch, this and the two calls below have the last
    // word.
    orve_set_exciter_mode(engine_, (mode >= 0 && mode <= 9) ? mode : 1);
    orve_set_resonator_level(engine_, 0.8f);
    orve_set_particles_resonator_send(engine_, particlesResonatorSend_.load());

    inputStage_->reset();

    if (!firstResetDone_) seedFirstReset();
}

// Runs once per object, at the end of the first OnReset, when the engine has been prepared. Later
// resets leave the auto-player's configuration as it is.
void Mirelume::seedFirstReset() {
    firstResetDone_ = true;
    tuning_.selectEqualTemperament(12);
    pushNoteTable(48, static_cast<qvbrain::GlissScale>(5));
    {
        // The lock covers only the reading of the shadows and is released before any engine call.
        // A shadow nobody has set leaves the configuration's own default in place.
        std::lock_guard lock(stateMutex_);
        if (autoShadow_.hasValue) {
            autoConfig_.mode = autoShadow_.mode;
            autoConfig_.probability = autoShadow_.probability;
        }
        if (gateHasValue_) autoConfig_.gateFraction = gate_;
        if (accentHasValue_) autoConfig_.velocityJitter = accent_;
    }
    auto value = [this](int index) { return GetParam(index)->Value(); };
    autoConfig_.stepSeconds = value(qvbrain::param::autoRateFree);
    autoConfig_.steps = qvbrain::autoTuringLengthSteps(value(qvbrain::param::autoTuringLength));
    // The lock comes from the host parameter, not from the shadow, whose lock and depth are not
    // read here.
    autoConfig_.lock = static_cast<float>(value(qvbrain::param::autoTuringLock));
    autoConfig_.gateLock = static_cast<float>(value(qvbrain::param::autoTuringGateLock));
    autoConfig_.range = static_cast<float>(value(qvbrain::param::autoTuringRange));
    // Density is the chance of a note, and the player wants the chance of a rest: a density of 0.8
    // becomes 0.2.
    autoConfig_.restProb = static_cast<float>(1.0 - value(qvbrain::param::autoTuringDensity));
    autoDriver_.pushConfig(engine_, autoConfig_);
    // The player is left configured but off.
    autoDriver_.setEnabled(engine_, false);
}

// ----- shadows -----

void Mirelume::setAutoShadow(int mode, float lock, float probability, float depth) {
    std::lock_guard guard(stateMutex_);
    autoShadow_ = {true, mode, lock, probability, depth};
}

// Returns false and leaves the outputs untouched until a shadow has been set. Any pointer may be
// null when that value is not wanted.
bool Mirelume::autoShadow(int* mode, float* lock, float* probability, float* depth) const {
    std::lock_guard guard(stateMutex_);
    if (!autoShadow_.hasValue) return false;
    if (mode) *mode = autoShadow_.mode;
    if (lock) *lock = autoShadow_.lock;
    if (probability) *probability = autoShadow_.probability;
    if (depth) *depth = autoShadow_.depth;
    return true;
}

void Mirelume::setAutoGate(float gate) {
    std::lock_guard guard(stateMutex_);
    gateHasValue_ = true;
    gate_ = gate;
}

// A null pointer just asks whether a gate has been set.
bool Mirelume::autoGate(float* gate) const {
    std::lock_guard guard(stateMutex_);
    if (gateHasValue_ && gate) *gate = gate_;
    return gateHasValue_;
}

void Mirelume::setAutoAccent(int accent) {
    std::lock_guard guard(stateMutex_);
    accentHasValue_ = true;
    accent_ = accent;
}

bool Mirelume::autoAccent(int* accent) const {
    std::lock_guard guard(stateMutex_);
    if (accentHasValue_ && accent) *accent = accent_;
    return accentHasValue_;
}

void Mirelume::setPresetNameShadow(const char* name) {
    std::lock_guard guard(stateMutex_);
    // Null clears the name; building a std::string from it would be undefined.
    presetName_ = name ? name : "";
}

std::string Mirelume::presetName() const {
    std::lock_guard guard(stateMutex_);
    return presetName_;
}

const char* Mirelume::presetNameShadow() const {
    // One buffer per thread, shared by all objects: asking a second object for its name on the
    // same thread overwrites the text returned for the first.
    thread_local std::string buffer;
    buffer = presetName();
    return buffer.c_str();
}

void Mirelume::ApplyAutoShadowToEngine() {
    int mode = 0;
    float lock = 0, probability = 0, depth = 0;
    // The shadow is copied out under the mutex, which is free again before the engine is called.
    if (!engine_ || !autoShadow(&mode, &lock, &probability, &depth)) return;
    orve_auto_set_mode(engine_, mode);
    orve_auto_set_probability(engine_, probability);
    // Keeps the stored configuration in step, so that a later push of it does not bring the old
    // mode and probability back.
    autoConfig_.mode = mode;
    autoConfig_.probability = probability;
}

void Mirelume::setParticlesResonatorSend(float send) {
    // For example, -0.2 becomes 0, 0.4 stays and 1.5 becomes 1. NaN fails the comparison and so
    // takes the 1 branch.
    const float clamped = (send < 1.0f) ? std::max(send, 0.0f) : 1.0f;
    // Stored as well as sent, because OnReset sends the stored value again.
    particlesResonatorSend_.store(clamped);
    orve_set_particles_resonator_send(engine_, clamped);
}

// The starting pair is kept apart from the live sends, so that later changes to those do not alter
// what a state without sends returns to.
void Mirelume::setStartingSends(float toResonator, float toParticles) noexcept {
    startingToResonatorSend_ = toResonator;
    startingToParticlesSend_ = toParticles;
    setToResonatorSend(toResonator);
    setToParticlesSend(toParticles);
}

void Mirelume::setMidiCcEnabled(bool on) noexcept {
    if (isHostedFormat()) midiCcEnabled_.store(on);
}

// Counts its users: after two calls with true and one with false the count is 1 and capture stays
// on. An extra false at 0 is ignored, so it cannot cancel a later true. The count is loaded and
// stored in separate steps, which relies on calls coming from one thread.
void Mirelume::setBenchTelemetryEnabled(bool on) {
    int count = benchRefs_.load();
    if (on)
        ++count;
    else if (count > 0)
        --count;
    benchRefs_.store(count);
    const bool wanted = count > 0;
    midiActivity_.setCapturing(wanted);
    benchTiming_.store(wanted);
}
