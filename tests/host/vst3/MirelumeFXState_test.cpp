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
#include "ParamRegistry.h"
#include "Vst3TestHost.h"
#include "qvstate/StateChunk.h"

namespace {

using namespace vst3;
using testhost::Block;
using testhost::Instance;

constexpr int kHostParams = 71;
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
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

} // namespace

#endif
