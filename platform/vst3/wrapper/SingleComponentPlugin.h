#pragma once
// One plug-in object with three faces: component, audio processor and edit controller (the
// single-component form, class flag "simple mode supported"). The controller is a sub-object,
// because IComponent and IEditController both declare getState/setState with the same
// signature; it shares the owner's reference count.
#include <atomic>
#include <mutex>
#include <vector>

#include "vst3/AudioProcessor.h"
#include "vst3/Com.h"
#include "vst3/Component.h"
#include "vst3/EditController.h"
#include "vst3/Units.h"
#include "wrapper/PluginCore.h"

namespace vst3 {

// Hidden parameters that carry MIDI controllers from the host (IMidiMapping).
inline constexpr ParamID kMidiControllerParamBase = 0x10000;
inline constexpr int32 kMidiControllerParamCount = 16 * 128;
// The longest state stream we read: far above any valid state, far below harm.
inline constexpr int64 kMaxStateBytes = 16 * 1024 * 1024;
// A core with programs gets one program list and a program-change parameter with this id.
inline constexpr ParamID kProgramParamId = 1000;
inline constexpr ProgramListID kProgramListId = 1;

class SingleComponentPlugin;

class ControllerFace final : public IEditController, public IMidiMapping, public IUnitInfo {
public:
    explicit ControllerFace(SingleComponentPlugin& owner) : owner_(owner) {}

    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override;
    uint32 release() override;

    tresult initialize(FUnknown* context) override;
    tresult terminate() override;

    tresult setComponentState(IBStream* state) override;
    tresult setState(IBStream* state) override;
    tresult getState(IBStream* state) override;
    int32 getParameterCount() override;
    tresult getParameterInfo(int32 paramIndex, ParameterInfo& info) override;
    tresult getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) override;
    tresult getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) override;
    ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) override;
    ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) override;
    ParamValue getParamNormalized(ParamID id) override;
    tresult setParamNormalized(ParamID id, ParamValue value) override;
    tresult setComponentHandler(IComponentHandler* handler) override;
    IPlugView* createView(FIDString name) override;

    tresult getMidiControllerAssignment(int32 busIndex, int16 channel, CtrlNumber midiControllerNumber,
                                        ParamID& id) override;

    // One root unit holding the core's program list.
    int32 getUnitCount() override;
    tresult getUnitInfo(int32 unitIndex, UnitInfo& info) override;
    int32 getProgramListCount() override;
    tresult getProgramListInfo(int32 listIndex, ProgramListInfo& info) override;
    tresult getProgramName(ProgramListID listId, int32 programIndex, String128 name) override;
    tresult getProgramInfo(ProgramListID listId, int32 programIndex, CString attributeId,
                           String128 attributeValue) override;
    tresult hasProgramPitchNames(ProgramListID listId, int32 programIndex) override;
    tresult getProgramPitchName(ProgramListID listId, int32 programIndex, int16 midiPitch,
                                String128 name) override;
    UnitID getSelectedUnit() override;
    tresult selectUnit(UnitID unitId) override;
    tresult getUnitByBus(MediaType type, BusDirection dir, int32 busIndex, int32 channel,
                         UnitID& unitId) override;
    tresult setUnitProgramData(int32 listOrUnitId, int32 programIndex, IBStream* data) override;

private:
    SingleComponentPlugin& owner_;
};

class SingleComponentPlugin final : public IComponent, public IAudioProcessor, private HostLink {
public:
    using Destroy = void (*)(PluginCore*);

    // Wraps a new core (taking it over; `destroy` frees it) and returns the component face with
    // one reference, or null when the wrapper cannot be allocated (the core is then destroyed).
    static FUnknown* create(PluginCore* core, Destroy destroy) noexcept;

    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override;
    uint32 release() override;

    tresult initialize(FUnknown* context) override;
    tresult terminate() override;

    tresult getControllerClassId(TUID classId) override;
    tresult setIoMode(IoMode mode) override;
    int32 getBusCount(MediaType type, BusDirection dir) override;
    tresult getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) override;
    tresult getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) override;
    tresult activateBus(MediaType type, BusDirection dir, int32 index, TBool state) override;
    tresult setActive(TBool state) override;
    tresult setState(IBStream* state) override;
    tresult getState(IBStream* state) override;

    tresult setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                               int32 numOuts) override;
    tresult getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) override;
    tresult canProcessSampleSize(int32 symbolicSampleSize) override;
    uint32 getLatencySamples() override;
    tresult setupProcessing(ProcessSetup& setup) override;
    tresult setProcessing(TBool state) override;
    tresult process(ProcessData& data) override;
    uint32 getTailSamples() override;

    PluginCore& core() { return *core_; }

