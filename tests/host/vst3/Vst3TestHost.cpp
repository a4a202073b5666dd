/*
 * Plays the host's side of the VST3 interface for the tests. Module loads a bundle and holds its
 * factory, Instance creates a plug-in object and takes it from initialize to terminate, and Block
 * hands it one buffer of audio, events and parameter changes at a time. The streams, event lists
 * and queues keep in memory what passes between the two, and RecordingHandler notes the plug-in's
 * calls back under a mutex. The order is open, create, start, run, and a Module has to outlive the
 * Instances made from it, as their code lives there.
 */
#include "Vst3TestHost.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "vst3/Strings.h"

namespace testhost {

using namespace vst3;

tresult HostContext::getName(String128 name) {
    copyText16(name, 128, "Mirelume Test Host");
    return kResultOk;
}

// Offers no host-made objects. The result pointer is still cleared, so a caller that overlooks the
// refusal finds null.
tresult HostContext::createInstance(TUID, TUID, void** obj) {
    if (obj != nullptr) {
        *obj = nullptr;
    }
    return kResultFalse;
}

// ---------------------------------------------------------------------------------------------

tresult MemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead) {
    if (buffer == nullptr || numBytes < 0) {
        return kInvalidArgument;
    }
    // seek() may leave the position past the end. The comparison then gives 0, where a plain
    // subtraction of unsigned values would wrap to a huge count.
    const std::size_t left = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
    // largestRead_ caps what one call returns, so a reader has to loop. With 28 bytes left and a
    // cap of 10, requests for the rest give 10, 10 and 8.
    const std::size_t n = std::min({left, static_cast<std::size_t>(numBytes), largestRead_});
    ++reads_;
    // An empty vector may have a null data pointer, which memcpy must not be given.
    if (n > 0) {
        std::memcpy(buffer, bytes_.data() + position_, n);
    }
    position_ += n;
    if (numBytesRead != nullptr) {
        *numBytesRead = static_cast<int32>(n);
    }
    // The end of the stream is not an error: the call succeeds with 0 bytes, and only numBytesRead
    // tells.
    return kResultOk;
}

// Overwrites in place and grows only as needed. After a seek past the end the gap is filled with
// zeros: with 4 bytes stored and the position at 6, writing 2 makes 8 bytes, of which the fifth
// and sixth are 0.
tresult MemoryStream::write(void* buffer, int32 numBytes, int32* numBytesWritten) {
    if (buffer == nullptr || numBytes < 0) {
        return kInvalidArgument;
    }
    const std::size_t n = static_cast<std::size_t>(numBytes);
    if (bytes_.size() < position_ + n) {
        bytes_.resize(position_ + n);
    }
    std::memcpy(bytes_.data() + position_, buffer, n);
    position_ += n;
    if (numBytesWritten != nullptr) {
        *numBytesWritten = numBytes;
    }
    return kResultOk;
}

// Works out the start point from the mode and adds the offset: from the end of 28 bytes, -8 gives
// 20. A target before the start is refused with the position unchanged, while one past the end is
// allowed.
tresult MemoryStream::seek(int64 pos, int32 mode, int64* result) {
    int64 base = 0;
    if (mode == kIBSeekCur) {
        base = static_cast<int64>(position_);
    } else if (mode == kIBSeekEnd) {
        base = static_cast<int64>(bytes_.size());
    } else if (mode != kIBSeekSet) {
        return kInvalidArgument;
    }
    if (base + pos < 0) {
        return kResultFalse;
    }
    position_ = static_cast<std::size_t>(base + pos);
    if (result != nullptr) {
        *result = static_cast<int64>(position_);
    }
    return kResultOk;
}

tresult MemoryStream::tell(int64* pos) {
    if (pos == nullptr) {
        return kInvalidArgument;
    }
    *pos = static_cast<int64>(position_);
    return kResultOk;
}

// ---------------------------------------------------------------------------------------------

tresult EventList::getEvent(int32 index, Event& e) {
    if (index < 0 || static_cast<std::size_t>(index) >= events_.size()) {
        return kInvalidArgument;
    }
    e = events_[static_cast<std::size_t>(index)];
    return kResultOk;
}

// Takes events only up to the capacity already reserved and never grows the vector. This keeps the
// host from allocating inside process(), which would upset a test that counts allocations there.
tresult EventList::addEvent(Event& e) {
    if (events_.size() == events_.capacity()) {
        return kOutOfMemory;
    }
    events_.push_back(e);
    return kResultOk;
}

