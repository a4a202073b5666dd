// The MirelumeFX bundle's component state through our test host: the exact bytes of a fresh
// instance (the effect edition's defaults and sends, no editor state), a round trip of edited
// parameters and sends into a fresh instance that then plays the same, and a host that loads one
// project after another into the same instance.
#ifdef MIRELUME_VST3_MIRELUME_FX_BUNDLE

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>

#include "MirelumeFXFactory.h"
#include "MirelumeFXTestSetup.h"
#include "ParamRegistry.h"
#include "Vst3TestHost.h"
#include "qvstate/StateChunk.h"

namespace {

using namespace vst3;
using testhost::Block;
using testhost::Instance;

using fxtest::kBlock;
using fxtest::kHostParams;
using fxtest::kRate;
constexpr std::size_t kSessionAt = 12 + 8 * kHostParams; // 580

class MirelumeFXState : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/mirelume-fx-state-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        prefs_ = pattern;
        setenv("XDG_CONFIG_HOME", prefs_.c_str(), 1);
        std::string error;
        module_ = testhost::Module::open(MIRELUME_VST3_MIRELUME_FX_BUNDLE, error).release();
        ASSERT_NE(module_, nullptr) << error;
    }
    static void TearDownTestSuite() {
        delete module_;
        module_ = nullptr;
        std::filesystem::remove_all(prefs_);
    }
    std::unique_ptr<Instance> make() {
        auto inst = std::make_unique<Instance>(module_->factory(), mirelume::vst3fx::kClassId, context_);
        EXPECT_TRUE(inst->valid());
        return inst;
    }
    static testhost::Module* module_;
    static std::string prefs_;
    testhost::HostContext context_;
};

testhost::Module* MirelumeFXState::module_ = nullptr;
std::string MirelumeFXState::prefs_;

void putFloat(std::vector<uint8>& bytes, std::size_t at, float v) { std::memcpy(bytes.data() + at, &v, 4); }

TEST_F(MirelumeFXState, FreshInstanceStateIs664BytesOfEffectDefaults) {
    auto inst = make();
    const std::vector<uint8> state = inst->componentState();
    ASSERT_EQ(state.size(), 664u);
    const std::vector<uint8> header = {0x51, 0x56, 0x50, 0x48, 1, 0, 0, 0, 0x50, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8>(state.begin(), state.begin() + 12), header);
    for (int i = 0; i < kHostParams; ++i) {
        const qvbrain::ParamInfo& row = *qvbrain::paramInfo(i);
        double expected = row.stepped ? std::trunc(row.defaultValue) : row.defaultValue;
        if (i == qvbrain::param::bloom) expected = 0.0; // the effect starts without bloom
        double stored = 0;
        std::memcpy(&stored, state.data() + 12 + 8 * i, 8);
        EXPECT_EQ(stored, expected) << row.name;
    }
    const std::vector<uint8> session = {
        0x01, 0,    0,    0,    0x13, 0,    0,    0,    // version; sends, freeze present, name
        0,    0,    0,    0x3F, 0,    0,    0x80, 0x3F, // sends 0.5 to the resonator, 1.0 to the particles
        0,    0,    0x80, 0x3F, 0,    0,    0,    0,    // particles-to-resonator 1.0, auto mode 0
        0x9A, 0x99, 0x59, 0x3F, 0,    0,    0x80, 0x3F, // auto lock 0.85, probability 1.0
        0,    0,    0x80, 0x3E, 0,    0,    0,    0,    // depth 0.25, no name
        2,    0,    0,    0,    0,    0,    0,    0,    // two dirty words
        0,    0,    0,    0,    0,    0,    0,    0,    0, 0, 0, 0,
        0,    0,    0,    0,    0x51, 0x56, 0x53, 0x42, 9, 0, 0, 0}; // "QVSB", W = 9
    EXPECT_EQ(std::vector<uint8>(state.begin() + kSessionAt, state.begin() + 652), session);
    const std::vector<uint8> tail = {0x51, 0x56, 0x45, 0x53, 1, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8>(state.begin() + 652, state.end()), tail);
}

