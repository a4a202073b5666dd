// The note spans and where they came from, on ticks 1/60 s apart, each tick as the poller runs it:
// the MIDI note-ons drained in the tick are queued, the voice samples open and close spans, then the
// queued note-ons claim spans. A note-on within 50 ms of its strike makes the note MIDI; a span
// nobody claimed within 50 ms is the auto-player's.
#include "signalbench/model/QvNoteLog.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace MirelumeApp;

struct NoteOn {
    int note, velocity;
};

class Ticks : public ::testing::Test {
protected:
    // Tick k at k / 60 s: note-ons drained in it, then the voices read in it.
    void tick(int k, const std::vector<QvVoiceSample>& voices, const std::vector<NoteOn>& noteOns = {}) {
        const double now = k / 60.0;
        for (const NoteOn& n : noteOns) pending.push(n.note, n.velocity, now);
        notes.observe(voices, now);
        pending.attribute(notes, now);
    }
    static QvVoiceSample held(int slot, std::uint32_t generation, int note) {
        return {slot, generation, note, true};
    }
    static QvVoiceSample released(int slot, std::uint32_t generation, int note) {
        return {slot, generation, note, false};
    }
    const QvNoteSpan& span(int i) const { return notes.buffer[static_cast<std::size_t>(i)]; }

    QvNoteLog notes;
    QvPendingNoteOns pending;
};