void EventList::noteOn(int32 offset, int channel, int pitch, float velocity) {
    Event e{};
    e.sampleOffset = offset;
    e.type = Event::kNoteOnEvent;
    e.noteOn.channel = static_cast<int16>(channel);
    e.noteOn.pitch = static_cast<int16>(pitch);
    e.noteOn.velocity = velocity;
    // In VST3 a note id of -1 means that the host gives none, so the note is known by channel and
    // pitch.
    e.noteOn.noteId = -1;
    addEvent(e);
}

void EventList::noteOff(int32 offset, int channel, int pitch, float velocity) {
    Event e{};
    e.sampleOffset = offset;
    e.type = Event::kNoteOffEvent;
    e.noteOff.channel = static_cast<int16>(channel);
    e.noteOff.pitch = static_cast<int16>(pitch);
    e.noteOff.velocity = velocity;
    e.noteOff.noteId = -1;
    addEvent(e);
}

// ---------------------------------------------------------------------------------------------

tresult ParamValueQueue::getPoint(int32 index, int32& sampleOffset, ParamValue& value) {
    if (index < 0 || static_cast<std::size_t>(index) >= points_.size()) {
        return kInvalidArgument;
    }
    sampleOffset = points_[static_cast<std::size_t>(index)].first;
    value = points_[static_cast<std::size_t>(index)].second;
    return kResultOk;
}

// Appends in call order, without sorting or merging equal offsets. The last point is therefore the
// one added last, whatever its offset.
tresult ParamValueQueue::addPoint(int32 sampleOffset, ParamValue value, int32& index) {
    points_.emplace_back(sampleOffset, value);
    index = static_cast<int32>(points_.size()) - 1;
    return kResultOk;
}

IParamValueQueue* ParameterChanges::getParameterData(int32 index) {
    if (index < 0 || static_cast<std::size_t>(index) >= queues_.size()) {
        return nullptr;
    }
    return queues_[static_cast<std::size_t>(index)].get();
}

// Keeps one queue per id: points for 0, 0 and 2 end up in two queues, with index 0 and 1. The
// queues are held by pointer, so one returned earlier stays valid when the list grows.
IParamValueQueue* ParameterChanges::addParameterData(const ParamID& id, int32& index) {
    for (std::size_t i = 0; i < queues_.size(); ++i) {
        if (queues_[i]->getParameterId() == id) {
            index = static_cast<int32>(i);
            return queues_[i].get();
        }
    }
    queues_.push_back(std::make_unique<ParamValueQueue>(id));
    index = static_cast<int32>(queues_.size()) - 1;
    return queues_.back().get();
}

// The interface insists on handing back both indexes; nothing here needs them.
void ParameterChanges::add(ParamID id, int32 offset, double value) {
    int32 index = 0;
    int32 point = 0;
    addParameterData(id, index)->addPoint(offset, value, point);
}

// ---------------------------------------------------------------------------------------------

tresult RecordingHandler::beginEdit(ParamID id) {
    // Begin and end carry no value, so 0.0 fills the field.
    record('b', id, 0.0);
    return kResultOk;
}

tresult RecordingHandler::performEdit(ParamID id, ParamValue value) {
    record('p', id, value);
    return kResultOk;
}

tresult RecordingHandler::endEdit(ParamID id) {
    record('e', id, 0.0);
    return kResultOk;
}

// Restarts have a list of their own but share the mutex, which must be held before
// noteIfReentrant().
tresult RecordingHandler::restartComponent(int32 flags) {
    std::lock_guard lock(mutex_);
    restarts_.push_back(flags);
    noteIfReentrant('r');
    return kResultOk;
}

// The caller must hold mutex_, since the string is also read by other threads. While holding_ is
// above zero each callback adds its letter, so an edit followed by a restart reads "bper".
void RecordingHandler::noteIfReentrant(char kind) {
    if (holding_.load() > 0) {
        reentrant_ += kind;
    }
}

std::string RecordingHandler::reentrant() const {
    std::lock_guard lock(mutex_);
    return reentrant_;
}

std::vector<int32> RecordingHandler::restarts() const {
    std::lock_guard lock(mutex_);
    return restarts_;
}

// Stores the calling thread's id with the edit, which is how a test can tell who delivered it.
void RecordingHandler::record(char kind, ParamID id, double value) {
    std::lock_guard lock(mutex_);
    edits_.push_back({kind, id, value, std::this_thread::get_id()});
    noteIfReentrant(kind);
}

