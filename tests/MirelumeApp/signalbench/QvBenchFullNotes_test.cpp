// The full layout's notes panel on the recording paint device with the text cache off: the roll's
// grid and legend, spans by time, pitch, origin and velocity, the voices column, the MIDI line and
// the auto-player's register strip.
#include "QvBenchFullSupport.h"

#include "signalbench/QvBenchFull.h"
#include "signalbench/QvBenchFullCache.h"

#include <cmath>

namespace {

using namespace MirelumeApp;
using namespace bench_full_test;
namespace F = QvBenchFull;

// The same values as ignoredColor(), which the chrome test checks, in the type that the colour
// comparison takes.
constexpr OvRgb kIgnored{107, 90, 60};

class BenchFullNotes : public ::testing::Test {
protected:
    // Without a connected source the MIDI line would only say that activity is unavailable, so the
    // tests start from a connected one.
    BenchFullNotes() {
        poll->lastTickTime = now;
        poll->telemetrySource.connected = true;
    }

    std::vector<PaintRecord> live() {
        cache.refresh(*poll);
        return record([&](QPainter& p) { F::drawNotes(p, *poll, now, cache); });
    }
    // Appends one span to the poll's buffer and raises the count; no value for t1 means that the
    // note is still held.
    void span(int note, double t0, std::optional<double> t1, int velocity, QvNoteSource source) {
        poll->notes.buffer[static_cast<std::size_t>(poll->notes.count++)] =
            QvNoteSpan{note, t0, t1, velocity, source};
    }
    // The register word: bits, step, seeded, length.
    void registerWord(std::uint32_t bits, int step, bool seeded, int length) {
        // The bits fill the lower 16, the step starts at bit 16, the seeded flag is bit 20 and the
        // length starts at bit 24. Bits 0x0005, step 9, seeded and length 8 give 0x08190005. A
        // step above 15 would run into the seeded flag.
        poll->autoRegister = (bits & 0xFFFFu) | (static_cast<std::uint32_t>(step) << 16) |
                             (seeded ? 1u << 20 : 0u) | (static_cast<std::uint32_t>(length) << 24);
    }
    // Cells of a fill on the register's bit row (706) or step row (718).
    static std::size_t cellsOn(const std::vector<PaintRecord>& rs, OvRgb colour, double y) {
        // Both rows use cardEdgeLight and cells may share one path, so the colour alone does not
        // tell the rows apart; the top edge of the piece does.
        std::size_t n = 0;
        for (const PaintRecord& r : with(rs, Kind::fill, colour))
            for (const QRectF& b : pieces(r.path)) n += std::abs(b.top() - y) < 1e-9;
        return n;
    }

