// The MirelumeFX bundle the build produced, loaded by our test host: the effect edition of the
// plug-in object behind the VST3 interface (parameters, state, sound, MIDI out, threads).
#ifdef MIRELUME_VST3_MIRELUME_FX_BUNDLE

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "AllocationCounter.h"
#include "MirelumeFXFactory.h"
#include "MirelumeFXTestSetup.h"
#include "ParamRegistry.h"
#include "Vst3TestHost.h"
#include "orvane.h"
#include "pffft.h"
#include "vst3/Strings.h"

namespace {

using namespace vst3;
using testhost::Block;
using testhost::Instance;

using fxtest::kBlock;
using fxtest::kHostParams;
using fxtest::kRate;

class MirelumeFXBundle : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Preferences in a folder of our own, with the host's MIDI controllers switched on.
        char pattern[] = "/tmp/mirelume-fx-prefs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        prefs_ = pattern;
        std::filesystem::create_directories(prefs_ + "/Mirelume");
        std::ofstream(prefs_ + "/Mirelume/com.brackwell.mirelume.desktop.json")
            << "{\"orvane.desktop.pluginMidiCc\": true}";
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
        return std::make_unique<Instance>(module_->factory(), mirelume::vst3fx::kClassId, context_);
    }
    static testhost::Module* module_;
    static std::string prefs_;
    testhost::HostContext context_;
};

testhost::Module* MirelumeFXBundle::module_ = nullptr;
std::string MirelumeFXBundle::prefs_;

enum class Listen { kLeft, kBoth };

// Renders `seconds` of input (stereo) through a started instance, note 69 held from the start when
// asked; returns the left output, or both channels mixed to mono.
std::vector<float> render(Instance& inst, const std::vector<float>& left, const std::vector<float>& right,
                          bool note, bool wide = false, Listen listen = Listen::kLeft) {
    std::vector<float> out;
    Block b(kBlock);
    for (std::size_t at = 0; at + kBlock <= left.size(); at += kBlock) {
        std::copy_n(left.begin() + static_cast<long>(at), kBlock, b.in[0].begin());
        std::copy_n(right.begin() + static_cast<long>(at), kBlock, b.in[1].begin());
        b.inputEvents.clear();
        b.outputEvents.clear();
        if (note && at == 0) {
            b.inputEvents.noteOn(0, 0, 69, 100.0f / 127.0f);
        }
        EXPECT_EQ(b.run(*inst.processor, 2, wide), kResultOk);
        for (int i = 0; i < kBlock; ++i) {
            const auto k = static_cast<std::size_t>(i);
            out.push_back(listen == Listen::kLeft ? b.out[0][k] : 0.5f * (b.out[0][k] + b.out[1][k]));
        }
    }
    return out;
}

std::vector<float> noise(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-0.1732f, 0.1732f); // RMS 0.1: -20 dBFS
    std::vector<float> v(n);
    for (auto& s : v) {
        s = d(rng);
    }
    return v;
}

// Magnitude spectrum of 65536 samples from `start`, with a Hann window; bin spacing rate/65536.
std::vector<float> spectrum(const std::vector<float>& x, std::size_t start) {
    constexpr int n = 65536;
    PFFFT_Setup* setup = pffft_new_setup(n, PFFFT_REAL);
    auto* buf = static_cast<float*>(pffft_aligned_malloc(n * sizeof(float)));
    for (int i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * i / n);
        buf[i] = static_cast<float>(x[start + static_cast<std::size_t>(i)] * w);
    }
    pffft_transform_ordered(setup, buf, buf, nullptr, PFFFT_FORWARD);
    std::vector<float> mag(n / 2);
    mag[0] = std::fabs(buf[0]);
    for (int k = 1; k < n / 2; ++k) {
        mag[static_cast<std::size_t>(k)] = std::hypot(buf[2 * k], buf[2 * k + 1]);
    }
    pffft_aligned_free(buf);
    pffft_destroy_setup(setup);
    return mag;
}

double binHz(std::size_t k) { return static_cast<double>(k) * kRate / 65536.0; }

