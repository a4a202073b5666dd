// A tiny plug-in module for proving the test host and the wrapper: a gain stage with one sine
// voice, three parameters, every received MIDI message echoed to the output, and controller
// 20 "learned" onto parameter 1 so the host hears of the change on its next UI-thread call.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <new>
#include <sstream>

#include "wrapper/ModuleFactory.h"
#include "wrapper/SingleComponentPlugin.h"

namespace {

using namespace vst3;

struct StubParam {
    const char* title;
    const char* units;
    double min;
    double max;
    double def;
    bool integer;
};

constexpr StubParam kParams[] = {
    {"Gain", "", 0.0, 1.0, 0.5, false},
    {"Mode", "", 0.0, 3.0, 1.0, true},
    {"Time", "ms", 0.0, 200.0, 50.0, false},
};
constexpr int32 kParamCount = 3;
constexpr uint8 kLearnedController = 20;
constexpr int32 kLearnedParam = 1;

// Normalized values from the host become plain ones in values_, which processBlock reads each
// block. MIDI waits in pending_ until the next processBlock. A learned controller change travels
// the other way: processBlock stores it in values_ and learned_, and runMainThreadWork later
// reports it through link_. Fields used by both sides of that exchange are atomic; the MIDI queue
// and voice state are plain, so receiveMidi, reset and processBlock must not overlap.
class StubCore final : public PluginCore {
public:
    StubCore() {
        for (int32 i = 0; i < kParamCount; ++i) {
            values_[i].store(kParams[i].def);
        }
    }

    void attachHost(HostLink* link) override { link_.store(link); }
    int32 paramCount() const override { return kParamCount; }
    ParamDescription describeParam(int32 i) const override {
        ParamDescription d;
        d.title = kParams[i].title;
        d.shortTitle = kParams[i].title;
        d.units = kParams[i].units;
        // Steps are intervals, not values: Mode runs from 0 to 3, so it reports 3 steps for its
        // four settings. Zero marks a continuous parameter.
        d.stepCount = kParams[i].integer ? static_cast<int32>(kParams[i].max - kParams[i].min) : 0;
        d.defaultNormalized = toNormalized(i, kParams[i].def);
        return d;
    }
    double paramNormalized(int32 i) const override { return toNormalized(i, values_[i].load()); }
    void setParamFromHost(int32 i, double normalized, bool) override {
        values_[i].store(toPlain(i, normalized));
    }
    double toPlain(int32 i, double n) const override {
        double v = kParams[i].min + n * (kParams[i].max - kParams[i].min);
        // Integer parameters snap to the nearest whole number: for Mode, n = 0.5 gives 1.5, plus
        // 0.5 is 2.0, so the result is 2.
        return kParams[i].integer ? std::floor(v + 0.5) : v;
    }
    double toNormalized(int32 i, double plain) const override {
        const double n = (plain - kParams[i].min) / (kParams[i].max - kParams[i].min);
        // Clamping here is what keeps typed text and loaded state within a parameter's range;
        // toPlain does not clamp.
        return n < 0.0 ? 0.0 : (n > 1.0 ? 1.0 : n);
    }
    std::string displayText(int32 i, double n) const override {
        char buf[32];
        std::snprintf(buf, sizeof buf, kParams[i].integer ? "%.0f" : "%.3f", toPlain(i, n));
        return buf;
    }
    bool parseText(int32 i, const std::string& text, double& n) const override {
        std::istringstream in(text);
        // The classic locale keeps the decimal separator a point whatever the global locale is.
        // Text after the number is ignored, so "50 ms" for Time reads as 50 and gives 0.25; n
        // stays untouched on failure.
        in.imbue(std::locale::classic());
        double v = 0.0;
        if (!(in >> v) || !std::isfinite(v)) {
            return false;
        }
        n = toNormalized(i, v);
        return true;
    }
    bool wantsMidiControllers() const override { return true; }