    // A fixed time keeps positions and ages exact, and 30 leaves room for spans that began 20
    // seconds earlier.
    double now = 30.0;
    std::unique_ptr<QvBenchPoll> poll = makePoll();
    QvBenchFullCache cache;
};

TEST_F(BenchFullNotes, TheChromeDrawsRollGridLegendWellsAndEmptyCells) {
    const std::vector<PaintRecord> rs = record([](QPainter& p) { F::chromeNotes(p); });
    struct Label {
        int i;
        double x;
        bool right;
    };
    // The roll is 360 points wide for 10 seconds, 36 per second, so labels two seconds apart are
    // 72 points apart. They end 2 points left of their time, except the oldest, which starts at
    // the roll's left edge.
    for (const Label l : {Label{0, 380, true}, Label{1, 308, true}, Label{2, 236, true}, Label{3, 164, true},
                          Label{4, 92, true}, Label{5, 22, false}}) {
        const PaintRecord r = only(rs, F::rollGridLabels()[static_cast<std::size_t>(l.i)]);
        EXPECT_NEAR(l.right ? r.rect.right() : r.rect.left(), l.x, kAt) << l.i;
        EXPECT_NEAR(baselineOf(r, F::f7()), 687, kAt);
    }
    EXPECT_EQ(F::rollGridLabels()[0], "now");
    EXPECT_EQ(F::rollGridLabels()[5], "\u221210s");
    const PaintRecord midi = only(rs, "\u25A0 MIDI in");
    EXPECT_NEAR(midi.rect.left(), 26, kAt);
    EXPECT_NEAR(baselineOf(midi, F::f8()), 606, kAt);
    EXPECT_TRUE(isColour(midi, OvTheme::accent));
    const PaintRecord autoLegend = only(rs, "\u25A0 AUTO");
    EXPECT_NEAR(autoLegend.rect.left(), 82, kAt);
    EXPECT_TRUE(isColour(autoLegend, OvTheme::bloomSoft));
    // Black keys, then voice row wells, then the lower step cells: cardSurface2.
    const std::vector<PaintRecord> dark = with(rs, Kind::fill, OvTheme::cardSurface2);
    ASSERT_EQ(dark.size(), 3u);
    // The rows cover notes 50 to 90, and 17 of those are black keys.
    EXPECT_EQ(pieces(dark[0].path).size(), 17u);
    EXPECT_EQ(pieces(dark[1].path).size(), 4u);
    EXPECT_EQ(pieces(dark[2].path).size(), 16u);
    // Sixteen cells of 13.125 points make 210, from 392 to the column's right edge at 602.
    EXPECT_NEAR(pieces(dark[2].path)[1].left(), 392 + 13.125, 1e-9);
    EXPECT_EQ(F::ignoredColor(), QColor(107, 90, 60));
}

TEST_F(BenchFullNotes, SpansByTimePitchOriginAndVelocity) {
    span(49, now - 5, now - 4, 127, QvNoteSource::midi);            // bottom row
    span(91, now - 3, std::nullopt, 200, QvNoteSource::autoPlayer); // top row, open, opaque
    span(60, now - 20, now - 10.5, 100, QvNoteSource::midi);        // wholly before the window
    span(62, now - 12, now - 8, 1, QvNoteSource::unknown);          // starts at the left edge
    span(64, now - 1, now - 1 + 0.01, 0, QvNoteSource::midi);       // narrow, batched
    span(66, now - 2, now - 1, 0, QvNoteSource::autoPlayer);        // batched
    const std::vector<PaintRecord> rs = live();

    const std::vector<PaintRecord> accent = with(rs, Kind::fill, OvTheme::accent);
    ASSERT_GE(accent.size(), 1u);
    // Five seconds before now is 382 - 180 = 202, and one second is 36 points wide. Rows are 2
    // points high, so note 50 is 40 rows below note 90: 596 + 80 = 676.
    EXPECT_EQ(accent[0].rect, QRectF(382 - 5 * 36, 676, 36, 2)) << "note 49 on the row of note 50";
    const std::vector<PaintRecord> top = with(rs, Kind::fill, OvTheme::bloomSoft);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].rect, QRectF(382 - 3 * 36, 596, 3 * 36, 2)) << "note 91 on note 90's row, to now";
    // Opacity runs from 0.35 up to 1 with velocity, so velocity 1 gives 0.35 + 0.65 / 127, about
    // 0.355. Velocity 200 above is capped and drawn opaque.
    const std::vector<PaintRecord> faint = with(rs, Kind::fill, OvTheme::bloomSoft, 0.65 / 127 + 0.35);
    ASSERT_EQ(faint.size(), 1u) << "the unknown span in the AUTO colour";
    EXPECT_EQ(faint[0].rect.left(), 22);
    // The start, 12 seconds back, is cut to the window, but the end keeps its true place, 382 -
    // 288 = 94.
    EXPECT_NEAR(faint[0].rect.right(), 382 - 8 * 36, 1e-9);

    // The batches come last: the AUTO one, then the MIDI one, both at 0.85.
    const std::vector<PaintRecord> fills = of(rs, Kind::fill);
    // The size stands for "not found", so a missing batch fails the checks below instead of
    // passing as index 0.
    std::size_t autoBatch = fills.size(), midiBatch = fills.size();
    for (std::size_t i = 0; i < fills.size(); ++i) {
        if (isColour(fills[i], OvTheme::bloomSoft, 0.85)) autoBatch = i;
        if (isColour(fills[i], OvTheme::accent, 0.85)) midiBatch = i;
    }
    ASSERT_LT(midiBatch, fills.size());
    EXPECT_EQ(autoBatch, 3u) << "after the three spans with velocity";
    EXPECT_EQ(midiBatch, 4u);
    // At 36 points per second, 0.01 seconds would be only 0.36 points wide.
    EXPECT_NEAR(fills[midiBatch].rect.width(), 2, 1e-9) << "a narrow span is 2 points wide";
}