// Returns a copy made under the lock, so a test can walk the list while the plug-in goes on
// calling.
std::vector<RecordingHandler::Edit> RecordingHandler::edits() const {
    std::lock_guard lock(mutex_);
    return edits_;
}

// ---------------------------------------------------------------------------------------------

namespace {
// LeakSanitizer's scan at exit walks every thread's dynamic thread-local blocks, and a module
// unloaded before it leaves its block's stale entry behind: the scan follows it into unmapped
// memory and its tracer crashes. Under AddressSanitizer a module stays mapped after dlclose (its
// exit function still runs).
#if defined(__SANITIZE_ADDRESS__)
constexpr int kKeepMapped = RTLD_NODELETE;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The test is nested because a preprocessor that lacks __has_feature could not parse its use in
// the line above.
constexpr int kKeepMapped = RTLD_NODELETE;
#else
constexpr int kKeepMapped = 0;
#endif
#else
constexpr int kKeepMapped = 0;
#endif
} // namespace

// Finds the library in the bundle, loads it, runs its entry function and fetches the factory. A
// failure fills error and returns null, and the destructor of the half-built Module unloads what
// was loaded.
std::unique_ptr<Module> Module::open(const std::string& bundlePath, std::string& error) {
    namespace fs = std::filesystem;
    fs::path bundle = fs::path(bundlePath).lexically_normal();
    // A path ending in "/" has an empty last part, which would leave the library name below
    // without its stem.
    if (!bundle.has_filename()) {
        bundle = bundle.parent_path(); // a trailing "/"
    }
    // The library is named after the bundle: Stub.vst3 holds Contents/x86_64-linux/Stub.so.
    const fs::path so = bundle / "Contents" / "x86_64-linux" / (bundle.stem().string() + ".so");
    std::unique_ptr<Module> m(new Module());
    // RTLD_NOW makes an unresolved function fail here with a message and not at its first call.
    // RTLD_LOCAL keeps the module's symbols from serving libraries loaded later.
    m->handle_ = dlopen(so.c_str(), RTLD_NOW | RTLD_LOCAL | kKeepMapped);
    if (m->handle_ == nullptr) {
        const char* why = dlerror();
        // dlerror() may return null, and a std::string must not be built from that.
        error = why != nullptr ? why : "dlopen failed";
        return nullptr;
    }
    auto entry = reinterpret_cast<ModuleEntryProc>(dlsym(m->handle_, "ModuleEntry"));
    m->exit_ = reinterpret_cast<ModuleExitProc>(dlsym(m->handle_, "ModuleExit"));
    m->getFactory_ = reinterpret_cast<GetFactoryProc>(dlsym(m->handle_, "GetPluginFactory"));
    if (entry == nullptr || m->exit_ == nullptr || m->getFactory_ == nullptr) {
        error = "missing entry point";
        return nullptr;
    }
    if (!entry(m->handle_)) {
        // Cleared so that the destructor does not call ModuleExit after an entry that failed.
        m->exit_ = nullptr;
        error = "ModuleEntry failed";
        return nullptr;
    }
    // GetPluginFactory hands over a reference, so it is adopted and not counted again.
    m->factory_ = ComPtr<IPluginFactory>::adopt(m->getFactory_());
    if (!m->factory_) {
        error = "no factory";
        return nullptr;
    }
    return m;
}

Module::~Module() {
    // The factory's code lives in the library, so it is released before the exit function runs and
    // the library is closed.
    factory_.reset();
    if (exit_ != nullptr) {
        exit_();
    }
    if (handle_ != nullptr) {
        dlclose(handle_);
    }
}

ComPtr<IPluginFactory> Module::factoryAgain() const { return ComPtr<IPluginFactory>::adopt(getFactory_()); }

// ---------------------------------------------------------------------------------------------

Instance::Instance(IPluginFactory* factory, const Iid& cid, HostContext& context) {
    void* obj = nullptr;
    if (factory == nullptr ||
        factory->createInstance(cid.data(), IComponent::iid.data(), &obj) != kResultOk) {
        return;
    }
    component = ComPtr<IComponent>::adopt(static_cast<IComponent*>(obj));
    processor = component.query<IAudioProcessor>();
    controller = component.query<IEditController>();
    component->initialize(&context);
    if (controller) {
        // A second initialize on what may be the same object, matched by the two terminates in the
        // destructor.
        controller->initialize(&context);
    }
}

Instance::~Instance() {
    // Processing must end before terminate. The faces themselves are released after this body,
    // when the members are destroyed.
    stop();
    if (controller) {
        controller->terminate();
    }
    if (component) {
        component->terminate();
    }
}

