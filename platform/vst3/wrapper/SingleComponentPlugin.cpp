/*
 * Joins a plug-in core to a VST3 host as one reference-counted object with two faces: component
 * and audio processor on the object itself, controller on a ControllerFace that forwards to it.
 * Audio enters through process, which hands parameters, transport, events and samples to the core
 * in that order. Controller calls first run hostThreadCall where they touch live state, so work
 * left by the audio thread is applied there. Edits from the core wait in an outbox until
 * deliverToHost sends them. A pair of atomic flags keeps blocks and host changes such as
 * setupProcessing apart.
 */
#include "wrapper/SingleComponentPlugin.h"

#include <cstring>
#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <new>
#include <string>
#include <thread>

#include "vst3/Strings.h"

namespace vst3 {

namespace {

// Counts the set bits, one bit per speaker: `a & (a - 1)` clears the lowest set bit, so the loop
// runs once per channel. Binary 11 becomes 10, then 0, giving 2; an empty arrangement gives 0.
int32 channelsOf(SpeakerArrangement arrangement) {
    int32 n = 0;
    for (SpeakerArrangement a = arrangement; a != 0; a &= a - 1) {
        ++n;
    }
    return n;
}

// A host velocity (0..1) as a MIDI byte: rounded half away from zero, clamped; NaN is 0.
uint8 velocityByte(float velocity) {
    // Worked values: 0.5 gives 63.5, which rounds to 64; 1.0 gives exactly 127 and leaves through
    // the upper clamp.
    const double v = static_cast<double>(velocity) * 127.0;
    // Written as a negated comparison because every comparison with NaN is false, so NaN takes
    // this branch and never reaches the cast to an integer.
    if (!(v > 0.0)) {
        return 0;
    }
    if (v >= 127.0) {
        return 127;
    }
    return static_cast<uint8>(std::floor(v + 0.5));
}

bool isFiniteValue(double v) { return std::isfinite(v); }

} // namespace

// ---------------------------------------------------------------------------------------------
// Creation, identity and lifetime

FUnknown* SingleComponentPlugin::create(PluginCore* core, Destroy destroy) noexcept {
    // Takes ownership of `core`: from here on it is destroyed through `destroy`, either by the
    // plug-in's destructor or below when the plug-in itself cannot be allocated.
    if (core == nullptr) {
        return nullptr;
    }
    auto* plugin = new (std::nothrow) SingleComponentPlugin(core, destroy);
    if (plugin == nullptr) {
        destroy(core);
        return nullptr;
    }
    // The object has several interface bases, so the face is picked explicitly; the component face
    // is also the one that queryInterface gives as the object's identity.
    return static_cast<IComponent*>(plugin);
}

SingleComponentPlugin::SingleComponentPlugin(PluginCore* core, Destroy destroy)
    : core_(core), destroy_(destroy) {
    // The core gets its link to the host before the first setChannelConnections call, so it may
    // already post from there; the outbox drops such notices until initialize opens it.
    core_->attachHost(this);
    updateChannelConnections();
}

SingleComponentPlugin::~SingleComponentPlugin() {
    // The core is detached and destroyed before the host objects are released, so nothing it does
    // while it is torn down can meet a handler that has already been let go.
    core_->attachHost(nullptr);
    destroy_(core_);
    if (handler_ != nullptr) {
        handler_->release();
    }
    if (hostContext_ != nullptr) {
        hostContext_->release();
    }
}

tresult SingleComponentPlugin::queryInterface(const TUID iid, void** obj) {
    if (obj == nullptr) {
        return kInvalidArgument;
    }
    *obj = nullptr;
    // Component and processor are faces of this object, the others belong to the embedded
    // controller face. IUnitInfo is offered only when there are programs, so a host that finds it
    // can count on a program list.
    const bool found = answers<IComponent>(this, iid, obj) || answers<IAudioProcessor>(this, iid, obj) ||
                       answers<IEditController>(&controller_, iid, obj) ||
                       answers<IMidiMapping>(&controller_, iid, obj) ||
                       (programCount() > 0 && answers<IUnitInfo>(&controller_, iid, obj));
    if (!found) {
        return kNoInterface;
    }
    // One reference is added here for whichever face matched, because both faces share this
    // object's count.
    addRef();
    return kResultOk;
}

uint32 SingleComponentPlugin::addRef() { return refs_.add(); }

uint32 SingleComponentPlugin::release() {
    const uint32 left = refs_.drop();
    if (left == 0) {
        delete this;
    }
    // The count is returned from the local copy, since the object may no longer exist at this
    // point.
    return left;
}

// Ardour initialises the one object as component and again as controller and terminates it
// twice, so both are counted and only the outermost pair takes or drops the host context.
tresult SingleComponentPlugin::initialize(FUnknown* context) {
    // Takes hostMutex_ first and outboxMutex_ inside it; terminate nests them in the same order,
    // which keeps the two from deadlocking against each other.
    std::lock_guard lock(hostMutex_);
    // Only the step from 0 to 1 takes the context and opens the outbox. A second initialize just
    // raises the count, and its context is ignored.
    if (initializeCount_++ == 0) {
        if (context != nullptr) {
            context->addRef();
            hostContext_ = context;
        }
        std::lock_guard outbox(outboxMutex_);
        outboxOpen_ = true;
    }
    return kResultOk;
}

tresult SingleComponentPlugin::terminate() {
    // The context is moved out under the lock and released after it, so host code that runs during
    // the release does not find hostMutex_ held.
    FUnknown* context = nullptr;
    {
        std::lock_guard lock(hostMutex_);
        // A terminate without a matching initialize succeeds and changes nothing, so the count
        // cannot go below zero.
        if (initializeCount_ == 0) {
            return kResultOk;
        }
        if (--initializeCount_ == 0) {
            context = std::exchange(hostContext_, nullptr);
            // A terminated plug-in tells the host nothing more.
            std::lock_guard outbox(outboxMutex_);
            outboxOpen_ = false;
            notices_.clear();
            restartFlags_ = 0;
        }
    }
    if (context != nullptr) {
        context->release();
    }
    return kResultOk;
}

// ---------------------------------------------------------------------------------------------
// Component

tresult SingleComponentPlugin::getControllerClassId(TUID) { return kResultFalse; }

tresult SingleComponentPlugin::setIoMode(IoMode) { return kResultOk; }

// One bus for each pairing of audio or event with input or output. getBusInfo and activateBus also
// use the zero answer as their check for an unknown type or direction.
int32 SingleComponentPlugin::getBusCount(MediaType type, BusDirection dir) {
    if ((type == kAudio || type == kEvent) && (dir == kInput || dir == kOutput)) {
        return 1;
    }
    return 0;
}

tresult SingleComponentPlugin::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) {
    if (index != 0 || getBusCount(type, dir) == 0) {
        return kInvalidArgument;
    }
    bus.mediaType = type;
    bus.direction = dir;
    bus.busType = kMain;
    bus.flags = BusInfo::kDefaultActive;
    const char* name = "";
    if (type == kAudio) {
        // The input follows the arrangement the host negotiated, mono or stereo; the output is
        // fixed at stereo, matching what setBusArrangements accepts.
        bus.channelCount = dir == kInput ? channelsOf(inputArrangement_) : 2;
        name = dir == kInput ? "Input" : "Output";
    } else {
        // An event bus reports the 16 channels of MIDI, the same range applyEvents accepts.
        bus.channelCount = 16;
        name = dir == kInput ? "MIDI Input" : "MIDI Output";
    }
    copyText16(bus.name, name);
    return kResultOk;
}

