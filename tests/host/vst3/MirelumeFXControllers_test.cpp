// The MirelumeFX bundle in our test host with the plug-in's answer to host controllers off and on,
// as the settings panel's switch leaves it in the editor suite: off, a controller of the default
// map (through the host's MIDI mapping) changes neither its parameter nor a sample of the audio; on
// (a new instance after the switch stored it), the same controller moves its parameter and changes
// the sound. The engine renders the same input alike in every instance, so runs compare sample for
// sample.
#ifdef MIRELUME_VST3_MIRELUME_FX_BUNDLE

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "MirelumeFXFactory.h"
#include "MirelumeFXTestSetup.h"
#include "Vst3TestHost.h"
#include "pffft.h"

namespace {

using namespace vst3;
using testhost::Block;
using testhost::Instance;

using fxtest::kBlock;
using fxtest::kRate;
constexpr ParamID kControllers = 0x10000; // the wrapper's hidden controller parameters, channel 1
constexpr ParamID kDamping = 3;           // CC 23 drives it in the default map

class MirelumeFXControllers : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/mirelume-fx-cc-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        // One config folder per switch position: each instance reads its folder's editor suite.
        for (const bool on : {false, true}) {
            const std::string dir = folder(on) + "/Mirelume";
            std::filesystem::create_directories(dir);
            std::ofstream(dir + "/com.brackwell.mirelume.desktop.json")
                << "{\"orvane.desktop.pluginMidiCc\": " << (on ? "true" : "false") << "}";
        }
        setenv("XDG_CONFIG_HOME", folder(false).c_str(), 1);
        std::string error;
        module_ = testhost::Module::open(MIRELUME_VST3_MIRELUME_FX_BUNDLE, error).release();
        ASSERT_NE(module_, nullptr) << error;
    }
    static void TearDownTestSuite() {
        delete module_;
        module_ = nullptr;
        std::filesystem::remove_all(root_);
    }
    static std::string folder(bool on) { return root_ + (on ? "/on" : "/off"); }

    std::unique_ptr<Instance> make(bool controllersOn) {
        setenv("XDG_CONFIG_HOME", folder(controllersOn).c_str(), 1);
        return std::make_unique<Instance>(module_->factory(), mirelume::vst3fx::kClassId, context_);
    }
    // The host's UI thread calls in, which runs the plug-in's idle work (the controller mirror).
    static double uiRead(Instance& inst, ParamID id) {
        double value = 0.0;
        std::thread ui([&] { value = inst.controller->getParamNormalized(id); });
        ui.join();
        return value;
    }

    static testhost::Module* module_;
    static std::string root_;
    testhost::HostContext context_;
};

testhost::Module* MirelumeFXControllers::module_ = nullptr;
std::string MirelumeFXControllers::root_;

// Blocks of noise input on an audio thread of its own, with events and controller values given
// for chosen blocks; returns both channels mixed.
struct Run {
    int blocks = 0;
    int noteOnBlock = -1;
    std::vector<std::pair<int, std::pair<int, double>>> controllers; // block, (cc, normalised value)
};

std::vector<float> render(Instance& inst, const Run& run, unsigned seed) {
    std::vector<float> out;
    out.reserve(static_cast<std::size_t>(run.blocks * kBlock));
    std::thread audio([&] {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> d(-0.1732f, 0.1732f);
        Block b(kBlock);
        for (int i = 0; i < run.blocks; ++i) {
            for (int c = 0; c < 2; ++c) std::generate(b.in[c].begin(), b.in[c].end(), [&] { return d(rng); });
            b.inputEvents.clear();
            b.outputEvents.clear();
            b.parameters.clear();
            if (i == run.noteOnBlock) b.inputEvents.noteOn(0, 0, 69, 100.0f / 127.0f);
            for (const auto& [at, cc] : run.controllers)
                if (at == i) b.parameters.add(kControllers + static_cast<ParamID>(cc.first), 0, cc.second);
            b.run(*inst.processor);
            for (int k = 0; k < kBlock; ++k) {
                const auto s = static_cast<std::size_t>(k);
                out.push_back(0.5f * (b.out[0][s] + b.out[1][s]));
            }
        }
    });
    audio.join();
    return out;
}

