#pragma once
// The plug-in framework's application wrapper as the host drives it: channel counts, stream
// preparation, processing and the inbound MIDI rings go to the wrapper; the wrapper's latency
// questions and its MIDI output come back to the host.
#include "AppHostedPlug.h"
#include "iplug/IPlugAPP.h"
#include "iplug/IPlugHooks.h"

#include <functional>
#include <memory>

namespace iplug {

class IPlugAPPHost;

class IPlugAPPHostedPlug final : public AppHostedPlug, public IPlugAPPHostInterface, public IMidiOutputSink {
public:
    using Maker = std::function<IPlugAPP*(const InstanceInfo&)>;
    IPlugAPPHostedPlug(IPlugAPPHost* host, const Maker& make);
    ~IPlugAPPHostedPlug() override;

    IPlugAPP* Plug() const { return plug_.get(); }

    int PluginVersion() const override;
    void SetHost(const char* hostName, int version) override;
    int NumInputChannels() const override;
    int NumOutputChannels() const override;
    void PrepareForStream(double sampleRate, int blockSize) override;
    void OnParamReset() override;
    void OnActivate(bool active) override;
    void AppProcess(double** inputs, double** outputs, int frames) override;
    bool QueueMidiMessage(uint8_t status, uint8_t data1, uint8_t data2) override;
    bool QueueSysEx(const uint8_t* bytes, size_t size) override;
    bool OpenWindow(void* window) override;
    void CloseWindow() override;

    std::uint32_t GetOutputLatencyFrames() const override;
    double GetOutputLatencySeconds() const override;

    bool SendMidiMsg(const IMidiMsg& msg) override;
    bool SendSysEx(const ISysEx& msg) override;

private:
    IPlugAPPHost* host_;
    std::unique_ptr<IPlugAPP> plug_;
};

// The product's plug-in object through iplug::MakePlug (defined by the product).
std::unique_ptr<AppHostedPlug> MakeProductPlug(IPlugAPPHost* host);

} // namespace iplug