TEST_F(Ticks, WhereTheNoteOnIsDrainedDecidesTheSource) {
    struct Case {
        const char* what;
        // The tick the note-on is drained in (the strike shows in tick 1).
        int drainTick;
        QvNoteSource source;
        int velocity;
    };
    const std::vector<Case> cases{
        {"in the strike's tick", 1, QvNoteSource::midi, 90},
        {"two ticks later (33 ms)", 3, QvNoteSource::midi, 90},
        {"one tick before the strike shows", 0, QvNoteSource::midi, 90},
        // Arriving 60 ms after the strike, it is drained in the fourth tick after (67 ms).
        {"four ticks later (67 ms)", 5, QvNoteSource::autoPlayer, 0},
        {"never", -1, QvNoteSource::autoPlayer, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        notes = {};
        pending = {};
        for (int k = 0; k <= 10; ++k) {
            std::vector<QvVoiceSample> voices{k >= 1 ? held(0, 7, 60) : released(0, 6, 0)};
            tick(k, voices, k == c.drainTick ? std::vector<NoteOn>{{60, 90}} : std::vector<NoteOn>{});
            if (k == 3 && c.drainTick == 5) {
                // 33 ms after the strike it is nobody's yet.
                EXPECT_EQ(span(0).source, QvNoteSource::unknown);
            }
        }
        ASSERT_EQ(notes.count, 1);
        EXPECT_EQ(span(0).source, c.source);
        EXPECT_EQ(span(0).velocity, c.velocity);
        EXPECT_EQ(span(0).t0, 1 / 60.0);
        EXPECT_FALSE(span(0).t1.has_value());
        EXPECT_EQ(pending.count, 0) << "a claimed note-on is consumed, an unclaimed one expires";
    }
}

// The strike shows in tick 0 (time 0) and its note-on arrives 40 ms later, drained three ticks on
// (50 ms): it still wins. One arriving 60 ms later waits, finds nothing and expires.
TEST_F(Ticks, ANoteOnFiftyMillisecondsLateStillWinsAndALaterOneExpires) {
    tick(0, {held(0, 1, 64)});
    tick(1, {held(0, 1, 64)});
    tick(2, {held(0, 1, 64)});
    tick(3, {held(0, 1, 64)}, {{64, 77}});
    EXPECT_EQ(span(0).source, QvNoteSource::midi);
    EXPECT_EQ(span(0).velocity, 77);

    notes = {};
    tick(0, {held(0, 1, 64)});
    for (int k = 1; k <= 3; ++k) tick(k, {held(0, 1, 64)});
    tick(4, {held(0, 1, 64)}, {{64, 77}});
    EXPECT_EQ(span(0).source, QvNoteSource::autoPlayer);
    EXPECT_EQ(pending.count, 1) << "it waits 50 ms for a span";
    for (int k = 5; k <= 6; ++k) tick(k, {held(0, 1, 64)});
    EXPECT_EQ(pending.count, 1);
    tick(7, {held(0, 1, 64)});
    tick(8, {held(0, 1, 64)});
    EXPECT_EQ(pending.count, 0);
    EXPECT_EQ(span(0).velocity, 0);
}

TEST_F(Ticks, TheNearestSpanOfTheNoteIsClaimedTheEarlierOnATie) {
    // Two spans of note 60 (slots 0 and 1) 10 ms and 30 ms from a note-on, and one of note 62.
    notes.observe(std::vector<QvVoiceSample>{held(0, 1, 60)}, 1.000);
    notes.observe(std::vector<QvVoiceSample>{held(0, 1, 60), held(1, 1, 60), held(2, 1, 62)}, 1.020);
    pending.push(60, 50, 1.030);
    pending.attribute(notes, 1.030);
    EXPECT_EQ(span(0).source, QvNoteSource::unknown) << "30 ms away";
    EXPECT_EQ(span(1).source, QvNoteSource::midi) << "10 ms away";
    EXPECT_EQ(span(2).source, QvNoteSource::unknown) << "another note";

    // Equally far (times on exact binary fractions): the earlier span.
    notes = {};
    notes.observe(std::vector<QvVoiceSample>{held(0, 1, 60)}, 2.0);
    notes.observe(std::vector<QvVoiceSample>{held(0, 1, 60), held(1, 1, 60)}, 2.03125);
    pending.push(60, 51, 2.015625);
    pending.attribute(notes, 2.03125);
    EXPECT_EQ(span(0).source, QvNoteSource::midi);
    EXPECT_EQ(span(1).source, QvNoteSource::unknown);
}

TEST_F(Ticks, SeventeenNoteOnsInOneTickLoseTheFirst) {
    std::vector<NoteOn> seventeen;
    for (int i = 0; i < 17; ++i) seventeen.push_back({40 + i, 100});
    tick(0, {held(0, 1, 40), held(1, 1, 41)}, seventeen);
    EXPECT_EQ(span(0).source, QvNoteSource::unknown) << "note 40's note-on was overwritten";
    EXPECT_EQ(span(1).source, QvNoteSource::midi);
    EXPECT_EQ(pending.count, 15);
    EXPECT_EQ(pending.start, 1);
    EXPECT_EQ(pending.buffer[1].note, 42) << "the survivors are packed from the start, oldest first";
}

TEST_F(Ticks, StrikesRetriggersAndReleases) {
    // Held with the same generation over many ticks: one open span.
    for (int k = 0; k < 30; ++k) tick(k, {held(0, 5, 60)});
    ASSERT_EQ(notes.count, 1);
    EXPECT_EQ(notes.openIndex[0], 0);

    // A retrigger while held closes the old span now and opens the new one in the same tick.
    tick(30, {held(0, 6, 62)});
    ASSERT_EQ(notes.count, 2);
    EXPECT_EQ(span(0).t1, 30 / 60.0);
    EXPECT_EQ(span(1).note, 62);
    EXPECT_EQ(span(1).t0, 30 / 60.0);
    EXPECT_EQ(notes.openIndex[0], 1);

    // A new generation seen already released: the open span ends, none opens.
    tick(31, {released(0, 7, 64)});
    EXPECT_EQ(notes.count, 2);
    EXPECT_EQ(span(1).t1, 31 / 60.0);
    EXPECT_EQ(notes.openIndex[0], -1);

    // The same generation released ends nothing more; a slot outside 0 ... 3 is not read.
    tick(32, {released(0, 7, 64), held(4, 1, 70), held(-1, 1, 70)});
    EXPECT_EQ(notes.count, 2);

    // A slot's first sighting counts as a strike.
    tick(33, {held(3, 0, 72)});
    EXPECT_EQ(notes.count, 3);
    EXPECT_EQ(notes.openIndex[3], 2);
}

TEST_F(Ticks, TheLogKeeps256SpansAndAnOpenSpansIndexFollows) {
    // Slot 0 holds a note throughout; slot 1 strikes and releases 256 more.
    notes.observe(std::vector<QvVoiceSample>{held(0, 1, 50)}, 0.0);
    for (std::uint32_t g = 1; g <= 256; ++g) {
        const double t = g * 0.001;
        notes.observe(std::vector<QvVoiceSample>{held(0, 1, 50), held(1, g, 60)}, t);
        ASSERT_EQ(notes.openIndex[0], g < 256 ? 0 : -1) << g;
    }
    // The 256th strike of slot 1 was the 257th span: the oldest (slot 0's open one) went.
    EXPECT_EQ(notes.count, 256);
    EXPECT_EQ(span(0).note, 60);
    EXPECT_EQ(notes.openIndex[1], 255);

    // An open span that is not the oldest moves down with the rest.
    notes = {};
    notes.observe(std::vector<QvVoiceSample>{released(1, 0, 0)}, 0.0);
    for (std::uint32_t g = 1; g <= 255; ++g)
        notes.observe(std::vector<QvVoiceSample>{held(1, g, 60)}, g * 0.001);
    notes.observe(std::vector<QvVoiceSample>{held(1, 255, 60), held(0, 1, 50)}, 0.3);
    ASSERT_EQ(notes.count, 256);
    EXPECT_EQ(notes.openIndex[0], 255);
    EXPECT_EQ(notes.openIndex[1], 254);
    notes.observe(std::vector<QvVoiceSample>{held(1, 255, 60), held(0, 1, 50), held(2, 1, 70)}, 0.31);
    EXPECT_EQ(notes.openIndex[1], 253);
    EXPECT_EQ(notes.openIndex[0], 254);
    EXPECT_EQ(notes.openIndex[2], 255);

    notes.removeFront(0);
    EXPECT_EQ(notes.count, 256);
    notes.removeFront(254);
    EXPECT_EQ(notes.count, 2);
    EXPECT_EQ(notes.openIndex[1], -1) << "its span was dropped";
    EXPECT_EQ(notes.openIndex[0], 0);
    EXPECT_EQ(notes.openIndex[2], 1);
    notes.removeFront(5);
    EXPECT_EQ(notes.count, 0);
}

TEST_F(Ticks, PruningDropsSpansThatEndedMoreThanElevenSecondsAgo) {
    notes.observe(std::vector<QvVoiceSample>{held(0, 1, 60), held(1, 1, 61)}, 0.0);
    notes.observe(std::vector<QvVoiceSample>{held(0, 1, 60), released(1, 1, 61)}, 48.5);
    notes.observe(std::vector<QvVoiceSample>{held(0, 1, 60), held(2, 1, 62)}, 49.0);
    notes.observe(std::vector<QvVoiceSample>{held(0, 1, 60), released(2, 1, 62)}, 50.0);
    ASSERT_EQ(notes.count, 3);
    notes.prune(60.0);
    ASSERT_EQ(notes.count, 2) << "the span that ended 11.5 s ago is gone";
    EXPECT_EQ(span(0).note, 60) << "the span open for 60 s stays";
    EXPECT_EQ(notes.openIndex[0], 0);
    EXPECT_EQ(span(1).note, 62);
    EXPECT_EQ(span(1).t1, 50.0);

    // The one before it goes; the open span moves to the front with its index.
    notes = {};
    notes.observe(std::vector<QvVoiceSample>{held(1, 1, 61)}, 0.0);
    notes.observe(std::vector<QvVoiceSample>{released(1, 1, 61), held(0, 1, 60)}, 1.0);
    ASSERT_EQ(notes.openIndex[0], 1);
    notes.observe(std::vector<QvVoiceSample>{held(0, 1, 60)}, 12.5);
    ASSERT_EQ(notes.count, 1);
    EXPECT_EQ(notes.openIndex[0], 0);
    EXPECT_EQ(span(0).note, 60);
}

} // namespace
