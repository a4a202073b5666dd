// The tooltip keys and texts: the quantisers, the key constructors, the texts of every kind of
// hovered thing word for word, and the full layout's hit test on crafted polls.
#include "signalbench/model/QvBenchFullLayout.h"
#include "signalbench/model/QvBenchHitTest.h"
#include "signalbench/model/QvBenchPoll.h"
#include "signalbench/EmptyBenchPoll.h"
#include "signalbench/model/QvBenchTips.h"
#include "AppTestNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

using namespace MirelumeApp;
using Key = QvBenchTipKey;
using app_test::kInf;
using app_test::kNaN;
using signalbench_test::kAbsent;

using signalbench_test::makePoll;

// Checks two linked steps: a hovered point or thing becomes a small key, and the key together with
// the poll becomes the tooltip text. A key holds a target number, four rounded integers and a
// flag, so it stays equal while the poll moves by less than the rounding shows. The texts read the
// poll as well, so key and text are built from the same poll, and later lines in a test build on
// what earlier ones wrote into it. The hit test supplies keys from design points instead.
std::string text(const Key& key, const QvBenchPoll& poll) { return QvBenchTips::text(key, poll); }

// The full layout's key at a design point on a 1280 x 766 canvas (scale 1, origin (0, 6)).
Key fullAt(double x, double y, const QvBenchPoll& poll) {
    return QvBenchFull::tooltipKey(x, y + 6, 1280, 766, poll);
}

TEST(BenchTipKey, QuantisersClampRoundAndMarkAbsence) {
    EXPECT_EQ(Key::none(), (Key{-1, kAbsent, kAbsent, kAbsent, kAbsent, false}));
    struct Db {
        float x;
        std::int32_t want;
    };
    // Levels become tenths of a dB with halves rounded away from zero: -6.25 gives -62.5 and then
    // -63, and 0.05 gives 1. Exactly -100 still counts as a level; the lower and the non-finite
    // inputs are absent.
    for (const Db c : {Db{-100.0f, -1000}, Db{-100.5f, kAbsent}, Db{kNaN, kAbsent}, Db{-kInf, kAbsent},
                       Db{kInf, kAbsent}, Db{-6.25f, -63}, Db{0.04f, 0}, Db{0.05f, 1}, Db{-0.05f, -1}})
        EXPECT_EQ(Key::db(c.x), c.want) << c.x;
    struct Q {
        float x, scale;
        std::int32_t want;
    };
    // The value is multiplied by the scale, rounded with halves away from zero and held within a
    // million either way: 0.125 x 100 is 12.5 and gives 13. The limit has to apply before the
    // conversion to an integer, since 1e30 x 1000 fits no std::int32_t.
    for (const Q c :
         {Q{0.4995f, 1000, 500}, Q{-0.0005f, 1000, -1}, Q{2e6f, 1, 1'000'000}, Q{-5e9f, 1, -1'000'000},
          Q{1e30f, 1000, 1'000'000}, Q{kNaN, 1000, kAbsent}, Q{kInf, 1, kAbsent}, Q{0.125f, 100, 13}})
        EXPECT_EQ(Key::q(c.x, c.scale), c.want) << c.x << " x " << c.scale;
}

