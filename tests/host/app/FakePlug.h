/*
 * Lets tests run a real iplug::IPlugAPPHost with no sound card, MIDI port or plug-in behind it.
 * HostRig owns the fake audio and MIDI systems, a settings folder and a PlugLog, and Services()
 * hands the host factories that build fakes over them. The plug-in that the host creates holds
 * just a pointer to the PlugLog, so a test sets its behaviour and reads its calls there, even
 * after the plug-in is gone. Settings and devices are put in place first, then Make() builds the
 * host, and Backend() reaches the newest fake library to pump buffers through it.
 */
#pragma once
// Small stand-ins for the plug-in object, and a host fixture wired to the fake device libraries.
#include "FakeAudioBackend.h"
#include "FakeMidiBackend.h"
#include "IPlugAPPHost.h"
#include "SettingsFile.h"

#include <array>
#include <atomic>
#include <filesystem>
#include <functional>
#include <vector>

namespace apphost_testing {

using namespace mirelume::audio;
using namespace mirelume::audio::testing;

// Nothing here is locked, so a test reads what the audio thread writes after that thread has
// stopped, or when it pumps the buffers itself.
struct PlugLog {
    int inputs = 2, outputs = 2;
    // Each sub-block: the plug-in writes here; default is a constant 1.0 on every output.
    std::function<void(double** in, double** out, int frames)> render;
    std::string hostName;
    int prepares = 0, paramResets = 0, activations = 0;
    double preparedRate = 0;
    int preparedBlock = 0;
    std::vector<std::array<uint8_t, 3>> midi;
    std::vector<std::vector<uint8_t>> sysex;
    bool destroyed = false;
    std::function<void()> onDestroy;
};

class FakePlug final : public iplug::AppHostedPlug {
public:
    // The log is borrowed, not owned, and must outlive the plug-in because the destructor still
    // writes to it.
    explicit FakePlug(PlugLog* log) : log_(log) {}
    ~FakePlug() override {
        // The hook runs before the flag is set and inside the destructor, so it sees which other
        // objects are still alive at that moment.
        if (log_->onDestroy) log_->onDestroy();
        log_->destroyed = true;
    }
    int PluginVersion() const override { return 0x010401; }
    void SetHost(const char* name, int) override { log_->hostName = name; }
    int NumInputChannels() const override { return log_->inputs; }
    int NumOutputChannels() const override { return log_->outputs; }
    void PrepareForStream(double rate, int block) override {
        ++log_->prepares;
        log_->preparedRate = rate;
        log_->preparedBlock = block;
    }
    void OnParamReset() override { ++log_->paramResets; }
    void OnActivate(bool) override { ++log_->activations; }
    // The constant 1.0 makes the host's gain readable straight from the device buffer: a sample of
    // 0.25 means a gain of 0.25. A render function replaces this entirely and gets the pointers
    // unchecked.
    void AppProcess(double** in, double** out, int frames) override {
        if (log_->render) {
            log_->render(in, out, frames);
            return;
        }
        for (int c = 0; c < log_->outputs && out; ++c)
            for (int i = 0; i < frames; ++i) out[c][i] = 1.0;
    }
    bool QueueMidiMessage(uint8_t s, uint8_t d1, uint8_t d2) override {
        log_->midi.push_back({s, d1, d2});
        return true;
    }
    bool QueueSysEx(const uint8_t* bytes, size_t size) override {
        // The bytes are copied, so the log stays valid after the caller's buffer is gone.
        log_->sysex.emplace_back(bytes, bytes + size);
        return true;
    }
    bool OpenWindow(void*) override { return true; }
    void CloseWindow() override {}

private:
    PlugLog* log_;
};

inline AudioDeviceInfo Device(std::string name, unsigned in, unsigned out, std::vector<unsigned> rates,
                              unsigned preferred, bool defaultIn = false, bool defaultOut = false) {
    AudioDeviceInfo d;
    d.name = std::move(name);
    d.inputChannels = in;
    d.outputChannels = out;
    d.sampleRates = std::move(rates);
    d.preferredSampleRate = preferred;
    d.isDefaultInput = defaultIn;
    d.isDefaultOutput = defaultOut;
    return d;
}

// A host over fake libraries, with its settings in a temporary folder of its own.
struct HostRig {
    std::shared_ptr<FakeAudioSystem> audio = std::make_shared<FakeAudioSystem>();
    std::shared_ptr<FakeMidiSystem> midi = std::make_shared<FakeMidiSystem>();
    PlugLog plug;
    std::filesystem::path folder;
    std::vector<std::pair<std::string, std::string>> messages;
    // These pointers don't own anything; each is valid only as long as its backend lives.
    std::vector<FakeAudioBackend*> backends; // every fake the host was given, newest last
    std::unique_ptr<iplug::IPlugAPPHost> host;

    HostRig() {
        static int serial = 0;
        // Process id and serial keep parallel runs and several rigs in one run apart, as in
        // apphost-4711-2/Mirelume.
        folder = std::filesystem::temp_directory_path() /
                 ("apphost-" + std::to_string(::getpid()) + "-" + std::to_string(++serial)) / "Mirelume";
        std::filesystem::remove_all(folder.parent_path());
        // Just the parent is made, so a host starts with no settings folder unless WriteSettings
        // creates it.
        std::filesystem::create_directories(folder.parent_path());
    }
    ~HostRig() {
        // The host goes first, since its plug-in and service functions use the rig's other
        // members.
        host.reset();
        std::filesystem::remove_all(folder.parent_path());
    }

    // The functions capture this, so the rig must stay at its address and outlive the host.
    iplug::IPlugAPPHost::Services Services() {
        iplug::IPlugAPPHost::Services s;
        s.makePlug = [this](iplug::IPlugAPPHost*) { return std::make_unique<FakePlug>(&plug); };
        s.makeAudio = [this](unsigned driver) -> std::unique_ptr<AudioBackend> {
            if (driver >= kAudioDriverCount) return nullptr;
            auto b = std::make_unique<FakeAudioBackend>(audio);
            backends.push_back(b.get());
            return b;
        };
        s.makeMidiInput = [this](MidiApi, const std::string& client, unsigned limit, std::string* error) {
            return MakeFakeMidiInput(midi, client, limit, error);
        };
        s.makeMidiOutput = [this](MidiApi, const std::string& client, std::string* error) {
            return MakeFakeMidiOutput(midi, client, error);
        };
        s.messageBox = [this](const std::string& text, const std::string& title) {
            messages.emplace_back(text, title);
        };
        s.settingsFolder = [this] { return std::optional(folder); };
        return s;
    }

    iplug::IPlugAPPHost& Make(bool noIO = false) {
        // When a host already exists, the new one is built before the old one is destroyed. Init
        // is left to the caller.
        host = std::make_unique<iplug::IPlugAPPHost>(Services());
        host->SetNoIO(noIO);
        return *host;
    }
    void WriteSettings(const std::string& text) {
        std::filesystem::create_directories(folder);
        iplug::ReplaceFileAtomically(folder / "settings.ini", text);
    }
    std::string Settings() const {
        // The marker tells an unreadable or absent file from an empty one.
        return iplug::ReadWholeFile(folder / "settings.ini").value_or("<missing>");
    }
    // Needs at least one backend to have been made, as back() on an empty vector is undefined.
    FakeAudioBackend& Backend() { return *backends.back(); }
};

} // namespace apphost_testing