tresult SingleComponentPlugin::getRoutingInfo(RoutingInfo&, RoutingInfo&) { return kNotImplemented; }

tresult SingleComponentPlugin::activateBus(MediaType type, BusDirection dir, int32 index, TBool state) {
    if (index != 0 || getBusCount(type, dir) == 0) {
        return kInvalidArgument;
    }
    // Only the audio input has an active state that matters here; activating or deactivating
    // another valid bus is accepted without effect. The flag is atomic because processAudio reads
    // it on the audio thread.
    if (type == kAudio && dir == kInput) {
        inputBusActive_.store(state != 0);
        updateChannelConnections();
    }
    return kResultOk;
}

void SingleComponentPlugin::updateChannelConnections() {
    // An inactive bus counts as no channels whatever its arrangement: mono active gives (1, true),
    // stereo active (2, true), either one inactive (0, false).
    const int32 connected = inputBusActive_.load() ? channelsOf(inputArrangement_) : 0;
    core_->setChannelConnections(connected, connected > 0);
}

template <class Change> void SingleComponentPlugin::withBlocksHeld(Change&& change) {
    // Changes are serialised, since otherwise the first to finish would open the gate while a
    // second was still under way.
    std::lock_guard lock(changeMutex_);
    // Both sides store their own flag before reading the other's (sequentially consistent), so
    // at least one of them sees the other: either the block sees the gate shut, or this thread
    // sees the block running and waits for it, which also orders the block before the change.
    gateShut_.store(true);
    // The wait lasts at most for the block already running: a block that starts now sees the gate
    // shut, clears its flag and leaves with silence.
    while (blockRunning_.load()) {
        std::this_thread::yield();
    }
    change();
    gateShut_.store(false);
}

tresult SingleComponentPlugin::setActive(TBool state) {
    // The core is reset on activation, with blocks held so that its sound state is not cleared in
    // the middle of processBlock. Deactivation needs no work.
    if (state != 0) {
        withBlocksHeld([this] { core_->reset(); });
    }
    return kResultOk;
}

tresult SingleComponentPlugin::getState(IBStream* state) {
    if (state == nullptr) {
        return kInvalidArgument;
    }
    // Runs before the save so that a program chosen on the audio thread but not yet applied is
    // part of the saved state.
    hostThreadCall(Callback::kDeliver);
    try {
        std::vector<uint8> bytes;
        if (!core_->saveState(bytes)) {
            return kResultFalse;
        }
        std::size_t done = 0;
        while (done < bytes.size()) {
            // Writes go out in pieces of at most 1 MiB, which also keeps the length within int32.
            // A state of 2.5 MiB takes three writes if the stream accepts each piece whole; an
            // empty state takes none and succeeds.
            const std::size_t piece = std::min<std::size_t>(bytes.size() - done, 1u << 20);
            int32 written = 0;
            // A short write is fine, as the loop goes on from where it stopped. A write of nothing
            // would loop forever and a count larger than the piece would skip bytes, so both end
            // the save as failures.
            if (state->write(bytes.data() + done, static_cast<int32>(piece), &written) != kResultOk ||
                written <= 0 || static_cast<std::size_t>(written) > piece) {
                return kResultFalse;
            }
            done += static_cast<std::size_t>(written);
        }
    } catch (...) {
        return kOutOfMemory;
    }
    return kResultOk;
}

// The stream is outside input of unknown length: read it whole, refuse it beyond the limit
// without touching the plug-in, and let the core's bounds-checked reader judge it. Hosts hand it
// over in reads of any size, down to one byte: the buffer doubles when full and is never cleared
// (every byte the core sees was read into it), so the whole load costs about one pass over the
// bytes however the host slices them.
tresult SingleComponentPlugin::setState(IBStream* state) {
    if (state == nullptr) {
        return kInvalidArgument;
    }
    // A program still pending from the audio thread is applied before the load; left for later, it
    // would overwrite the state the host is restoring. Notifications are held until a later call
    // that may call back.
    hostThreadCall(Callback::kHold);
    try {
        // One byte past the limit, so a stream longer than the limit is seen as such.
        constexpr std::size_t kMostKept = static_cast<std::size_t>(kMaxStateBytes) + 1;
        constexpr std::size_t kFirstCapacity = 64 * 1024;
        std::unique_ptr<uint8[]> bytes;
        std::size_t capacity = 0;
        std::size_t size = 0;
        for (;;) {
            // Capacity runs 64 KiB, 128 KiB, 256 KiB and so on, capped at one byte past the limit.
            // A buffer that is full at that cap already holds more than the limit allows, so the
            // stream is refused.
            if (size == capacity) {
                if (capacity == kMostKept) {
                    return kResultFalse;
                }
                const std::size_t grown = std::min(kMostKept, capacity == 0 ? kFirstCapacity : capacity * 2);
                auto larger = std::make_unique_for_overwrite<uint8[]>(grown);
                // On the first pass there is no old buffer, and memcpy must not be given a null
                // pointer even for zero bytes.
                if (size > 0) {
                    std::memcpy(larger.get(), bytes.get(), size);
                }
                bytes = std::move(larger);
                capacity = grown;
            }
            const auto room = static_cast<int32>(std::min<std::size_t>(capacity - size, INT32_MAX));
            int32 got = 0;
            // A failed read and a read of zero bytes both count as the end of the stream; what
            // arrived before is passed on, and the core decides whether it is a complete state.
            if (state->read(bytes.get() + size, room, &got) != kResultOk || got <= 0) {
                break;
            }
            // The reported count is cut to the room offered, so a stream that claims more than it
            // was asked for cannot push `size` past the buffer.
            size += static_cast<std::size_t>(std::min(got, room));
        }
        if (size > static_cast<std::size_t>(kMaxStateBytes)) {
            return kResultFalse;
        }
        return core_->loadState(bytes.get(), size) ? kResultOk : kResultFalse;
    } catch (...) {
        return kOutOfMemory;
    }
}