TEST(BenchTips, StageTextsWordForWord) {
    auto poll = makePoll();
    EXPECT_EQ(text(Key::stage(QvBenchStage::delay, *poll), *poll),
              "Delay\nsource: no tap yet (Tier 1)\n\u2014 (delay output tap is Tier 1)");
    // The delay's text shows no level, so its key is the bare target number and the two poll
    // writes below must not change it.
    const Key delayKey = Key::stage(QvBenchStage::delay, *poll);
    EXPECT_EQ(delayKey, Key::only(6));
    poll->level[benchIndex(QvBenchStage::delay)].peak = 0.5f;
    poll->latch.peakDb[benchIndex(QvBenchStage::delay)] = -3.0f;
    EXPECT_EQ(Key::stage(QvBenchStage::delay, *poll), delayKey) << "the delay's key never changes";

    EXPECT_EQ(text(Key::stage(QvBenchStage::input, *poll), *poll),
              "Input (FX mode)\nsource: qv_get_input_level (reads \u2014\u221E in instrument mode)\n"
              "peak \u2014\u221E dBFS   hold \u2014\u221E\nrms  \u2014 dBFS\ncrest \u2014 dB");

    const auto lim = benchIndex(QvBenchStage::limiter);
    poll->level[lim].peak = 0.9f;
    poll->latch.peakDb[lim] = -0.9f;
    poll->meter[lim].holdDb = -0.4f;
    poll->latch.rmsDb[lim] = -7.26f;
    poll->latch.crestDb[lim] = 6.34f;
    const std::string below = text(Key::stage(QvBenchStage::limiter, *poll), *poll);
    EXPECT_NE(below.find("\npeak \u22120.9 dBFS   hold \u22120.4\nrms  \u22127.3 dBFS\ncrest 6.3 dB\n"),
              std::string::npos)
        << below;
    EXPECT_TRUE(below.ends_with("\nGR n/a (needs the Tier 1 pre-limit tap)\nOUT below the 0.85 knee"))
        << below;
    const Key belowKey = Key::stage(QvBenchStage::limiter, *poll);
    poll->limiterKneeExceeded = true;
    const Key aboveKey = Key::stage(QvBenchStage::limiter, *poll);
    EXPECT_NE(aboveKey, belowKey) << "the knee flag is in the key, so the text is rebuilt";
    EXPECT_TRUE(aboveKey.flag);
    EXPECT_TRUE(text(aboveKey, *poll).ends_with("OUT above the 0.85 knee"));
    // Target 8, then peak, hold, rms and crest in tenths of a dB: -0.9 is -9, -0.4 is -4, -7.26
    // rounds to -73 and 6.34 to 63. The hold comes from the meter, the other three from the latch.
    EXPECT_EQ(belowKey, (Key{8, -9, -4, -73, 63, false}));

    // A silent stage shows its hold but no peak; the exciter says it is not tapped per note.
    const auto exc = benchIndex(QvBenchStage::exciter);
    poll->meter[exc].holdDb = -20.0f;
    const std::string exciter = text(Key::stage(QvBenchStage::exciter, *poll), *poll);
    EXPECT_NE(exciter.find("\nPer-note exciter not yet tapped (Tier 1)\nsource: "), std::string::npos)
        << exciter;
    EXPECT_NE(
        exciter.find("\npeak \u2014\u221E dBFS   hold \u221220.0\nrms  \u2014\u221E dBFS\ncrest \u2014 dB"),
        std::string::npos)
        << exciter;
}

TEST(BenchTips, AStageKeyKeepsItsTenthsThroughSmallChanges) {
    auto poll = makePoll();
    const auto s = benchIndex(QvBenchStage::output);
    poll->level[s].peak = 0.5f;
    // -6.01 and, below, -6.04 both round to -60 tenths, so the keys match; -6.2 gives -62 and a
    // new key.
    poll->latch.peakDb[s] = -6.01f;
    const Key a = Key::stage(QvBenchStage::output, *poll);
    poll->latch.peakDb[s] = -6.05f + 0.01f; // 0.04 dB on, still -6.0
    EXPECT_EQ(Key::stage(QvBenchStage::output, *poll), a);
    poll->latch.peakDb[s] = -6.2f;
    EXPECT_NE(Key::stage(QvBenchStage::output, *poll), a);
}

