// The MirelumeFX bundle's factory presets as a VST3 host sees them through our test host: one
// unit with one program list of the 27 presets, a "Preset" program-change parameter, and a
// program chosen through it restoring the same state as the preset's chunk.
#ifdef MIRELUME_VST3_MIRELUME_FX_BUNDLE

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "FactoryPreset.h"
#include "MirelumeFXFactory.h"
#include "Vst3TestHost.h"
#include "include/qv_factory_presets.h"
#include "vst3/Strings.h"
#include "vst3/Units.h"

namespace {

using namespace vst3;
using testhost::Instance;

constexpr int kPrograms = 27;
constexpr ParamID kPresetParam = 1000;
constexpr int kFrozenChoir = 4;

std::string text(const char16* s) { return utf16ToUtf8(s, 128); }

// The chunk the preset list holds for a preset with a reference document.
std::vector<uint8> referenceChunk(int index) {
    std::vector<uint8> bytes;
    auto put32 = [&bytes](std::uint32_t v) {
        for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<uint8>(v >> (8 * b)));
    };
    put32(0x48505651); // "QVPH"
    put32(1);
    put32(71);
    for (int k = 0; k < 71; ++k) {
        const double v = qv_factory_preset_param(index, k);
        uint8 raw[8];
        std::memcpy(raw, &v, 8);
        bytes.insert(bytes.end(), raw, raw + 8);
    }
    put32(0x53455651); // "QVES"
    put32(1);
    put32(0);
    put32(0x525A5852);
    put32(static_cast<std::uint32_t>(index));
    return bytes;
}

class MirelumeFXPrograms : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/mirelume-fx-programs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        prefs_ = pattern;
        setenv("XDG_CONFIG_HOME", prefs_.c_str(), 1);
        qvbrain::setActiveFactoryBank(true); // our own reading of the bank, as the module does
        std::string error;
        module_ = testhost::Module::open(MIRELUME_VST3_MIRELUME_FX_BUNDLE, error).release();
        ASSERT_NE(module_, nullptr) << error;
    }
    static void TearDownTestSuite() {
        delete module_;
        module_ = nullptr;
        qvbrain::setActiveFactoryBank(false);
        std::filesystem::remove_all(prefs_);
    }
    std::unique_ptr<Instance> make() {
        auto inst = std::make_unique<Instance>(module_->factory(), mirelume::vst3fx::kClassId, context_);
        EXPECT_TRUE(inst->valid());
        return inst;
    }
    static std::vector<double> values(Instance& inst) {
        std::vector<double> v;
        for (ParamID id = 0; id < 71; ++id) v.push_back(inst.controller->getParamNormalized(id));
        return v;
    }
    static testhost::Module* module_;
    static std::string prefs_;
    testhost::HostContext context_;
};

testhost::Module* MirelumeFXPrograms::module_ = nullptr;
std::string MirelumeFXPrograms::prefs_;

TEST_F(MirelumeFXPrograms, OneUnitHoldsTheFactoryPresetsAsOneProgramList) {
    auto inst = make();
    auto units = inst->controller.query<IUnitInfo>();
    ASSERT_TRUE(units);
    ASSERT_EQ(units->getUnitCount(), 1);
    UnitInfo unit{};
    ASSERT_EQ(units->getUnitInfo(0, unit), kResultOk);
    EXPECT_EQ(unit.id, 0);
    EXPECT_EQ(unit.parentUnitId, -1);
    EXPECT_EQ(text(unit.name), "Root");
    EXPECT_EQ(unit.programListId, 1);
    EXPECT_NE(units->getUnitInfo(1, unit), kResultOk);

    ASSERT_EQ(units->getProgramListCount(), 1);
    ProgramListInfo list{};
    ASSERT_EQ(units->getProgramListInfo(0, list), kResultOk);
    EXPECT_EQ(list.id, 1);
    EXPECT_EQ(text(list.name), "Factory Presets");
    ASSERT_EQ(list.programCount, kPrograms);

    String128 name{};
    for (int k = 0; k < kPrograms; ++k) {
        ASSERT_EQ(units->getProgramName(1, k, name), kResultOk) << k;
        EXPECT_EQ(text(name), qvbrain::factoryPreset(k).name) << k; // names only: no group texts
    }
    ASSERT_EQ(units->getProgramName(1, 0, name), kResultOk);
    EXPECT_EQ(text(name), "Eighth Note Echo");
    ASSERT_EQ(units->getProgramName(1, 26, name), kResultOk);
    EXPECT_EQ(text(name), "Stutter Hold");

    EXPECT_EQ(units->getProgramName(1, kPrograms, name), kResultFalse);
    EXPECT_EQ(units->getProgramName(2, 0, name), kResultFalse);
    EXPECT_EQ(units->getProgramInfo(1, 0, "name", name), kResultFalse);
    EXPECT_EQ(units->hasProgramPitchNames(1, 0), kResultFalse);
    EXPECT_EQ(units->getProgramPitchName(1, 0, 60, name), kResultFalse);
    EXPECT_EQ(units->setUnitProgramData(1, 0, nullptr), kResultFalse);
}

