// The effect edition's factory presets: the chunks its preset list holds, the state reader's
// recognition of preset-reference chunks (and its refusal of near misses), the fields a preset
// holds beyond the host parameters, with a stand-in editor side and with none.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "FactoryPreset.h"
#include "FakeEditorServices.h"
#include "PluginFixture.h"
#include "qv_bridge.h"
#include "include/qv_factory_presets.h"

namespace host_test {
namespace {

// Feeds preset chunks to an effect-edition instance, taken from its own preset list or altered
// byte by byte, and compares what arrives with the factory records. Chunks go in through
// UnserializeState, while selectPreset and qv_factory_preset_apply work from an index. The fixture
// switches the shared bank before an instance starts and switches it back once the instance is
// gone. Tests that need an editor side construct a FakeEditorServices before startEffect, since
// its constructor does the registering, and then read the merges, pushes and reseeds it recorded.
constexpr int kBankSize = 27;
constexpr int kFrozenChoir = 4;
constexpr int kLockedLoopBloom = 6;
constexpr int kGlassBellBed = 13;
// First of the held rows 18 to 20; kAutoPattern is likewise the first of 57 to 61, so an edit to
// each covers both ranges that expectPresetValues can skip.
constexpr int kAutoTransport = 18;
constexpr int kAutoPattern = 57;
// Bank indices whose chunks end after the parameters, 580 bytes long. The other 20 of the 27 carry
// a reference tail.
const std::vector<int> kPlainPresets = {6, 13, 14, 15, 16, 17, 19};

std::vector<std::uint8_t> bytesOf(const iplug::IByteChunk& chunk) {
    return {chunk.GetData(), chunk.GetData() + chunk.Size()};
}

iplug::IByteChunk chunkOf(const std::vector<std::uint8_t>& bytes) {
    iplug::IByteChunk chunk;
    chunk.PutBytes(bytes.data(), static_cast<int>(bytes.size()));
    return chunk;
}

// Copies into a 1 MiB scratch buffer and trims it to the returned count. A zero or negative count
// gives an empty vector, so callers cannot tell a failed copy from an absent state.
std::vector<std::uint8_t> storedEditorState(void* p) {
    std::vector<std::uint8_t> out(1 << 20);
    const int n = qv_copy_editor_state(p, out.data(), static_cast<int>(out.size()));
    out.resize(static_cast<std::size_t>(n > 0 ? n : 0));
    return out;
}

// The bytes carry no terminating zero, so sizes and comparisons cover the characters alone.
std::vector<std::uint8_t> text(const std::string& s) { return {s.begin(), s.end()}; }

class EffectPresets : public PluginFixture {
protected:
    // The bank is chosen by a free function, not per instance, so it has to be set before a test
    // starts the plug-in and builds its preset list.
    EffectPresets() { qvbrain::setActiveFactoryBank(true); }
    ~EffectPresets() override {
        // Destroy the instance while its own bank is still active; the base fixture would
        // otherwise do it after the switch below.
        plug.reset();
        qvbrain::setActiveFactoryBank(false);
    }

    Mirelume& startEffect() { return start(iplug::EEdition::kHostedEffect); }

    // The index must name an existing preset, because the pointer is dereferenced after the check.
    // The reference belongs to the current instance, so fetch it again after another start.
    const iplug::IByteChunk& presetChunk(int index) {
        const iplug::IByteChunk* chunk = plug->GetPresetChunk(index);
        EXPECT_NE(chunk, nullptr);
        return *chunk;
    }

