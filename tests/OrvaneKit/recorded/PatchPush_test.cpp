// A whole sound's push into the engine, call by call, against the recording fake: the fixed order,
// the clock's snap tables and quantised values, and the state restore's slot pushes.
#include "OrvaneKit/OrvaneEngine.h"
#include "OrvaneKit/OrvanePatch.h"
#include "OrvaneKit/OrvaneStateRestore.h"
#include "OrvaneKit/ParticlesClockPush.h"

#include "FlatRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace OrvaneKit;
using KitEngine = OrvaneKit::OrvaneEngine;
using Texts = std::vector<std::string>;

namespace {

// "resonator_model(2)" for orve_set_resonator_model(h, 2); a snap table as its kind and length.
std::string shortText(const flat_recorder::Call& call) {
    // A copy, since the handle is removed from it. Every index used below therefore counts from
    // the first argument after the handle.
    std::vector<std::string> args = call.args;
    if (!args.empty() && args.front() == "h") args.erase(args.begin());
    std::string name = call.name;
    // The arguments are the kind, two lists of values and their count, so args[3] is the length.
    // The lists are left out to keep the expected order readable; SyncedLoopingDelayQuantisesTimes
    // looks into them.
    if (name == "orve_set_sync_snap_table") return "sync_snap_table(" + args[0] + ", " + args[3] + ")";
    // The longer prefix has to be tried first, or orve_set_friction would become set_friction.
    // orve_mod_set_slot matches only the second one and becomes mod_set_slot.
    for (const char* prefix : {"orve_set_", "orve_"}) {
        if (name.rfind(prefix, 0) == 0) {
            name = name.substr(std::string(prefix).size());
            break;
        }
    }
    std::string text = name + "(";
    for (std::size_t i = 0; i < args.size(); ++i) text += (i ? ", " : "") + args[i];
    return text + ")";
}

// Names of the flat functions marked as reads, taken from the recorder's own table and built once
// on first use. A new getter is covered as soon as that table marks it.
const std::vector<std::string>& readNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const auto& f : flat_recorder::functions()) {
            if (f.isRead) out.emplace_back(f.name);
        }
        return out;
    }();
    return names;
}

// The recorded calls in order with the reads left out, so a change in how often the engine is
// asked for something does not upset the expected lists.
Texts shortPushed() {
    Texts out;
    for (const auto& call : flat_recorder::calls()) {
        if (std::find(readNames().begin(), readNames().end(), call.name) != readNames().end()) continue;
        out.push_back(shortText(call));
    }
    return out;
}