TEST_F(MirelumeFXPrograms, ThePresetParameterIsANonAutomatableProgramChangeList) {
    auto inst = make();
    const int32 count = inst->controller->getParameterCount();
    int found = 0;
    for (int32 i = 0; i < count; ++i) {
        ParameterInfo info{};
        ASSERT_EQ(inst->controller->getParameterInfo(i, info), kResultOk);
        if (info.id != kPresetParam) {
            EXPECT_EQ(info.flags & ParameterInfo::kIsProgramChange, 0) << i;
            continue;
        }
        ++found;
        EXPECT_EQ(i, 71) << "right after the 71 host parameters";
        EXPECT_EQ(text(info.title), "Preset");
        EXPECT_EQ(info.flags, ParameterInfo::kIsProgramChange | ParameterInfo::kIsList);
        EXPECT_EQ(info.stepCount, 26);
        EXPECT_EQ(info.unitId, 0);
    }
    EXPECT_EQ(found, 1);
    String128 shown{};
    ASSERT_EQ(inst->controller->getParamStringByValue(kPresetParam, 4.0 / 26, shown), kResultOk);
    EXPECT_EQ(text(shown), "Frozen Choir");
    EXPECT_EQ(inst->controller->normalizedParamToPlain(kPresetParam, 4.0 / 26), 4.0);
}

// A host sets the program parameter while it holds its own lock and takes that lock again in
// restartComponent (Ardour does): the plug-in calls nothing back before the call returns, and the
// host hears the recalled values and the restart at its next query, once.
TEST_F(MirelumeFXPrograms, ChoosingAProgramRestoresItsChunkAndTellsTheHostOnceAfterTheCall) {
    auto chosen = make();
    testhost::RecordingHandler handler;
    ASSERT_EQ(chosen->controller->setComponentHandler(&handler), kResultOk);
    ASSERT_EQ(handler.whileHoldingLock(
                  [&] { return chosen->controller->setParamNormalized(kPresetParam, kFrozenChoir / 26.0); }),
              kResultOk);
    EXPECT_EQ(handler.reentrant(), "") << "callbacks made inside setParamNormalized";
    EXPECT_TRUE(handler.restarts().empty());
    EXPECT_TRUE(handler.edits().empty());

    EXPECT_DOUBLE_EQ(chosen->controller->getParamNormalized(kPresetParam), kFrozenChoir / 26.0);
    EXPECT_EQ(handler.restarts(), std::vector<int32>{restart::kParamValuesChanged});
    int performed = 0;
    for (const auto& e : handler.edits()) performed += e.kind == 'p';
    EXPECT_EQ(performed, 71) << "a recalled preset is sent to the host";
    chosen->controller->getParamNormalized(0);
    EXPECT_EQ(handler.restarts().size(), 1u) << "delivered once";

    auto restored = make();
    ASSERT_EQ(restored->setComponentState(referenceChunk(kFrozenChoir)), kResultOk);
    EXPECT_EQ(values(*chosen), values(*restored));
    // The saved states carry the sends, the preset name and the editor state too.
    EXPECT_EQ(chosen->componentState(), restored->componentState());
    chosen->controller->setComponentHandler(nullptr);
}