// ---------------------------------------------------------------------------------------------
// Audio processor

tresult SingleComponentPlugin::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                  SpeakerArrangement* outputs, int32 numOuts) {
    // Every condition is checked before anything is stored, so a refused proposal leaves the
    // current arrangement in force. Accepted layouts are mono or stereo in, always with stereo
    // out.
    if (numIns != 1 || numOuts != 1 || inputs == nullptr || outputs == nullptr) {
        return kResultFalse;
    }
    if (outputs[0] != speaker::kStereo || (inputs[0] != speaker::kMono && inputs[0] != speaker::kStereo)) {
        return kResultFalse;
    }
    inputArrangement_ = inputs[0];
    updateChannelConnections();
    return kResultOk;
}

tresult SingleComponentPlugin::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) {
    if (index != 0 || (dir != kInput && dir != kOutput)) {
        return kInvalidArgument;
    }
    arr = dir == kInput ? inputArrangement_ : speaker::kStereo;
    return kResultOk;
}

tresult SingleComponentPlugin::canProcessSampleSize(int32 symbolicSampleSize) {
    return symbolicSampleSize == kSample32 || symbolicSampleSize == kSample64 ? kResultTrue : kResultFalse;
}

uint32 SingleComponentPlugin::getLatencySamples() { return core_->latencySamples(); }

tresult SingleComponentPlugin::setupProcessing(ProcessSetup& setup) {
    // The rate test is negated so that NaN fails it, and infinity is caught by isfinite. Blocks
    // are limited to 1,048,576 frames, which bounds the scratch memory at four times that many
    // doubles, 32 MiB.
    if (canProcessSampleSize(setup.symbolicSampleSize) != kResultTrue || setup.maxSamplesPerBlock <= 0 ||
        setup.maxSamplesPerBlock > (1 << 20) || !(setup.sampleRate > 0.0) ||
        !std::isfinite(setup.sampleRate)) {
        return kResultFalse;
    }
    tresult result = kResultOk;
    // Blocks are held because process reads scratch_ and maxBlock_, and a reallocation during a
    // block would pull the buffers from under the core.
    withBlocksHeld([&] {
        // The allocation failure is caught inside the lambda, so withBlocksHeld still goes on to
        // reopen the gate, and the result travels out through `result`.
        try {
            // Four channels lie end to end, two inputs then two outputs: 512 frames need 2048
            // samples. The size is stored only once the memory exists, since scratch() computes
            // its offsets from maxBlock_.
            scratch_.assign(static_cast<std::size_t>(setup.maxSamplesPerBlock) * 4, 0.0);
        } catch (...) {
            result = kOutOfMemory;
            return;
        }
        maxBlock_ = setup.maxSamplesPerBlock;
        sampleRate_ = setup.sampleRate;
        core_->prepare(sampleRate_, maxBlock_);
    });
    return result;
}

tresult SingleComponentPlugin::setProcessing(TBool) { return kResultOk; }

uint32 SingleComponentPlugin::getTailSamples() { return 0; }

bool SingleComponentPlugin::midiControllerParam(ParamID id, int32& channel, int32& controller) const {
    // The lower bound is tested before the subtraction, because ids are unsigned and a smaller one
    // would wrap to a huge offset.
    if (id < kMidiControllerParamBase ||
        id >= kMidiControllerParamBase + static_cast<ParamID>(kMidiControllerParamCount)) {
        return false;
    }
    // Undoes the packing of getMidiControllerAssignment: offset 300 is channel 300 / 128 = 2 and
    // controller 300 % 128 = 44. Channels count from 0.
    const int32 k = static_cast<int32>(id - kMidiControllerParamBase);
    channel = k / 128;
    controller = k % 128;
    return true;
}

int32 SingleComponentPlugin::programCount() const {
    // The program parameter's id must not be one of the core's own.
    return core_->paramCount() <= static_cast<int32>(kProgramParamId) ? std::max(0, core_->programCount())
                                                                      : 0;
}

// Spreads the programs evenly over 0..1 and picks the nearest. With 5 programs, 0.4 gives 0.4 * 4
// + 0.5 = 2.1, so index 2. Callers filter out non-finite values first, since clamp passes NaN
// through.
int32 SingleComponentPlugin::programFor(double normalized) const {
    const int32 last = programCount() - 1;
    if (last <= 0) {
        return 0;
    }
    return static_cast<int32>(std::floor(std::clamp(normalized, 0.0, 1.0) * last + 0.5));
}

// The common entry of host calls outside the audio thread. The order matters: the core's due work
// first, then a program left by process, then delivery, so that the restart request the program
// causes goes out in the same call. With kHold the notices stay queued for a later call.
void SingleComponentPlugin::hostThreadCall(Callback callback) {
    core_->runMainThreadWork();
    // The exchange takes the pending index and resets it to -1 in one step, so a program is
    // applied once even if two host threads arrive together. If several were chosen since the last
    // call, only the latest is applied.
    const int32 program = pendingProgram_.exchange(-1);
    if (program >= 0) {
        applyProgram(program);
    }
    if (callback == Callback::kDeliver) {
        deliverToHost();
    }
}

void SingleComponentPlugin::applyProgram(int32 index) {
    try {
        // Must run off the audio thread, as selectProgram requires. A refused program posts
        // nothing, so the host is not asked to re-read values that did not change.
        if (!core_->selectProgram(index)) {
            return;
        }
    } catch (...) {
        return; // nothing throws across the interface
    }
    // The restart is queued rather than sent, which lets setParamNormalized apply a program
    // without calling the host back from inside the host's own call.
    postRestart(restart::kParamValuesChanged);
}