TEST_F(MirelumeFXBundle, ExactlySeventyOneAutomatableParametersInTableOrder) {
    auto inst = make();
    ASSERT_TRUE(inst->valid());
    IEditController& c = *inst->controller;
    int automatable = 0;
    for (int32 i = 0; i < c.getParameterCount(); ++i) {
        ParameterInfo p{};
        ASSERT_EQ(c.getParameterInfo(i, p), kResultOk);
        if ((p.flags & ParameterInfo::kCanAutomate) != 0) {
            ++automatable;
            ASSERT_LT(i, kHostParams);
            EXPECT_EQ(p.id, static_cast<ParamID>(i));
            EXPECT_EQ(utf16ToUtf8(p.title, 128), qvbrain::paramInfo(i)->name) << i;
            EXPECT_EQ(utf16ToUtf8(p.shortTitle, 128), qvbrain::paramInfo(i)->name) << i;
            EXPECT_EQ(p.unitId, 0);
        } else if (p.id != 1000) { // the program-change parameter "Preset" is visible
            EXPECT_NE(p.flags & ParameterInfo::kIsHidden, 0);
        }
    }
    EXPECT_EQ(automatable, kHostParams);

    struct Row {
        int32 id;
        int32 steps;
        double defaultNormalized;
        const char* units;
    };
    const Row rows[] = {{0, 11, 2.0 / 11.0, ""}, {5, 3, 1.0 / 3.0, ""},   {7, 0, 0.0, ""},
                        {15, 0, -1.0, "ms"},     {20, -1, 0.1333333, ""}, {57, 7, 5.0 / 7.0, ""}};
    for (const auto& r : rows) {
        ParameterInfo p{};
        ASSERT_EQ(c.getParameterInfo(r.id, p), kResultOk);
        if (r.steps >= 0) {
            EXPECT_EQ(p.stepCount, r.steps) << r.id;
        }
        if (r.defaultNormalized >= 0.0) {
            EXPECT_NEAR(p.defaultNormalizedValue, r.defaultNormalized, 1e-6) << r.id;
        }
        EXPECT_EQ(utf16ToUtf8(p.units, 128), r.units) << r.id;
    }
    ParameterInfo bloom{};
    ASSERT_EQ(c.getParameterInfo(7, bloom), kResultOk);
    EXPECT_EQ(utf16ToUtf8(bloom.title, 128), "Bloom");
    EXPECT_EQ(utf16ToUtf8(bloom.title, 128).empty(), false);
    ParameterInfo first{};
    ParameterInfo last{};
    ASSERT_EQ(c.getParameterInfo(0, first), kResultOk);
    ASSERT_EQ(c.getParameterInfo(kHostParams - 1, last), kResultOk);
    EXPECT_EQ(utf16ToUtf8(first.title, 128), "Resonator Model");
    EXPECT_EQ(utf16ToUtf8(last.title, 128), "Vocal Direct");
}

TEST_F(MirelumeFXBundle, ControllerStateIsEmptyAndComponentStateRoundTrips) {
    auto a = make();
    ASSERT_TRUE(a->valid());
    testhost::MemoryStream controllerState;
    ASSERT_EQ(a->controller->getState(&controllerState), kResultOk);
    EXPECT_TRUE(controllerState.bytes().empty());

    ASSERT_EQ(a->controller->setParamNormalized(3, 0.8), kResultOk);
    ASSERT_EQ(a->controller->setParamNormalized(0, 4.0 / 11.0), kResultOk);
    const auto state = a->componentState();
    ASSERT_FALSE(state.empty());

    auto b = make();
    ASSERT_EQ(b->setComponentState(state), kResultOk);
    EXPECT_EQ(b->componentState(), state);
    EXPECT_NEAR(b->controller->getParamNormalized(3), 0.8, 1e-3);

    // Both render the same second of the same input and note.
    ASSERT_TRUE(a->start(kRate, kBlock));
    ASSERT_TRUE(b->start(kRate, kBlock));
    const auto in = noise(48000, 7);
    EXPECT_EQ(render(*a, in, in, true), render(*b, in, in, true));

    // An oversized stream is refused and changes nothing.
    std::vector<uint8> huge(17u << 20, 0);
    std::copy(state.begin(), state.end(), huge.begin());
    EXPECT_EQ(b->setComponentState(huge), kResultFalse);
    EXPECT_EQ(b->componentState(), state);
}