// Gives an empty string when no call matches, which lets a test check that a call was not made.
// Prefixes should include the opening bracket: "voice_sim(" does not match voice_sim_body.
std::string first(const Texts& calls, const std::string& prefix) {
    const auto it = std::find_if(calls.begin(), calls.end(),
                                 [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
    return it == calls.end() ? "" : *it;
}

// Like first, but keeps each match in call order, for setters that are called once per playhead or
// slot.
std::vector<std::string> all(const Texts& calls, const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& c : calls) {
        if (c.rfind(prefix, 0) == 0) out.push_back(c);
    }
    return out;
}

// A modulation slot left at its defaults, as the recorder prints it. The two literals join into
// one string.
const char* kDefaultSlot =
    "{type 0, shape 0, sync 1, rate 1, div 1, bipolar 1, eu 4/8/0/0, routes 0 [-1:0, -1:0, "
    "-1:0, -1:0]}";

// The full push of an untouched patch, in order. The synced tests edit a copy of this list, so a
// changed default or a new call has to be entered here once and then holds for them too. Each snap
// table stands directly before the value it serves.
Texts defaultPush() {
    Texts t{"resonator_model(2)",
            "resonator_structure(0.3)",
            "resonator_brightness(0.5)",
            "excitation_cutoff_hz(-1)",
            "excitation_resonance(-1)",
            "excitation_mode(-1)",
            "excitation_key_track(1)",
            "resonator_damping(0.5)",
            "resonator_position(0.5)",
            "resonator_polyphony(2)",
            "resonator_chord(0)",
            "resonator_chord_table(0)",
            "resonator_level(0.8)",
            "internal_exciter(1)",
            "exciter_mode(0)",
            "voice_sim_sends(0, 1)",
            "voice_sim_tone(0.2, 0.5, 0.3)",
            "voice_sim_body(0, 0)",
            "voice_sim_glide(0.06)",
            "voice_sim_dynamics(0.5)",
            "voice_sim_vocalize(0)",
            "voice_sim_follow_knobs(1)",
            "voice_sim(0)",
            "friction(0.5)",
            "impact_hardness(0.5)",
            "structure_envelope(0)",
            "exciter_envelope(0.002, 0.1, 1, 0.01)",
            "exciter_onset_delay(0)",
            "exciter_spread(0)",
            "exciter_slot_a_kind(0)",
            "exciter_slot_b_kind(0)",
            "exciter_mix(0)",
            "exciter_slot_b_friction(0.5)",
            "exciter_slot_b_hardness(0.5)",
            "motor_speed(0)",
            "motor_depth(0.6)",
            "bloom(0.46)",
            "parallel_mode(1)",
            "drone_level(1)",
            "drone_detune(0)",
            "voice_width(1)",
            "tame_multiband(0)",
            "tame_spectral(0)",
            "texture_mix(0)",
            "tempo(120)",
            "sync_snap_table(2, 0)",
            "cloud_position(1)",
            "sync_snap_table(0, 0)",
            "cloud_size(0.85)",
            "cloud_pitch(0)",
            "sync_snap_table(1, 0)",
            "cloud_density(0.7)",
            "cloud_grain_beats(0)",
            "cloud_texture(0.5)",
            "cloud_spread(0.7)",
            "cloud_feedback(0)",
            "cloud_tone(0)",
            "cloud_seed_deterministic(1)",
            "cloud_position_jitter(0.2)",
            "cloud_tape_mode(0)",
            "cloud_engine_mode(0)",
            "cloud_stretch_heads_locked(1)"};
    // These are in the engine's orientation, 1 minus the stored position, and the last digits show
    // the float rounding of that subtraction: 1 - 0.6666667 prints as 0.3333333.
    const char* positions[] = {"1", "0.6666666", "0.3333333"};
    const char* pans[] = {"0", "-0.6", "0.6"};
    // Each playhead gets twelve calls before the next one starts. Its tables use kind 3 + k for
    // the position, 6 + k for the sync and 9 + k for the loop length, so playhead 1 has kinds 4, 7
    // and 10.
    for (int k = 0; k < 3; ++k) {
        const std::string h = std::to_string(k);
        for (const std::string& c :
             Texts{"cloud_head_enabled(" + h + ", 1)", "cloud_head_speed(" + h + ", 0)",
                   "cloud_head_pitch(" + h + ", 0)", "sync_snap_table(" + std::to_string(3 + k) + ", 0)",
                   "cloud_head_position(" + h + ", " + positions[k] + ")",
                   "cloud_head_pan(" + h + ", " + pans[k] + ")",
                   "sync_snap_table(" + std::to_string(6 + k) + ", 0)", "cloud_head_sync(" + h + ", 0)",
                   "cloud_head_sync_beats(" + h + ", 0)", "cloud_head_div_base(" + h + ", 0.5)",
                   "sync_snap_table(" + std::to_string(9 + k) + ", 0)",
                   "cloud_head_loop_length(" + h + ", -1)"}) {
            t.push_back(c);
        }
    }
    for (const char* c : {"buffer_sync(0)", "buffer_length_seconds(6)", "buffer_sync_beats(4)",
                          "reverb_mix(0)", "reverb_size(0.5)", "reverb_damping(0.5)", "reverb_predelay_ms(0)",
                          "delay_mix(0)", "delay_feedback(0.625)", "delay_time(0.5)", "delay_sync(0)",
                          "delay_pingpong(0)", "delay_tone(0)"}) {
        t.push_back(c);
    }
    // The slots come last, and all eight are sent even when they are at their defaults.
    for (int i = 0; i < 8; ++i) t.push_back("mod_set_slot(" + std::to_string(i) + ", " + kDefaultSlot + ")");
    return t;
}

// Replaces the first call that starts with `prefix`, counting from `from`.
void replace(Texts& t, const std::string& prefix, const std::string& with, std::size_t from = 0) {
    for (std::size_t i = from; i < t.size(); ++i) {
        if (t[i].rfind(prefix, 0) == 0) {
            t[i] = with;
            return;
        }
    }
    // Without this a mistyped or outdated prefix would leave the list unedited, and the test would
    // fail later with a far less direct message.
    ADD_FAILURE() << "no call " << prefix;
}

class PatchPush : public ::testing::Test {
protected:
    void SetUp() override { flat_recorder::reset(); }

    // Builds a new engine for each push, so nothing kept from an earlier sound can influence the
    // calls. The reset after construction leaves just the calls of apply.
    Texts push(const OrvanePresetParams& p, bool engineVisible = true, bool tapeVisible = true) {
        KitEngine engine(48000, 512);
        flat_recorder::reset();
        OrvanePatch::apply(p, engine, engineVisible, tapeVisible);
        return shortPushed();
    }
};

TEST_F(PatchPush, DefaultPatchInOrder) {
    const Texts calls = push({});
    // 62 calls up to the stretch lock, 3 x 12 for the playheads, 13 for buffer, reverb and delay,
    // and 8 slots make 119. The count gives a short message before the long list comparison.
    EXPECT_EQ(calls.size(), 119u);
    EXPECT_EQ(calls, defaultPush());
}

TEST_F(PatchPush, SyncedClockFillsTablesAndForcesSync) {
    OrvanePresetParams p;
    p.particlesClock = 1;
    // Editing the default list in place also proves that the synced clock changes arguments only:
    // no call is added, dropped or moved.
    Texts expected = defaultPush();
    // The comma after the kind matters in these prefixes: "sync_snap_table(1," cannot match kind
    // 10 or 11.
    replace(expected, "sync_snap_table(0,", "sync_snap_table(0, 9)");
    // In granular mode the size snaps from 0.85 to 1 and the grain length is sent as 0.25 beats.
    // The position and density tables stay empty, so those two values keep their defaults.
    replace(expected, "cloud_size(", "cloud_size(1)");
    replace(expected, "cloud_grain_beats(", "cloud_grain_beats(0.25)");
    for (int k = 0; k < 3; ++k) {
        const std::string h = std::to_string(k);
        replace(expected, "sync_snap_table(" + std::to_string(6 + k) + ",",
                "sync_snap_table(" + std::to_string(6 + k) + ", 19)");
        // The patch leaves head sync and buffer sync off; the synced clock sends both as on.
        replace(expected, "cloud_head_sync(" + h + ",", "cloud_head_sync(" + h + ", 1)");
        replace(expected, "sync_snap_table(" + std::to_string(9 + k) + ",",
                "sync_snap_table(" + std::to_string(9 + k) + ", 13)");
    }
    replace(expected, "buffer_sync(", "buffer_sync(1)");
    EXPECT_EQ(push(p), expected);
}

TEST_F(PatchPush, SyncedLoopingDelayQuantisesTimes) {
    OrvanePresetParams p;
    p.particlesClock = 1;
    p.cloudEngineMode = 1;
    const Texts calls = push(p);
    Texts expected = defaultPush();
    // Unlike granular, the looping delay fills the position table too, and the size table has 13
    // entries instead of 9. The grain beats stay at 0.
    replace(expected, "sync_snap_table(2,", "sync_snap_table(2, 13)");
    replace(expected, "cloud_position(", "cloud_position(0.7505003)");
    replace(expected, "sync_snap_table(0,", "sync_snap_table(0, 13)");
    replace(expected, "cloud_size(", "cloud_size(0.90774393)");
    replace(expected, "cloud_engine_mode(", "cloud_engine_mode(1)");
    for (int k = 0; k < 3; ++k) {
        const std::string h = std::to_string(k);
        replace(expected, "sync_snap_table(" + std::to_string(3 + k) + ",",
                "sync_snap_table(" + std::to_string(3 + k) + ", 1)");
        // All three playheads end at 0, because each position table holds a single entry to snap
        // to.
        replace(expected, "cloud_head_position(" + h + ",", "cloud_head_position(" + h + ", 0)");
        replace(expected, "sync_snap_table(" + std::to_string(6 + k) + ",",
                "sync_snap_table(" + std::to_string(6 + k) + ", 19)");
        replace(expected, "cloud_head_sync(" + h + ",", "cloud_head_sync(" + h + ", 1)");
        replace(expected, "sync_snap_table(" + std::to_string(9 + k) + ",",
                "sync_snap_table(" + std::to_string(9 + k) + ", 13)");
    }
    replace(expected, "buffer_sync(", "buffer_sync(1)");
    EXPECT_EQ(calls, expected);

    // The tables themselves: position pairs in engine orientation, a tap table of one pair (1 − 1).
    KitEngine engine(48000, 512);
    flat_recorder::reset();
    OrvanePatch::apply(p, engine, true, true);
    const auto tables = flat_recorder::callsTo("orve_set_sync_snap_table");
    // Three tables for position, size and density, then three for each of the three playheads.
    ASSERT_EQ(tables.size(), 12u);
    // Index 3 is the first playhead's position table, after those of kinds 2, 0 and 1. The raw
    // arguments still start with the handle here, so the kind is args[1].
    EXPECT_EQ(tables[3].args[1], "3");
    EXPECT_EQ(tables[3].args[2], "{0}");
    EXPECT_EQ(tables[3].args[3], "{0}");
    EXPECT_EQ(tables[0].args[1], "2");
    // For the position both lists hold the same values, so the table and the knob agree on
    // direction.
    EXPECT_EQ(tables[0].args[2], tables[0].args[3]);
}

TEST_F(PatchPush, RawValuesOutsideTheirCasesAndWideIntegers) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*edit)(OrvanePresetParams&);
        const char* prefix;
        const char* expected;
    };
    // Unknown cases fall back to a fixed one: model 99, engine mode 9 and tape mode -2 give 0, but
    // exciter 12 gives 1. Slot A turns kind 1 into 0, while slot B passes 7 on. Wide integers stop
    // at the int limits: 4294967298 is 2^32 + 2, which would wrap to 2, and goes out as
    // 2147483647. The body value 0.75 is split into a whole part 1 and a fraction 0.5.
    for (const Case& c : std::vector<Case>{
             {"model", [](OrvanePresetParams& p) { p.resonatorModel = 99; }, "resonator_model(",
              "resonator_model(0)"},
             {"slot kind", [](OrvanePresetParams& p) { p.exciterSlotAKind = 1; }, "exciter_slot_a_kind(",
              "exciter_slot_a_kind(0)"},
             {"slot kind b", [](OrvanePresetParams& p) { p.exciterSlotBKind = 7; }, "exciter_slot_b_kind(",
              "exciter_slot_b_kind(7)"},
             {"engine mode", [](OrvanePresetParams& p) { p.cloudEngineMode = 9; }, "cloud_engine_mode(",
              "cloud_engine_mode(0)"},
             {"tape mode", [](OrvanePresetParams& p) { p.cloudTapeMode = -2; }, "cloud_tape_mode(",
              "cloud_tape_mode(0)"},
             {"exciter", [](OrvanePresetParams& p) { p.exciterMode = 12; }, "exciter_mode(",
              "exciter_mode(1)"},
             {"polyphony", [](OrvanePresetParams& p) { p.resonatorPolyphony = 4294967298LL; },
              "resonator_polyphony(", "resonator_polyphony(2147483647)"},
             {"chord", [](OrvanePresetParams& p) { p.resonatorChord = -4294967298LL; }, "resonator_chord(",
              "resonator_chord(-2147483648)"},
             {"parallel", [](OrvanePresetParams& p) { p.parallelMode = 1LL << 40; }, "parallel_mode(",
              "parallel_mode(2147483647)"},
             {"body", [](OrvanePresetParams& p) { p.vocalBody = 0.75f; }, "voice_sim_body(",
              "voice_sim_body(1, 0.5)"},
         }) {
        SCOPED_TRACE(c.what);
        // A new patch for every row, so an earlier row's edit cannot hide a wrong result.
        OrvanePresetParams p;
        c.edit(p);
        EXPECT_EQ(first(push(p), c.prefix), c.expected);
    }
}

