/*
 * Writes the tooltip for whatever a key points at. `text` sorts the target code into a range or a
 * single case and hands over to one writer per thing, which builds lines parted by newlines. The
 * numbers come from the poll passed in, not from the key; only the head cards take something from
 * the key, namely which head it is. The writers apply the same signal and validity tests as the
 * key builders in QvBenchTipKey.cpp, and the two must change together.
 */
#include "signalbench/model/QvBenchTips.h"

#include "signalbench/model/QvBenchLabels.h"
#include "signalbench/model/QvBenchPoll.h"
#include "signalbench/model/QvBenchStageNames.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace MirelumeApp::QvBenchTips {

namespace {

namespace T = QvBenchTipTarget;
using QvBenchLabels::fmtDb;

constexpr float kMinusInf = -std::numeric_limits<float>::infinity();

std::string str(long long n) { return std::to_string(n); }

// Stays true after the plug-in detaches, because `benchTelemetrySource` sets it without looking at
// the plug-in.
bool connected(const QvBenchPoll& poll) { return poll.telemetrySource.connected; }

std::string attribution(const QvBenchPoll& poll) {
    return connected(poll) ? "a note is MIDI when a NoteOn arrived within 50 ms of its strike"
                           : "MIDI activity unavailable: every note reads AUTO";
}

std::string timelineRowText(int row, const QvBenchPoll& poll) {
    // `row` must be 0 ... 7; `text` ensures it by its range test.
    const QvBenchStage k = kBenchTimelineRows[static_cast<std::size_t>(row)];
    // The exciter's full name carries a long explanation, so the row uses a short one.
    const std::string name = k == QvBenchStage::exciter ? "Exciter input" : QvBenchStageNames::fullName(k);
    const QvRing& ring = poll.timelineStage[static_cast<std::size_t>(row)];
    // A ring without capacity has no element at `head` to read, so it shows minus infinity.
    const float newest = ring.capacity() > 0 ? ring.storage[ring.head] : kMinusInf;
    return name + " level, last 8 s\nnow " + fmtDb(newest) + " dBFS (raw window peak per tick)";
}

std::string voiceText(int slot, const QvBenchPoll& poll) {
    // Has to come before the indexing below: only the first `voiceCount` samples belong to the
    // snapshot.
    if (slot >= poll.voiceCount) return "voice " + str(slot) + ": no snapshot";
    const auto i = static_cast<std::size_t>(slot);
    const QvVoiceSample& v = poll.voices[i];
    // The range test guards the index into the note names. Generation 0 shows the missing mark
    // even when the note number is in range.
    const bool named = v.generation != 0 && v.note >= 0 && v.note <= 127;
    const std::string name = named ? QvBenchLabels::noteNames()[static_cast<std::size_t>(v.note)]
                                   : std::string(QvBenchLabels::kMissing);
    return "voice " + str(slot) + "  note " + name + "  gen " + str(v.generation) + "\nenergy " +
           fixed(poll.latch.voiceEnergy[i], 3) + "  " + (v.gated ? "gated" : "released");
}

std::string registerText(const QvBenchPoll& poll) {
    std::string s = "AUTO Turing register\n";
    if (poll.autoModeCode != 0) return s + "AUTO is not in Turing mode (the word is meaningless)";
    // The word holds the next step in bits 16 to 19, the seeded mark in bit 20 and the length in
    // bits 24 to 28. 0x08130000 is seeded and reads "length 8 · next step 4", as the step counts
    // from 0 in the word and from 1 in the text.
    const std::uint32_t reg = poll.autoRegister;
    if (((reg >> 20) & 1u) == 0) return s + "not seeded yet";
    // Five bits can hold 0 ... 31; the text stays within 1 ... 16.
    const int length = std::clamp(static_cast<int>((reg >> 24) & 0x1Fu), 1, 16);
    const int step = static_cast<int>((reg >> 16) & 0xFu);
    s += "length " + str(length) + " \u00B7 next step " + str(step + 1);
    if (!poll.autoRunning) s += " \u00B7 AUTO off";
    return s + "\nnotes played " + str(poll.autoStep);
}

std::string spectrumText(const QvBenchPoll& poll) {
    std::string s = "8-band spectrum (final output)\n63 Hz \u2013 8 kHz \u00B7 qv_viz_telemetry_build";
    if (benchSpectrumUnavailable(poll)) return s + "\nno spectrum this frame";
    return s + "\ncentroid " + fixed(poll.latch.centroid, 3) + "  flatness " + fixed(poll.latch.flatness, 3) +
           "  rolloff " + fixed(poll.latch.rolloff, 3) + " (of Nyquist)";
}

std::string stereoText(const QvBenchPoll& poll) {
    std::string s = "stereo field (final output, M/S)\ncorrelation ";
    if (poll.correlationValid) {
        const float c = poll.latch.correlation;
        // A value marked valid may still not be finite; it then reads as 0. The clamp keeps the
        // others within -1 ... 1.
        s += QvBenchLabels::signed2(std::isfinite(c) ? std::clamp(c, -1.0f, 1.0f) : 0.0f);
    } else {
        s += QvBenchLabels::kMissing;
    }
    if (poll.correlationApprox) s += "  approx (OUT window)";
    return s;
}

std::string tapeText(const QvBenchPoll& poll) {
    std::string s = "tape (cloud buffer), absolute order\nlength " + fixed(poll.bufferLengthSeconds, 2) +
                    " s \u00B7 write head " + fixed(poll.writeHead, 3);
    if (poll.cloudFreeze) s += "\nFREEZE: not recording";
    return s;
}

std::string headCardText(std::int32_t v0, const QvBenchPoll& poll) {
    // The thousands of `v0` pick the head: 2350 gives index 2, shown as "head 3". Division
    // truncates towards zero, so -999 ... 999 all mean the first head. An absent value lies far
    // below the range and gives no text, which also keeps the index within 0 ... 2.
    if (v0 < -999 || v0 > 2999) return {};
    const int j = v0 / 1000;
    const auto k = static_cast<std::size_t>(j);
    std::string s = "head " + str(j + 1);
    if (!poll.heads[k].active) s += "  (off)";
    s += "\n" + str(poll.latch.headGrains[k]) + " grains\ntape pos " + fixed(poll.latch.headPos[k], 3) +
         "  vel " + fixed(poll.latch.headVel[k], 3, true) + " loops/s";
    if (poll.headPanValid[k]) s += "\npan " + fixed(poll.latch.headPan[k], 2, true);
    return s;
}

std::string midiLogText(const QvBenchPoll& poll) {
    std::string s = "MIDI in log (last 5, incl. ignored CC/PB/AT)\n";
    if (!connected(poll)) return s + "MIDI activity unavailable (no plugin tap in this editor)";
    const QvMidiLog& log = poll.midiLog;
    s += str(log.count) + " of the last " + str(QvMidiLog::kCapacity) + " kept \u00B7 " +
         "ignored = the plugin does not act on it\n" + "qv_drain_midi_activity \u00B7 " +
         str(static_cast<long long>(poll.midiDropped)) + " dropped (ring full)";
    // The count bounds the loop while fewer than five entries are kept.
    for (int k = 0; k < std::min(log.count, 5); ++k) {
        const QvMidiLogEntry& e = log.newest(k);
        s += "\n" + e.text;
        if (e.ignored) s += " \u00B7 ignored";
    }
    return s;
}

std::string bloomText(const QvBenchPoll& poll) {
    const float bloom = poll.latch.bloom;
    // Turns the linear level into dB: 0.5 gives about -6.0. The threshold keeps zero and negative
    // levels away from the logarithm, and a NaN fails the comparison too, so it reads as minus
    // infinity.
    const float db = bloom > 1e-5f ? 20.0f * std::log10(bloom) : kMinusInf;
    return "BLOOM return (cloud \u2192 exciter)\norve_get_feedback_level = " + fixed(bloom, 3) + "\n" +
           fmtDb(db) + " dB";
}

} // namespace