TEST_F(MirelumeFXPrograms, AProgramChosenInProcessIsRestoredAtTheNextHostCall) {
    auto inst = make();
    testhost::RecordingHandler handler;
    ASSERT_EQ(inst->controller->setComponentHandler(&handler), kResultOk);
    ASSERT_TRUE(inst->start(48000.0, 256));
    const std::vector<double> before = values(*inst);

    testhost::Block block(256);
    block.parameters.add(kPresetParam, 0, kFrozenChoir / 26.0);
    ASSERT_EQ(block.run(*inst->processor), kResultOk);
    EXPECT_TRUE(handler.restarts().empty()) << "nothing is loaded on the audio thread";

    const std::vector<double> after = values(*inst); // the first host call applies it
    EXPECT_EQ(handler.restarts(), std::vector<int32>{restart::kParamValuesChanged});
    EXPECT_NE(after, before);
    auto restored = make();
    ASSERT_EQ(restored->setComponentState(referenceChunk(kFrozenChoir)), kResultOk);
    EXPECT_EQ(after, values(*restored));
    inst->stop();
    inst->controller->setComponentHandler(nullptr);
}

// Programs chosen one after another under the host's lock: one restart and every recalled value
// reach the host at its next query, and a plug-in the host has terminated tells it nothing.
TEST_F(MirelumeFXPrograms, WaitingNotificationsGoOutTogetherAndNeverAfterTerminate) {
    const int programs[] = {kFrozenChoir, 13, 6}; // Frozen Choir, Glass Bell Bed, Locked Loop Bloom
    auto inst = make();
    testhost::RecordingHandler handler;
    ASSERT_EQ(inst->controller->setComponentHandler(&handler), kResultOk);
    for (const int k : programs)
        ASSERT_EQ(handler.whileHoldingLock(
                      [&] { return inst->controller->setParamNormalized(kPresetParam, k / 26.0); }),
                  kResultOk);
    String128 name{};
    inst->controller->getParamStringByValue(kPresetParam, 6 / 26.0, name);
    EXPECT_EQ(handler.reentrant(), "");
    EXPECT_EQ(handler.restarts(), std::vector<int32>{restart::kParamValuesChanged});
    const auto edits = handler.edits();
    ASSERT_EQ(edits.size(), 3u * 3u * 71u) << "begin, perform and end of every value, in order";
    for (std::size_t i = 0; i < edits.size(); i += 3) {
        EXPECT_EQ(std::string({edits[i].kind, edits[i + 1].kind, edits[i + 2].kind}), "bpe") << i;
        EXPECT_EQ(edits[i].id, edits[i + 2].id) << i;
    }
    // The last program's values are the ones the host was told last.
    auto restored = make();
    ASSERT_EQ(restored->setComponentState(referenceChunk(6)), kResultOk);
    const std::vector<double> expected = values(*restored);
    for (std::size_t i = edits.size() - 3 * 71; i < edits.size(); i += 3)
        EXPECT_DOUBLE_EQ(edits[i + 1].value, expected[edits[i + 1].id]) << edits[i + 1].id;

    ASSERT_EQ(handler.whileHoldingLock(
                  [&] { return inst->controller->setParamNormalized(kPresetParam, kFrozenChoir / 26.0); }),
              kResultOk);
    inst->controller->terminate();
    inst->component->terminate();
    inst->controller->getParamNormalized(0);
    testhost::MemoryStream saved;
    inst->component->getState(&saved);
    EXPECT_EQ(handler.restarts().size(), 1u) << "nothing after terminate";
    EXPECT_EQ(handler.edits().size(), edits.size());
    inst->controller->setComponentHandler(nullptr);
}

// Ardour keeps its controls in single precision and sets them again after loading a project.
using MirelumeFXHostValues = MirelumeFXPrograms;

TEST_F(MirelumeFXHostValues, AHostsSinglePrecisionEchoOfEveryValueChangesNothing) {
    auto inst = make();
    const std::vector<uint8> before = inst->componentState();
    for (ParamID id = 0; id < 71; ++id) {
        const double v = inst->controller->getParamNormalized(id);
        ASSERT_EQ(inst->controller->setParamNormalized(id, static_cast<float>(v)), kResultOk);
    }
    EXPECT_EQ(inst->componentState(), before) << "no value moved and none became host-dirty";

    const double v = inst->controller->getParamNormalized(53);
    ASSERT_EQ(inst->controller->setParamNormalized(53, v + 0.01), kResultOk);
    EXPECT_NE(inst->componentState(), before) << "a real change still arrives";
}

} // namespace

#endif