TEST_F(MirelumeFXState, EditedParametersAndSendsRoundTripAndPlayTheSame) {
    auto a = make();
    // Sends have no host parameter: they come into A the way a saved project brings them.
    std::vector<uint8> withSends = a->componentState();
    putFloat(withSends, kSessionAt + 8, 0.8f);  // to the resonator
    putFloat(withSends, kSessionAt + 12, 0.3f); // to the particles
    putFloat(withSends, kSessionAt + 16, 0.6f); // particles to the resonator
    ASSERT_EQ(a->setComponentState(withSends), kResultOk);
    ASSERT_EQ(a->controller->setParamNormalized(3, 0.8), kResultOk);
    ASSERT_EQ(a->controller->setParamNormalized(12, 0.25), kResultOk);
    const std::vector<uint8> state = a->componentState();
    float send = 0;
    std::memcpy(&send, state.data() + kSessionAt + 12, 4);
    EXPECT_FLOAT_EQ(send, 0.3f);

    auto b = make();
    ASSERT_EQ(b->setComponentState(state), kResultOk);
    EXPECT_EQ(b->componentState(), state);

    ASSERT_TRUE(a->start(kRate, kBlock));
    ASSERT_TRUE(b->start(kRate, kBlock));
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> d(-0.17f, 0.17f);
    Block blockA(kBlock), blockB(kBlock);
    for (int n = 0; n < static_cast<int>(kRate) / kBlock; ++n) {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kBlock; ++i) blockA.in[c][i] = blockB.in[c][i] = d(rng);
        blockA.inputEvents.clear();
        blockB.inputEvents.clear();
        if (n == 0) {
            blockA.inputEvents.noteOn(0, 0, 60, 0.8f);
            blockB.inputEvents.noteOn(0, 0, 60, 0.8f);
        }
        ASSERT_EQ(blockA.run(*a->processor, 2), kResultOk);
        ASSERT_EQ(blockB.run(*b->processor, 2), kResultOk);
        ASSERT_EQ(blockA.out[0], blockB.out[0]) << "block " << n;
        ASSERT_EQ(blockA.out[1], blockB.out[1]) << "block " << n;
    }

    // Damaged streams are refused and change nothing.
    std::vector<uint8> damaged = state;
    std::memcpy(damaged.data() + 652, "XXXX", 4);
    EXPECT_EQ(b->setComponentState(damaged), kResultFalse);
    EXPECT_EQ(b->componentState(), state);
}

// A project whose session block sets the auto-player, its gate and accent, a preset name and the
// cloud freeze, over the parameters of `base` (a saved state).
std::vector<uint8> busyProject(const std::vector<uint8>& base) {
    std::vector<double> values(kHostParams);
    for (int i = 0; i < kHostParams; ++i)
        std::memcpy(&values[static_cast<std::size_t>(i)], base.data() + 12 + 8 * i, 8);
    qvstate::SessionBlock block;
    block.sendsPresent = true;
    block.toResonatorSend = 0.2f;
    block.toParticlesSend = 0.4f;
    block.particlesToResonatorSend = 0.7f;
    block.cloudFreezePresent = block.cloudFreeze = true;
    block.autoPresent = true;
    block.autoModeCode = 5;
    block.autoLock = static_cast<float>(values[58]); // the lock travels as the Turing lock's value
    block.autoProbability = 0.5f;
    block.autoMovementDepth = 0.8f;
    block.gatePresent = true;
    block.gate = 0.3f;
    block.accentPresent = true;
    block.accent = 40;
    block.presetNamePresent = true;
    block.presetName = "Low Cave";
    block.hostDirtyWords = {0, 0};
    for (const std::uint64_t word : qvstate::encodeSessionBlock(block))
        values.push_back(qvstate::wordAsValue(word));
    iplug::IByteChunk chunk;
    EXPECT_TRUE(qvstate::writeVersionedParams(chunk, values.data(), static_cast<int>(values.size())));
    EXPECT_TRUE(qvstate::writeEditorStateTail(chunk, nullptr, 0));
    return std::vector<uint8>(chunk.GetData(), chunk.GetData() + chunk.Size());
}

TEST_F(MirelumeFXState, AProjectLoadedAfterAnotherKeepsNothingOfIt) {
    auto fresh = make();
    const std::vector<uint8> defaults = fresh->componentState();
    const std::vector<uint8> busy = busyProject(defaults);

    // Loaded into a running instance, as a host switches projects while it plays.
    auto inst = make();
    ASSERT_TRUE(inst->start(kRate, kBlock));
    ASSERT_EQ(inst->setComponentState(busy), kResultOk);
    const std::vector<uint8> busySaved = inst->componentState();
    ASSERT_EQ(busySaved.size(), busy.size()) << "gate and accent are written back";
    EXPECT_EQ(std::vector<uint8>(busySaved.begin() + kSessionAt, busySaved.end()),
              std::vector<uint8>(busy.begin() + kSessionAt, busy.end()));

    ASSERT_EQ(inst->setComponentState(defaults), kResultOk);
    auto other = make();
    ASSERT_EQ(other->setComponentState(defaults), kResultOk);
    EXPECT_EQ(inst->componentState(), other->componentState());
    EXPECT_EQ(inst->componentState(), defaults);
}

