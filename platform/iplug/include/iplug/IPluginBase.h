#pragma once
// The plug-in base: parameters, presets, state chunks, the editor delegate, channel and
// transport information, and the virtual operations a product overrides.
//
// Threads: parameter values are atomic and may be read anywhere. Presets, state chunks and the
// delegate calls run on the main thread (state calls on the host's state thread); ProcessBlock,
// ProcessMidiMsg, ProcessSysEx and SendMidiMsg run on the audio thread and take no lock.

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "iplug/IByteChunk.h"
#include "iplug/IMidi.h"
#include "iplug/IParam.h"
#include "iplug/IPlugConfig.h"
#include "iplug/IPlugHooks.h"

namespace iplug {

// Held while an instance is made (see MakePlug), so hosts that create instances from several
// threads construct one at a time.
std::mutex& FactoryMutex();

// Instances are allocated 64-byte aligned: the alignment carries over to every derived class,
// so plain new and delete of a product class use the aligned allocation functions.
class alignas(64) IPluginBase {
public:
    static constexpr int kMaxChannels = 8;
    static constexpr double kDefaultSampleRate = 44100.0;
    static constexpr int kDefaultBlockSize = 512;

    IPluginBase(const InstanceInfo& info, const Config& config);
    virtual ~IPluginBase();
    IPluginBase(const IPluginBase&) = delete;
    IPluginBase& operator=(const IPluginBase&) = delete;

    // ----- Virtual operations, in the order products override them -----
    // Editor window: returns the editor's native view, or null.
    virtual void* OpenWindow(void* parent);
    virtual void CloseWindow();
    virtual void OnParentWindowResize(int width, int height);
    virtual void OnUIOpen();
    virtual void OnUIClose();
    // A parameter changed. The default forwards to OnParamChange(paramIdx).
    virtual void OnParamChange(int paramIdx, EParamSource source, int sampleOffset);
    virtual void OnParamChange(int paramIdx);
    // A parameter changed and the editor should follow: the default forwards its normalised
    // value to the attached editor receiver. Any thread.
    virtual void OnParamChangeUI(int paramIdx, EParamSource source);
    // Every parameter's change notification, then its editor notification.
    virtual void OnParamReset(EParamSource source);
    // Whole state. The defaults are the plain parameter list (SerializeParams/UnserializeParams).
    virtual bool SerializeState(IByteChunk& chunk) const;
    // Returns the position after the state, or -1 when the chunk could not be read.
    virtual int UnserializeState(const IByteChunk& chunk, int startPos);
    virtual void OnIdle();
    virtual void OnReset();
    virtual void OnActivate(bool active);
    // inputs/outputs: one pointer per channel (NInChannels/NOutChannels entries; a pointer may be
    // null for a channel the host did not connect). The default writes silence.
    virtual void ProcessBlock(double** inputs, double** outputs, int nFrames);
    virtual void ProcessMidiMsg(const IMidiMsg& msg);
    virtual void ProcessSysEx(const ISysEx& msg);
    // True only when the installed MIDI output took the message.
    virtual bool SendMidiMsg(const IMidiMsg& msg);
    virtual bool SendSysEx(const ISysEx& msg);

    // ----- Parameters -----
    int NParams() const noexcept { return static_cast<int>(params_.size()); }
    // Null for an index out of range.
    IParam* GetParam(int paramIdx) noexcept;
    const IParam* GetParam(int paramIdx) const noexcept;

    // One 64-bit real per parameter in index order.
    bool SerializeParams(IByteChunk& chunk) const;
    // Reads every value before changing anything: a short chunk returns -1 and changes no
    // parameter. Each value is stored through Constrain, then OnParamReset(kPresetRecall).
    int UnserializeParams(const IByteChunk& chunk, int startPos);

    // ----- Presets -----
    // Keeps a copy of the chunk under the name.
    void MakePresetFromChunk(const char* name, const IByteChunk& chunk);
    int NPresets() const noexcept { return static_cast<int>(presets_.size()); }
    // Empty for an index out of range.
    const char* GetPresetName(int idx) const noexcept;
    // The preset's stored chunk; null for an index out of range.
    const IByteChunk* GetPresetChunk(int idx) const noexcept;
    // Hands the preset's chunk to UnserializeState(chunk, 0). False for an index out of range or
    // a chunk the state reader refused.
    bool RestorePreset(int idx);