TEST(BenchTips, ModulationSlotTexts) {
    auto poll = makePoll();
    // Only target 3 gets a name here; the route to 60 further down falls back to its number.
    poll->modTargetNames[3] = "Cloud Density";
    EXPECT_EQ(text(Key::modLane(2, *poll), *poll), "mod slot 3: off");

    QvBenchModSlotInfo lfo;
    lfo.kind = QvBenchModSlotInfo::Kind::lfo;
    lfo.shape = 1;
    lfo.bipolar = false;
    lfo.rateLabel = "1/4";
    poll->modInfo[0] = lfo;
    poll->latch.modValue[0] = 0.5f;
    poll->latch.modPhase[0] = 0.25f;
    EXPECT_EQ(text(Key::modLane(0, *poll), *poll),
              "mod slot 1: LFO TRI unipolar  1/4\nvalue 0.500  phase 0.250\nno routes");

    QvBenchModSlotInfo routed = lfo;
    routed.bipolar = true;
    routed.shape = 9;
    routed.rateLabel.clear();
    routed.routeCount = 2;
    routed.routeTargets = {3, 60};
    routed.routeDepths = {-0.5f, 0.25f};
    poll->modInfo[1] = routed;
    // Each contribution is the slot's value times the route's depth: -0.5 x -0.5 is +0.250 and
    // -0.5 x 0.25 is -0.125.
    poll->latch.modValue[1] = -0.5f;
    poll->latch.modPhase[1] = 0.0f;
    EXPECT_EQ(
        text(Key::modLane(1, *poll), *poll),
        "mod slot 2: LFO ? bipolar\nvalue -0.500  phase 0.000\n"
        "\u2192 Cloud Density  depth -0.50  contrib +0.250\n\u2192 target 60  depth +0.25  contrib -0.125");

    // Routes counted but no arrays to show: the two header lines only.
    QvBenchModSlotInfo empty;
    empty.kind = QvBenchModSlotInfo::Kind::euclid;
    empty.hits = 3;
    empty.steps = 8;
    empty.routeCount = 1;
    // A target without a depth is not enough for a route line, and the count of 1 keeps the text
    // from saying "no routes".
    empty.routeTargets = {4};
    poll->modInfo[4] = empty;
    EXPECT_EQ(text(Key::modLane(4, *poll), *poll), "mod slot 5: EUCLID 3/8\nvalue 0.000  phase 0.000");

    // The revision is wider than a key field: the bit at 2^32 is dropped and 7 remains in the last
    // field. Hits and steps are packed into one number, 3 x 100'000 and 8 x 1000, beside the
    // 20'000'000.
    poll->modRevision = 0x1'0000'0007LL;
    const Key k = Key::modLane(4, *poll);
    EXPECT_EQ(k, (Key{44, 0, 0, 20'000'000 + 300'000 + 8000, 7, true}));
    poll->modRevision.reset();
    EXPECT_EQ(Key::modLane(4, *poll).v3, -1);
}

TEST(BenchTips, VoiceRegisterAndOtherTexts) {
    auto poll = makePoll();
    EXPECT_EQ(text(Key::voice(2, *poll), *poll), "voice 2: no snapshot");
    EXPECT_EQ(Key::voice(2, *poll), Key::only(52));
    poll->voiceCount = 2;
    // The fields are slot, generation, note and gate. This sample holds note 60, yet at generation
    // 0 and released it reads a dash for the note.
    poll->voices[0] = QvVoiceSample{0, 0, 60, false};
    poll->voices[1] = QvVoiceSample{1, 5, 60, true};
    poll->latch.voiceEnergy[1] = 0.4567f;
    EXPECT_EQ(text(Key::voice(0, *poll), *poll), "voice 0  note \u2014  gen 0\nenergy 0.000  released");
    EXPECT_EQ(text(Key::voice(1, *poll), *poll), "voice 1  note C4  gen 5\nenergy 0.457  gated");

    // The mode is looked at before the register: code 1 is answered at once, while code 0 goes on
    // and finds no register yet.
    poll->autoModeCode = 1;
    EXPECT_EQ(text(Key::only(58), *poll),
              "AUTO Turing register\nAUTO is not in Turing mode (the word is meaningless)");
    poll->autoModeCode = 0;
    EXPECT_EQ(text(Key::only(58), *poll), "AUTO Turing register\nnot seeded yet");
    // The step sits from bit 16 and is 3, shown as next step 4; bit 20 does not add to it. The
    // length sits from bit 24 and is 0 here.
    poll->autoRegister = (1u << 20) | (3u << 16); // length 0 reads as 1
    poll->autoStep = 12;
    EXPECT_EQ(text(Key::only(58), *poll),
              "AUTO Turing register\nlength 1 \u00B7 next step 4 \u00B7 AUTO off\nnotes played 12");
    // The length bits were 0, so this sets them to 20, which is read as the limit of 16.
    poll->autoRegister |= 20u << 24;
    poll->autoRunning = true;
    EXPECT_EQ(text(Key::only(58), *poll),
              "AUTO Turing register\nlength 16 \u00B7 next step 4\nnotes played 12");

    EXPECT_EQ(text(Key::only(28), *poll),
              "limiter gain reduction, last 8 s\nGR n/a (needs the Tier 1 pre-limit tap)");
    // 20 x log10(0.42) is about -7.54 dB, while the key keeps the level itself in thousandths,
    // 420. At 0 the logarithm has no finite value and the text shows the infinity sign.
    poll->latch.bloom = 0.42f;
    EXPECT_EQ(text(Key::bloom(*poll), *poll),
              "BLOOM return (cloud \u2192 exciter)\norve_get_feedback_level = 0.420\n\u22127.5 dB");
    EXPECT_EQ(Key::bloom(*poll).v0, 420);
    poll->latch.bloom = 0.0f;
    EXPECT_TRUE(text(Key::bloom(*poll), *poll).ends_with("\n\u2014\u221E dB"));

    EXPECT_EQ(text(Key::only(70), *poll),
              "piano roll, last 10 s (MIDI 50\u201390)\nember = MIDI in \u00B7 gold = AUTO\n"
              "MIDI activity unavailable: every note reads AUTO");
    poll->telemetrySource.connected = true;
    EXPECT_TRUE(text(Key::only(32), *poll)
                    .ends_with("\na note is MIDI when a NoteOn arrived within 50 ms of its strike"));

    poll->bufferLengthSeconds = 8.0f;
    poll->writeHead = 0.25f;
    poll->cloudFreeze = true;
    EXPECT_EQ(
        text(Key::only(72), *poll),
        "tape (cloud buffer), absolute order\nlength 8.00 s \u00B7 write head 0.250\nFREEZE: not recording");
    poll->latch.grains = 17;
    EXPECT_EQ(text(Key::only(74), *poll),
              "grain field: x = tape position \u00B7 y = pitch ratio \u00D70.5\u2026\u00D72\n"
              "size = amplitude \u00B7 envelope \u00B7 colour = head\n17 grains live");
    EXPECT_EQ(text(Key::none(), *poll), "");
    EXPECT_EQ(text(Key::only(99), *poll), "");
}

TEST(BenchTips, SpectrumStereoHeadsAndMidiLog) {
    auto poll = makePoll();
    poll->bandSmooth.available = true;
    poll->bandSmooth.isFaded = false;
    poll->latch.centroid = 0.1234f;
    poll->latch.flatness = 0.5f;
    poll->latch.rolloff = 0.75f;
    EXPECT_EQ(text(Key::spectrum(*poll), *poll),
              "8-band spectrum (final output)\n63 Hz \u2013 8 kHz \u00B7 qv_viz_telemetry_build\n"
              "centroid 0.123  flatness 0.500  rolloff 0.750 (of Nyquist)");
    EXPECT_EQ(Key::spectrum(*poll), (Key{60, 123, 500, 750, kAbsent, true}));
    // The available flag is still true here: 0.6 s without data is enough to drop the numbers from
    // the key and the text.
    poll->bandSmooth.unavailableSeconds = 0.6;
    EXPECT_EQ(Key::spectrum(*poll), Key::only(60));
    EXPECT_TRUE(text(Key::spectrum(*poll), *poll).ends_with("\nno spectrum this frame"));

    EXPECT_EQ(text(Key::stereoField(*poll), *poll), "stereo field (final output, M/S)\ncorrelation \u2014");
    poll->correlationValid = true;
    poll->correlationApprox = true;
    poll->latch.correlation = -1.5f;
    EXPECT_EQ(text(Key::stereoField(*poll), *poll),
              "stereo field (final output, M/S)\ncorrelation \u22121.00  approx (OUT window)");

    poll->heads[1].active = false;
    poll->latch.headGrains[1] = 1234;
    poll->latch.headPos[1] = 0.5f;
    poll->latch.headVel[1] = -0.125f;
    poll->headPanValid[1] = true;
    poll->latch.headPan[1] = 0.3f;
    const Key card = QvBenchFull::headKey(75, 1, *poll);
    // The first number packs the head index and its grains: 1 x 1000 plus 1234 limited to 999
    // gives 1999. The text reads the full 1234 from the poll. Position and velocity follow in
    // thousandths, pan in hundredths.
    EXPECT_EQ(card, (Key{75, 1999, 500, -125, 30, false}));
    EXPECT_EQ(text(card, *poll), "head 2  (off)\n1234 grains\ntape pos 0.500  vel -0.125 loops/s\npan +0.30");
    // 3000 unpacks to head index 3, past the three heads, and gives an empty text.
    EXPECT_EQ(text(Key{73, 3000, 0, 0, 0, false}, *poll), "");
    EXPECT_EQ(text(Key::only(29), *poll), "head 1 grain activity\n0 grains")
        << "no playhead record: no position line";

    EXPECT_EQ(text(Key::only(76), *poll), "MIDI in log (last 5, incl. ignored CC/PB/AT)\nMIDI activity "
                                          "unavailable (no plugin tap in this editor)");
    poll->telemetrySource.connected = true;
    poll->midiDropped = 2;
    // Seven entries go in, but only the newest five are listed, from msg 6 down to msg 2; msg 5 is
    // the ignored one.
    for (int i = 0; i < 7; ++i) poll->midiLog.append(i, "msg " + std::to_string(i), i == 5);
    EXPECT_EQ(text(Key::only(76), *poll), "MIDI in log (last 5, incl. ignored CC/PB/AT)\n7 of the last 40 "
                                          "kept \u00B7 ignored = the plugin does not "
                                          "act on it\nqv_drain_midi_activity \u00B7 2 dropped (ring "
                                          "full)\nmsg 6\nmsg 5 \u00B7 ignored\nmsg 4\nmsg 3\n"
                                          "msg 2");
}

TEST(BenchTips, TimelineRowTexts) {
    auto poll = makePoll();
    // Ring 0 is read by target 20. Target 25 below reads another ring, which has had no push.
    poll->timelineStage[0].push(-12.34f);
    EXPECT_EQ(text(Key::only(20), *poll),
              "Exciter input level, last 8 s\nnow \u221212.3 dBFS (raw window peak per tick)");
    EXPECT_EQ(text(Key::only(25), *poll),
              "Delay level, last 8 s\nnow \u2014\u221E dBFS (raw window peak per tick)")
        << "a ring that has seen nothing reads silent";
}

TEST(BenchFullHitTest, RulesOnACraftedPoll) {
    auto poll = makePoll();
    poll->heads[0] = {0.5f, 0.0f, true};
    poll->heads[1] = {0.25f, 0.0f, false};
    poll->heads[2] = {0.75f, 0.0f, true};
    poll->latch.grains = 9;
    struct Case {
        double x, y;
        int target;
    };
    // A head's mark lies at tapeX + tapeW x position: head 1 is at 620 + 319 = 939. So 942.9 is
    // within 4 points and 943.5 is not; the inactive head 2, at 779.5, has no mark to hit.
    const double tapeX = 620, tapeW = 638;
    // Lanes are 31.5 points apart from 302, so lane 7 starts at 522.5 and the point at 521.5 falls
    // in the gap above it. A target of -1 means nothing is hovered.
    for (const Case c :
         {Case{31, 84, 0},
          Case{241, 146, 0},
          Case{31, 156, 1},
          Case{290, 90, 2},
          Case{1160, 160, 9},
          Case{250, 100, -1},          // between two stage cards
          Case{20, 100, -1},           // in the panel, beside the cards
          Case{40, 240, 100},          // bloom strip
          Case{22, 308 - 6 + 0.0, 40}, // lane 0's top-left corner
          Case{561.9, 331.9, 40},
          Case{100, 302 + 31.5 * 7, 47},
          Case{100, 521.5, -1},
          Case{tapeX + tapeW * 0.5 + 3.9, 302, 73}, // within 4 points of head 1's mark, in the grown band
          Case{tapeX + tapeW * 0.25 + 3, 330, 72},  // near the inactive head 2: the tape
          Case{tapeX + tapeW * 0.5 + 4.5, 330, 72},
          Case{700, 420, 74},
          Case{tapeX + 1, 520, 75},
          Case{30, 600, 70},
          Case{400, 611, 50},
          Case{400, 665, 53},
          Case{30, 700, 76},
          Case{400, 710, 58},
          Case{640, 600, 60},
          Case{1110, 600, 61},
          Case{1200, 700, -1},
          Case{5, 5, -1}}) {
        const Key k = fullAt(c.x, c.y, *poll);
        EXPECT_EQ(k.target, c.target) << c.x << ", " << c.y;
    }
    EXPECT_EQ(fullAt(tapeX + tapeW * 0.5, 320, *poll), QvBenchFull::headKey(73, 0, *poll));
    EXPECT_EQ(fullAt(700, 420, *poll), (Key{74, 9, kAbsent, kAbsent, kAbsent, false}));

    // The spectral engine plays head 1 only: heads 2 and 3 are not on the tape, their cards are.
    poll->cloudEngineMode = 3;
    EXPECT_EQ(fullAt(tapeX + tapeW * 0.75, 330, *poll).target, 72);
    EXPECT_EQ(fullAt(tapeX + tapeW * 0.5, 330, *poll).target, 73);
    const QvBenchRect card = QvBenchFullLayout::headCard(2);
    EXPECT_EQ(fullAt(card.midX(), card.midY(), *poll), QvBenchFull::headKey(75, 2, *poll));

    // Scaled down: the design mapping is applied before the rules.
    const QvBenchFullLayout::Frame f = QvBenchFullLayout::Frame::fit(900, 560);
    // Point (40, 240) hit the bloom strip above; scaled and shifted by the frame it must hit the
    // same strip.
    EXPECT_EQ(QvBenchFull::tooltipKey(f.ox + 40 * f.scale, f.oy + 240 * f.scale, 900, 560, *poll).target,
              100);
}

} // namespace