// `state` (a saved whole state, ending in its empty editor-state tail) with `editor` as its tail.
std::vector<uint8> withEditorState(std::vector<uint8> state, const std::vector<uint8>& editor) {
    state.resize(state.size() - 12);
    iplug::IByteChunk tail;
    EXPECT_TRUE(qvstate::writeEditorStateTail(tail, editor.data(), static_cast<int>(editor.size())));
    state.insert(state.end(), tail.GetData(), tail.GetData() + tail.Size());
    return state;
}

std::vector<double> normalizedValues(Instance& inst) {
    std::vector<double> v;
    for (ParamID id = 0; id < kHostParams; ++id) v.push_back(inst.controller->getParamNormalized(id));
    return v;
}

// Hosts hand a state over in reads of any size; each slicing loads what one whole read loads.
TEST_F(MirelumeFXState, AStateReadInSlicesOfAnySizeLoadsAsOneWholeRead) {
    auto source = make();
    ASSERT_EQ(source->controller->setParamNormalized(3, 0.8), kResultOk);
    std::vector<uint8> editor(54 * 1024);
    for (std::size_t i = 0; i < editor.size(); ++i) editor[i] = static_cast<uint8>(i * 131 + (i >> 9));
    const std::vector<uint8> state = withEditorState(source->componentState(), editor);
    ASSERT_EQ(source->setComponentState(state), kResultOk);
    ASSERT_EQ(source->componentState(), state) << "the editor state is kept as it came";

    for (const std::size_t slice : {std::size_t{1}, std::size_t{10}, std::size_t{4095}, std::size_t{65536},
                                    std::size_t{65537}, state.size()}) {
        auto inst = make();
        testhost::MemoryStream stream(state);
        stream.limitReads(slice);
        EXPECT_EQ(inst->component->setState(&stream), kResultOk) << slice;
        EXPECT_EQ(inst->componentState(), state) << slice;
        // One read per slice and one that finds the end: the reader never asks for zero bytes, which
        // a host may take for the end of its stream.
        EXPECT_EQ(stream.reads(), (state.size() + slice - 1) / slice + 1) << slice;
    }
}

// A saved whole state that ends early anywhere is refused and the instance keeps everything of
// its previous load (its editor state included); a parameter block alone still loads as a preset.
TEST_F(MirelumeFXState, AWholeStateCutShortAnywhereIsRefusedAndChangesNothing) {
    auto fresh = make();
    const std::vector<uint8> previous =
        withEditorState(busyProject(fresh->componentState()), {'p', 'r', 'e', 'v', 'i', 'o', 'u', 's'});
    ASSERT_EQ(fresh->controller->setParamNormalized(3, 0.8), kResultOk);
    ASSERT_EQ(fresh->controller->setParamNormalized(12, 0.25), kResultOk);
    const std::vector<uint8> saved =
        withEditorState(fresh->componentState(), {'{', '"', 'k', '"', ':', '1', '}'});
    std::uint32_t stored = 0;
    std::memcpy(&stored, saved.data() + 8, 4);
    const std::size_t blockEnd = 12 + 8 * std::size_t{stored};
    ASSERT_EQ(blockEnd + 12 + 7, saved.size());

    auto inst = make();
    ASSERT_EQ(inst->setComponentState(previous), kResultOk);
    const std::vector<uint8> before = inst->componentState();
    ASSERT_EQ(before, previous);
    const std::size_t cuts[] = {
        0,
        1,
        3,
        4,
        11,
        12,
        13,
        kSessionAt,
        blockEnd - 1, // inside the parameter block
        blockEnd,     // session words without a tail
        blockEnd + 3,
        blockEnd + 4,
        blockEnd + 8,
        blockEnd + 11, // inside the tail's header
        blockEnd + 12,
        saved.size() - 1, // inside the editor state
    };
    for (const std::size_t cut : cuts) {
        const std::vector<uint8> damaged(saved.begin(), saved.begin() + static_cast<long>(cut));
        EXPECT_EQ(inst->setComponentState(damaged), kResultFalse) << cut << " of " << saved.size();
        EXPECT_EQ(inst->componentState(), before) << cut << " of " << saved.size();
    }

    // The same parameters as a preset: the block of the 71 values alone.
    std::vector<uint8> preset(saved.begin(), saved.begin() + static_cast<long>(kSessionAt));
    const std::uint32_t params = kHostParams;
    std::memcpy(preset.data() + 8, &params, 4);
    ASSERT_EQ(inst->setComponentState(preset), kResultOk);
    auto whole = make();
    ASSERT_EQ(whole->setComponentState(saved), kResultOk);
    EXPECT_EQ(normalizedValues(*inst), normalizedValues(*whole));
    const std::vector<uint8> after = inst->componentState();
    EXPECT_TRUE(std::equal(previous.end() - 8, previous.end(), after.end() - 8))
        << "a preset keeps the editor state";
}

} // namespace

#endif