// Formats with a fixed number of decimals and a point whatever the locale: `fixed(0.5, 2, true)`
// gives "+0.50".
std::string fixed(double value, int decimals, bool plus) {
    if (std::isnan(value)) return plus ? "+nan" : "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : (plus ? "+inf" : "inf");
    // Wide enough for any finite float at the few decimals used here, since it has at most 39
    // digits before the point. A double too long for it yields no digits instead of a cut number.
    char digits[64];
    const auto r = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
    std::string s(digits, r.ec == std::errc() ? r.ptr : digits);
    // The sign bit is tested rather than the value, because a negative zero is already written
    // with a minus: "+-0.00" cannot occur.
    if (plus && !std::signbit(value)) s.insert(s.begin(), '+');
    return s;
}

std::string stageText(QvBenchStage stage, const QvBenchPoll& poll) {
    const auto s = benchIndex(stage);
    std::string t = QvBenchStageNames::fullName(stage);
    if (stage == QvBenchStage::exciter) t += "\nPer-note exciter not yet tapped (Tier 1)";
    t += std::string("\nsource: ") + QvBenchStageNames::sourceDescription(stage);
    // Returns before any level is read, which is why the delay's key can be constant.
    if (stage == QvBenchStage::delay) return t + "\n\u2014 (delay output tap is Tier 1)";
    // Without a signal, peak and rms are passed on as minus infinity and the crest shows the
    // missing mark.
    const bool signal = poll.level[s].peak > 1e-5f;
    const float peak = poll.latch.peakDb[s];
    t += "\npeak " + fmtDb(signal ? peak : kMinusInf) + " dBFS   hold " +
         fmtDb(std::max(poll.meter[s].holdDb, peak));
    t += "\nrms  " +
         (stage == QvBenchStage::input ? std::string(QvBenchLabels::kMissing)
                                       : fmtDb(signal ? poll.latch.rmsDb[s] : kMinusInf)) +
         " dBFS";
    const float crest = poll.latch.crestDb[s];
    t += "\ncrest " +
         (signal && std::isfinite(crest) ? fixed(crest, 1) : std::string(QvBenchLabels::kMissing)) + " dB";
    if (stage == QvBenchStage::limiter)
        t += std::string("\nGR n/a (needs the Tier 1 pre-limit tap)\nOUT ") +
             (poll.limiterKneeExceeded ? "above" : "below") + " the 0.85 knee";
    return t;
}

