#pragma once
// The plug-in object as the application host drives it: made through MakePlug, told its host,
// reset and activated, then fed blocks through AppProcess with two connected inputs. The main
// queue runs on a manual clock; preferences live in a temporary config folder of the test's own.
// A recording MIDI output (fixed storage, so nothing grows on the audio thread) and a recording
// host hook show what the object sends out.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Mirelume.h"
#include "foundation/MainQueue.h"
#include "foundation/PreferenceSuite.h"

namespace host_test {

// MIDI output of a fixed capacity; refuses everything while closed, as a closed port does.
class RecordingMidiOut : public iplug::IMidiOutputSink {
public:
    static constexpr std::size_t kCapacity = 8192;

    bool SendMidiMsg(const iplug::IMidiMsg& msg) override {
        if (!open.load(std::memory_order_relaxed)) return false;
        const std::size_t n = count_.load(std::memory_order_relaxed);
        if (n >= kCapacity) {
            overflow.fetch_add(1, std::memory_order_relaxed);
            return true;
        }
        messages_[n] = msg;
        count_.store(n + 1, std::memory_order_release);
        return true;
    }
    bool SendSysEx(const iplug::ISysEx&) override { return open.load(std::memory_order_relaxed); }

    std::size_t size() const { return count_.load(std::memory_order_acquire); }
    const iplug::IMidiMsg& operator[](std::size_t i) const { return messages_[i]; }
    std::vector<iplug::IMidiMsg> take() {
        std::vector<iplug::IMidiMsg> out(messages_.begin(),
                                         messages_.begin() + static_cast<std::ptrdiff_t>(size()));
        count_.store(0, std::memory_order_release);
        return out;
    }
    // Three bytes per message, for comparisons with the wire form.
    std::vector<std::vector<int>> takeBytes() {
        std::vector<std::vector<int>> out;
        for (const auto& m : take()) out.push_back({m.mStatus, m.mData1, m.mData2});
        return out;
    }

    std::atomic<bool> open{true};
    std::atomic<std::uint64_t> overflow{0};

private:
    std::array<iplug::IMidiMsg, kCapacity> messages_{};
    std::atomic<std::size_t> count_{0};
};

class RecordingHost : public iplug::IHostParamSink {
public:
    void BeginInformHostOfParamChange(int) override {}
    void InformHostOfParamChange(int index, double normalized) override {
        reports.emplace_back(index, normalized);
    }
    void EndInformHostOfParamChange(int) override {}
    std::vector<std::pair<int, double>> reports;
};

// The editor's end of parameter traffic (main thread only in these tests).
class RecordingEditorReceiver : public iplug::IEditorReceiver {
public:
    struct Call {
        int index;
        double value;
        bool normalized;
    };
    void OnParamChangeUI(int, double) override { ++uiChanges; }
    void SendParameterValueFromDelegate(int index, double value, bool normalized) override {
        calls.push_back({index, value, normalized});
    }
    std::vector<Call> calls;
    int uiChanges = 0;
};

class PluginFixture : public ::testing::Test {
protected:
    static constexpr int kBlock = 64;
    static constexpr double kRate = 48000.0;
    static constexpr int kMaxFrames = 4096;

    PluginFixture();
    ~PluginFixture() override;

    // Makes the object as the application host does (or as a plug-in host does, for the hosted
    // edition). Preferences written before this call are what the constructor reads.
    Mirelume& start(iplug::EEdition edition = iplug::EEdition::kApplication);
    // Rate and block size, then OnReset (a stream start).
    void reset(double rate = kRate, int block = kBlock);

    // One block through the application wrapper, inputs from inL/inR, outputs into outL/outR.
    void block(int frames = kBlock);
    void blocks(int count, int frames = kBlock) {
        for (int i = 0; i < count; ++i) block(frames);
    }
    // A host edit: the normalised value through Constrain, then OnParamChange with the host source.
    void hostEdit(int index, double normalized);

    // Writes one preference into a suite of the test's config folder.
    static void setPreference(const char* suite, const char* key, nlohmann::json value);

    void* p() { return plug.get(); }
    OrvaneEngine* engine() { return plug->engine(); }

    foundation::ManualDriver clock;
    std::filesystem::path configDir;
    RecordingMidiOut midiOut;
    RecordingHost host;
    std::unique_ptr<Mirelume> plug;
    std::vector<double> inL, inR, outL, outR;
    double* ins[2] = {};
    double* outs[2] = {};
};

} // namespace host_test