void SingleComponentPlugin::applyParameterChanges(IParameterChanges* changes, int32 frames) {
    if (changes == nullptr) {
        return;
    }
    const int32 params = core_->paramCount();
    const bool controllers = core_->wantsMidiControllers();
    const int32 queues = changes->getParameterCount();
    // Each queue is reduced to its last point, which takes effect for the whole block: with points
    // at offsets 0, 64 and 200, the first two are ignored.
    for (int32 q = 0; q < queues; ++q) {
        IParamValueQueue* queue = changes->getParameterData(q);
        if (queue == nullptr) {
            continue;
        }
        const int32 points = queue->getPointCount();
        int32 offset = 0;
        ParamValue value = 0.0;
        // Non-finite values are dropped here because clamp below would let NaN through to the
        // core.
        if (points <= 0 || queue->getPoint(points - 1, offset, value) != kResultOk || !isFiniteValue(value)) {
            continue;
        }
        value = std::clamp(value, 0.0, 1.0);
        const ParamID id = queue->getParameterId();
        int32 channel = 0;
        int32 controller = 0;
        if (id < static_cast<ParamID>(params)) {
            core_->setParamFromHost(static_cast<int32>(id), value, true);
        } else if (id == kProgramParamId && programCount() > 0) {
            // Selecting a program is not allowed on the audio thread, so the block only records
            // the choice. The normalized value is visible to getParamNormalized at once; the
            // program itself waits for the next hostThreadCall.
            programNormalized_.store(value);
            pendingProgram_.store(programFor(value));
        } else if (controllers && midiControllerParam(id, channel, controller)) {
            MidiMessage m;
            // A block of zero frames still carries parameters, and clamp needs an upper bound not
            // below the lower, so the offset is then simply 0.
            m.offset = frames > 0 ? std::clamp(offset, 0, frames - 1) : 0;
            // Becomes an ordinary control change message: channel 2 gives status 0xB2, and a value
            // of 0.5 gives 63.5 + 0.5, data byte 64.
            m.status = static_cast<uint8>(0xB0 | channel);
            m.data1 = static_cast<uint8>(controller);
            m.data2 = static_cast<uint8>(std::floor(value * 127.0 + 0.5));
            core_->receiveMidi(m);
        }
    }
}

void SingleComponentPlugin::applyEvents(IEventList* events, int32 frames) {
    if (events == nullptr) {
        return;
    }
    const int32 count = events->getEventCount();
    for (int32 i = 0; i < count; ++i) {
        Event e{};
        if (events->getEvent(i, e) != kResultOk) {
            continue;
        }
        MidiMessage m;
        // Needs at least one frame, or the clamp bounds would be reversed; processOpen returns on
        // empty blocks before it gets here.
        m.offset = std::clamp(e.sampleOffset, 0, frames - 1);
        int32 channel = 0;
        int32 pitch = 0;
        if (e.type == Event::kNoteOnEvent) {
            channel = e.noteOn.channel;
            pitch = e.noteOn.pitch;
            m.status = 0x90;
            m.data2 = velocityByte(e.noteOn.velocity);
        } else if (e.type == Event::kNoteOffEvent) {
            channel = e.noteOff.channel;
            pitch = e.noteOff.pitch;
            m.status = 0x80;
            m.data2 = velocityByte(e.noteOff.velocity);
        } else {
            // Only notes are translated from the event list; controllers reach the core as
            // parameters through applyParameterChanges.
            continue;
        }
        // Checked before packing, because a channel above 15 would spill into the message kind in
        // the status byte and a pitch above 127 is not a MIDI data byte.
        if (channel < 0 || channel > 15 || pitch < 0 || pitch > 127) {
            continue;
        }
        m.status = static_cast<uint8>(m.status | channel);
        m.data1 = static_cast<uint8>(pitch);
        core_->receiveMidi(m);
    }
}

void SingleComponentPlugin::applyProcessContext(const ProcessContext* context) {
    // Without a context the core is told nothing for this block, rather than being given a stopped
    // transport.
    if (context == nullptr) {
        return;
    }
    // A field the host does not flag, or sends as a non-finite number, keeps the default of
    // HostTime with its valid flag off: tempo 120.0, position -1.0. The tempo must also be above
    // zero, so the core may divide by it when tempoValid is set.
    HostTime t;
    t.tempoValid = (context->state & ProcessContext::kTempoValid) != 0 && std::isfinite(context->tempo) &&
                   context->tempo > 0.0;
    if (t.tempoValid) {
        t.tempo = context->tempo;
    }
    t.positionValid = (context->state & ProcessContext::kProjectTimeMusicValid) != 0 &&
                      std::isfinite(context->projectTimeMusic);
    if (t.positionValid) {
        t.ppqPosition = context->projectTimeMusic;
    }
    t.playing = (context->state & ProcessContext::kPlaying) != 0;
    core_->setHostTime(t);
}

namespace {

// Silence on every output channel the host gave.
void silence(ProcessData& data, int32 frames) {
    AudioBusBuffers* outBus = data.numOutputs > 0 ? data.outputs : nullptr;
    if (outBus == nullptr) {
        return;
    }
    // No channel is marked as silent: the samples really are written, so the host does not have to
    // rely on the flags.
    outBus->silenceFlags = 0;
    const bool wide = data.symbolicSampleSize == kSample64;
    for (int32 c = 0; c < outBus->numChannels; ++c) {
        // Only the pointer array that matches the sample size is looked at, and channels without a
        // buffer are skipped.
        if (wide && outBus->channelBuffers64 != nullptr && outBus->channelBuffers64[c] != nullptr) {
            std::fill_n(outBus->channelBuffers64[c], frames, 0.0);
        } else if (!wide && outBus->channelBuffers32 != nullptr && outBus->channelBuffers32[c] != nullptr) {
            std::fill_n(outBus->channelBuffers32[c], frames, 0.0f);
        }
    }
}

} // namespace

tresult SingleComponentPlugin::process(ProcessData& data) {
    const int32 frames = data.numSamples;
    if (frames < 0) {
        return kInvalidArgument;
    }
    // Must be stored before the gate is read, mirroring withBlocksHeld. In the other order a
    // change could begin between the two steps with neither side noticing.
    blockRunning_.store(true);
    if (gateShut_.load()) {
        // A host change is under way on another thread: this block is not the plug-in's.
        blockRunning_.store(false);
        silence(data, frames);
        return kResultOk;
    }
    const tresult result = processOpen(data);
    // Every way out of processOpen comes back through here; if the flag stayed set, the next
    // withBlocksHeld would wait forever.
    blockRunning_.store(false);
    return result;
}

tresult SingleComponentPlugin::processOpen(ProcessData& data) {
    const int32 frames = data.numSamples;
    // Parameters come first so that they are in force for the audio of this block, and ahead of
    // the empty-block return because hosts flush parameter changes with blocks of zero frames.
    applyParameterChanges(data.inputParameterChanges, frames);
    if (frames == 0) {
        return kResultOk;
    }
    applyProcessContext(data.processContext);
    applyEvents(data.inputEvents, frames);

    if (data.numOutputs > 0 && data.outputs != nullptr) {
        // Cleared up front for both paths below, so a stale flag does not make the host treat the
        // rendered output as silent.
        data.outputs->silenceFlags = 0;
    }
    // The scratch channels are only maxBlock_ long, so a longer block would run from one channel
    // into the next. Its parameters and events have already reached the core.
    if (frames > maxBlock_) {
        // Longer than prepared: silence, as the plug-in does for such blocks.
        silence(data, frames);
        return kResultOk;
    }
    return processAudio(data, frames);
}