// `head` indexes the latched arrays unchecked; `text` passes 0 ... 2.
std::string headText(int head, const QvBenchPoll& poll) {
    const auto j = static_cast<std::size_t>(head);
    std::string s = "head " + str(head + 1) + " grain activity\n" + str(poll.latch.headGrains[j]) + " grains";
    // Without a record the text ends at the grain count. With one, the latched pan is preferred
    // while valid and the record's own pan fills in otherwise.
    if (const auto record = poll.headTelemetry(head)) {
        const float pan = poll.headPanValid[j] ? poll.latch.headPan[j] : record->pan;
        s += "\npos " + fixed(record->position, 3) + "  vel " + fixed(record->velocity, 3, true) + "  pan " +
             fixed(pan, 2, true);
        if (!record->active) s += "  (inactive)";
    }
    return s;
}

// `lane` must be a valid slot index; the text counts slots from 1.
std::string modText(int lane, const QvBenchPoll& poll) {
    const auto j = static_cast<std::size_t>(lane);
    const QvBenchModSlotInfo& info = poll.modInfo[j];
    const std::string slot = "mod slot " + str(lane + 1) + ": ";
    if (info.kind == QvBenchModSlotInfo::Kind::off) return slot + "off";
    std::string kind;
    if (info.kind == QvBenchModSlotInfo::Kind::lfo) {
        // The shape comes from the patch, so it is checked against the name table; one outside it
        // prints "?".
        const bool known =
            info.shape >= 0 && info.shape < static_cast<std::int64_t>(QvModShapes::names.size());
        kind = std::string("LFO ") +
               (known ? QvModShapes::names[static_cast<std::size_t>(info.shape)] : "?") +
               (info.bipolar ? " bipolar" : " unipolar");
    } else {
        kind = "EUCLID " + str(info.hits) + "/" + str(info.steps);
    }
    const float value = poll.latch.modValue[j];
    std::string s = slot + kind;
    if (!info.rateLabel.empty()) s += "  " + info.rateLabel;
    s += "\nvalue " + fixed(value, 3) + "  phase " + fixed(poll.latch.modPhase[j], 3);
    if (info.routeCount == 0) return s + "\nno routes";
    // The shorter list bounds the loop, so neither is read past its end even if a summary holds
    // lists of unequal length.
    const std::size_t routes = std::min(info.routeTargets.size(), info.routeDepths.size());
    for (std::size_t i = 0; i < routes; ++i) {
        const int t = info.routeTargets[i];
        // A target outside the table is shown by number, for example "target -1", instead of being
        // looked up.
        const std::string name = t >= 0 && t < QvBenchPoll::kTargets
                                     ? poll.modTargetNames[static_cast<std::size_t>(t)]
                                     : "target " + str(t);
        const float d = info.routeDepths[i];
        // The contribution is the depth times the latched value: depth 0.5 with value -0.4 prints
        // "-0.200".
        s += "\n\u2192 " + name + "  depth " + fixed(d, 2, true) + "  contrib " + fixed(d * value, 3, true);
    }
    return s;
}

