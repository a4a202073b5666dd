#pragma once
// Our own minimal VST3 host for tests: it loads a bundle the way a Linux host does and drives
// its plug-in through the binary interface only (platform/vst3's declarations, nothing of the
// plug-in's own code).
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "vst3/AudioProcessor.h"
#include "vst3/Com.h"
#include "vst3/Component.h"
#include "vst3/EditController.h"
#include "vst3/HostApplication.h"

namespace testhost {

// Host-side objects live on the test's stack or heap; their counts are kept for the protocol
// (and checked by tests) but never delete them.
template <class I> class HostObject : public I {
public:
    vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override {
        if (obj == nullptr) {
            return vst3::kInvalidArgument;
        }
        *obj = nullptr;
        if (vst3::answers<I>(this, iid, obj)) {
            refs_.add();
            return vst3::kResultOk;
        }
        return vst3::kNoInterface;
    }
    vst3::uint32 addRef() override { return refs_.add(); }
    vst3::uint32 release() override { return refs_.drop(); }
    vst3::uint32 references() const { return refs_.value(); }

protected:
    ~HostObject() = default;

private:
    vst3::RefCount refs_;
};

class HostContext final : public HostObject<vst3::IHostApplication> {
public:
    vst3::tresult getName(vst3::String128 name) override;
    vst3::tresult createInstance(vst3::TUID, vst3::TUID, void** obj) override;
};

class MemoryStream final : public HostObject<vst3::IBStream> {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<vst3::uint8> bytes) : bytes_(std::move(bytes)) {}

    vst3::tresult read(void* buffer, vst3::int32 numBytes, vst3::int32* numBytesRead) override;
    vst3::tresult write(void* buffer, vst3::int32 numBytes, vst3::int32* numBytesWritten) override;
    vst3::tresult seek(vst3::int64 pos, vst3::int32 mode, vst3::int64* result) override;
    vst3::tresult tell(vst3::int64* pos) override;

    const std::vector<vst3::uint8>& bytes() const { return bytes_; }
    void rewind() { position_ = 0; }
    // Hands out at most `bytes` per read, as hosts that stream a state in small pieces do.
    void limitReads(std::size_t bytes) { largestRead_ = bytes; }
    // The read calls so far.
    std::size_t reads() const { return reads_; }

private:
    std::vector<vst3::uint8> bytes_;
    std::size_t position_ = 0;
    std::size_t largestRead_ = SIZE_MAX;
    std::size_t reads_ = 0;
};

class EventList final : public HostObject<vst3::IEventList> {
public:
    explicit EventList(std::size_t capacity = 1024) { events_.reserve(capacity); }
    vst3::int32 getEventCount() override { return static_cast<vst3::int32>(events_.size()); }
    vst3::tresult getEvent(vst3::int32 index, vst3::Event& e) override;
    vst3::tresult addEvent(vst3::Event& e) override;

    void noteOn(vst3::int32 offset, int channel, int pitch, float velocity);
    void noteOff(vst3::int32 offset, int channel, int pitch, float velocity);
    const std::vector<vst3::Event>& events() const { return events_; }
    void clear() { events_.clear(); }

private:
    std::vector<vst3::Event> events_; // never grows past its reserve on the audio path
};

class ParamValueQueue final : public HostObject<vst3::IParamValueQueue> {
public:
    explicit ParamValueQueue(vst3::ParamID id) : id_(id) {}
    vst3::ParamID getParameterId() override { return id_; }
    vst3::int32 getPointCount() override { return static_cast<vst3::int32>(points_.size()); }
    vst3::tresult getPoint(vst3::int32 index, vst3::int32& sampleOffset, vst3::ParamValue& value) override;
    vst3::tresult addPoint(vst3::int32 sampleOffset, vst3::ParamValue value, vst3::int32& index) override;

private:
    vst3::ParamID id_;
    std::vector<std::pair<vst3::int32, vst3::ParamValue>> points_;
};

class ParameterChanges final : public HostObject<vst3::IParameterChanges> {
public:
    vst3::int32 getParameterCount() override { return static_cast<vst3::int32>(queues_.size()); }
    vst3::IParamValueQueue* getParameterData(vst3::int32 index) override;
    vst3::IParamValueQueue* addParameterData(const vst3::ParamID& id, vst3::int32& index) override;