TEST_F(PatchPush, SungVoiceNeedsTheVoice) {
    OrvanePresetParams p;
    p.vocalSynth = true;
    p.exciterMode = 6;
    for (int available : {0, 1}) {
        KitEngine engine(48000, 512);
        flat_recorder::reset();
        // Has to be set before apply, whose choice of exciter depends on this answer.
        flat_recorder::setAnswer("orve_voice_sim_available", available);
        OrvanePatch::apply(p, engine, true, true);
        const Texts calls = shortPushed();
        // Without the voice, the sung exciter 6 is replaced by 1.
        EXPECT_EQ(first(calls, "exciter_mode("), available ? "exciter_mode(6)" : "exciter_mode(1)");
        // The switch is sent as on either way. Whether the voice really sings shows in
        // vocalSynthOn, which also needs the voice to be available.
        EXPECT_EQ(first(calls, "voice_sim("), "voice_sim(1)");
        EXPECT_EQ(engine.vocalSynthOn(), available == 1);
    }
}

TEST_F(PatchPush, MotorRateHiddenSectionsAndShortLists) {
    OrvanePresetParams p;
    p.motorRateHz = 2.5f;
    Texts calls = push(p);
    EXPECT_EQ(first(calls, "motor_rate("), "motor_rate(2.5)");
    // A set motor rate takes the place of the motor speed, so the empty string here means that the
    // speed was not sent at all.
    EXPECT_EQ(first(calls, "motor_speed("), "");

    p = {};
    p.cloudEngineMode = 2;
    p.cloudTapeMode = 3;
    p.stretchHeadsLocked = false;
    p.headLoopLength = {0.5f, 0.25f, 0.75f};
    // With both sections hidden, their settings go out as neutral values: modes 0, heads locked,
    // loop lengths -1. The calls are still made, so the engine cannot keep settings from an
    // earlier sound. The patch is untouched, and the visible push below sends its own values.
    calls = push(p, false, false);
    EXPECT_EQ(first(calls, "cloud_engine_mode("), "cloud_engine_mode(0)");
    EXPECT_EQ(first(calls, "cloud_tape_mode("), "cloud_tape_mode(0)");
    EXPECT_EQ(first(calls, "cloud_stretch_heads_locked("), "cloud_stretch_heads_locked(1)");
    EXPECT_EQ(all(calls, "cloud_head_loop_length("),
              (Texts{"cloud_head_loop_length(0, -1)", "cloud_head_loop_length(1, -1)",
                     "cloud_head_loop_length(2, -1)"}));
    calls = push(p, true, true);
    EXPECT_EQ(first(calls, "cloud_engine_mode("), "cloud_engine_mode(2)");
    EXPECT_EQ(first(calls, "cloud_tape_mode("), "cloud_tape_mode(3)");
    EXPECT_EQ(first(calls, "cloud_stretch_heads_locked("), "cloud_stretch_heads_locked(0)");

    // A patch built in code with short playhead lists: the missing playheads take the defaults.
    p = {};
    p.headPan = {0.25f};
    p.headEnabled = {};
    calls = push(p);
    EXPECT_EQ(all(calls, "cloud_head_pan("),
              (Texts{"cloud_head_pan(0, 0.25)", "cloud_head_pan(1, -0.6)", "cloud_head_pan(2, 0.6)"}));
    // An empty list still yields one call per playhead.
    EXPECT_EQ(all(calls, "cloud_head_enabled(").size(), 3u);
}