TEST_F(BenchFullNotes, VoicesColumnLabelsDotsAndBars) {
    // The count in the heading is capped at 300, which is why 500 ringing voices read as 300.
    poll->latch.ringingVoices = 500;
    const std::vector<PaintRecord> idle = live();
    EXPECT_NEAR(only(idle, "VOICES  300 / 4").rect.left(), 392, kAt);
    const std::vector<PaintRecord> dashes = texts(idle, "\u2014");
    ASSERT_EQ(dashes.size(), 4u);
    for (const PaintRecord& d : dashes) EXPECT_TRUE(isColour(d, OvTheme::inkFaint));
    EXPECT_EQ(pieces(with(idle, Kind::fill, OvTheme::cardEdgeLight).at(0).path).size(), 4u);
    EXPECT_TRUE(with(idle, Kind::fill, OvTheme::bloom).empty());

    poll->voiceCount = 4;
    // Voice 2 has generation 0 and voice 3 a note above the MIDI range of 0 to 127, so both get a
    // dash for a name. Voices 0 and 2 are gated, and the dot follows the gate even where the name
    // is a dash.
    poll->voices = {QvVoiceSample{0, 3, 60, true}, QvVoiceSample{1, 4, 62, false},
                    QvVoiceSample{2, 0, 64, true}, QvVoiceSample{3, 5, 128, false}};
    poll->voiceEnergyShown = {0.05f, 2.0f, std::nanf(""), 0.5f};
    const std::vector<PaintRecord> rs = live();
    const PaintRecord c4 = only(rs, "C4");
    EXPECT_TRUE(isColour(c4, OvTheme::inkFaint)) << "energy 0.05 is not above the threshold";
    EXPECT_NEAR(c4.rect.left(), 408, kAt);
    EXPECT_NEAR(baselineOf(c4, F::f10s()), 624, kAt);
    EXPECT_TRUE(isColour(only(rs, "D4"), OvTheme::inkPrimary));
    EXPECT_EQ(texts(rs, "\u2014").size(), 2u) << "generation 0 and note 128";
    const std::vector<QRectF> bars = pieces(with(rs, Kind::fill, OvTheme::bloom).at(0).path);
    // A full bar is 148 points: 0.05 gives 7.4, 2.0 is capped at 148 and 0.5 gives 74. The energy
    // that is not a number gets no bar at all.
    ASSERT_EQ(bars.size(), 3u);
    EXPECT_NEAR(bars[0].width(), 7.4, 1e-6);
    EXPECT_NEAR(bars[1].width(), 148, 1e-6);
    EXPECT_NEAR(bars[2].width(), 74, 1e-6);
    EXPECT_EQ(pieces(with(rs, Kind::fill, OvTheme::accent).at(0).path).size(), 2u) << "gated dots";
}

