// The plug-in object's host state chunk: its exact bytes, round trips into a second object, the
// older shapes it migrates, what it refuses without changing anything, preset names, and the
// factory presets recalled through it.
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "FactoryPreset.h"
#include "PluginFixture.h"
#include "PresetHold.h"
#include "qv_bridge.h"
#include "qvstate/ChunkBuilder.h"
#include "qvstate/StateChunk.h"

using host_test::PluginFixture;
using qvstate::testing::bytesOf;
using qvstate::testing::ChunkBuilder;

namespace {

constexpr int kParams = Mirelume::kParamCount;

// Collects the plain values of all parameters, so that two objects, or one object before and after
// a load, compare in a single step.
std::vector<double> paramValues(Mirelume& m) {
    std::vector<double> v(kParams);
    for (int i = 0; i < kParams; ++i) v[static_cast<std::size_t>(i)] = m.GetParam(i)->Value();
    return v;
}

// Used on the chunk header, where byte 8 holds the value count.
std::uint32_t u32At(const iplug::IByteChunk& c, int at) {
    std::uint32_t v = 0;
    c.Get(&v, at);
    return v;
}

class StateChunk : public PluginFixture {
protected:
    // A second object, made and reset as the first.
    std::unique_ptr<Mirelume> another(iplug::EEdition edition = iplug::EEdition::kApplication) {
        // Unlike start(), this attaches no sinks and neither names a host nor activates the
        // object, so nothing the second object sends reaches the fixture's recorders.
        iplug::InstanceInfo info;
        info.edition = edition;
        std::unique_ptr<Mirelume> m(static_cast<Mirelume*>(iplug::MakePlug(info)));
        m->SetBlockSize(kBlock);
        m->SetSampleRate(kRate);
        m->OnReset();
        return m;
    }
    iplug::IByteChunk save(Mirelume& m) {
        iplug::IByteChunk c;
        EXPECT_TRUE(m.SerializeState(c));
        return c;
    }
};

TEST_F(StateChunk, FreshObjectWritesTheDocumentedBytes) {
    start();
    const iplug::IByteChunk c = save(*plug);
    ASSERT_EQ(qv_editor_state_size(p()), 0);
    // 12 header bytes, 71 parameters of eight bytes, nine session words of eight and a 12-byte
    // tail: 12 + 568 + 72 + 12 is 664.
    ASSERT_EQ(c.Size(), 664);
    // The count at byte 8 is 0x50, or 80: the session words travel as extra values of the
    // parameter block, so it is 71 + 9 and not 71.
    const std::vector<std::uint8_t> header = {0x51, 0x56, 0x50, 0x48, 1, 0, 0, 0, 0x50, 0, 0, 0};
    EXPECT_EQ(bytesOf(c, 0, 12), header);
    for (int i = 0; i < kParams; ++i) {
        double v = 0;
        c.Get(&v, 12 + 8 * i);
        EXPECT_EQ(v, plug->GetParam(i)->Value()) << i;
    }
    // The marker and the word count W close the block, so its start can be found from its end:
    // nine words back from byte 652 is byte 580.
    const std::vector<std::uint8_t> session = {
        0x01, 0,    0,    0,    0x13, 0, 0,    0,    // version, flags: sends, freeze present, name
        0,    0,    0,    0,    0,    0, 0,    0,    // sends to resonator and particles
        0,    0,    0x80, 0x3F, 0,    0, 0,    0,    // particles-to-resonator 1.0, auto mode 0
        0x9A, 0x99, 0x59, 0x3F, 0,    0, 0x80, 0x3F, // auto lock 0.85, probability 1.0
        0,    0,    0x80, 0x3E, 0,    0, 0,    0,    // depth 0.25, name length 0
        2,    0,    0,    0,    0,    0, 0,    0,    // two dirty words
        0,    0,    0,    0,    0,    0, 0,    0,    0, 0, 0, 0, 0, 0, 0, 0, // both clear
        0x51, 0x56, 0x53, 0x42, 9,    0, 0,    0};                           // "QVSB", W = 9
    EXPECT_EQ(bytesOf(c, 580, 652), session);
    // Marker, version 1 and a data length of 0: an object without editor state still writes the
    // tail.
    const std::vector<std::uint8_t> tail = {0x51, 0x56, 0x45, 0x53, 1, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(bytesOf(c, 652, 664), tail);
}

TEST_F(StateChunk, RoundTripCarriesParametersSessionAndHostEdits) {
    start();
    // Model 5 in the range 0 to 11, given as its normalised value.
    hostEdit(0, 5.0 / 11.0);
    hostEdit(12, 0.37);
    hostEdit(3, 0.9); // a host edit: stays marked in the loading object
    qv_set_to_resonator_send(p(), 0.3f);
    // This send and the mode, gate and accent below lie outside their ranges. The second object
    // ends up with 1.0 for 2.5, mode 9 for 12, gate 0.05 for 0.01 and accent 64 for 100.
    qv_set_to_particles_send(p(), 2.5f);
    qv_set_particles_resonator_send(p(), 0.4f);
    // The lock of 0.1 given here does not come back: the loading object reports 0.85, the value of
    // parameter 58.
    qv_set_auto_shadow(p(), 12, 0.1f, 0.7f, 0.5f);
    qv_set_auto_gate(p(), 0.01f);
    qv_set_auto_accent(p(), 100);
    qv_set_preset_name_shadow(p(), "Night Pad");
    qv_debug_set_cloud_freeze(p(), 1);
    const iplug::IByteChunk c = save(*plug);
    EXPECT_EQ(u32At(c, 8), 71u + 13u) << "W = 13 with gate and accent";

    auto second = another();
    void* p2 = second.get();
    // Switches all three heads on in the loading object, so the load has to turn the second and
    // third off to pass the checks at the end.
    for (int h = 0; h < 3; ++h) orve_set_cloud_head_enabled(second->engine(), h, true);
    // UnserializeState returns the position after the last byte it read, so the chunk's size means
    // it was read to its end.
    ASSERT_EQ(second->UnserializeState(c, 0), c.Size());

    EXPECT_EQ(paramValues(*second), paramValues(*plug));
    EXPECT_FLOAT_EQ(qv_get_to_resonator_send(p2), 0.3f);
    EXPECT_FLOAT_EQ(qv_get_to_particles_send(p2), 1.0f);
    EXPECT_FLOAT_EQ(qv_get_particles_resonator_send(p2), 0.4f);
    // The send has to reach the engine as well as the value the bridge reports.
    EXPECT_FLOAT_EQ(orve_get_particles_resonator_send(second->engine()), 0.4f);
    int mode = -1;
    float lock = -1, probability = -1, depth = -1, gate = -1;
    int accent = -1;
    ASSERT_TRUE(qv_get_auto_shadow(p2, &mode, &lock, &probability, &depth));
    EXPECT_EQ(mode, 9);
    EXPECT_FLOAT_EQ(lock, 0.85f) << "the lock travels as parameter 58's value";
    EXPECT_FLOAT_EQ(probability, 0.7f);
    EXPECT_FLOAT_EQ(depth, 0.5f);
    ASSERT_TRUE(qv_get_auto_gate(p2, &gate));
    EXPECT_FLOAT_EQ(gate, 0.05f);
    ASSERT_TRUE(qv_get_auto_accent(p2, &accent));
    EXPECT_EQ(accent, 64);
    EXPECT_STREQ(qv_get_preset_name_shadow(p2), "Night Pad");
    EXPECT_TRUE(qv_debug_cloud_freeze(p2));
    EXPECT_TRUE(qv_is_param_host_dirty(p2, 3));
    EXPECT_FALSE(qv_is_param_host_dirty(p2, 4));
    // The empty tail is an old writer's: the legacy engine fields.
    EXPECT_TRUE(qv_debug_cloud_head_active(p2, 0));
    EXPECT_FALSE(qv_debug_cloud_head_active(p2, 1));
    EXPECT_FALSE(qv_debug_cloud_head_active(p2, 2));
    EXPECT_EQ(qv_editor_state_size(p2), 0);
}

TEST_F(StateChunk, OlderShapesMigrate) {
    start();
    std::vector<std::uint8_t> dst(4096);
    const int n = qv_debug_build_session_chunk(p(), 50, dst.data(), static_cast<int>(dst.size()), 0.4f);
    // An old chunk of 50 parameters: 12 + 50 * 8 + 72 + 12 is 496, with the session block and the
    // tail still in place. The 0.4 passed in is the auto lock.
    ASSERT_EQ(n, 496);
    // A parameter count below 0 or above 71 is refused.
    EXPECT_EQ(qv_debug_build_session_chunk(p(), -1, dst.data(), static_cast<int>(dst.size()), 0.4f), -1);
    EXPECT_EQ(qv_debug_build_session_chunk(p(), 72, dst.data(), static_cast<int>(dst.size()), 0.4f), -1);
    EXPECT_EQ(qv_debug_build_session_chunk(p(), 50, dst.data(), 495, 0.4f), -1) << "does not fit";
    iplug::IByteChunk fifty;
    fifty.PutBytes(dst.data(), n);

    auto second = another();
    // Moves the parameters the old chunk lacks away from where they should land, so one that the
    // load leaves alone is noticed.
    for (int i = 50; i < kParams; ++i) second->GetParam(i)->SetNormalized(0.77);
    ASSERT_EQ(second->UnserializeState(fifty, 0), n);
    for (int i = 50; i < kParams; ++i) {
        // A parameter missing from the chunk takes its default, with exceptions: 56 becomes 1.0,
        // while 58 and 59 take the session's lock. That lock was stored as a float, so the
        // expected value is 0.4f widened to double, which differs from 0.4.
        double expected = second->GetParam(i)->GetDefault();
        if (i == 56) expected = 1.0;
        if (i == 58 || i == 59) expected = static_cast<double>(0.4f);
        EXPECT_EQ(second->GetParam(i)->Value(), expected) << i;
    }
    float lock = 0;
    EXPECT_TRUE(qv_get_auto_shadow(second.get(), nullptr, &lock, nullptr, nullptr));
    EXPECT_FLOAT_EQ(lock, 0.4f);

    // 57 values and nothing after them: 56 keeps its stored value.
    ChunkBuilder b;
    // Index 56 is the last value here. Because the chunk holds it, the 1.0 given to chunks without
    // it must not replace the stored 0.3.
    b.paramHeader(57);
    for (int i = 0; i < 56; ++i) b.f64(plug->GetParam(i)->Value());
    b.f64(0.3);
    for (int i = 57; i < kParams; ++i) second->GetParam(i)->SetNormalized(0.77);
    ASSERT_EQ(second->UnserializeState(b.chunk, 0), b.chunk.Size());
    EXPECT_DOUBLE_EQ(second->GetParam(56)->Value(), 0.3);
    for (int i = 57; i < kParams; ++i)
        EXPECT_EQ(second->GetParam(i)->Value(), second->GetParam(i)->GetDefault()) << i;

    // The framework's plain list: 71 doubles, read whole or not at all.
    iplug::IByteChunk plain;
    for (int i = 0; i < kParams; ++i) plain.Put(plug->GetParam(i)->GetDefault());
    // No header: 71 doubles of eight bytes are 568. One byte fewer makes the list unreadable, and
    // the 0.11 set before that second attempt must survive it.
    ASSERT_EQ(second->UnserializeState(plain, 0), 568);
    plain.Resize(567);
    second->GetParam(12)->Set(0.11);
    EXPECT_EQ(second->UnserializeState(plain, 0), -1);
    EXPECT_DOUBLE_EQ(second->GetParam(12)->Value(), 0.11);
}

// A host that switches presets or projects on one object: a whole state sets every session field,
// from its block or to what a new object has, whichever shape it comes in; a preset chunk changes
// only what its block holds.
TEST_F(StateChunk, AWholeStateLeavesNothingOfThePreviousLoad) {
    start();
    // Every session field away from a new object's, loaded as a host loads a project.
    auto busy = [&] {
        // Sets the fields through the bridge, then saves and loads the result into the same
        // object, so that the next load follows a real one and not just a few setter calls.
        qv_set_to_resonator_send(p(), 0.3f);
        qv_set_to_particles_send(p(), 0.6f);
        qv_set_particles_resonator_send(p(), 0.4f);
        qv_set_auto_shadow(p(), 7, 0.3f, 0.4f, 0.9f);
        qv_set_auto_gate(p(), 0.2f);
        qv_set_auto_accent(p(), 50);
        qv_set_preset_name_shadow(p(), "Night Pad");
        qv_debug_set_cloud_freeze(p(), 1);
        const iplug::IByteChunk state = save(*plug);
        ASSERT_EQ(plug->UnserializeState(state, 0), state.Size());
    };
    // A separate untouched object supplies both the state to load and, at the end, the bytes to
    // compare with.
    auto fresh = another();
    const iplug::IByteChunk freshState = save(*fresh);
    // Differs from the preset chunk below by its tail alone. The tail is what marks a whole state
    // and makes the load clear the session fields it does not find.
    ChunkBuilder withoutSession; // the parameters and a tail, as an old writer left them
    withoutSession.paramHeader(71);
    for (int i = 0; i < kParams; ++i) withoutSession.f64(plug->GetParam(i)->GetDefault());
    withoutSession.text("QVES").u32(1).u32(0);
    ChunkBuilder plainList; // the framework's own list: one value per parameter
    for (int i = 0; i < kParams; ++i) plainList.f64(plug->GetParam(i)->GetDefault());
    ChunkBuilder preset; // a parameter block alone
    preset.paramHeader(71);
    for (int i = 0; i < kParams; ++i) preset.f64(plug->GetParam(i)->GetDefault());

    // whole tells which outcome to expect: true for the values of a new object, false for the
    // values busy() left. The chunks are held by reference and must outlive the table.
    struct Case {
        const char* name;
        const iplug::IByteChunk& chunk;
        bool whole;
    };
    const Case cases[] = {{"a new object's state", freshState, true},
                          {"parameters and a tail without a session block", withoutSession.chunk, true},
                          {"the plain parameter list", plainList.chunk, true},
                          {"a preset chunk", preset.chunk, false}};
    for (const Case& c : cases) {
        busy();
        ASSERT_GE(plug->UnserializeState(c.chunk, 0), 0) << c.name;
        int mode = -1, accent = -1;
        float gate = -1;
        // The getter answers whether such settings are stored at all, so after a whole state it
        // must be false, not true with default values.
        EXPECT_EQ(qv_get_auto_shadow(p(), &mode, nullptr, nullptr, nullptr), !c.whole) << c.name;
        EXPECT_EQ(qv_get_auto_gate(p(), &gate), !c.whole) << c.name;
        EXPECT_EQ(qv_get_auto_accent(p(), &accent), !c.whole) << c.name;
        EXPECT_EQ(std::string(qv_get_preset_name_shadow(p())), c.whole ? "" : "Night Pad") << c.name;
        EXPECT_EQ(qv_debug_cloud_freeze(p()) != 0, !c.whole) << c.name;
        EXPECT_FLOAT_EQ(qv_get_to_resonator_send(p()), c.whole ? 0.0f : 0.3f) << c.name;
        EXPECT_FLOAT_EQ(qv_get_particles_resonator_send(p()), c.whole ? 1.0f : 0.4f) << c.name;
        EXPECT_FLOAT_EQ(orve_get_particles_resonator_send(engine()), c.whole ? 1.0f : 0.4f) << c.name;
        // What the auto-player is given follows the shadows.
        const qvbrain::AutoConfig none;
        // The configuration handed to the auto-player is compared with a default-constructed one,
        // so this does not depend on what its defaults are. Clearing the stored settings alone
        // would leave the auto-player running on the previous load's values.
        EXPECT_EQ(plug->autoConfig().mode, c.whole ? none.mode : 7) << c.name;
        EXPECT_EQ(plug->autoConfig().gateFraction, c.whole ? none.gateFraction : static_cast<double>(0.2f))
            << c.name;
        EXPECT_EQ(plug->autoConfig().velocityJitter, c.whole ? none.velocityJitter : 50) << c.name;
    }
    // And the bytes saved after a new object's state are a new object's.
    busy();
    ASSERT_EQ(plug->UnserializeState(freshState, 0), freshState.Size());
    // Comparing whole chunks also covers saved fields that the loop above does not ask for, such
    // as the host-edit marks.
    EXPECT_EQ(bytesOf(save(*plug)), bytesOf(save(*fresh)));
}

TEST_F(StateChunk, RefusalsChangeNoParameter) {
    start();
    hostEdit(12, 0.37);
    const iplug::IByteChunk good = save(*plug);
    struct Case {
        const char* name;
        iplug::IByteChunk chunk;
    };
    // Overwrites four bytes in a copy of the good chunk: the version is at 4, the value count at 8
    // and the tail's marker at 652.
    auto patched = [&](int at, std::uint32_t value) {
        iplug::IByteChunk c = good;
        std::memcpy(c.GetData() + at, &value, 4);
        return c;
    };
    iplug::IByteChunk shortBlock = good;
    // The tail's 12 bytes and one more, which leaves 651 of the 652 bytes the block needs.
    shortBlock.Resize(good.Size() - 13); // block one byte short, no tail
    // 0x7FFFFFFF values of eight bytes come to more than 32 bits can hold, so a size computed in
    // 32 bits would wrap. 0x80000050 has the correct count, 80, in its low bits and would pass if
    // the top bit were ignored.
    std::vector<Case> cases = {
        {"XXXX where the tail starts", patched(652, 0x58585858)},
        {"version 2", patched(4, 2)},
        {"N = 0x7FFFFFFF", patched(8, 0x7FFFFFFF)},
        {"N with the top bit set", patched(8, 0x80000050)},
        {"block one byte short", shortBlock},
    };
    auto second = another();
    // Gives the second object values other than the chunk's 0.37 and 0, so a partly applied load
    // shows.
    second->GetParam(12)->Set(0.81);
    second->GetParam(0)->Set(7);
    // Taken once for all cases: a change made by an earlier case would also fail the later ones.
    const auto before = paramValues(*second);
    for (const Case& c : cases) {
        EXPECT_EQ(second->UnserializeState(c.chunk, 0), -1) << c.name;
        EXPECT_EQ(paramValues(*second), before) << c.name;
    }
}

// A tail that cannot be read means the chunk was damaged or cut short: taken as a preset it would
// keep the previous load's editor state under new parameters, so the whole chunk is refused.
TEST_F(StateChunk, BrokenTailsAreRefusedAndKeepEverything) {
    start();
    const std::uint8_t previous[] = {'a', 'b', 'c'};
    struct Case {
        const char* name;
        std::uint32_t version;
        std::uint32_t length;
        int dataBytes;
    };
    // 1048577 is one more than 1 MiB. The version 0 case has matching length and data, so the
    // version alone is at fault there; the last case names nine bytes and carries four.
    const Case cases[] = {
        {"length over the limit", 1, 1048577, 0}, {"version 0", 0, 2, 2}, {"short data", 1, 9, 4}};
    qv_store_editor_state(p(), previous, 3);
    plug->GetParam(12)->Set(0.81);
    const auto before = paramValues(*plug);
    for (const Case& c : cases) {
        ChunkBuilder b;
        b.paramHeader(71);
        for (int i = 0; i < kParams; ++i) b.f64(plug->GetParam(i)->GetDefault());
        // The 71 parameters ahead of the tail are complete and readable, so the tail has to be
        // checked before any of them is applied.
        b.text("QVES").u32(c.version).u32(c.length).text(
            std::string(static_cast<std::size_t>(c.dataBytes), 'z'));
        EXPECT_EQ(plug->UnserializeState(b.chunk, 0), -1) << c.name;
        EXPECT_EQ(paramValues(*plug), before) << c.name;
        std::uint8_t out[8] = {};
        // The stored length is still 3 and the bytes are still those of the previous state: a
        // refused chunk leaves the editor state alone as well.
        EXPECT_EQ(qv_copy_editor_state(p(), out, 8), 3) << c.name;
        EXPECT_EQ(std::memcmp(out, previous, 3), 0) << c.name;
    }
}

TEST_F(StateChunk, NonFiniteStoredValuesTakeTheDefault) {
    start();
    ChunkBuilder b;
    b.paramHeader(71);
    for (int i = 0; i < kParams; ++i)
        b.f64(i == 12 ? NAN : (i == 13 ? INFINITY : plug->GetParam(i)->GetDefault()));
    // Moves both parameters by a host edit first, so the default found afterwards was set by the
    // load.
    hostEdit(12, 0.9);
    hostEdit(13, 0.9);
    // A value that is not finite does not make the chunk invalid: all 580 bytes are read and that
    // one parameter falls back to its default.
    ASSERT_EQ(plug->UnserializeState(b.chunk, 0), 580);
    EXPECT_EQ(plug->GetParam(12)->Value(), plug->GetParam(12)->GetDefault());
    EXPECT_EQ(plug->GetParam(13)->Value(), plug->GetParam(13)->GetDefault());
}

TEST_F(StateChunk, PresetNamesUpTo4096BytesSurviveAndLongerOnesAreCut) {
    start();
    auto second = another();
    // 4096 bytes is the longest name that comes back whole; the 4097-byte one below loses its last
    // byte.
    const std::string exact(4096, 'n');
    qv_set_preset_name_shadow(p(), exact.c_str());
    ASSERT_GT(second->UnserializeState(save(*plug), 0), 0);
    EXPECT_EQ(second->presetName(), exact);

    const std::string longer(4097, 'm');
    qv_set_preset_name_shadow(p(), longer.c_str());
    // Set next to the long name, to show that cutting it leaves the session block readable.
    qv_set_to_resonator_send(p(), 0.25f);
    ASSERT_GT(second->UnserializeState(save(*plug), 0), 0);
    EXPECT_EQ(second->presetName(), longer.substr(0, 4096));
    EXPECT_FLOAT_EQ(second->toResonatorSend(), 0.25f) << "the rest of the block still reads";

    // A hand-made block that names 4097 bytes does not decode: its words are no parameters either,
    // and the whole state it ends carries no session: a new object's name and sends.
    qvstate::SessionBlock block;
    block.sendsPresent = true;
    block.toResonatorSend = 0.9f;
    block.presetNamePresent = true;
    // Encoded with a name of legal length first, so that the length field is the one thing wrong
    // once it has been patched.
    block.presetName = std::string(4096, 'q');
    std::vector<std::uint64_t> words = qvstate::encodeSessionBlock(block);
    // Word 4 covers bytes 32 to 39. The mask keeps its low half, the depth, and the new length
    // goes into the high half, bytes 36 to 39.
    words[4] = (words[4] & 0xFFFFFFFFull) | (std::uint64_t{4097} << 32); // P at byte 36
    std::vector<double> values(kParams);
    for (int i = 0; i < kParams; ++i) values[static_cast<std::size_t>(i)] = plug->GetParam(i)->GetDefault();
    // A value to recognise: the parameters still have to load although the session block behind
    // them is not decoded.
    values[12] = 0.61;
    // The words join the parameter list bit for bit as doubles, so the header counts them together
    // with the 71 parameters.
    for (std::uint64_t w : words) values.push_back(qvstate::wordAsValue(w));
    iplug::IByteChunk c;
    ASSERT_TRUE(qvstate::writeVersionedParams(c, values.data(), static_cast<int>(values.size())));
    // The empty tail makes this a whole state, and so the load must also clear the session fields.
    ASSERT_TRUE(qvstate::writeEditorStateTail(c, nullptr, 0));
    // Neither the name and send set here nor the block's own 0.9 may be left after the load: the
    // send ends at 0.
    second->setPresetNameShadow("kept");
    second->setToResonatorSend(0.1f);
    ASSERT_EQ(second->UnserializeState(c, 0), c.Size());
    EXPECT_EQ(second->presetName(), "");
    EXPECT_FLOAT_EQ(second->toResonatorSend(), 0.0f);
    EXPECT_DOUBLE_EQ(second->GetParam(12)->Value(), 0.61);
}

TEST_F(StateChunk, FactoryPresetChunksRecallThePresetsValues) {
    // The registered chunk is a parameter block alone; read as a plain list it would turn the
    // block's header into parameter values.
    start();
    const qvbrain::FactoryPreset& preset = qvbrain::factoryPreset(7);
    // RestorePreset goes through the registered chunk, whereas the expected values come straight
    // from the preset table.
    ASSERT_TRUE(plug->RestorePreset(7));
    for (int i = 0; i < kParams; ++i)
        EXPECT_EQ(plug->GetParam(i)->Value(), plug->GetParam(i)->Constrain(preset.params[i])) << i;
    EXPECT_EQ(host.reports.size(), static_cast<std::size_t>(kParams)) << "a host follows a recalled preset";
}

TEST_F(StateChunk, FactoryPresetApplyWithAndWithoutTheHoldKey) {
    struct Case {
        const char* name;
        nlohmann::json holdKey; // null: not written
        bool held;
    };
    // The case without the key has to come first: the loop writes the key but never removes it,
    // and the preferences folder lasts for the whole test.
    const Case cases[] = {
        {"absent", nullptr, false}, {"true", true, true}, {"the string \"true\"", "true", false}};
    for (const Case& c : cases) {
        if (!c.holdKey.is_null())
            setPreference(foundation::PreferenceSuite::kStandardSuite, "preset.holdKey", c.holdKey);
        start();
        // 0.9 of the range 0.25 to 4 is 3.625, a value to tell apart from the one preset 19
        // brings.
        hostEdit(20, 0.9);
        const double edited = plug->GetParam(20)->Value();
        host.reports.clear();
        qv_factory_preset_apply(p(), 19);
        EXPECT_STREQ(qv_get_preset_name_shadow(p()), "Runaway Chorus") << c.name;
        const qvbrain::FactoryPreset& preset = qvbrain::factoryPreset(19);
        for (int i = 0; i < kParams; ++i) {
            // Held parameters are left out here; parameter 20, one of them, is checked on its own
            // below.
            if (c.held && mirelume::heldByPresetHold(i)) continue;
            EXPECT_EQ(plug->GetParam(i)->Value(), plug->GetParam(i)->Constrain(preset.params[i]))
                << c.name << " " << i;
        }
        if (c.held)
            EXPECT_EQ(plug->GetParam(20)->Value(), edited) << c.name;
        else
            EXPECT_NE(plug->GetParam(20)->Value(), edited) << c.name;
        // With the hold on, this path makes 71 + 8 reports, where eight is the number of held
        // parameters. That differs from selectPreset(), which makes 63, so the two counts are not
        // interchangeable.
        EXPECT_EQ(host.reports.size(), c.held ? 79u : 71u) << c.name;
    }
}

TEST_F(StateChunk, EffectEditionSkipsTheApplicationsMigrations) {
    start(iplug::EEdition::kHostedEffect);
    // All heads are on before the load. In the application an empty tail leaves just the first one
    // active; here the third must stay on.
    for (int h = 0; h < 3; ++h) orve_set_cloud_head_enabled(engine(), h, true);
    std::vector<std::uint8_t> dst(4096);
    const int n = qv_debug_build_session_chunk(p(), 50, dst.data(), static_cast<int>(dst.size()), 0.4f);
    ASSERT_GT(n, 0);
    iplug::IByteChunk fifty;
    fifty.PutBytes(dst.data(), n);
    ASSERT_EQ(plug->UnserializeState(fifty, 0), n);
    // The same chunk gives parameter 56 the value 1.0 in the application; this edition leaves it
    // at its default.
    EXPECT_EQ(plug->GetParam(56)->Value(), plug->GetParam(56)->GetDefault()) << "no voiceWidth migration";
    EXPECT_DOUBLE_EQ(plug->GetParam(58)->Value(), static_cast<double>(0.4f)) << "the locks still migrate";
    EXPECT_TRUE(qv_debug_cloud_head_active(p(), 2)) << "no legacy engine fields for an empty tail";
}

} // namespace