private:
    friend class ControllerFace;

    SingleComponentPlugin(PluginCore* core, Destroy destroy);
    ~SingleComponentPlugin();

    // HostLink
    void beginEdit(int32 index) override;
    void performEdit(int32 index, double normalized) override;
    void endEdit(int32 index) override;
    bool sendMidi(const MidiMessage& message) override;
    void deliverToHost() override;

    // Whether a host call may call back into the host before it returns. Hosts hold their own
    // locks around calls that change the plug-in (Ardour holds its processing lock while it sets
    // the program parameter and takes it again in restartComponent), so those calls only queue
    // what the host must hear; the host's queries and the run loop deliver it.
    enum class Callback { kHold, kDeliver };
    // Due main-thread work, then a program the host chose from `process`, then (kDeliver) what
    // waits for the host.
    void hostThreadCall(Callback callback);
    // A notification for the host, queued until it is delivered on the host's thread.
    struct Notice {
        enum class Kind : uint8 { kBegin, kPerform, kEnd };
        Kind kind;
        ParamID id;
        double value;
    };
    void post(Notice notice);
    void postRestart(int32 flags);
    int32 programCount() const;
    // The program a normalised value of the program-change parameter names.
    int32 programFor(double normalized) const;
    // Restores the program on this (non-audio) thread and queues the host's re-read of every value.
    void applyProgram(int32 index);
    ComPtr<IComponentHandler> handler();
    void updateChannelConnections();
    void applyParameterChanges(IParameterChanges* changes, int32 frames);
    void applyEvents(IEventList* events, int32 frames);
    void applyProcessContext(const ProcessContext* context);
    tresult processAudio(ProcessData& data, int32 frames);
    tresult processOpen(ProcessData& data);
    // Runs `change` (activation, processing setup) on this host thread while no block runs: it
    // shuts the gate, waits for a block in progress to end and opens the gate again afterwards.
    template <class Change> void withBlocksHeld(Change&& change);
    double* scratch(int32 channel);
    bool midiControllerParam(ParamID id, int32& channel, int32& controller) const;

    RefCount refs_;
    PluginCore* core_;
    Destroy destroy_;
    ControllerFace controller_{*this};

    std::mutex hostMutex_; // host context, handler and initialise count (never the audio thread)
    int32 initializeCount_ = 0;
    FUnknown* hostContext_ = nullptr;
    IComponentHandler* handler_ = nullptr;

    // Notifications for the host (host threads only, never the audio thread). Between initialise
    // and terminate they are kept in order; a flood of edits that no host call collects is replaced
    // by one request to re-read every value.
    static constexpr std::size_t kMostNotices = 8192;
    std::mutex outboxMutex_;
    bool outboxOpen_ = false;
    std::vector<Notice> notices_;
    int32 restartFlags_ = 0;
    // One delivery at a time: a host call made from inside a delivery (the host re-reading values
    // in restartComponent) or on another thread meanwhile delivers nothing.
    std::atomic<bool> delivering_{false};

    SpeakerArrangement inputArrangement_ = speaker::kStereo;
    // Written by the host's bus calls, read by process (hosts may switch a bus while running).
    std::atomic<bool> inputBusActive_{true};
    int32 maxBlock_ = 0;
    double sampleRate_ = 44100.0;
    std::vector<double> scratch_;        // 4 channels of maxBlock_: two inputs, two outputs
    IEventList* outputEvents_ = nullptr; // audio thread, during processBlock only
    // The program-change parameter's value, and a program chosen from `process` (-1: none) that
    // the next host call on another thread applies (the audio thread neither loads nor allocates).
    std::atomic<double> programNormalized_{0.0};
    std::atomic<int32> pendingProgram_{-1};

    // Hosts should not activate or set up processing while `process` runs, but some do. The
    // gate hands the plug-in between the two threads without a lock on the audio thread: a
    // block marks itself running and then looks at the gate; a host change shuts the gate and
    // then waits until no block is running. A block that finds the gate shut touches nothing of
    // the plug-in and is silent.
    std::mutex changeMutex_; // one host change at a time (never the audio thread)
    std::atomic<bool> gateShut_{false};
    std::atomic<bool> blockRunning_{false};
};

} // namespace vst3