TEST_F(BenchFullNotes, TheMidiLineShowsTheNewestMessageAndItsAge) {
    poll->telemetrySource.connected = false;
    EXPECT_NEAR(only(live(), "MIDI activity unavailable").rect.left(), 22, kAt);
    poll->telemetrySource.connected = true;
    EXPECT_EQ(texts(live(), "no MIDI in yet").size(), 1u);

    poll->midiLog.append(now - 3, "older", false);
    poll->midiLog.append(now - 1.3, "note on  C4 110", false);
    std::vector<PaintRecord> rs = live();
    const PaintRecord line = only(rs, "note on  C4 110");
    EXPECT_TRUE(isColour(line, OvTheme::inkPrimary));
    EXPECT_NEAR(baselineOf(line, F::f85()), 714, kAt);
    EXPECT_NEAR(only(rs, "\u22121.3s").rect.right(), 380, kAt);
    EXPECT_TRUE(texts(rs, "ignored").empty());

    // The last argument marks the message as ignored, which dims the text and adds the tag. The
    // entry lies 2 seconds ahead of now, so its age is held at 0 instead of turning negative.
    poll->midiLog.append(now + 2, "clock", true);
    rs = live();
    EXPECT_TRUE(isColour(only(rs, "clock"), OvTheme::inkFaint));
    const PaintRecord tag = only(rs, "ignored");
    EXPECT_NEAR(tag.rect.left(), 242, kAt);
    EXPECT_TRUE(isColour(tag, kIgnored));
    EXPECT_EQ(texts(rs, "\u22120.0s").size(), 1u) << "an entry after now";
}

TEST_F(BenchFullNotes, TheRegisterStripDecodesOnlyASeededTuringRegister) {
    struct Case {
        std::int32_t mode;
        bool seeded;
        int length, step;
        std::uint32_t bits;
        std::size_t ones, zeros, current; // bit cells, and current step cells
        std::size_t steps;                // plain + beat step cells
    };
    // The length is held between 1 and 16. In the second case 0x00FF gives 8 set and 8 clear
    // cells, one current step and 15 others. In the third, 0x0005 has two set bits among 8 cells,
    // and step 9 is past the end, so no cell is current and all 8 stay plain.
    const Case cases[] = {
        {0, true, 0, 0, 0xFFFF, 1, 0, 1, 0},   // length 0: cell 0 only
        {0, true, 20, 3, 0x00FF, 8, 8, 1, 15}, // length 20: all sixteen
        {0, true, 8, 9, 0x0005, 2, 6, 0, 8},   // step outside the register
        {0, false, 8, 1, 0x0005, 0, 0, 0, 0},  // not seeded
        {2, true, 8, 1, 0x0005, 0, 0, 0, 0},   // not the Turing mode
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        poll->autoModeCode = c.mode;
        poll->autoRunning = true;
        registerWord(c.bits, c.step, c.seeded, c.length);
        const std::vector<PaintRecord> rs = live();
        EXPECT_EQ(cellsOn(rs, OvTheme::bloomSoft, 706), c.ones);
        EXPECT_EQ(cellsOn(rs, OvTheme::cardEdgeLight, 706), c.zeros);
        EXPECT_EQ(cellsOn(rs, OvTheme::accent, 718), c.current);
        // Plain and beat cells have two different colours, so their counts are added.
        EXPECT_EQ(cellsOn(rs, OvTheme::cardEdgeLight, 718) + cellsOn(rs, OvTheme::bevelHi, 718), c.steps);
    }
    // The mode is still 2 from the last case: the run state is shown even when no register is
    // drawn.
    const PaintRecord run = only(live(), "RUN");
    EXPECT_NEAR(run.rect.right(), 602, kAt);
    EXPECT_TRUE(isColour(run, OvTheme::accent));
    poll->autoRunning = false;
    poll->autoStep = 42;
    const std::vector<PaintRecord> stopped = live();
    EXPECT_TRUE(isColour(only(stopped, "STOP"), OvTheme::inkFaint));
    EXPECT_NEAR(only(stopped, "steps 42").rect.left(), 437, kAt);
}

} // namespace
