// The bench's logs and meters over the real plug-in object, made as the application host makes it
// (48 kHz, 64-frame blocks): the MIDI-activity records it drains read as the log's texts, marked
// ignored as the object marked them; and a played note's output scope windows, measured tick by
// tick, drive a peak meter that never shows less than the window's peak and never falls faster
// than 12 dB a second.
#include "PluginFixture.h"

#include "signalbench/model/QvBenchLevels.h"
#include "signalbench/model/QvMidiLog.h"

#include "qv_bridge.h"

#include <orvane.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using host_test::PluginFixture;
using iplug::IMidiMsg;
using namespace MirelumeApp;

class BenchOnPlugin : public PluginFixture {};

TEST_F(BenchOnPlugin, DrainedMidiRecordsReadAsTheLogsTexts) {
    start();
    qv_set_bench_telemetry_enabled(p(), true);
    struct Message {
        IMidiMsg msg;
        const char* text;
    };
    const std::vector<Message> messages{
        {IMidiMsg(0, 0x90, 60, 100), "NOTE ON  C4  v100 ch1"},
        {IMidiMsg(1, 0x90, 60, 0), "NOTE OFF C4       ch1"},
        {IMidiMsg(2, 0x80, 60, 0), "NOTE OFF C4       ch1"},
        {IMidiMsg(3, 0xB3, 123, 0), "CC 123     0 ch4"},
        {IMidiMsg(4, 0xB0, 7, 100), "CC 7     100 ch1"},
        {IMidiMsg(5, 0xE1, 0, 0), "PBEND  \u22128192 ch2"},
        {IMidiMsg(6, 0xC2, 5, 0), "PROG     5 ch3"},
    };
    for (const Message& m : messages) plug->ProcessMidiMsg(m.msg);
    block();

    std::vector<MidiActivityRecord> records(64);
    records.resize(static_cast<std::size_t>(qv_drain_midi_activity(p(), records.data(), 64)));
    ASSERT_EQ(records.size(), messages.size());
    // As the poller logs them: with the tick's time, whatever their offsets in the block.
    QvMidiLog log;
    const double tick = 12.5;
    for (const MidiActivityRecord& r : records)
        log.append(tick, QvMidiLog::text(r.status, r.data1, r.data2), r.ignored != 0);
    log.refreshLatestLine();
    ASSERT_EQ(log.count, static_cast<int>(messages.size()));
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const QvMidiLogEntry& entry = log.newest(static_cast<int>(messages.size() - 1 - i));
        SCOPED_TRACE(messages[i].text);
        EXPECT_EQ(entry.text, messages[i].text);
        EXPECT_EQ(entry.ignored, records[i].ignored != 0);
        EXPECT_EQ(entry.t, tick);
    }
    EXPECT_TRUE(records[5].ignored != 0 && records[6].ignored != 0)
        << "the object acts on neither bends nor programs";
    EXPECT_EQ(log.latestLine, "midi PROG 5 ch3 (ign)");
}

TEST_F(BenchOnPlugin, APlayedNotesWindowsDriveThePeakMeter) {
    start();
    plug->ProcessMidiMsg(IMidiMsg::NoteOn(0, 57, 120));
    // Ticks of 1/60 s are 800 frames at 48 kHz: 12.5 blocks, so alternate 12 and 13.
    std::vector<OrvaneScopePointC> points(2048);
    std::vector<float> left, right;
    QvPeakBallistics meter;
    float loudest = 0.0f;
    int heard = 0;
    for (int t = 0; t < 240; ++t) {
        if (t == 60) plug->ProcessMidiMsg(IMidiMsg::NoteOff(0, 57));
        blocks(t % 2 == 0 ? 12 : 13);
        const int n = orve_copy_scope_frame(engine(), points.data(), static_cast<int>(points.size()));
        ASSERT_GT(n, 0);
        left.clear();
        right.clear();
        float largest = 0.0f;
        for (int i = 0; i < n; ++i) {
            left.push_back(points[static_cast<std::size_t>(i)].left);
            right.push_back(points[static_cast<std::size_t>(i)].right);
            largest = std::max({largest, std::fabs(points[static_cast<std::size_t>(i)].left),
                                std::fabs(points[static_cast<std::size_t>(i)].right)});
        }
        const QvStageLevel level = QvBenchMeters::measure(left, right);
        ASSERT_EQ(level.peak, largest) << "tick " << t;
        loudest = std::max(loudest, level.peak);
        heard += level.peak > kBenchSilence;

        const float before = meter.displayDb;
        meter.update(level.peak, 1 / 60.0);
        ASSERT_GE(meter.displayDb, benchDb(level.peak)) << "tick " << t;
        if (std::isfinite(before)) {
            ASSERT_GE(meter.displayDb, before - 12.0f / 60.0f - 1e-4f) << "tick " << t;
        }
    }
    EXPECT_GT(loudest, 0.01f) << "the note was heard";
    EXPECT_GT(heard, 60);
}

} // namespace