// Strongest bin of the spectrum of out[1.0 s ..] between lo and hi Hz.
double strongestHz(const std::vector<float>& out, double lo, double hi) {
    const auto mag = spectrum(out, static_cast<std::size_t>(1.0 * kRate));
    std::size_t best = 0;
    for (std::size_t k = 1; k < mag.size(); ++k) {
        if (binHz(k) >= lo && binHz(k) <= hi && (best == 0 || mag[k] > mag[best])) {
            best = k;
        }
    }
    return binHz(best);
}

// The strongest bin within 3 % of `hz`, against the median magnitude between 300 and 600 Hz.
double peakOverMedian(const std::vector<float>& out, double hz) {
    const auto mag = spectrum(out, static_cast<std::size_t>(1.0 * kRate));
    std::vector<float> band;
    float peak = 0.0f;
    for (std::size_t k = 1; k < mag.size(); ++k) {
        if (binHz(k) >= 300.0 && binHz(k) <= 600.0) band.push_back(mag[k]);
        if (std::fabs(binHz(k) - hz) <= 0.03 * hz) peak = std::max(peak, mag[k]);
    }
    std::nth_element(band.begin(), band.begin() + static_cast<long>(band.size() / 2), band.end());
    return static_cast<double>(peak) / static_cast<double>(band[band.size() / 2]);
}

bool allFinite(const std::vector<float>& v) {
    return std::all_of(v.begin(), v.end(), [](float s) { return std::isfinite(s); });
}

// The input reaches the engine's dry path and a host note sounds at its pitch. Both channels are
// heard: at the effect's default polyphony of 2 the resonator part sends alternate voices to
// alternate sides, and the first note played takes the right-hand one.
TEST_F(MirelumeFXBundle, InputComesThroughAndAHeldNoteResonatesAtItsPitch) {
    const std::size_t n = static_cast<std::size_t>(2.5 * kRate);
    std::vector<float> sine(n);
    for (std::size_t i = 0; i < n; ++i) {
        sine[i] = 0.25f * static_cast<float>(std::sin(2.0 * M_PI * 220.0 * static_cast<double>(i) / kRate));
    }
    auto dry = make();
    ASSERT_TRUE(dry->start(kRate, kBlock));
    const auto sineOut = render(*dry, sine, sine, false, false, Listen::kBoth);
    ASSERT_TRUE(allFinite(sineOut));
    EXPECT_NEAR(strongestHz(sineOut, 20.0, 20000.0), 220.0, 220.0 * 0.03);

    const auto left = noise(n, 1);
    const auto right = noise(n, 2);
    auto quiet = make();
    auto playing = make();
    ASSERT_TRUE(quiet->start(kRate, kBlock));
    ASSERT_TRUE(playing->start(kRate, kBlock));
    const auto without = render(*quiet, left, right, false, false, Listen::kBoth);
    const auto with = render(*playing, left, right, true, false, Listen::kBoth);
    ASSERT_TRUE(allFinite(without));
    ASSERT_TRUE(allFinite(with));
    EXPECT_NEAR(strongestHz(with, 20.0, 20000.0), 440.0, 440.0 * 0.03);
    EXPECT_GE(peakOverMedian(with, 440.0), 8.0);
    EXPECT_LT(peakOverMedian(without, 440.0), 8.0) << "no resonance at the note without the note";
}

// The plug-in reports the resonator path's lag as its latency; the through signal lags by the
// same frames, so a host that compensates keeps the dry sound and the resonance in step with its
// other tracks. An impulse comes out exactly at the reported latency, and the resonance it
// strikes does not start before it.
TEST_F(MirelumeFXBundle, DryAndResonatedSignalsLagByTheReportedLatency) {
    auto inst = make();
    ASSERT_TRUE(inst->start(kRate, kBlock));
    const int latency = static_cast<int>(inst->processor->getLatencySamples());
    ASSERT_EQ(latency, ORVE_RESONATOR_LATENCY_FRAMES);
    constexpr std::size_t kImpulseAt = 1000; // inside the fourth block, away from its edges
    std::vector<float> in(static_cast<std::size_t>(kRate / 2), 0.0f);
    in[kImpulseAt] = 0.5f;
    const auto out = render(*inst, in, in, false, false, Listen::kBoth);
    ASSERT_TRUE(allFinite(out));
    const auto first = std::find_if(out.begin(), out.end(), [](float s) { return s != 0.0f; });
    ASSERT_NE(first, out.end());
    EXPECT_EQ(static_cast<std::size_t>(first - out.begin()), kImpulseAt + static_cast<std::size_t>(latency));
    // The resonance follows the dry impulse: the output goes on sounding after it.
    float tail = 0.0f;
    for (std::size_t i = kImpulseAt + static_cast<std::size_t>(latency) + 1; i < out.size(); ++i) {
        tail = std::max(tail, std::fabs(out[i]));
    }
    EXPECT_GT(tail, 1e-4f);
}

