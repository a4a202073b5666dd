#pragma once
// What the poller reads from outside the engine, as three bundles of callables the bench view
// builds from the editor's facade (QvBenchSourceBuilders.h): the plug-in's bench capture (MIDI
// activity, block costs), the patch readback and auto-player mode, and the modulation slots. The
// poller calls them on the main thread only; an empty callable reads as its neutral value.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/QvPluginPort.h"

namespace MirelumeApp {

struct QvBenchBlockStats {
    std::uint64_t blocks = 0;     // blocks timed so far
    std::uint64_t overBudget = 0; // of those, the ones slower than their own duration
    double sampleRate = 0.0;      // of the latest timed block
    int frames = 0;               // its length
};

struct QvBenchTelemetrySource {
    // Built for a plug-in bridge (always, in the editor); the poller does not read it.
    bool connected = false;
    // Switches the plug-in's reference-counted bench capture on or off.
    std::function<void(bool)> setEnabled;
    // Moves pending records into the array from its start, at most its length; the count.
    std::function<int(std::span<MidiActivityRecord>)> drainMidi;
    std::function<std::uint64_t()> midiDropped;
    // Moves block costs (microseconds) after the cursor into the array, advancing the cursor.
    std::function<int(std::uint64_t&, std::span<std::int32_t>)> drainCosts;
    std::function<QvBenchBlockStats()> blockStats;
};

// The patch values the system panel shows.
struct QvBenchReadback {
    std::int64_t exciterMode = 0;
    std::int64_t resonatorModel = 0;
    float resonatorStructure = 0.0f;
    std::int64_t parallelMode = 0;
    float droneLevel = 0.0f;
    float droneDetune = 0.0f;
    float voiceWidth = 1.0f;
    float cloudDensity = 0.0f;
    float cloudFeedback = 0.0f;
    float delayTime = 0.0f;
    float delayFeedback = 0.0f;
    float delayMix = 0.0f;
    bool delaySync = false;
    float reverbSize = 0.0f;
    float reverbDamping = 0.0f;
    float reverbMix = 0.0f;

    // Every member 0 or false, except the width of 1.
    static QvBenchReadback empty() { return {}; }
    friend bool operator==(const QvBenchReadback&, const QvBenchReadback&) = default;
};

struct QvBenchPluginSource {
    std::function<QvBenchReadback()> readback;
    // The auto-player mode of the plug-in's stored shadow; none without one.
    std::function<std::optional<std::int32_t>()> autoMode;
};

// A summary of one modulation slot.
struct QvBenchModSlotInfo {
    enum class Kind { off, lfo, euclid };

    Kind kind = Kind::off;
    bool bipolar = true;
    std::int64_t shape = 0;
    std::int64_t hits = 0;
    std::int64_t steps = 0;
    int routeCount = 0;
    // The slot's rate text; empty while off.
    std::string rateLabel;
    // Target indices 0 ... 51 and depths, one per route, in route order.
    std::vector<int> routeTargets;
    std::vector<float> routeDepths;

    friend bool operator==(const QvBenchModSlotInfo&, const QvBenchModSlotInfo&) = default;
};

struct QvBenchModSource {
    // The facade's modulation revision; -1 once the facade is gone.
    std::function<std::int64_t()> revision;
    std::function<QvBenchModSlotInfo(int slot)> info;
};

} // namespace MirelumeApp