double* SingleComponentPlugin::scratch(int32 channel) {
    // Channels 0 and 1 hold converted input, 2 and 3 output. With maxBlock_ 512, channel 3 starts
    // at sample 1536.
    return scratch_.data() + static_cast<std::size_t>(channel) * static_cast<std::size_t>(maxBlock_);
}

// The core works in 64-bit samples: a 64-bit host's buffers are used as they are, a 32-bit
// host's are converted in and out through scratch channels prepared in setupProcessing.
tresult SingleComponentPlugin::processAudio(ProcessData& data, int32 frames) {
    const bool wide = data.symbolicSampleSize == kSample64;
    const double* in[2] = {nullptr, nullptr};
    // Outputs start on scratch so that the core has two writable channels even when the host gives
    // one, none, or null pointers; what lands there without a host buffer is dropped.
    double* out[2] = {scratch(2), scratch(3)};
    // With the input bus inactive both input pointers stay null, whatever buffers the host passes
    // along.
    const AudioBusBuffers* inBus =
        data.numInputs > 0 && inputBusActive_.load(std::memory_order_relaxed) ? data.inputs : nullptr;
    if (inBus != nullptr) {
        // Channels beyond the second are ignored. A mono input fills only in[0] and leaves in[1]
        // null, which processBlock must accept.
        for (int32 c = 0; c < std::min(inBus->numChannels, 2); ++c) {
            if (wide) {
                in[c] = inBus->channelBuffers64 != nullptr ? inBus->channelBuffers64[c] : nullptr;
            } else if (inBus->channelBuffers32 != nullptr && inBus->channelBuffers32[c] != nullptr) {
                const float* src = inBus->channelBuffers32[c];
                double* dst = scratch(c);
                for (int32 i = 0; i < frames; ++i) {
                    dst[i] = static_cast<double>(src[i]);
                }
                in[c] = dst;
            }
        }
    }
    AudioBusBuffers* outBus = data.numOutputs > 0 ? data.outputs : nullptr;
    const int32 outChannels = outBus != nullptr ? std::min(outBus->numChannels, 2) : 0;
    // A 64-bit host's buffers replace the scratch channels, so the core renders straight into
    // them.
    if (wide && outChannels > 0 && outBus->channelBuffers64 != nullptr) {
        for (int32 c = 0; c < outChannels; ++c) {
            if (outBus->channelBuffers64[c] != nullptr) {
                out[c] = outBus->channelBuffers64[c];
            }
        }
    }

    // Opens the window in which sendMidi works. The list belongs to this process call, so the
    // pointer is cleared right after processBlock and a later sendMidi returns false.
    outputEvents_ = data.outputEvents;
    core_->processBlock(in, out, frames);
    outputEvents_ = nullptr;

    for (int32 c = 0; c < outChannels; ++c) {
        if (wide) {
            double* dst = outBus->channelBuffers64 != nullptr ? outBus->channelBuffers64[c] : nullptr;
            if (dst == nullptr) {
                continue;
            }
            // Usually `dst` and out[c] are the same memory, so this pass only replaces NaN and
            // infinity in place with 0.
            for (int32 i = 0; i < frames; ++i) {
                dst[i] = std::isfinite(out[c][i]) ? out[c][i] : 0.0;
            }
        } else {
            float* dst = outBus->channelBuffers32 != nullptr ? outBus->channelBuffers32[c] : nullptr;
            if (dst == nullptr) {
                continue;
            }
            for (int32 i = 0; i < frames; ++i) {
                // Tested after the narrowing, because a double such as 1e39 is finite but becomes
                // infinite as a float.
                const auto v = static_cast<float>(out[c][i]);
                dst[i] = std::isfinite(v) ? v : 0.0f;
            }
        }
    }
    return kResultOk;
}

// ---------------------------------------------------------------------------------------------
// Host link

// The handler is called outside the lock, so a host that calls back into the plug-in from
// inside an edit callback cannot deadlock.
ComPtr<IComponentHandler> SingleComponentPlugin::handler() {
    std::lock_guard lock(hostMutex_);
    return ComPtr<IComponentHandler>::share(handler_);
}

void SingleComponentPlugin::beginEdit(int32 index) {
    // Edits are queued and never sent from here, so the core may report them from inside a host
    // call. The 0.0 is a filler, as delivery does not read the value of a begin or an end.
    post({Notice::Kind::kBegin, static_cast<ParamID>(index), 0.0});
}

void SingleComponentPlugin::performEdit(int32 index, double normalized) {
    post({Notice::Kind::kPerform, static_cast<ParamID>(index), normalized});
}

void SingleComponentPlugin::endEdit(int32 index) {
    post({Notice::Kind::kEnd, static_cast<ParamID>(index), 0.0});
}

void SingleComponentPlugin::post(Notice notice) {
    std::lock_guard lock(outboxMutex_);
    // Closed before the first initialize and after the last terminate; notices made then are
    // dropped.
    if (!outboxOpen_) {
        return;
    }
    try {
        // The outbox is bounded. A notice that finds it full, or for which memory runs out, falls
        // through to the code below and is lost together with those queued before it.
        if (notices_.size() < kMostNotices) {
            notices_.push_back(notice);
            return;
        }
    } catch (...) {
    }
    // The host re-reads every value instead, and hears no half of an edit's begin and end.
    notices_.clear();
    restartFlags_ |= restart::kParamValuesChanged;
}

void SingleComponentPlugin::postRestart(int32 flags) {
    std::lock_guard lock(outboxMutex_);
    if (outboxOpen_) {
        // Flags are merged, so repeated requests between two deliveries reach the host as one
        // restart.
        restartFlags_ |= flags;
    }
}

