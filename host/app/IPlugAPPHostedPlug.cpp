/*
 * Bridges the application host and one plug-in object, which the maker creates and this wrapper
 * owns. Calls from the host are handed on to the plug-in; if the maker returned null they do
 * nothing or answer 0 or false. The other way, latency questions and MIDI output go to host_,
 * which is used without a null check and so must be valid whenever they come.
 */
#include "IPlugAPPHostedPlug.h"

#include "IPlugAPPHost.h"

namespace iplug {

IPlugAPPHostedPlug::IPlugAPPHostedPlug(IPlugAPPHost* host, const Maker& make) : host_(host) {
    InstanceInfo info;
    info.edition = EEdition::kApplication;
    // The maker receives this pointer while plug_ is still null; host_ is already set, so a
    // latency question asked during construction reaches the host.
    info.appHost = this;
    plug_.reset(make(info));
    if (plug_) {
        plug_->SetAppHost(this);
        plug_->SetMidiOutputSink(this);
    }
}

IPlugAPPHostedPlug::~IPlugAPPHostedPlug() {
    // Members are destroyed after this body, so the plug-in lets go of its sink before its own
    // teardown begins.
    if (plug_) plug_->SetMidiOutputSink(nullptr);
}

int IPlugAPPHostedPlug::PluginVersion() const { return plug_ ? plug_->GetConfig().vendorVersion : 0; }
void IPlugAPPHostedPlug::SetHost(const char* hostName, int version) {
    if (plug_) plug_->SetHost(hostName, version);
}
int IPlugAPPHostedPlug::NumInputChannels() const { return plug_ ? plug_->NInChannels() : 0; }
int IPlugAPPHostedPlug::NumOutputChannels() const { return plug_ ? plug_->NOutChannels() : 0; }

void IPlugAPPHostedPlug::PrepareForStream(double sampleRate, int blockSize) {
    if (!plug_) return;
    // Size and rate go in first so that OnReset runs with the new stream's values.
    plug_->SetBlockSize(blockSize);
    plug_->SetSampleRate(sampleRate);
    plug_->OnReset();
}

void IPlugAPPHostedPlug::OnParamReset() {
    if (plug_) plug_->OnParamReset(EParamSource::kReset);
}
void IPlugAPPHostedPlug::OnActivate(bool active) {
    if (plug_) plug_->OnActivate(active);
}
void IPlugAPPHostedPlug::AppProcess(double** inputs, double** outputs, int frames) {
    if (plug_) plug_->AppProcess(inputs, outputs, frames);
}
bool IPlugAPPHostedPlug::QueueMidiMessage(uint8_t status, uint8_t data1, uint8_t data2) {
    return plug_ && plug_->EnqueueMidiMsg(IMidiMsg(0, status, data1, data2));
}
bool IPlugAPPHostedPlug::QueueSysEx(const uint8_t* bytes, size_t size) {
    // The size limit is tested before the cast, so int(size) cannot lose bits.
    return plug_ && size <= size_t(IPlugAPP::kMaxSysExBytes) && plug_->EnqueueSysEx(bytes, int(size));
}
bool IPlugAPPHostedPlug::OpenWindow(void* window) { return plug_ && plug_->OpenWindow(window) != nullptr; }
void IPlugAPPHostedPlug::CloseWindow() {
    if (plug_) plug_->CloseWindow();
}

std::uint32_t IPlugAPPHostedPlug::GetOutputLatencyFrames() const { return host_->GetOutputLatencyFrames(); }
double IPlugAPPHostedPlug::GetOutputLatencySeconds() const { return host_->GetOutputLatencySeconds(); }

bool IPlugAPPHostedPlug::SendMidiMsg(const IMidiMsg& msg) {
    const uint8_t bytes[3] = {msg.mStatus, msg.mData1, msg.mData2};
    return host_->SendMidiFromPlugin(bytes, 3);
}
// A null or empty message is refused here; the sign test also keeps a negative size from becoming
// a huge size_t.
bool IPlugAPPHostedPlug::SendSysEx(const ISysEx& msg) {
    return msg.mData && msg.mSize > 0 && host_->SendMidiFromPlugin(msg.mData, size_t(msg.mSize));
}

} // namespace iplug