    // ----- Editor delegate -----
    void BeginInformHostOfParamChangeFromUI(int paramIdx);
    // Sets the parameter through Constrain, calls OnParamChange with the UI source and informs
    // the host of the constrained value's normalised form. A value whose normalised form is
    // already the parameter's is kept exactly.
    void SendParameterValueFromUI(int paramIdx, double normalizedValue);
    void EndInformHostOfParamChangeFromUI(int paramIdx);
    // The same as SendParameterValueFromUI, for values the plug-in recalls itself.
    void SetParameterValue(int paramIdx, double normalizedValue);
    // Forwards a plug-in-side change to the editor receiver, if one is attached.
    void SendParameterValueFromDelegate(int paramIdx, double value, bool normalized);
    // Plain range and default of a parameter; 0, 1 and 0 for an index out of range.
    double GetParamMin(int paramIdx) const noexcept;
    double GetParamMax(int paramIdx) const noexcept;
    double GetParamDefault(int paramIdx) const noexcept;

    // The editor attaches itself while it is open; detaching waits for calls in progress.
    void AttachEditorReceiver(IEditorReceiver* receiver);
    void DetachEditorReceiver(IEditorReceiver* receiver);
    bool HasEditorReceiver() const;

    // ----- Installed seams -----
    void SetHostParamSink(IHostParamSink* sink) noexcept { hostSink_ = sink; }
    IHostParamSink* GetHostParamSink() const noexcept { return hostSink_; }
    void SetMidiOutputSink(IMidiOutputSink* sink) noexcept {
        midiOut_.store(sink, std::memory_order_release);
    }

    // ----- Configuration and processing context -----
    const Config& GetConfig() const noexcept { return config_; }
    EEdition GetEdition() const noexcept { return edition_; }
    bool IsInstrument() const noexcept { return config_.plugType == EPlugType::kInstrument; }
    void SetHost(const char* name, int version);
    const std::string& GetHostName() const noexcept { return hostName_; }
    int GetHostVersion() const noexcept { return hostVersion_; }

    double GetSampleRate() const noexcept { return sampleRate_; }
    int GetBlockSize() const noexcept { return blockSize_; }
    void SetSampleRate(double sampleRate) noexcept;
    void SetBlockSize(int blockSize) noexcept;

    // Declared channel counts from the configuration's "<in>-<out>" text.
    int MaxNChannels(ERoute route) const noexcept { return route == ERoute::kInput ? nIn_ : nOut_; }
    int NInChannels() const noexcept { return nIn_; }
    int NOutChannels() const noexcept { return nOut_; }
    // The host's connections; set while processing is stopped or from the audio thread itself.
    void SetChannelConnections(ERoute route, int idx, int n, bool connected) noexcept;
    bool IsChannelConnected(ERoute route, int chIdx) const noexcept;
    int NInChansConnected() const noexcept { return count(inConnected_); }
    int NOutChansConnected() const noexcept { return count(outConnected_); }

    // Transport, filled by the host wrapper on the audio thread before each block.
    const ITimeInfo& GetTimeInfo() const noexcept { return timeInfo_; }
    void SetTimeInfo(const ITimeInfo& info) noexcept { timeInfo_ = info; }

private:
    struct Preset {
        std::string name;
        IByteChunk chunk;
    };

    static int count(const std::array<std::atomic<bool>, kMaxChannels>& flags) noexcept;
    void sendFromUI(int paramIdx, double normalizedValue);

    Config config_;
    EEdition edition_;
    std::vector<std::unique_ptr<IParam>> params_;
    std::vector<Preset> presets_;
    std::string hostName_;
    int hostVersion_ = 0;
    double sampleRate_ = kDefaultSampleRate;
    int blockSize_ = kDefaultBlockSize;
    int nIn_ = 0;
    int nOut_ = 0;
    // Set by the audio thread as the host connects buses, read by the editor and the host's
    // main thread: atomic so neither side reads a torn or stale-forever flag.
    std::array<std::atomic<bool>, kMaxChannels> inConnected_{};
    std::array<std::atomic<bool>, kMaxChannels> outConnected_{};
    ITimeInfo timeInfo_;
    IHostParamSink* hostSink_ = nullptr;
    std::atomic<IMidiOutputSink*> midiOut_{nullptr};
    mutable std::recursive_mutex editorMutex_;
    IEditorReceiver* editor_ = nullptr;
};

} // namespace iplug