// The edits in the order they were made, then one restart with every flag asked for since the
// last delivery. Only what waited when the delivery began goes out: what the host's answers
// cause waits for the next one, so a delivery always ends.
void SingleComponentPlugin::deliverToHost() {
    // Turns away a nested call, as when the host answers an edit by calling into the plug-in, and
    // a second thread alike. Their notices stay queued for a later delivery, which keeps the order
    // of edits.
    if (delivering_.exchange(true)) {
        return;
    }
    std::vector<Notice> notices;
    int32 flags = 0;
    {
        std::lock_guard lock(outboxMutex_);
        // The queue is swapped out under the lock and sent without it, so post can be called while
        // the host handles a notice.
        notices.swap(notices_);
        flags = std::exchange(restartFlags_, 0);
    }
    // With no handler set, the notices just taken are discarded. Otherwise begin, perform and end
    // go out as posted, for instance three calls for one edit, and the restart comes last.
    if (auto h = handler()) {
        for (const Notice& n : notices) {
            switch (n.kind) {
                case Notice::Kind::kBegin:
                    h->beginEdit(n.id);
                    break;
                case Notice::Kind::kPerform:
                    h->performEdit(n.id, n.value);
                    break;
                case Notice::Kind::kEnd:
                    h->endEdit(n.id);
                    break;
            }
        }
        if (flags != 0) {
            h->restartComponent(flags);
        }
    }
    delivering_.store(false);
}

bool SingleComponentPlugin::sendMidi(const MidiMessage& message) {
    // The list is set only while processBlock runs, and only if the host supplied one.
    if (outputEvents_ == nullptr) {
        return false;
    }
    Event e{};
    e.busIndex = 0;
    e.sampleOffset = message.offset;
    // Splits the status byte: 0x93 is kind 0x90 on channel 3. The masks with 0x7F below keep data
    // bytes in 0..127, so they fit a signed byte without turning negative.
    const auto channel = static_cast<int8>(message.status & 0x0F);
    const uint8 kind = message.status & 0xF0;
    // By MIDI convention a note-on with velocity 0 is a note-off, so it falls to the next branch.
    if (kind == 0x90 && message.data2 > 0) {
        e.type = Event::kNoteOnEvent;
        e.noteOn.channel = channel;
        e.noteOn.pitch = static_cast<int16>(message.data1 & 0x7F);
        e.noteOn.velocity = static_cast<float>(message.data2 & 0x7F) / 127.0f;
        // The value -1 says the note has no id; the host matches notes by channel and pitch
        // instead.
        e.noteOn.noteId = -1;
    } else if (kind == 0x80 || kind == 0x90) {
        e.type = Event::kNoteOffEvent;
        e.noteOff.channel = channel;
        e.noteOff.pitch = static_cast<int16>(message.data1 & 0x7F);
        e.noteOff.velocity = static_cast<float>(message.data2 & 0x7F) / 127.0f;
        e.noteOff.noteId = -1;
    } else if (kind == 0xA0) {
        e.type = Event::kPolyPressureEvent;
        e.polyPressure.channel = channel;
        e.polyPressure.pitch = static_cast<int16>(message.data1 & 0x7F);
        e.polyPressure.pressure = static_cast<float>(message.data2 & 0x7F) / 127.0f;
        e.polyPressure.noteId = -1;
    } else if (kind == 0xB0 || kind == 0xC0 || kind == 0xD0 || kind == 0xE0) {
        // Channel messages without a VST3 event of their own share the legacy controller event.
        // `value` starts as the first data byte, which is right for program change, channel
        // pressure and the low half of pitch bend; a control change replaces it with its second
        // byte.
        e.type = Event::kLegacyMIDICCOutEvent;
        e.midiCCOut.channel = channel;
        e.midiCCOut.value = static_cast<int8>(message.data1 & 0x7F);
        e.midiCCOut.value2 = 0;
        if (kind == 0xB0) {
            e.midiCCOut.controlNumber = static_cast<uint8>(message.data1 & 0x7F);
            e.midiCCOut.value = static_cast<int8>(message.data2 & 0x7F);
        } else if (kind == 0xC0) {
            e.midiCCOut.controlNumber = kCtrlProgramChange;
        } else if (kind == 0xD0) {
            e.midiCCOut.controlNumber = kAfterTouch;
        } else {
            e.midiCCOut.controlNumber = kPitchBend;
            // Pitch bend has 14 bits: the low seven travel in `value`, the high seven in `value2`.
            e.midiCCOut.value2 = static_cast<int8>(message.data2 & 0x7F);
        }
    } else {
        // System messages, status 0xF0 and up, are not passed on.
        return false;
    }
    return outputEvents_->addEvent(e) == kResultOk;
}

// ---------------------------------------------------------------------------------------------
// Controller face

tresult ControllerFace::queryInterface(const TUID iid, void** obj) {
    if (obj == nullptr) {
        return kInvalidArgument;
    }
    *obj = nullptr;
    // The identity (FUnknown) is the component face, as for every answer of the owner.
    if (FUnknown::iid.matches(iid) || IComponent::iid.matches(iid) || IAudioProcessor::iid.matches(iid)) {
        return owner_.queryInterface(iid, obj);
    }
    if (answers<IEditController>(this, iid, obj) || answers<IMidiMapping>(this, iid, obj) ||
        (owner_.programCount() > 0 && answers<IUnitInfo>(this, iid, obj))) {
        // The reference is taken on the owner, as this face lives inside it and has no count of
        // its own.
        owner_.addRef();
        return kResultOk;
    }
    return kNoInterface;
}

uint32 ControllerFace::addRef() { return owner_.addRef(); }
uint32 ControllerFace::release() { return owner_.release(); }
// Both faces feed one initialize count, so a host may set up and tear down component and
// controller separately.
tresult ControllerFace::initialize(FUnknown* context) { return owner_.initialize(context); }
tresult ControllerFace::terminate() { return owner_.terminate(); }

// Component and controller are one object: the component state carries everything, so the
// controller's own state is empty and hosts that store both store nothing twice.
tresult ControllerFace::setComponentState(IBStream*) {
    owner_.hostThreadCall(SingleComponentPlugin::Callback::kHold);
    return kResultOk;
}

tresult ControllerFace::setState(IBStream*) {
    owner_.hostThreadCall(SingleComponentPlugin::Callback::kHold);
    return kResultOk;
}

tresult ControllerFace::getState(IBStream*) {
    owner_.hostThreadCall(SingleComponentPlugin::Callback::kDeliver);
    return kResultOk;
}

int32 ControllerFace::getParameterCount() {
    owner_.hostThreadCall(SingleComponentPlugin::Callback::kDeliver);
    PluginCore& core = owner_.core();
    // Fixes the index layout that getParameterInfo must follow: the core's parameters, then the
    // preset parameter if there are programs, then the MIDI controllers. With 10 core parameters
    // and programs, the preset is index 10 and the controllers start at 11.
    return core.paramCount() + (owner_.programCount() > 0 ? 1 : 0) +
           (core.wantsMidiControllers() ? kMidiControllerParamCount : 0);
}

