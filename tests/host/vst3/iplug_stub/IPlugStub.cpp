// A tiny product of the plug-in framework, built as a VST3 bundle through iplug::IPlugVST3:
// gain on the input, received MIDI echoed out, the connected input count reported through a
// parameter-free probe (its output level), and controller 20 learned onto parameter 1 and
// reported to the host from the idle timer, the way the real product mirrors learned controllers.
#include <atomic>
#include <mutex>
#include <new>

#include "iplug/IPlugAPP.h"
#include "iplug_vst3/IPlugVST3.h"
#include "wrapper/ModuleFactory.h"

namespace {

using namespace iplug;

Config stubConfig() {
    Config c;
    c.nParams = 3;
    c.channelIOStr = "2-2";
    c.pluginName = c.productName = "Mirelume IPlug Stub";
    c.mfrName = "Mirelume Tests";
    c.vendorVersion = 0x000001;
    c.uniqueID = FourCC("IpSt");
    c.mfrID = FourCC("Test");
    c.latency = 12;
    c.plugDoesMidiIn = c.plugDoesMidiOut = c.plugDoesChunks = true;
    return c;
}

class IPlugStub final : public IPlugAPP {
public:
    explicit IPlugStub(const InstanceInfo& info) : IPlugAPP(info, stubConfig()) {
        GetParam(0)->InitDouble("Gain", 0.5, 0.0, 1.0, 0.001);
        GetParam(1)->InitInt("Mode", 1, 0, 3);
        GetParam(2)->InitDouble("Time", 50.0, 0.0, 200.0, 0.1, "ms");
    }
    ~IPlugStub() override { StopIdleTimer(); }

    void ProcessMidiMsg(const IMidiMsg& msg) override {
        if (count_ < kPending) {
            pending_[count_++] = msg;
        }
    }

    void ProcessBlock(double** inputs, double** outputs, int nFrames) override {
        for (int k = 0; k < count_; ++k) {
            const IMidiMsg& m = pending_[k];
            if (m.Kind() == IMidiMsg::EKind::kControlChange && m.ControlChangeIdx() == 20) {
                GetParam(1)->SetNormalized(m.ControlChangeValue() / 127.0);
                learned_.store(true);
            }
            SendMidiMsg(m);
        }
        count_ = 0;
        // Output 1 carries the connected input count, so tests can see the channel routing.
        const double gain = 2.0 * GetParam(0)->Value();
        const double connected = NInChansConnected() + (IsChannelConnected(ERoute::kInput, 0) ? 0.5 : 0.0);
        for (int i = 0; i < nFrames; ++i) {
            outputs[0][i] = (inputs[0] != nullptr ? inputs[0][i] : 0.0) * gain;
            outputs[1][i] = connected;
        }
    }

    void OnIdle() override {
        if (!learned_.exchange(false)) {
            return;
        }
        // A lone report, as the product makes for a learned controller: the wrapper adds the
        // begin and end a host needs around it.
        if (IHostParamSink* host = GetHostParamSink()) {
            host->InformHostOfParamChange(1, GetParam(1)->GetNormalized());
        }
    }

private:
    static constexpr int kPending = 256;
    IMidiMsg pending_[kPending];
    int count_ = 0;
    std::atomic<bool> learned_{false};
};

vst3::FUnknown* createStub() {
    return IPlugVST3::createComponent(MakePlug(InstanceInfo{EEdition::kHostedEffect, nullptr}));
}

void describe(vst3::FactoryDescription& factory, std::vector<vst3::ClassDescription>& classes) {
    factory.vendor = "Mirelume Tests";
    factory.url = "https://example.invalid/iplug-stub";
    factory.email = "mailto:stub@example.invalid";
    vst3::ClassDescription c;
    c.cid = vst3::makeIid(0x5354B002, 0x00000002, FourCC("Test"), FourCC("IpSt"));
    c.category = "Audio Module Class";
    c.name = "Mirelume IPlug Stub";
    c.classFlags = vst3::kSimpleModeSupported;
    c.subCategories = "Fx";
    c.version = "0.0.1";
    c.sdkVersion = "VST 3.8.1";
    c.create = &createStub;
    classes.push_back(c);
}

} // namespace

namespace iplug {
IPlugAPP* MakePlug(const InstanceInfo& info) {
    std::lock_guard lock(FactoryMutex());
    return new (std::nothrow) IPlugStub(info);
}
} // namespace iplug

extern "C" __attribute__((visibility("default"))) vst3::IPluginFactory* GetPluginFactory() {
    return vst3::ModuleFactory::obtain(&describe);
}
