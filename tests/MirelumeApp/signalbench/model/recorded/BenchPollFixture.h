/*
 * Lets a test play the engine and the plugin around a poller: it sets fields and recorder answers,
 * calls tick with a time of its choosing, then reads the poller's state or the call list. The
 * sources keep a pointer to the fixture, so a field changed after makePoll shows at the next call,
 * and a poller must not be used once the fixture is gone. Engine answers live in the recorder,
 * shared by all pollers, so a test that loops over cases has to reset it between them.
 */
#pragma once
// The poller over the recording fake of the engine's flat interface, with source bundles that
// log their calls into the same list (as "src.<name>") and answer what the test queues: the
// order of every call is then one list of texts.
#include "signalbench/model/QvBenchPoll.h"

#include "FlatRecorder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace bench_test {

class BenchPollRecorded : public ::testing::Test {
protected:
    // Clearing at both ends keeps answers and logged calls from passing between tests in one
    // process.
    BenchPollRecorded() { flat_recorder::reset(); }
    ~BenchPollRecorded() override { flat_recorder::reset(); }

    // A poller on the fake engine (or none), its sources answering this fixture's fields.
    std::unique_ptr<MirelumeApp::QvBenchPoll> makePoll(bool withEngine = true) {
        using namespace MirelumeApp;
        QvBenchTelemetrySource telemetry;
        telemetry.connected = true;
        telemetry.setEnabled = [this](bool on) {
            flat_recorder::record("src.setEnabled", {on ? "1" : "0"});
            // Back at 0 when every switch-on has been matched by a switch-off.
            enableCount += on ? 1 : -1;
        };
        // Records leave the queue as they are handed over; what does not fit waits for the next
        // drain.
        telemetry.drainMidi = [this](std::span<MidiActivityRecord> into) {
            flat_recorder::record("src.drainMidi", {std::to_string(into.size())});
            int n = 0;
            while (!midi.empty() && n < static_cast<int>(into.size())) {
                into[static_cast<std::size_t>(n++)] = midi.front();
                midi.pop_front();
            }
            return n;
        };
        telemetry.midiDropped = [this] {
            flat_recorder::record("src.midiDropped", {});
            return dropped;
        };
        // Costs are never removed: the caller's cursor moves instead. Its value on entry is kept
        // in drainedFrom, which shows a jump the poller made before asking.
        telemetry.drainCosts = [this](std::uint64_t& cursor, std::span<std::int32_t> into) {
            flat_recorder::record("src.drainCosts", {std::to_string(cursor), std::to_string(into.size())});
            drainedFrom.push_back(cursor);
            int n = 0;
            while (cursor < costs.size() && n < static_cast<int>(into.size()))
                into[static_cast<std::size_t>(n++)] = costs[static_cast<std::size_t>(cursor++)];
            return n;
        };
        telemetry.blockStats = [this] {
            // The block total is the length of costs, so it is on the same scale as the drain's
            // cursor.
            flat_recorder::record("src.blockStats", {});
            return QvBenchBlockStats{static_cast<std::uint64_t>(costs.size()), overBudget, sampleRate,
                                     frames};
        };
        QvBenchPluginSource plugin;
        plugin.readback = [this] {
            flat_recorder::record("src.readback", {});
            return readback;
        };
        plugin.autoMode = [this] {
            flat_recorder::record("src.autoMode", {});
            return autoMode;
        };
        QvBenchModSource mods;
        mods.revision = [this] {
            flat_recorder::record("src.revision", {});
            return revision;
        };
        mods.info = [](int slot) {
            flat_recorder::record("src.info", {std::to_string(slot)});
            QvBenchModSlotInfo info;
            // Answering with the slot's own number shows whether each result lands in its own
            // slot.
            info.routeCount = slot;
            return info;
        };
        auto input = [this] {
            flat_recorder::record("src.inputLevel", {});
            return inputLevel;
        };
        return std::make_unique<QvBenchPoll>(withEngine ? flat_recorder::dummyHandle() : nullptr,
                                             analysisRing(), input, mods, plugin, telemetry);
    }

    static void* analysisRing() {
        // Only the address matters: it is not null, the same on every call and valid for the whole
        // run.
        static int ring = 0;
        return &ring;
    }

    // The names of the calls logged since the last clear, in order.
    static std::vector<std::string> callNames() {
        std::vector<std::string> out;
        for (const flat_recorder::Call& c : flat_recorder::calls()) out.push_back(c.name);
        return out;
    }
    static void clearCalls() { flat_recorder::clearCalls(); }

    // A window of n equal points on every tapped stage.
    static void scopesAnswer(int n, float left, float right) {
        std::vector<OrvaneScopePointC> points(static_cast<std::size_t>(n), OrvaneScopePointC{left, right});
        // The delay and the limiter have no function here. Records and returned count are set
        // separately, so a test can override the count afterwards, for example with 5000 or -1.
        for (const char* f :
             {"orve_copy_exciter_scope_frame", "orve_copy_res_a_scope_frame", "orve_copy_res_b_scope_frame",
              "orve_copy_scope_dry_frame", "orve_copy_cloud_scope_frame", "orve_copy_reverb_scope_frame",
              "orve_copy_scope_frame"}) {
            flat_recorder::setRecords(f, points);
            flat_recorder::setAnswer(f, n);
        }
    }

    int enableCount = 0;
    std::deque<MirelumeApp::MidiActivityRecord> midi;
    std::uint64_t dropped = 0;
    std::vector<std::int32_t> costs;
    std::vector<std::uint64_t> drainedFrom;
    std::uint64_t overBudget = 0;
    double sampleRate = 0.0;
    int frames = 0;
    MirelumeApp::QvBenchReadback readback;
    std::optional<std::int32_t> autoMode;
    std::int64_t revision = 0;
    float inputLevel = 0.0f;
};

} // namespace bench_test