tresult ControllerFace::getParameterInfo(int32 paramIndex, ParameterInfo& info) {
    owner_.hostThreadCall(SingleComponentPlugin::Callback::kDeliver);
    PluginCore& core = owner_.core();
    const int32 params = core.paramCount();
    // Cleared first, so fields a branch does not set, such as the units of the preset, reach the
    // host empty.
    info = ParameterInfo{};
    try {
        if (paramIndex >= 0 && paramIndex < params) {
            const ParamDescription d = core.describeParam(paramIndex);
            info.id = static_cast<ParamID>(paramIndex);
            copyText16(info.title, d.title);
            copyText16(info.shortTitle, d.shortTitle);
            copyText16(info.units, d.units);
            info.stepCount = d.stepCount;
            info.defaultNormalizedValue = d.defaultNormalized;
            info.unitId = 0;
            info.flags = ParameterInfo::kCanAutomate;
            return kResultOk;
        }
        const int32 programs = owner_.programCount();
        if (programs > 0 && paramIndex == params) {
            info.id = kProgramParamId;
            copyText16(info.title, "Preset");
            copyText16(info.shortTitle, "Preset");
            // A step count is one less than the number of values: 5 programs make 4 steps.
            info.stepCount = programs - 1;
            info.defaultNormalizedValue = 0.0;
            info.unitId = kRootUnitId;
            info.flags = ParameterInfo::kIsProgramChange | ParameterInfo::kIsList;
            return kResultOk;
        }
        // Position among the controller parameters. With 10 core parameters and a preset, index
        // 311 gives k = 300, titled "MIDI CC 3|44": the channel is shown from 1, the controller
        // from 0.
        const int32 k = paramIndex - params - (programs > 0 ? 1 : 0);
        if (core.wantsMidiControllers() && k >= 0 && k < kMidiControllerParamCount) {
            info.id = kMidiControllerParamBase + static_cast<ParamID>(k);
            const std::string title =
                "MIDI CC " + std::to_string(k / 128 + 1) + "|" + std::to_string(k % 128);
            copyText16(info.title, title);
            copyText16(info.shortTitle, title);
            info.stepCount = 127;
            info.flags = ParameterInfo::kIsHidden;
            return kResultOk;
        }
    } catch (...) {
        return kOutOfMemory;
    }
    return kInvalidArgument;
}

tresult ControllerFace::getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) {
    owner_.hostThreadCall(SingleComponentPlugin::Callback::kDeliver);
    // Non-finite values are refused before the clamp, which would not stop NaN.
    if (string == nullptr || !std::isfinite(valueNormalized)) {
        return kInvalidArgument;
    }
    PluginCore& core = owner_.core();
    const double v = std::clamp(valueNormalized, 0.0, 1.0);
    int32 channel = 0;
    int32 controller = 0;
    try {
        if (id < static_cast<ParamID>(core.paramCount())) {
            copyText16(string, 128, core.displayText(static_cast<int32>(id), v));
            return kResultOk;
        }
        if (id == kProgramParamId && owner_.programCount() > 0) {
            copyText16(string, 128, core.programName(owner_.programFor(v)));
            return kResultOk;
        }
        if (owner_.midiControllerParam(id, channel, controller)) {
            // Shows the same rounding applyParameterChanges uses, so the text equals the data byte
            // the core receives: 0.5 reads "64".
            copyText16(string, 128, std::to_string(static_cast<int>(std::floor(v * 127.0 + 0.5))));
            return kResultOk;
        }
    } catch (...) {
        return kOutOfMemory;
    }
    return kInvalidArgument;
}

tresult ControllerFace::getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) {
    owner_.hostThreadCall(SingleComponentPlugin::Callback::kDeliver);
    PluginCore& core = owner_.core();
    if (string != nullptr && id == kProgramParamId && owner_.programCount() > 0) {
        try {
            const std::string name = utf16ToUtf8(string, 128);
            const int32 programs = owner_.programCount();
            for (int32 k = 0; k < programs; ++k) {
                // Names must match exactly, and with duplicate names the first program wins.
                if (core.programName(k) == name) {
                    // Inverse of programFor: program 2 of 5 is 2 / 4 = 0.5, which maps back to 2.
                    // A single program is 0.0, which avoids dividing by zero.
                    valueNormalized = programs > 1 ? static_cast<double>(k) / (programs - 1) : 0.0;
                    return kResultOk;
                }
            }
        } catch (...) {
            return kOutOfMemory;
        }
        return kResultFalse;
    }
    // MIDI controller parameters are refused here; only the core's own can be entered as text.
    if (string == nullptr || id >= static_cast<ParamID>(core.paramCount())) {
        return kInvalidArgument;
    }
    try {
        // Parsed into a local, so the host's value is untouched when the text is not understood.
        double v = 0.0;
        if (!core.parseText(static_cast<int32>(id), utf16ToUtf8(string, 128), v)) {
            return kResultFalse;
        }
        valueNormalized = v;
    } catch (...) {
        return kOutOfMemory;
    }
    return kResultOk;
}

ParamValue ControllerFace::normalizedParamToPlain(ParamID id, ParamValue valueNormalized) {
    owner_.hostThreadCall(SingleComponentPlugin::Callback::kDeliver);
    PluginCore& core = owner_.core();
    if (id < static_cast<ParamID>(core.paramCount()) && std::isfinite(valueNormalized)) {
        return core.toPlain(static_cast<int32>(id), std::clamp(valueNormalized, 0.0, 1.0));
    }
    if (id == kProgramParamId && owner_.programCount() > 0 && std::isfinite(valueNormalized)) {
        return owner_.programFor(valueNormalized);
    }
    // Unknown ids, controller parameters and non-finite values come back unchanged, unlike
    // plainParamToNormalized, which answers 0.0.
    return valueNormalized;
}

ParamValue ControllerFace::plainParamToNormalized(ParamID id, ParamValue plainValue) {
    owner_.hostThreadCall(SingleComponentPlugin::Callback::kDeliver);
    PluginCore& core = owner_.core();
    if (id < static_cast<ParamID>(core.paramCount()) && std::isfinite(plainValue)) {
        return core.toNormalized(static_cast<int32>(id), plainValue);
    }
    const int32 programs = owner_.programCount();
    // At least two programs are needed for the division. With 5 programs, plain 2.6 rounds to 3
    // and gives 0.75; values outside 0..4 are pulled to the nearest end.
    if (id == kProgramParamId && programs > 1 && std::isfinite(plainValue)) {
        return std::clamp(std::floor(plainValue + 0.5), 0.0, static_cast<double>(programs - 1)) /
               (programs - 1);
    }
    return 0.0;
}

