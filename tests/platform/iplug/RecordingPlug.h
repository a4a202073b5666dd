/*
 * Test doubles that turn callbacks into plain public containers and counters for a test to compare
 * afterwards. The plug-in's MIDI, SysEx and audio callbacks also add a letter each to one shared
 * string, which keeps their relative order. The containers have no lock, so a test reads them
 * while no other thread is recording. The host and editor doubles only store what reaches them and
 * forward nothing.
 */
#pragma once
// A plug-in that records what the framework calls on it, and a host that records what the
// plug-in reports, for the framework's own tests.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "iplug/IPlugAPP.h"

namespace iplug_test {

inline iplug::Config recordingConfig(int nParams = 71) {
    iplug::Config c;
    c.nParams = nParams;
    c.nPresets = 2;
    c.channelIOStr = "2-2";
    c.pluginName = c.productName = "Recorder";
    c.plugType = iplug::EPlugType::kInstrument;
    c.plugDoesMidiIn = c.plugDoesMidiOut = c.plugDoesChunks = true;
    return c;
}

class RecordingPlug : public iplug::IPlugAPP {
public:
    struct Change {
        int index;
        iplug::EParamSource source;
        bool operator==(const Change&) const = default;
    };

    explicit RecordingPlug(int nParams = 71, iplug::InstanceInfo info = {})
        : IPlugAPP(info, recordingConfig(nParams)) {
        // Parameter 5 is the one integer, 1 to 4 with default 4; a plug-in made with five
        // parameters or fewer has none.
        for (int i = 0; i < NParams(); ++i) {
            if (i == 5)
                GetParam(i)->InitInt("Polyphony", 4, 1, 4);
            else
                GetParam(i)->InitDouble("Param", 0.5, 0.0, 1.0, 0.001);
        }
        // Reserved up front so the pushes in the callbacks need not grow these containers until
        // the capacity is used up.
        midi.reserve(4096);
        sysex.reserve(4096);
        events.reserve(8192);
    }
    // The timer stops here because this class's members and its OnIdle override are gone by the
    // time the base destructor runs.
    ~RecordingPlug() override { StopIdleTimer(); }

    using IPlugAPP::OnParamChange;
    // The using-declaration above keeps the base overloads visible, which this override would
    // otherwise hide.
    void OnParamChange(int index, iplug::EParamSource source, int) override {
        changes.push_back({index, source});
    }
    void OnParamChangeUI(int index, iplug::EParamSource source) override {
        uiChanges.push_back({index, source});
        IPlugAPP::OnParamChangeUI(index, source);
    }
    // With recordStateCalls set, the bytes are copied, stateResult is returned and the base class
    // never sees the chunk.
    int UnserializeState(const iplug::IByteChunk& chunk, int start) override {
        if (recordStateCalls) {
            stateCalls.emplace_back(
                std::vector<std::uint8_t>(chunk.GetData(), chunk.GetData() + chunk.Size()), start);
            return stateResult;
        }
        return IPlugAPP::UnserializeState(chunk, start);
    }
    void OnIdle() override { ++idleCount; }
    void ProcessMidiMsg(const iplug::IMidiMsg& msg) override {
        midi.push_back(msg);
        events.push_back('m');
    }
    void ProcessSysEx(const iplug::ISysEx& msg) override {
        // Built from pointer and length, so zero bytes inside a message are kept.
        sysex.emplace_back(
            std::string(reinterpret_cast<const char*>(msg.mData), static_cast<std::size_t>(msg.mSize)));
        events.push_back('s');
    }
    // Keeps the buffer pointers, not the samples, and leaves the outputs unwritten; both arrays
    // must hold two channels.
    void ProcessBlock(double** inputs, double** outputs, int nFrames) override {
        events.push_back('b');
        lastInputs[0] = inputs[0];
        lastInputs[1] = inputs[1];
        lastOutputs[0] = outputs[0];
        lastOutputs[1] = outputs[1];
        lastFrames = nFrames;
    }

    std::vector<Change> changes;
    std::vector<Change> uiChanges;
    bool recordStateCalls = false;
    int stateResult = 0;
    std::vector<std::pair<std::vector<std::uint8_t>, int>> stateCalls;
    int idleCount = 0;
    std::vector<iplug::IMidiMsg> midi;
    std::vector<std::string> sysex;
    // A MIDI message, a SysEx and then a block read "msb".
    std::string events;
    double* lastInputs[2] = {};
    double* lastOutputs[2] = {};
    // Starts at -1 so that no block at all differs from a block of zero frames.
    int lastFrames = -1;
};

class RecordingHost : public iplug::IHostParamSink {
public:
    void BeginInformHostOfParamChange(int i) override { calls.push_back("begin " + std::to_string(i)); }
    void InformHostOfParamChange(int i, double v) override { informs.emplace_back(i, v); }
    void EndInformHostOfParamChange(int i) override { calls.push_back("end " + std::to_string(i)); }
    std::vector<std::string> calls;
    std::vector<std::pair<int, double>> informs;
};

class RecordingEditor : public iplug::IEditorReceiver {
public:
    void OnParamChangeUI(int i, double v) override {
        lastUi = {i, v};
        uiThread = std::this_thread::get_id();
        // Counted last: a thread that sees the new count also sees the value and thread id stored
        // before it.
        ++uiCount;
    }
    void SendParameterValueFromDelegate(int i, double v, bool normalized) override {
        delegated.push_back({i, v, normalized});
    }
    struct Delegated {
        int index;
        double value;
        bool normalized;
    };
    std::pair<int, double> lastUi{-1, 0.0};
    std::thread::id uiThread;
    std::atomic<int> uiCount{0};
    std::vector<Delegated> delegated;
};

} // namespace iplug_test
