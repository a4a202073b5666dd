#pragma once
// The plug-in as the VST3 wrapper drives it. The wrapper owns the binary interface (faces,
// buses, events, streams); the core owns parameters, sound and state. Calls marked "audio
// thread" come only from `process`; the rest come from the host's other threads.
#include <cstddef>
#include <string>
#include <vector>

#include "vst3/FUnknown.h"
#include "vst3/Types.h"

namespace vst3 {

class IPlugView;

struct MidiMessage {
    int32 offset = 0;
    uint8 status = 0;
    uint8 data1 = 0;
    uint8 data2 = 0;
};

// The host transport of one block, as far as the host reports it.
struct HostTime {
    bool tempoValid = false;
    double tempo = 120.0;
    bool positionValid = false;
    double ppqPosition = -1.0;
    bool playing = false;
};

struct ParamDescription {
    std::string title;
    std::string shortTitle;
    std::string units;
    int32 stepCount = 0;
    double defaultNormalized = 0.0;
};

// What the core may ask of the host through the wrapper.
class HostLink {
public:
    // Edit notifications (main thread, or the host's thread that called into the plug-in). They
    // reach the host later, in order, on the host's thread: at the end of the host's run-loop
    // turn that drives the editor, or at the next host call that may call back.
    virtual void beginEdit(int32 index) = 0;
    virtual void performEdit(int32 index, double normalized) = 0;
    virtual void endEdit(int32 index) = 0;
    // The host's run loop turned on its UI thread (the editor's timer or file handler), outside
    // any call of the host into the plug-in: notifications that wait are delivered now.
    virtual void deliverToHost() = 0;
    // Audio thread, inside `processBlock` only: false when the host gave no output event list.
    virtual bool sendMidi(const MidiMessage& message) = 0;

protected:
    ~HostLink() = default;
};

class PluginCore {
public:
    virtual ~PluginCore() = default;

    virtual void attachHost(HostLink* link) = 0;

    // Parameters, indexed 0..paramCount()-1 (the host's parameter ids are the indices).
    virtual int32 paramCount() const = 0;
    virtual ParamDescription describeParam(int32 index) const = 0;
    virtual double paramNormalized(int32 index) const = 0;
    // A finite host value in 0..1 (the wrapper filters the rest): from `process` on the audio
    // thread (inProcess) or from the controller face on a host thread.
    virtual void setParamFromHost(int32 index, double normalized, bool inProcess) = 0;
    virtual double toPlain(int32 index, double normalized) const = 0;
    virtual double toNormalized(int32 index, double plain) const = 0;
    virtual std::string displayText(int32 index, double normalized) const = 0;
    virtual bool parseText(int32 index, const std::string& text, double& normalized) const = 0;
    // Whether the host should map MIDI controllers onto hidden parameters that reach the core
    // as controller messages.
    virtual bool wantsMidiControllers() const = 0;

    virtual uint32 latencySamples() const = 0;
    virtual void setChannelConnections(int32 connectedInputs, bool firstInputConnected) = 0;
    virtual void prepare(double sampleRate, int32 maxBlockSize) = 0;
    virtual void reset() = 0;
    virtual void setHostTime(const HostTime& time) = 0;       // audio thread
    virtual void receiveMidi(const MidiMessage& message) = 0; // audio thread
    // Audio thread. Two input pointers (either may be null) and two output pointers of `frames`
    // samples in the framework's 64-bit sample type (a 32-bit host's buffers are converted).
    virtual void processBlock(const double* const* inputs, double* const* outputs, int32 frames) = 0;

    virtual bool saveState(std::vector<uint8>& out) = 0;
    virtual bool loadState(const uint8* data, std::size_t size) = 0;

    // Factory programs, offered to the host as one program list and a "Preset" parameter when
    // there are any (none by default). selectProgram runs on a host thread that is not the audio
    // thread; false when the program could not be applied.
    virtual int32 programCount() const { return 0; }
    virtual std::string programName(int32 index) const {
        (void)index;
        return {};
    }
    virtual bool selectProgram(int32 index) {
        (void)index;
        return false;
    }

    // Main-thread work that is due (idle timer, queued host notifications); the wrapper calls it
    // at the start of every host call on a non-audio thread while no view drives it.
    virtual void runMainThreadWork() = 0;

    // The editor's view for the host (holding one reference), or null when the plug-in shows
    // none. The view keeps `owner` (the plug-in object) alive while it exists.
    virtual IPlugView* createEditorView(FUnknown* owner) {
        (void)owner;
        return nullptr;
    }
};

} // namespace vst3