TEST_F(MirelumeFXBundle, SixtyFourBitProcessingMatchesThirtyTwoBit) {
    auto narrow = make();
    auto wide = make();
    ASSERT_TRUE(narrow->start(kRate, kBlock, kSample32));
    ASSERT_TRUE(wide->start(kRate, kBlock, kSample64));
    const auto in = noise(24000, 3);
    const auto a = render(*narrow, in, in, true, false);
    const auto b = render(*wide, in, in, true, true);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        ASSERT_NEAR(a[i], b[i], 1e-6) << i;
    }
}

TEST_F(MirelumeFXBundle, FirstBlockConfiguresMpeOutputAndTheSecondSendsNothing) {
    auto inst = make();
    ASSERT_TRUE(inst->start(kRate, kBlock));
    Block b(kBlock);
    ASSERT_EQ(b.run(*inst->processor), kResultOk);
    const auto& events = b.outputEvents.events();
    ASSERT_EQ(events.size(), 96u);
    for (std::size_t k = 0; k < events.size(); ++k) {
        const Event& e = events[k];
        const int channel = static_cast<int>(k / 6);
        EXPECT_EQ(e.type, Event::kLegacyMIDICCOutEvent);
        EXPECT_EQ(e.sampleOffset, 0);
        EXPECT_EQ(e.midiCCOut.channel, channel);
        const int expected[6][2] = {
            {101, 0},  {100, channel == 0 ? 6 : 0}, {6, channel == 0 ? 15 : 48}, {38, 0}, {101, 127},
            {100, 127}};
        EXPECT_EQ(e.midiCCOut.controlNumber, expected[k % 6][0]) << k;
        EXPECT_EQ(e.midiCCOut.value, expected[k % 6][1]) << k;
    }
    b.outputEvents.clear();
    ASSERT_EQ(b.run(*inst->processor), kResultOk);
    EXPECT_TRUE(b.outputEvents.events().empty());
}

// Controller 23 drives Damping (host parameter 3) in the default map; the plug-in mirrors the
// change from its idle timer, which the host's next UI-thread call runs.
TEST_F(MirelumeFXBundle, LearnedControllerReachesTheHostOnItsUiThread) {
    auto inst = make();
    testhost::RecordingHandler handler;
    ASSERT_EQ(inst->controller->setComponentHandler(&handler), kResultOk);
    ASSERT_TRUE(inst->start(kRate, kBlock));
    std::thread audio([&] {
        Block b(kBlock);
        b.parameters.add(0x10000 + 23, 0, 1.0);
        b.run(*inst->processor);
        b.parameters.clear();
        b.outputEvents.clear();
        b.run(*inst->processor);
    });
    audio.join();
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    std::thread ui([&] { inst->controller->getParamNormalized(0); });
    const auto uiId = ui.get_id();
    ui.join();
    std::vector<testhost::RecordingHandler::Edit> damping;
    for (const auto& e : handler.edits()) {
        EXPECT_EQ(e.thread, uiId);
        if (e.id == 3) {
            damping.push_back(e);
        }
    }
    ASSERT_EQ(damping.size(), 3u);
    EXPECT_EQ(damping[0].kind, 'b');
    EXPECT_EQ(damping[1].kind, 'p');
    EXPECT_NEAR(damping[1].value, 1.0, 1e-6);
    EXPECT_EQ(damping[2].kind, 'e');
    EXPECT_NEAR(inst->controller->getParamNormalized(3), 1.0, 1e-6);
    inst->controller->setComponentHandler(nullptr);
}

TEST_F(MirelumeFXBundle, InitialiseAndTerminateTwiceAreHarmless) {
    auto inst = make();
    ASSERT_TRUE(inst->valid());
    EXPECT_EQ(inst->component->initialize(&context_), kResultOk);
    EXPECT_EQ(inst->component->terminate(), kResultOk);
    EXPECT_EQ(inst->component->terminate(), kResultOk);
    EXPECT_EQ(inst->component->terminate(), kResultOk);
    ASSERT_TRUE(inst->start(kRate, 64));
    Block b(64);
    EXPECT_EQ(b.run(*inst->processor), kResultOk);
}