    uint32 latencySamples() const override { return 0; }
    void setChannelConnections(int32 connected, bool) override { connected_.store(connected); }
    void prepare(double rate, int32) override { rate_ = rate; }
    void reset() override {
        phase_ = 0.0;
        note_ = -1;
    }
    void setHostTime(const HostTime&) override {}
    void receiveMidi(const MidiMessage& m) override {
        // A message that finds the queue full is dropped; processBlock empties the queue.
        if (pendingCount_ < kPending) {
            pending_[pendingCount_++] = m;
        }
    }
    void processBlock(const double* const* in, double* const* out, int32 frames) override {
        HostLink* link = link_.load();
        // The whole queue is applied before the first sample is rendered, so a note or controller
        // change takes effect from the start of the block.
        for (int32 k = 0; k < pendingCount_; ++k) {
            const MidiMessage& m = pending_[k];
            const uint8 kind = m.status & 0xF0;
            // A note-on with velocity 0 counts as a note-off, so it falls through to the next
            // branch. There is one voice: a new note replaces the sounding one, and a late
            // note-off for the old note no longer matches note_.
            if (kind == 0x90 && m.data2 > 0) {
                note_ = m.data1;
                amplitude_ = 0.25 * m.data2 / 127.0;
            } else if ((kind == 0x80 || kind == 0x90) && m.data1 == note_) {
                note_ = -1;
            } else if (kind == 0xB0 && m.data1 == kLearnedController) {
                const double n = m.data2 / 127.0;
                values_[kLearnedParam].store(toPlain(kLearnedParam, n));
                // Converting back from the stored value reports the snapped setting, not the raw
                // controller position: data 64 gives n = 0.504, Mode becomes 2 and learned_ holds
                // 0.667.
                learned_.store(toNormalized(kLearnedParam, values_[kLearnedParam].load()));
                // Set after learned_, so whoever sees the flag also finds the value that belongs
                // to it.
                learnedPending_.store(true);
            }
            if (link != nullptr) {
                link->sendMidi(m);
            }
        }
        pendingCount_ = 0;
        // The default of 0.5 gives unity gain; the full range is 0 to 2.
        const double gain = 2.0 * values_[0].load();
        // A missing input channel borrows the other one; with both missing only the voice is
        // heard.
        const double* left = in[0] != nullptr ? in[0] : in[1];
        const double* right = in[1] != nullptr ? in[1] : in[0];
        // Cycles per sample: note 69 at 44100 Hz gives 440 / 44100, about 0.00998. Without a note
        // the step is 0 and the phase stands still.
        const double step = note_ >= 0 ? 440.0 * std::pow(2.0, (note_ - 69) / 12.0) / rate_ : 0.0;
        for (int32 i = 0; i < frames; ++i) {
            const float voice =
                note_ >= 0 ? static_cast<float>(amplitude_ * std::sin(2.0 * M_PI * phase_)) : 0.0f;
            phase_ += step;
            // Keeping only the fraction holds the phase in 0 to 1, so it loses no precision over a
            // long run.
            phase_ -= std::floor(phase_);
            out[0][i] = (left != nullptr ? left[i] * gain : 0.0) + voice;
            out[1][i] = (right != nullptr ? right[i] * gain : 0.0) + voice;
        }
    }

    bool saveState(std::vector<uint8>& out) override {
        out.assign(4, 0);
        std::memcpy(out.data(), "STUB", 4);
        for (int32 i = 0; i < kParamCount; ++i) {
            const double v = values_[i].load();
            // Each value is written as its raw in-memory bytes, in parameter order after the tag,
            // 28 bytes in all; loadState relies on this exact layout.
            const auto* p = reinterpret_cast<const uint8*>(&v);
            out.insert(out.end(), p, p + sizeof v);
        }
        return true;
    }
    bool loadState(const uint8* data, std::size_t size) override {
        // The size is tested first, so the tag comparison and the copies below stay inside the
        // data. A refused state leaves every parameter as it was.
        if (size != 4 + 8 * kParamCount || std::memcmp(data, "STUB", 4) != 0) {
            return false;
        }
        for (int32 i = 0; i < kParamCount; ++i) {
            double v = 0.0;
            std::memcpy(&v, data + 4 + 8 * i, 8);
            // Going through the normalized form clamps and snaps what was stored: a Mode of 7.0
            // loads as 3. A NaN or infinity is replaced by the default.
            values_[i].store(toPlain(i, toNormalized(i, std::isfinite(v) ? v : kParams[i].def)));
        }
        return true;
    }

    void runMainThreadWork() override {
        // The flag is cleared before learned_ is read, so a change arriving meanwhile raises it
        // again for the next call. Several changes between two calls reach the host as one edit
        // with the latest value.
        if (!learnedPending_.exchange(false)) {
            return;
        }
        if (HostLink* link = link_.load()) {
            link->beginEdit(kLearnedParam);
            link->performEdit(kLearnedParam, learned_.load());
            link->endEdit(kLearnedParam);
        }
    }

private:
    static constexpr int32 kPending = 256;
    std::atomic<HostLink*> link_{nullptr};
    std::atomic<double> values_[kParamCount];
    std::atomic<int32> connected_{2};
    std::atomic<bool> learnedPending_{false};
    std::atomic<double> learned_{0.0};
    MidiMessage pending_[kPending];
    int32 pendingCount_ = 0;
    double rate_ = 44100.0;
    double phase_ = 0.0;
    double amplitude_ = 0.0;
    int note_ = -1;
};

void destroyCore(PluginCore* core) { delete core; }

FUnknown* createStub() {
    auto* core = new (std::nothrow) StubCore();
    // A failed allocation gives a null result instead of an exception crossing into the host.
    // destroyCore goes along as the counterpart of the new above.
    return core != nullptr ? SingleComponentPlugin::create(core, &destroyCore) : nullptr;
}

void describe(FactoryDescription& factory, std::vector<ClassDescription>& classes) {
    factory.vendor = "Mirelume Tests";
    factory.url = "https://example.invalid/stub";
    factory.email = "mailto:stub@example.invalid";
    factory.flags = PFactoryInfo::kUnicode;
    ClassDescription c;
    c.cid = makeIid(0x5354B001, 0x00000001, fourCharCode("Test"), fourCharCode("Stub"));
    c.category = "Audio Module Class";
    c.name = "Mirelume Stub";
    c.classFlags = kSimpleModeSupported;
    c.subCategories = "Fx";
    c.version = "0.0.1";
    c.sdkVersion = "VST 3.8.1";
    c.create = &createStub;
    classes.push_back(c);
}

} // namespace

// C linkage and default visibility keep the symbol exported under its plain name, by which a VST3
// host looks it up.
extern "C" __attribute__((visibility("default"))) vst3::IPluginFactory* GetPluginFactory() {
    return vst3::ModuleFactory::obtain(&describe);
}