ParamValue ControllerFace::getParamNormalized(ParamID id) {
    owner_.hostThreadCall(SingleComponentPlugin::Callback::kDeliver);
    PluginCore& core = owner_.core();
    if (id < static_cast<ParamID>(core.paramCount())) {
        return core.paramNormalized(static_cast<int32>(id));
    }
    if (id == kProgramParamId && owner_.programCount() > 0) {
        // The last value set by the host, from process or setParamNormalized, even while the
        // program itself is still waiting to be applied.
        return owner_.programNormalized_.load();
    }
    return 0.0;
}

tresult ControllerFace::setParamNormalized(ParamID id, ParamValue value) {
    // A program pending from the audio thread is applied first, so it cannot later overwrite the
    // value set here. Delivery is held so that the host is not called back from its own setter.
    owner_.hostThreadCall(SingleComponentPlugin::Callback::kHold);
    PluginCore& core = owner_.core();
    int32 channel = 0;
    int32 controller = 0;
    if (id < static_cast<ParamID>(core.paramCount())) {
        if (!std::isfinite(value)) {
            return kResultFalse;
        }
        core.setParamFromHost(static_cast<int32>(id), std::clamp(value, 0.0, 1.0), false);
        return kResultOk;
    }
    if (id == kProgramParamId && owner_.programCount() > 0) {
        if (!std::isfinite(value)) {
            return kResultFalse;
        }
        const double v = std::clamp(value, 0.0, 1.0);
        owner_.programNormalized_.store(v);
        // Applied at once, unlike in process, because this runs on a host thread.
        owner_.applyProgram(owner_.programFor(v));
        return kResultOk;
    }
    // A controller parameter is accepted but nothing is stored, and getParamNormalized keeps
    // answering 0.0 for it; controller values reach the core through process.
    return owner_.midiControllerParam(id, channel, controller) ? kResultOk : kInvalidArgument;
}

tresult ControllerFace::setComponentHandler(IComponentHandler* handler) {
    // Held so that waiting notices do not go to the handler about to be replaced.
    owner_.hostThreadCall(SingleComponentPlugin::Callback::kHold);
    if (handler != nullptr) {
        // The new handler is referenced before the old one is released, so setting the same
        // handler twice does not drop its last reference. Null simply removes the handler.
        handler->addRef();
    }
    IComponentHandler* old = nullptr;
    {
        std::lock_guard lock(owner_.hostMutex_);
        old = std::exchange(owner_.handler_, handler);
    }
    if (old != nullptr) {
        // Released outside hostMutex_, since this may run host code that calls back into the
        // plug-in.
        old->release();
    }
    return kResultOk;
}

IPlugView* ControllerFace::createView(FIDString name) {
    owner_.hostThreadCall(SingleComponentPlugin::Callback::kDeliver);
    // "editor" is the one view a host asks for by name.
    if (name == nullptr || std::strcmp(name, "editor") != 0) {
        return nullptr;
    }
    // The owner goes in as its component face, and the view holds it, so the plug-in outlives its
    // editor.
    return owner_.core().createEditorView(static_cast<IComponent*>(&owner_));
}

tresult ControllerFace::getMidiControllerAssignment(int32 busIndex, int16 channel,
                                                    CtrlNumber midiControllerNumber, ParamID& id) {
    // Only plain controllers 0..127 on the single event input are mapped; the extra controller
    // numbers above them, such as pitch bend, are refused.
    if (!owner_.core().wantsMidiControllers() || busIndex != 0 || channel < 0 || channel > 15 ||
        midiControllerNumber < 0 || midiControllerNumber > 127) {
        return kResultFalse;
    }
    // Packs 128 ids per channel: channel 2, controller 44 gives offset 300, which
    // midiControllerParam unpacks again.
    id = kMidiControllerParamBase + static_cast<ParamID>(128 * channel + midiControllerNumber);
    return kResultTrue;
}

// ---------------------------------------------------------------------------------------------
// Units and the program list

int32 ControllerFace::getUnitCount() { return 1; }

tresult ControllerFace::getUnitInfo(int32 unitIndex, UnitInfo& info) {
    if (unitIndex != 0) {
        return kInvalidArgument;
    }
    // The root is the single unit, without a parent, and it carries the program list when there is
    // one.
    info = UnitInfo{};
    info.id = kRootUnitId;
    info.parentUnitId = kNoParentUnitId;
    copyText16(info.name, "Root");
    info.programListId = owner_.programCount() > 0 ? kProgramListId : kNoProgramListId;
    return kResultOk;
}

int32 ControllerFace::getProgramListCount() { return owner_.programCount() > 0 ? 1 : 0; }

tresult ControllerFace::getProgramListInfo(int32 listIndex, ProgramListInfo& info) {
    const int32 programs = owner_.programCount();
    // The list exists only while there are programs, in step with getProgramListCount and the list
    // id in getUnitInfo.
    if (listIndex != 0 || programs <= 0) {
        return kInvalidArgument;
    }
    info = ProgramListInfo{};
    info.id = kProgramListId;
    copyText16(info.name, "Factory Presets");
    info.programCount = programs;
    return kResultOk;
}

tresult ControllerFace::getProgramName(ProgramListID listId, int32 programIndex, String128 name) {
    owner_.hostThreadCall(SingleComponentPlugin::Callback::kDeliver);
    // The index is checked against the owner's programCount, not the core's, so a list hidden
    // because of an id collision yields no names either.
    if (name == nullptr || listId != kProgramListId || programIndex < 0 ||
        programIndex >= owner_.programCount()) {
        return kResultFalse;
    }
    try {
        copyText16(name, 128, owner_.core().programName(programIndex));
    } catch (...) {
        return kOutOfMemory;
    }
    return kResultOk;
}

tresult ControllerFace::getProgramInfo(ProgramListID, int32, CString, String128) { return kResultFalse; }
tresult ControllerFace::hasProgramPitchNames(ProgramListID, int32) { return kResultFalse; }
tresult ControllerFace::getProgramPitchName(ProgramListID, int32, int16, String128) { return kResultFalse; }
UnitID ControllerFace::getSelectedUnit() { return kRootUnitId; }
tresult ControllerFace::selectUnit(UnitID unitId) { return unitId == kRootUnitId ? kResultOk : kResultFalse; }
tresult ControllerFace::getUnitByBus(MediaType, BusDirection, int32, int32, UnitID&) { return kResultFalse; }
tresult ControllerFace::setUnitProgramData(int32, int32, IBStream*) { return kResultFalse; }

} // namespace vst3