// Keeps the order the interface asks for: arrangement, setup, activation, then processing. The
// first refusal ends it with false, and setActive is not tried when the setup was refused.
bool Instance::start(double sampleRate, int maxBlock, int32 sampleSize, SpeakerArrangement input) {
    if (!valid()) {
        return false;
    }
    SpeakerArrangement in = input;
    SpeakerArrangement out = speaker::kStereo;
    if (processor->setBusArrangements(&in, 1, &out, 1) != kResultOk) {
        return false;
    }
    ProcessSetup setup{kRealtime, sampleSize, maxBlock, sampleRate};
    if (processor->setupProcessing(setup) != kResultOk || component->setActive(1) != kResultOk) {
        return false;
    }
    processor->setProcessing(1);
    // Set only when all steps have passed, so stop() does not undo a start that was refused.
    started_ = true;
    return true;
}

// Undoes start() in reverse. The flag makes a second call do nothing, so a test may stop early and
// leave the destructor to call it again.
void Instance::stop() {
    if (started_) {
        processor->setProcessing(0);
        component->setActive(0);
        started_ = false;
    }
}

// A refusal gives an empty vector, just as an empty state would, so tests compare the size as
// well.
std::vector<uint8> Instance::componentState() {
    MemoryStream stream;
    if (component->getState(&stream) != kResultOk) {
        return {};
    }
    return stream.bytes();
}

tresult Instance::setComponentState(const std::vector<uint8>& bytes) {
    MemoryStream stream(bytes);
    // The stream lives only for this call, so the plug-in has to read all it needs before
    // returning.
    return component->setState(&stream);
}

// ---------------------------------------------------------------------------------------------

Block::Block(int n) : frames(n) {
    for (int c = 0; c < 2; ++c) {
        in[c].assign(static_cast<std::size_t>(n), 0.0f);
        out[c].assign(static_cast<std::size_t>(n), 0.0f);
        wideIn_[c].assign(static_cast<std::size_t>(n), 0.0);
        wideOut_[c].assign(static_cast<std::size_t>(n), 0.0);
    }
    context.state = ProcessContext::kTempoValid | ProcessContext::kProjectTimeMusicValid;
    context.sampleRate = 48000.0;
    context.tempo = 120.0;
}

// Offers the block to the processor once and leaves the result in out, as floats for either sample
// size. Events, parameters and earlier output events are not cleared, so the caller does that
// between runs.
tresult Block::run(IAudioProcessor& processor, int inputChannels, bool wide) {
    float* in32[2] = {in[0].data(), in[1].data()};
    float* out32[2] = {out[0].data(), out[1].data()};
    double* in64[2] = {wideIn_[0].data(), wideIn_[1].data()};
    double* out64[2] = {wideOut_[0].data(), wideOut_[1].data()};
    if (wide) {
        for (int c = 0; c < 2; ++c) {
            std::copy(in[c].begin(), in[c].end(), wideIn_[c].begin());
        }
    }
    AudioBusBuffers inputs{};
    // Both channel pointers are always in the array; this count is what hides the second one from
    // a mono run.
    inputs.numChannels = inputChannels;
    AudioBusBuffers outputs{};
    outputs.numChannels = 2;
    if (wide) {
        // The two pointer fields share storage in VST3, so only the one that matches
        // symbolicSampleSize is set.
        inputs.channelBuffers64 = in64;
        outputs.channelBuffers64 = out64;
    } else {
        inputs.channelBuffers32 = in32;
        outputs.channelBuffers32 = out32;
    }
    ProcessData data{};
    data.processMode = kRealtime;
    data.symbolicSampleSize = wide ? kSample64 : kSample32;
    data.numSamples = frames;
    // With 0 channels the processor sees no input bus at all, not an empty one.
    data.numInputs = inputChannels > 0 ? 1 : 0;
    data.numOutputs = 1;
    data.inputs = inputChannels > 0 ? &inputs : nullptr;
    data.outputs = &outputs;
    data.inputParameterChanges = &parameters;
    data.inputEvents = &inputEvents;
    data.outputEvents = withOutputEvents ? &outputEvents : nullptr;
    data.processContext = withContext ? &context : nullptr;
    const tresult r = processor.process(data);
    if (wide) {
        for (int c = 0; c < 2; ++c) {
            for (int i = 0; i < frames; ++i) {
                out[c][static_cast<std::size_t>(i)] =
                    static_cast<float>(wideOut_[c][static_cast<std::size_t>(i)]);
            }
        }
    }
    return r;
}

} // namespace testhost