TEST_F(PatchPush, ModulationSlotsAndStateRestore) {
    OrvanePresetParams p;
    // Shorter than the engine's eight slots: the push has to fill up the remainder with defaults
    // and not stop after three.
    p.modSlots.resize(3);
    p.modSlots[1].type = OrvaneModSlot::Kind::lfo;
    Texts calls = push(p);
    const Texts slots = all(calls, "mod_set_slot(");
    ASSERT_EQ(slots.size(), 8u);
    // Changing the type alone must show in the slot's text; otherwise the edit would have been
    // lost on the way.
    EXPECT_NE(slots[1], "mod_set_slot(1, " + std::string(kDefaultSlot) + ")");
    for (int i = 3; i < 8; ++i)
        EXPECT_EQ(slots[i], "mod_set_slot(" + std::to_string(i) + ", " + kDefaultSlot + ")");

    KitEngine engine(48000, 512);
    flat_recorder::reset();
    // Pushing a list directly sends only the slots it contains, without filling up to eight as a
    // whole patch does. The result is the number sent, and a list of ten stops at eight.
    EXPECT_EQ(OrvaneStateRestore::pushSlots(p.modSlots, engine), 3);
    EXPECT_EQ(shortPushed().size(), 3u);
    flat_recorder::reset();
    EXPECT_EQ(OrvaneStateRestore::pushSlots(std::vector<OrvaneModSlot>(10), engine), 8);
    EXPECT_EQ(all(shortPushed(), "mod_set_slot(").size(), 8u);

    // Bytes that do not decode to a patch must be refused before the first engine call, so a
    // failed restore never leaves half a sound behind. The slot push reports this as an empty
    // result, which is distinct from a count of 0.
    for (const char* bytes : {"", "[]", "5", "{\"modSlots\": "}) {
        SCOPED_TRACE(bytes);
        flat_recorder::reset();
        EXPECT_EQ(OrvaneStateRestore::pushSlots(std::string_view(bytes), engine), std::nullopt);
        EXPECT_FALSE(OrvaneStateRestore::pushPatch(std::string_view(bytes), engine));
        EXPECT_TRUE(flat_recorder::calls().empty());
    }
    const auto encoded = p.encode();
    ASSERT_TRUE(encoded);
    flat_recorder::reset();
    EXPECT_EQ(OrvaneStateRestore::pushSlots(*encoded, engine), 8); // a decoded patch always holds eight
    EXPECT_EQ(all(shortPushed(), "mod_set_slot(").size(), 8u);
    flat_recorder::reset();
    EXPECT_TRUE(OrvaneStateRestore::pushPatch(*encoded, engine));
    // Restoring from bytes makes the same number of calls as applying a patch directly, so no part
    // of the sound is skipped.
    EXPECT_EQ(shortPushed().size(), 119u);
}

} // namespace