// The level at `hz` over the median of the 300 to 600 Hz band, over 65536 samples from `start`.
double peakOverMedian(const std::vector<float>& x, std::size_t start, double hz) {
    constexpr int n = 65536;
    PFFFT_Setup* setup = pffft_new_setup(n, PFFFT_REAL);
    auto* buf = static_cast<float*>(pffft_aligned_malloc(n * sizeof(float)));
    for (int i = 0; i < n; ++i)
        buf[i] = static_cast<float>(x[start + static_cast<std::size_t>(i)] *
                                    (0.5 - 0.5 * std::cos(2.0 * M_PI * i / n)));
    pffft_transform_ordered(setup, buf, buf, nullptr, PFFFT_FORWARD);
    std::vector<float> band;
    float peak = 0.0f;
    for (int k = 1; k < n / 2; ++k) {
        const float mag = std::hypot(buf[2 * k], buf[2 * k + 1]);
        const double f = k * kRate / n;
        if (f >= 300.0 && f <= 600.0) band.push_back(mag);
        if (std::fabs(f - hz) <= 0.03 * hz) peak = std::max(peak, mag);
    }
    pffft_aligned_free(buf);
    pffft_destroy_setup(setup);
    std::nth_element(band.begin(), band.begin() + static_cast<long>(band.size() / 2), band.end());
    return static_cast<double>(peak) / static_cast<double>(band[band.size() / 2]);
}

// The plug-in mirrors controller moves into its parameters from its idle work, which the host's
// UI-thread calls run: ask until the value moves, or give up after a generous while.
double uiReadUntilMoved(Instance& inst, ParamID id, double from) {
    double value = from;
    for (int i = 0; i < 500 && value == from; ++i) {
        std::thread ui([&] { value = inst.controller->getParamNormalized(id); });
        ui.join();
        if (value == from) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return value;
}

constexpr int kSecond = static_cast<int>(kRate) / kBlock;
// Note 69 held over noise; CC 23 turned fully up after half a second when asked.
Run heldNote(bool withController) {
    Run run{.blocks = 2 * kSecond, .noteOnBlock = 0, .controllers = {}};
    if (withController) run.controllers.push_back({kSecond / 2, {23, 1.0}});
    return run;
}

TEST_F(MirelumeFXControllers, OffTheControllerChangesNeitherItsParameterNorTheSound) {
    auto quiet = make(false);
    auto moved = make(false);
    testhost::RecordingHandler handler;
    ASSERT_EQ(moved->controller->setComponentHandler(&handler), kResultOk);
    ASSERT_TRUE(quiet->start(kRate, kBlock));
    ASSERT_TRUE(moved->start(kRate, kBlock));
    const double damping = uiRead(*moved, kDamping);

    const auto without = render(*quiet, heldNote(false), 1);
    const auto with = render(*moved, heldNote(true), 1);
    EXPECT_GE(peakOverMedian(with, with.size() - 65536, 440.0), 8.0) << "the held note resonates";
    EXPECT_TRUE(with == without) << "not a sample differs";
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // past the idle timer's period
    EXPECT_EQ(uiRead(*moved, kDamping), damping) << "the controller moved nothing";
    for (const auto& e : handler.edits()) EXPECT_NE(e.id, kDamping);
    moved->controller->setComponentHandler(nullptr);
}

TEST_F(MirelumeFXControllers, OnTheControllerMovesItsParameterAndTheSound) {
    auto quiet = make(true);
    auto moved = make(true);
    testhost::RecordingHandler handler;
    ASSERT_EQ(moved->controller->setComponentHandler(&handler), kResultOk);
    ASSERT_TRUE(quiet->start(kRate, kBlock));
    ASSERT_TRUE(moved->start(kRate, kBlock));
    const double damping = uiRead(*moved, kDamping);
    ASSERT_LT(damping, 0.99);

    const auto without = render(*quiet, heldNote(false), 1);
    const auto with = render(*moved, heldNote(true), 1);
    const std::size_t from = static_cast<std::size_t>(kSecond / 2 * kBlock);
    EXPECT_TRUE(std::equal(without.begin(), without.begin() + static_cast<long>(from), with.begin()))
        << "alike until the controller moves";
    double difference = 0.0;
    for (std::size_t i = from; i < with.size(); ++i) difference += std::fabs(with[i] - without[i]);
    EXPECT_GT(difference, 1.0) << "the sound follows the controller";
    EXPECT_NEAR(uiReadUntilMoved(*moved, kDamping, damping), 1.0, 1e-6);
    bool performed = false;
    for (const auto& e : handler.edits()) performed = performed || (e.id == kDamping && e.kind == 'p');
    EXPECT_TRUE(performed);
    moved->controller->setComponentHandler(nullptr);
}

} // namespace

#endif
