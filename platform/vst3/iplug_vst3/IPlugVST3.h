#pragma once
// The VST3 face of a plug-in object of the framework: the object made by iplug::MakePlug for
// the hosted-effect edition, driven through the VST3 wrapper. It installs itself as the
// object's host-parameter sink (edits reach the host's component handler) and MIDI output
// (messages become the host's output events), and pumps the main queue (idle timer, queued
// notifications) from the host's UI-thread calls.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "iplug/IPluginBase.h"
#include "vst3/FUnknown.h"
#include "wrapper/EditorClient.h"
#include "wrapper/PluginCore.h"

namespace iplug {

class IPlugVST3 final : public vst3::PluginCore,
                        private vst3::EditorClient,
                        private IHostParamSink,
                        private IMidiOutputSink {
public:
    // Makes the editor's view around its client (one reference; null when it cannot). The module
    // chooses it, so this layer stays free of any view toolkit.
    using ViewFactory = vst3::IPlugView* (*)(vst3::EditorClient& client, vst3::FUnknown* owner);

    // The component face of a new instance around `plug` (taken over), with one reference; null
    // when `plug` is null or the wrapper cannot be made (the plug-in is then deleted). Without a
    // view factory the plug-in offers no editor view.
    static vst3::FUnknown* createComponent(IPluginBase* plug, ViewFactory views = nullptr) noexcept;

    explicit IPlugVST3(IPluginBase* plug, ViewFactory views = nullptr);
    ~IPlugVST3() override;

    IPluginBase& plug() { return *plug_; }

    // vst3::PluginCore
    void attachHost(vst3::HostLink* link) override;
    vst3::int32 paramCount() const override;
    vst3::ParamDescription describeParam(vst3::int32 index) const override;
    double paramNormalized(vst3::int32 index) const override;
    void setParamFromHost(vst3::int32 index, double normalized, bool inProcess) override;
    double toPlain(vst3::int32 index, double normalized) const override;
    double toNormalized(vst3::int32 index, double plain) const override;
    std::string displayText(vst3::int32 index, double normalized) const override;
    bool parseText(vst3::int32 index, const std::string& text, double& normalized) const override;
    bool wantsMidiControllers() const override;
    vst3::uint32 latencySamples() const override;
    void setChannelConnections(vst3::int32 connectedInputs, bool firstInputConnected) override;
    void prepare(double sampleRate, vst3::int32 maxBlockSize) override;
    void reset() override;
    void setHostTime(const vst3::HostTime& time) override;
    void receiveMidi(const vst3::MidiMessage& message) override;
    void processBlock(const double* const* inputs, double* const* outputs, vst3::int32 frames) override;
    bool saveState(std::vector<vst3::uint8>& out) override;
    bool loadState(const vst3::uint8* data, std::size_t size) override;
    // The framework's preset list; a program is restored as the list restores a preset.
    vst3::int32 programCount() const override;
    std::string programName(vst3::int32 index) const override;
    bool selectProgram(vst3::int32 index) override;
    void runMainThreadWork() override;
    vst3::IPlugView* createEditorView(vst3::FUnknown* owner) override;

private:
    // vst3::EditorClient
    vst3::EditorSize editorSize() const override;
    bool openEditor(void* container) override;
    void closeEditor() override;
    void editorResized(vst3::int32 width, vst3::int32 height) override;
    void deliverToHost() override;

    // IHostParamSink
    void BeginInformHostOfParamChange(int paramIdx) override;
    void InformHostOfParamChange(int paramIdx, double normalizedValue) override;
    void EndInformHostOfParamChange(int paramIdx) override;
    // IMidiOutputSink
    bool SendMidiMsg(const IMidiMsg& msg) override;
    bool SendSysEx(const ISysEx& msg) override;

    IPluginBase* plug_;
    ViewFactory views_;
    std::atomic<vst3::HostLink*> link_{nullptr};
    std::mutex editMutex_;
    std::vector<vst3::uint8> editOpen_; // per parameter: between begin and end (host threads only)
};

} // namespace iplug