    void add(vst3::ParamID id, vst3::int32 offset, double value);
    void clear() { queues_.clear(); }

private:
    std::vector<std::unique_ptr<ParamValueQueue>> queues_;
};

class RecordingHandler final : public HostObject<vst3::IComponentHandler> {
public:
    struct Edit {
        char kind; // 'b'egin, 'p'erform, 'e'nd
        vst3::ParamID id;
        double value;
        std::thread::id thread;
    };
    vst3::tresult beginEdit(vst3::ParamID id) override;
    vst3::tresult performEdit(vst3::ParamID id, vst3::ParamValue value) override;
    vst3::tresult endEdit(vst3::ParamID id) override;
    vst3::tresult restartComponent(vst3::int32 flags) override;

    std::vector<Edit> edits() const;
    // The flags of every restartComponent call, in order.
    std::vector<vst3::int32> restarts() const;

    // Runs `call` (a call into the plug-in) as a host that holds its own lock around it: every
    // callback that arrives before it returns is counted as re-entrant, since such a host would
    // wait for that lock inside the callback for good.
    template <class Call> auto whileHoldingLock(Call&& call) {
        struct Hold {
            explicit Hold(RecordingHandler& h) : h(h) { ++h.holding_; }
            ~Hold() { --h.holding_; }
            RecordingHandler& h;
        } hold(*this);
        return call();
    }
    // Callbacks made while the host held its lock: 'b', 'p', 'e' for edits, 'r' for restarts.
    std::string reentrant() const;

private:
    void record(char kind, vst3::ParamID id, double value);
    void noteIfReentrant(char kind);
    mutable std::mutex mutex_;
    std::vector<Edit> edits_;
    std::vector<vst3::int32> restarts_;
    std::atomic<int> holding_{0};
    std::string reentrant_;
};

// A loaded bundle: dlopen of its Linux module, ModuleEntry and the factory; the destructor
// releases the factory, calls ModuleExit and closes the module.
class Module {
public:
    // Null (and `error` set) when the bundle cannot be loaded.
    static std::unique_ptr<Module> open(const std::string& bundlePath, std::string& error);
    ~Module();

    vst3::IPluginFactory* factory() const { return factory_.get(); }
    // GetPluginFactory again, as a host may do (one more reference).
    vst3::ComPtr<vst3::IPluginFactory> factoryAgain() const;

private:
    Module() = default;
    void* handle_ = nullptr;
    vst3::GetFactoryProc getFactory_ = nullptr;
    vst3::ModuleExitProc exit_ = nullptr;
    vst3::ComPtr<vst3::IPluginFactory> factory_;
};

// One plug-in instance with its three faces, set up the way a host does.
class Instance {
public:
    // Creates the component through the factory and initialises it (and its controller face)
    // with the host context; empty faces when creation fails.
    Instance(vst3::IPluginFactory* factory, const vst3::Iid& cid, HostContext& context);
    ~Instance();

    bool valid() const { return component && processor && controller; }
    // Bus arrangement, processing setup, activation and processing on.
    bool start(double sampleRate, int maxBlock, vst3::int32 sampleSize = vst3::kSample32,
               vst3::SpeakerArrangement input = vst3::speaker::kStereo);
    void stop();
    std::vector<vst3::uint8> componentState();
    vst3::tresult setComponentState(const std::vector<vst3::uint8>& bytes);

    vst3::ComPtr<vst3::IComponent> component;
    vst3::ComPtr<vst3::IAudioProcessor> processor;
    vst3::ComPtr<vst3::IEditController> controller;

private:
    bool started_ = false;
};

// One stereo block with its own events, parameter changes and transport.
struct Block {
    explicit Block(int frames);

    // Runs the block in 32-bit (or 64-bit, converting in and out) with `inputChannels` channels.
    vst3::tresult run(vst3::IAudioProcessor& processor, int inputChannels = 2, bool wide = false);

    int frames;
    std::vector<float> in[2];
    std::vector<float> out[2];
    EventList inputEvents;
    EventList outputEvents;
    ParameterChanges parameters;
    vst3::ProcessContext context{};
    bool withContext = true;
    bool withOutputEvents = true;

private:
    std::vector<double> wideIn_[2];
    std::vector<double> wideOut_[2];
};

} // namespace testhost
