// A stand-in plug-in object for the MirelumeFX entry, so the real factory entry, bundle build
// and Ardour's scan are proven before the product's plug-in object joins the module.
#include <mutex>
#include <new>

#include "MirelumeFXEdition.h"
#include "iplug/IPlugAPP.h"

namespace iplug {

namespace {

Config probeConfig() {
    Config c;
    c.nParams = 1;
    c.channelIOStr = "2-2";
    c.pluginName = c.productName = "Mirelume FX";
    c.mfrName = "Brackwell";
    c.vendorVersion = 0x10401;
    c.uniqueID = FourCC("MrLF");
    c.mfrID = FourCC("BkWl");
    c.plugDoesMidiIn = c.plugDoesMidiOut = c.plugDoesChunks = true;
    return c;
}

class ProbePlug final : public IPlugAPP {
public:
    explicit ProbePlug(const InstanceInfo& info) : IPlugAPP(info, probeConfig()) {
        GetParam(0)->InitDouble("Level", 1.0, 0.0, 1.0, 0.001);
        edition_ = info.edition;
    }
    ~ProbePlug() override { StopIdleTimer(); }

    void ProcessBlock(double** inputs, double** outputs, int nFrames) override {
        // Passes the input through; output 1 reports whether the entry asked for the effect edition.
        for (int i = 0; i < nFrames; ++i) {
            outputs[0][i] = inputs[0] != nullptr ? inputs[0][i] : 0.0;
            outputs[1][i] = edition_ == EEdition::kHostedEffect ? 1.0 : 0.0;
        }
    }

private:
    EEdition edition_ = EEdition::kApplication;
};

} // namespace

IPlugAPP* MakePlug(const InstanceInfo& info) {
    std::lock_guard lock(FactoryMutex());
    return new (std::nothrow) ProbePlug(info);
}

} // namespace iplug

iplug::IPlugAPP* mirelume::vst3fx::makeEffectEdition() {
    iplug::InstanceInfo info;
    info.edition = iplug::EEdition::kHostedEffect;
    return iplug::MakePlug(info);
}