    // Every parameter holds preset `index`'s value (optionally but the auto-player's held rows).
    void expectPresetValues(int index, bool skipHeld = false) {
        for (int k = 0; k < Mirelume::kParamCount; ++k) {
            // Skips eight parameters: three in 18 to 20 and five in 57 to 61.
            if (skipHeld && ((k >= 18 && k <= 20) || (k >= 57 && k <= 61))) continue;
            const iplug::IParam* param = plug->GetParam(k);
            // The factory value goes through Constrain first because the parameter holds the
            // constrained value; the two can then be compared exactly.
            EXPECT_EQ(param->Value(), param->Constrain(qv_factory_preset_param(index, k))) << k;
        }
    }
};

TEST_F(EffectPresets, TheBankIsRegisteredAsPlainAndReferenceChunksInBankOrder) {
    startEffect();
    ASSERT_EQ(plug->NPresets(), kBankSize);
    for (int i = 0; i < kBankSize; ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(plug->GetPresetName(i), qvbrain::factoryPreset(i).name);
        const std::vector<std::uint8_t> bytes = bytesOf(presetChunk(i));
        const bool plain = std::find(kPlainPresets.begin(), kPlainPresets.end(), i) != kPlainPresets.end();
        // 12 header bytes plus 71 doubles of 8 bytes make 580; a reference adds a 20-byte tail,
        // giving 600.
        ASSERT_EQ(bytes.size(), plain ? 580u : 600u);
        // The third word is the parameter count, 71, stored low byte first.
        const std::uint8_t head[] = {0x51, 0x56, 0x50, 0x48, 1, 0, 0, 0, 71, 0, 0, 0};
        EXPECT_EQ(std::memcmp(bytes.data(), head, sizeof head), 0);
        for (int k = 0; k < 71; ++k) {
            double v = 0;
            // The doubles start at offset 12, which is not a multiple of 8, so they are copied out
            // instead of read through a cast pointer.
            std::memcpy(&v, bytes.data() + 12 + 8 * k, 8);
            EXPECT_EQ(v, static_cast<double>(qv_factory_preset_param(i, k))) << k;
        }
        if (!plain) {
            // Five 4-byte words: the zero third word ends the part a plain reader consumes, at 580
            // + 12 = 592. The marker follows at 592 and the bank index at 596, where one byte is
            // enough for indices up to 26.
            const std::uint8_t tail[] = {0x51,
                                         0x56,
                                         0x45,
                                         0x53,
                                         1,
                                         0,
                                         0,
                                         0,
                                         0,
                                         0,
                                         0,
                                         0,
                                         0x52,
                                         0x58,
                                         0x5A,
                                         0x52,
                                         static_cast<std::uint8_t>(i),
                                         0,
                                         0,
                                         0};
            EXPECT_EQ(std::memcmp(bytes.data() + 580, tail, sizeof tail), 0);
        }
    }
}

TEST_F(EffectPresets, AReferenceChunkRestoresTheWholePresetThroughTheEditorSide) {
    FakeEditorServices editor;
    // The answer is built from the factory document but equals neither input, so finding it later
    // proves that the merge result was used and not one of its sources.
    editor.merge = [](const std::string& factory, const std::vector<std::uint8_t>&, bool) {
        return text("merged:" + factory.substr(0, 16));
    };
    startEffect();
    const std::vector<std::uint8_t> before = text("{\"current\":1}");
    qv_debug_inject_editor_state(p(), before.data(), static_cast<int>(before.size()));
    // Moves the send first, so that the check against the preset's own value further down shows a
    // real change.
    qv_set_to_resonator_send(p(), 0.9f);

    // 600 means the reference tail was consumed as well; a chunk read as plain stops at 592.
    EXPECT_EQ(plug->UnserializeState(presetChunk(kFrozenChoir), 0), 600);

    EXPECT_EQ(plug->presetName(), "Frozen Choir");
    expectPresetValues(kFrozenChoir);
    EXPECT_EQ(host.reports.size(), 71u) << "the host follows a recalled preset";
    ASSERT_EQ(editor.merges.size(), 1u);
    const char* document = qv_factory_preset_reference_json(kFrozenChoir);
    EXPECT_EQ(editor.merges[0].factory, std::string(document));
    EXPECT_EQ(editor.merges[0].current, before) << "merged with the editor state before the restore";
    EXPECT_FALSE(editor.merges[0].hold);
    EXPECT_EQ(editor.merges[0].tempo, orve_auto_get_tempo_bpm(engine()));
    const std::vector<std::uint8_t> merged = text("merged:" + std::string(document).substr(0, 16));
    EXPECT_EQ(storedEditorState(p()), merged);
    ASSERT_FALSE(editor.pushes.empty());
    // Compares the last push, so earlier pushes during start-up do not matter.
    EXPECT_EQ(editor.pushes.back(), merged) << "the merged patch reaches the engine";
    EXPECT_TRUE(qv_debug_cloud_freeze(p()));
    EXPECT_EQ(qv_get_to_resonator_send(p()), qvbrain::factoryPreset(kFrozenChoir).toResonatorSend);
    EXPECT_EQ(plug->lastNoteTable(), std::make_pair(48, 5));
}

TEST_F(EffectPresets, HoldKeyKeepsTheAutoPlayerAndTheNoteTableAcrossAReferenceChunk) {
    FakeEditorServices editor;
    editor.merge = [](const std::string&, const std::vector<std::uint8_t>& current, bool hold) {
        // The editor side keeps the current key when told to hold it.
        return hold ? current : text("{}");
    };
    startEffect();
    // Moves the table off (48, 5), which is what the test above reads after this same chunk. A
    // table left alone is then distinguishable from one the chunk has set.
    plug->selectPreset(kGlassBellBed); // note table on 60, scale 1
    // Set on a running instance, so the preference has to take effect without a restart.
    setPreference(foundation::PreferenceSuite::kStandardSuite, "preset.holdKey", true);
    const std::vector<std::uint8_t> current = text("{\"rootNote\":60,\"scaleID\":1}");
    qv_debug_inject_editor_state(p(), current.data(), static_cast<int>(current.size()));
    hostEdit(kAutoTransport, 0.77);
    hostEdit(kAutoPattern, 0.33);
    // Read back after the edits, so the later comparison uses what the parameters really hold and
    // not the numbers given to hostEdit.
    const double transport = plug->GetParam(kAutoTransport)->Value();
    const double pattern = plug->GetParam(kAutoPattern)->Value();
    host.reports.clear();

    EXPECT_EQ(plug->UnserializeState(presetChunk(kFrozenChoir), 0), 600);

    EXPECT_EQ(plug->GetParam(kAutoTransport)->Value(), transport);
    EXPECT_EQ(plug->GetParam(kAutoPattern)->Value(), pattern);
    expectPresetValues(kFrozenChoir, true);
    EXPECT_EQ(plug->lastNoteTable(), std::make_pair(60, 1)) << "the note table stays";
    ASSERT_EQ(editor.merges.size(), 1u);
    EXPECT_TRUE(editor.merges[0].hold);
    EXPECT_EQ(storedEditorState(p()), current) << "the merged state keeps the current key";
    EXPECT_EQ(plug->presetName(), "Frozen Choir");
}

TEST_F(EffectPresets, WithoutAnEditorSideAReferencePresetKeepsTheEnginesPatch) {
    // Makes the absence explicit instead of relying on what an earlier test left registered.
    qv::registerEditorServices(nullptr);
    startEffect();
    const std::vector<std::uint8_t> before = text("{\"kept\":true}");
    qv_debug_inject_editor_state(p(), before.data(), static_cast<int>(before.size()));

    // The chunk is still recognised as a reference and consumed whole; the missing editor side
    // affects only the patch.
    EXPECT_EQ(plug->UnserializeState(presetChunk(kFrozenChoir), 0), 600);

    expectPresetValues(kFrozenChoir);
    EXPECT_EQ(plug->presetName(), "Frozen Choir");
    // The send and the exciter mode come from the preset record itself, so they arrive without a
    // merge.
    EXPECT_EQ(qv_get_to_particles_send(p()), 1.0f);
    EXPECT_EQ(plug->exciterModeShadow(), 6);
    EXPECT_EQ(storedEditorState(p()), before);
    EXPECT_FALSE(qv_debug_cloud_freeze(p())) << "the freeze comes only with a merged patch";
}

// Chunks shaped like references that fail one test: read as plain chunks, whole states whose empty
// tail clears the stored editor state and which name no preset.
TEST_F(EffectPresets, NearMissesOfAReferenceChunkRestoreAsPlainChunks) {
    // Each case edits a valid 600-byte chunk of preset 4: the index and marker words are
    // overwritten and extraBytes are appended.
    struct Case {
        const char* what;
        int index;
        int extraBytes;
        std::uint32_t marker;
    };
    // The bank runs from 0 to 26, so 27 is the first index outside it, and preset 6 is inside but
    // plain. Four extra bytes make the chunk 604 long, and the last marker differs by one in its
    // lowest byte.
    const Case cases[] = {
        {"index past the bank", 27, 0, 0x525A5852},
        {"preset without a reference document", kLockedLoopBloom, 0, 0x525A5852},
        {"negative index", -1, 0, 0x525A5852},
        {"bytes after the index", kFrozenChoir, 4, 0x525A5852},
        {"another marker", kFrozenChoir, 0, 0x525A5853},
    };
    FakeEditorServices editor;
    editor.merge = [](const std::string&, const std::vector<std::uint8_t>&, bool) { return text("merged"); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new instance, but the fake outlives them, so its recorded merges are
        // cleared by hand.
        startEffect();
        editor.merges.clear();
        const std::vector<std::uint8_t> before = text("{\"before\":1}");
        qv_debug_inject_editor_state(p(), before.data(), static_cast<int>(before.size()));
        // A name that is already set shows that the restore clears it, not that it was empty from
        // the start.
        plug->setPresetNameShadow("mine");

        std::vector<std::uint8_t> bytes = bytesOf(presetChunk(kFrozenChoir));
        ASSERT_EQ(bytes.size(), 600u);
        // Copies the words in host byte order, which matches the chunk's low-byte-first layout on
        // a little-endian machine.
        std::memcpy(bytes.data() + 592, &c.marker, 4);
        std::memcpy(bytes.data() + 596, &c.index, 4);
        bytes.resize(bytes.size() + static_cast<std::size_t>(c.extraBytes), 0xAB);

        EXPECT_EQ(plug->UnserializeState(chunkOf(bytes), 0), 592) << "the position after the tail";
        // The values come from the chunk's doubles, so preset 4 is restored even when the index
        // word says 6 or 27.
        expectPresetValues(kFrozenChoir);
        EXPECT_TRUE(storedEditorState(p()).empty());
        EXPECT_TRUE(editor.merges.empty());
        EXPECT_EQ(plug->presetName(), "");
    }
}

TEST_F(EffectPresets, ApplyingAPlainPresetSetsItsEngineFieldsAndLeavesHeadsAndBufferAlone) {
    startEffect();
    OrvaneEngine* e = engine();
    // Leaves the engine in a mode the preset does not use, so the mode check below sees it go from
    // 1 back to 0.
    orve_set_cloud_engine_mode(e, 1);
    orve_set_cloud_head_enabled(e, 0, false);
    orve_set_cloud_head_enabled(e, 1, true);
    orve_set_cloud_head_enabled(e, 2, true);
    const float bufferSeconds = orve_get_buffer_length_seconds(e);
    // Reads the head states back rather than assuming the three set calls took effect as given;
    // the preset must leave whatever is found here.
    const bool heads[3] = {orve_get_cloud_head_active(e, 0), orve_get_cloud_head_active(e, 1),
                           orve_get_cloud_head_active(e, 2)};

    qv_factory_preset_apply(p(), kGlassBellBed);

    EXPECT_EQ(plug->presetName(), "Glass Bell Bed");
    expectPresetValues(kGlassBellBed);
    EXPECT_FLOAT_EQ(qv_get_to_resonator_send(p()), 0.35f);
    EXPECT_EQ(qv_debug_cloud_engine_mode(p()), 0) << "grains";
    for (int h = 0; h < 3; ++h) EXPECT_EQ(orve_get_cloud_head_active(e, h), heads[h]) << h;
    EXPECT_EQ(orve_get_buffer_length_seconds(e), bufferSeconds);
    EXPECT_EQ(plug->lastNoteTable(), std::make_pair(48, 5)) << "a recalled chunk leaves the note table";

    // A null plug-in must be tolerated; returning without a crash is the whole check.
    qv_factory_preset_apply(nullptr, 0);
}

TEST_F(EffectPresets, SelectingAPresetAppliesParametersNameNoteTableAndExtendedFields) {
    startEffect();
    plug->selectPreset(kLockedLoopBloom);
    expectPresetValues(kLockedLoopBloom);
    EXPECT_EQ(host.reports.size(), 71u);
    EXPECT_EQ(plug->presetName(), "Locked Loop Bloom");
    EXPECT_EQ(plug->lastNoteTable(), std::make_pair(48, 5));
    EXPECT_TRUE(qv_debug_cloud_freeze(p()));
    EXPECT_EQ(qv_debug_cloud_engine_mode(p()), 1) << "loop";

    // The second selection shows that a preset without freeze clears the one left by the loop
    // preset. Unlike qv_factory_preset_apply, selecting also moves the note table to (60, 1).
    plug->selectPreset(kGlassBellBed);
    EXPECT_EQ(plug->lastNoteTable(), std::make_pair(60, 1));
    EXPECT_FALSE(qv_debug_cloud_freeze(p()));
    EXPECT_FLOAT_EQ(qv_get_to_resonator_send(p()), 0.35f);

    // 27 is one past the last index, and the lookup answers with a placeholder name instead of
    // reading outside the bank.
    plug->selectPreset(kBankSize); // the sentinel record
    EXPECT_EQ(plug->presetName(), "(invalid factory preset)");
}

TEST_F(EffectPresets, AnOpenEditorIsReseededAfterAReferencePreset) {
    FakeEditorServices editor;
    editor.merge = [](const std::string&, const std::vector<std::uint8_t>&, bool) { return text("merged"); };
    startEffect();
    ASSERT_NE(qv_debug_open_editor(p()), nullptr);
    // Drops reseeds caused by opening, so the count below belongs to the preset alone.
    editor.reseeds.clear();
    qv_factory_preset_apply(p(), kFrozenChoir);
    EXPECT_EQ(editor.reseeds.size(), 1u) << "at once, on the main thread";
    EXPECT_EQ(plug->presetName(), "Frozen Choir");
    // The fake is destroyed when the test body ends, before the fixture's plug-in, so the editor
    // is closed while its services are still registered.
    qv_debug_close_editor(p());
}

} // namespace
} // namespace host_test