TEST_F(MirelumeFXBundle, ProcessAllocatesNothing) {
    auto inst = make();
    ASSERT_TRUE(inst->start(kRate, kBlock));
    Block b(kBlock);
    b.in[0] = noise(kBlock, 5);
    b.in[1] = noise(kBlock, 6);
    b.inputEvents.noteOn(0, 0, 69, 0.8f);
    b.run(*inst->processor);
    b.inputEvents.clear();
    b.outputEvents.clear();
    b.run(*inst->processor);
    testing_support::AllocationScope scope;
    for (int k = 0; k < 20; ++k) {
        b.outputEvents.clear();
        b.parameters.clear();
        b.run(*inst->processor);
    }
    EXPECT_EQ(scope.Count(), 0);
}

TEST_F(MirelumeFXBundle, EightInstancesMadeOnEightThreadsAtOnceAllWork) {
    std::atomic<int> working{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            auto inst = make();
            Block b(64);
            if (inst->valid() && inst->start(kRate, 64) && b.run(*inst->processor) == kResultOk) {
                working.fetch_add(1);
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(working.load(), 8);
}

TEST_F(MirelumeFXBundle, AudioThreadAgainstUiThreadSettingParametersAndReadingState) {
    auto inst = make();
    ASSERT_TRUE(inst->start(kRate, kBlock));
    std::atomic<bool> done{false};
    std::thread audio([&] {
        Block b(kBlock);
        b.in[0] = noise(kBlock, 9);
        for (int k = 0; k < 200; ++k) {
            b.outputEvents.clear();
            b.run(*inst->processor);
        }
        done = true;
    });
    int round = 0;
    while (!done.load()) {
        inst->controller->setParamNormalized(static_cast<ParamID>(round % kHostParams), (round % 10) / 10.0);
        EXPECT_FALSE(inst->componentState().empty());
        ++round;
    }
    audio.join();
}

// Some hosts switch the plug-in off and on while their audio thread is still processing. Each
// activation waits for the block in progress and the blocks that meet it are silent; nothing is
// shared unguarded (this test runs under ThreadSanitizer as well), and the instance plays on.
TEST_F(MirelumeFXBundle, AudioThreadAgainstHostTogglingActivation) {
    auto inst = make();
    ASSERT_TRUE(inst->start(kRate, kBlock));
    std::atomic<int> blocks{0};
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        Block b(kBlock);
        b.in[0] = noise(kBlock, 9);
        b.in[1] = noise(kBlock, 10);
        for (int k = 0; !stop.load(); ++k) {
            b.outputEvents.clear();
            b.inputEvents.clear();
            if (k % 8 == 0) {
                b.inputEvents.noteOn(0, 0, 57 + k % 12, 0.8f);
            }
            EXPECT_EQ(b.run(*inst->processor), kResultOk);
            for (int c = 0; c < 2; ++c) {
                EXPECT_TRUE(
                    std::all_of(b.out[c].begin(), b.out[c].end(), [](float s) { return std::isfinite(s); }));
            }
            blocks.fetch_add(1);
        }
    });
    // Activations both while blocks run and between them, however the threads are scheduled:
    // every toggle waits for at least one more block.
    for (int toggle = 0; toggle < 24; ++toggle) {
        const int seen = blocks.load();
        while (blocks.load() == seen) {
            std::this_thread::yield();
        }
        EXPECT_EQ(inst->component->setActive(false), kResultOk);
        EXPECT_EQ(inst->component->setActive(true), kResultOk);
    }
    stop = true;
    audio.join();

    Block b(kBlock);
    b.in[0] = noise(kBlock, 11);
    b.in[1] = noise(kBlock, 12);
    float peak = 0.0f;
    for (int k = 0; k < 8; ++k) {
        b.outputEvents.clear();
        ASSERT_EQ(b.run(*inst->processor), kResultOk);
        for (const float s : b.out[0]) {
            peak = std::max(peak, std::fabs(s));
        }
    }
    EXPECT_GT(peak, 0.01f) << "the input still comes through";
}

} // namespace

#endif