// Blocks of codes are tested first, each up to the next block's start or its own size; single
// codes follow in the switch. Code 22 is timeline row 2, resonator B, and code 30 is the second
// head. A code nobody handles, such as the -1 of an empty key, gives an empty text.
std::string text(const QvBenchTipKey& key, const QvBenchPoll& poll) {
    const int t = key.target;
    if (t >= 0 && t < kBenchStageCount) return stageText(static_cast<QvBenchStage>(t), poll);
    if (t >= T::kTimelineRow0 && t < T::kGainReduction) return timelineRowText(t - T::kTimelineRow0, poll);
    if (t == T::kGainReduction)
        return "limiter gain reduction, last 8 s\nGR n/a (needs the Tier 1 pre-limit tap)";
    if (t >= T::kHeadRow0 && t < T::kNoteBand) return headText(t - T::kHeadRow0, poll);
    if (t == T::kNoteBand) return "notes, last 8 s\nember = MIDI in \u00B7 gold = AUTO\n" + attribution(poll);
    if (t >= T::kModLane0 && t < T::kModLane0 + QvBenchPoll::kModSlots)
        return modText(t - T::kModLane0, poll);
    if (t >= T::kVoice0 && t < T::kVoice0 + QvBenchPoll::kVoices) return voiceText(t - T::kVoice0, poll);
    switch (t) {
        case T::kAutoRegister:
            return registerText(poll);
        case T::kSpectrum:
            return spectrumText(poll);
        case T::kStereoField:
            return stereoText(poll);
        case T::kRoll:
            return "piano roll, last 10 s (MIDI 50\u201390)\nember = MIDI in \u00B7 gold = AUTO\n" +
                   attribution(poll);
        case T::kTape:
            return tapeText(poll);
        // These two codes name no particular head, so the key's `v0` has to carry it.
        case T::kTapeHead:
        case T::kHeadCard:
            return headCardText(key.v0, poll);
        case T::kGrainField:
            return "grain field: x = tape position \u00B7 y = pitch ratio \u00D70.5\u2026\u00D72\nsize = "
                   "amplitude \u00B7 "
                   "envelope \u00B7 colour = head\n" +
                   str(poll.latch.grains) + " grains live";
        case T::kMidiLog:
            return midiLogText(poll);
        case T::kBloom:
            return bloomText(poll);
        default:
            return {};
    }
}

} // namespace MirelumeApp::QvBenchTips
