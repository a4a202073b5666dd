// A product of the plug-in framework as a VST3 plug-in: iplug::IPlugVST3 maps parameters, state,
// channel routing, MIDI in and out and the idle timer onto the wrapper. Loaded as a real bundle.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "AllocationCounter.h"
#include "Vst3TestHost.h"
#include "vst3/Strings.h"

namespace {

using namespace vst3;
using testhost::Block;
using testhost::Instance;

// Instance passes this class id to the module's factory, so it has to match the id under which the
// stub is registered.
const Iid kIPlugStubCid = makeIid(0x5354B002, 0x00000002, fourCharCode("Test"), fourCharCode("IpSt"));

// Opens the module afresh for each test. Instances are locals of the test bodies, so they are
// destroyed before the fixture's members and never outlive the loaded code.
class IPlugModule : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        module = testhost::Module::open(MIRELUME_VST3_IPLUG_STUB, error);
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can dereference
        // module without a check.
        ASSERT_NE(module, nullptr) << error;
    }
    std::unique_ptr<testhost::Module> module;
    testhost::HostContext context;
};

TEST_F(IPlugModule, ParametersComeFromTheFrameworkParameters) {
    Instance inst(module->factory(), kIPlugStubCid, context);
    ASSERT_TRUE(inst.valid());
    IEditController& c = *inst.controller;
    // Three framework parameters, then one per pair of 16 MIDI channels and 128 controllers: 2051
    // in all. Later tests address the latter as 0x10000 + 128 * channel + controller.
    ASSERT_EQ(c.getParameterCount(), 3 + 16 * 128);
    struct Row {
        int32 index;
        const char* title;
        const char* units;
        int32 steps;
        double defaultNormalized;
    };
    // Defaults are normalized. Mode has 3 steps, so 1/3 is plain value 1; Time spans 200 ms, so
    // 0.25 is 50 ms.
    const Row rows[] = {{0, "Gain", "", 0, 0.5}, {1, "Mode", "", 3, 1.0 / 3.0}, {2, "Time", "ms", 0, 0.25}};
    for (const auto& r : rows) {
        ParameterInfo p{};
        ASSERT_EQ(c.getParameterInfo(r.index, p), kResultOk);
        EXPECT_EQ(p.id, static_cast<ParamID>(r.index));
        EXPECT_EQ(utf16ToUtf8(p.title, 128), r.title);
        EXPECT_EQ(utf16ToUtf8(p.units, 128), r.units);
        EXPECT_EQ(p.stepCount, r.steps) << r.title;
        EXPECT_NEAR(p.defaultNormalizedValue, r.defaultNormalized, 1e-12) << r.title;
        // Compares the whole flag word, so an extra flag fails as surely as a missing one.
        EXPECT_EQ(p.flags, ParameterInfo::kCanAutomate);
    }
    String128 text{};
    ASSERT_EQ(c.getParamStringByValue(2, 12.34 / 200.0, text), kResultOk);
    EXPECT_EQ(utf16ToUtf8(text, 128), "12.3");
    // 0.55 * 3 = 1.65 lies between two steps; the text has to show the whole step 2, not 1.
    ASSERT_EQ(c.getParamStringByValue(1, 0.55, text), kResultOk);
    EXPECT_EQ(utf16ToUtf8(text, 128), "2");
    ParamValue n = 0.0;
    const std::u16string typed = u" 12.34";
    // The leading space is skipped. The cast is needed because the interface takes a non-const
    // string.
    ASSERT_EQ(c.getParamValueByString(2, const_cast<TChar*>(typed.c_str()), n), kResultOk);
    EXPECT_NEAR(n, 12.34 / 200.0, 1e-12);
    const std::u16string comma = u"12,5x";
    ASSERT_EQ(c.getParamValueByString(2, const_cast<TChar*>(comma.c_str()), n), kResultOk);
    EXPECT_NEAR(n, 12.0 / 200.0, 1e-12); // read as far as a number goes, in the C locale
    const std::u16string none = u"abc";
    EXPECT_EQ(c.getParamValueByString(2, const_cast<TChar*>(none.c_str()), n), kResultFalse);
    EXPECT_DOUBLE_EQ(c.normalizedParamToPlain(1, 0.55), 2.0);
    EXPECT_EQ(inst.processor->getLatencySamples(), 12u);
}

TEST_F(IPlugModule, ChannelRoutingFollowsArrangementAndBusActivation) {
    struct Case {
        SpeakerArrangement arrangement;
        bool active;
        int channels;
        float expected; // connected count, + 0.5 when channel 0 is connected
    };
    const Case cases[] = {{speaker::kStereo, true, 2, 2.5f},
                          {speaker::kMono, true, 1, 1.5f},
                          {speaker::kStereo, false, 2, 0.0f}};
    for (const auto& c : cases) {
        Instance inst(module->factory(), kIPlugStubCid, context);
        ASSERT_TRUE(inst.start(48000.0, 64, kSample32, c.arrangement));
        // Comes after start, so this call has the last word on whether the input is connected.
        inst.component->activateBus(kAudio, kInput, 0, c.active ? 1 : 0);
        Block b(64);
        std::fill(b.in[0].begin(), b.in[0].end(), 0.25f);
        ASSERT_EQ(b.run(*inst.processor, c.channels), kResultOk);
        // The second output carries the connection report, the first the input itself. With the
        // bus off the input buffer still holds 0.25, so a zero shows that it was ignored.
        EXPECT_FLOAT_EQ(b.out[1][0], c.expected);
        EXPECT_FLOAT_EQ(b.out[0][0], c.active ? 0.25f : 0.0f);
    }
}

TEST_F(IPlugModule, MidiInReachesTheQueueAndSentMessagesBecomeHostEvents) {
    Instance inst(module->factory(), kIPlugStubCid, context);
    ASSERT_TRUE(inst.start(48000.0, 128));
    Block b(128);
    b.inputEvents.noteOn(5, 2, 64, 1.0f);
    b.inputEvents.noteOff(90, 2, 64, 0.0f);
    // Channel 1, controller 1, at frame 33; normalized 1.0 arrives as 127.
    b.parameters.add(0x10000 + 128 * 1 + 1, 33, 1.0);
    ASSERT_EQ(b.run(*inst.processor), kResultOk);
    const auto& out = b.outputEvents.events();
    // Events are checked in the order they were sent, not by offset: the controller change at 33
    // precedes the note at 5.
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].type, Event::kLegacyMIDICCOutEvent);
    EXPECT_EQ(out[0].sampleOffset, 33);
    EXPECT_EQ(out[0].midiCCOut.channel, 1);
    EXPECT_EQ(out[0].midiCCOut.controlNumber, 1);
    EXPECT_EQ(out[0].midiCCOut.value, 127);
    EXPECT_EQ(out[1].type, Event::kNoteOnEvent);
    EXPECT_EQ(out[1].sampleOffset, 5);
    EXPECT_FLOAT_EQ(out[1].noteOn.velocity, 1.0f);
    EXPECT_EQ(out[2].type, Event::kNoteOffEvent);
    EXPECT_EQ(out[2].sampleOffset, 90);
}

TEST_F(IPlugModule, StateIsTheFrameworkChunkAndShortChunksAreRefused) {
    Instance a(module->factory(), kIPlugStubCid, context);
    a.controller->setParamNormalized(2, 0.5);
    const auto state = a.componentState();
    // Three doubles of 8 bytes in parameter order, which puts Time at byte 16.
    ASSERT_EQ(state.size(), 24u);
    double time = 0.0;
    std::memcpy(&time, state.data() + 16, 8);
    // The chunk holds plain values: 0.5 of 200 ms is stored as 100.
    EXPECT_DOUBLE_EQ(time, 100.0);

    Instance b(module->factory(), kIPlugStubCid, context);
    ASSERT_EQ(b.setComponentState(state), kResultOk);
    EXPECT_EQ(b.componentState(), state);
    // One byte short, 23 of 24. The refusal must also leave the state already loaded untouched.
    const std::vector<uint8> shortState(state.begin(), state.end() - 1);
    EXPECT_EQ(b.setComponentState(shortState), kResultFalse);
    EXPECT_EQ(b.componentState(), state);
}

TEST_F(IPlugModule, IdleTimerReportsLearnedControllersOnTheHostsUiThread) {
    Instance inst(module->factory(), kIPlugStubCid, context);
    testhost::RecordingHandler handler;
    inst.controller->setComponentHandler(&handler);
    ASSERT_TRUE(inst.start(48000.0, 64));
    std::thread audio([&] {
        Block b(64);
        // Channel 0, controller 20, which the stub ties to parameter 1.
        b.parameters.add(0x10000 + 20, 0, 1.0);
        b.run(*inst.processor);
    });
    audio.join();
    // The idle timer fires every 20 ms on the main queue, which the host's calls drive.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // The timer is overdue after 30 ms, yet nothing may be reported until the host makes a call.
    EXPECT_TRUE(handler.edits().empty());
    std::thread ui([&] { inst.controller->getParamNormalized(1); });
    // Read before join, since a joined thread no longer has an id.
    const auto uiId = ui.get_id();
    ui.join();
    const auto edits = handler.edits();
    // One complete gesture: begin, perform, end.
    ASSERT_EQ(edits.size(), 3u);
    EXPECT_EQ(edits[0].kind, 'b');
    EXPECT_EQ(edits[1].kind, 'p');
    EXPECT_DOUBLE_EQ(edits[1].value, 1.0);
    EXPECT_EQ(edits[2].kind, 'e');
    for (const auto& e : edits) {
        EXPECT_EQ(e.id, 1u);
        EXPECT_EQ(e.thread, uiId);
    }
    // The handler is declared after inst and so destroyed first; detaching it keeps the controller
    // from holding a dangling pointer.
    inst.controller->setComponentHandler(nullptr);
}

TEST_F(IPlugModule, ProcessAllocatesNothingInEitherSampleSize) {
    for (const int32 size : {kSample32, kSample64}) {
        Instance inst(module->factory(), kIPlugStubCid, context);
        ASSERT_TRUE(inst.start(48000.0, 256, size));
        Block b(256);
        b.inputEvents.noteOn(4, 0, 60, 0.5f);
        b.parameters.add(0, 0, 0.4);
        // A warm-up block takes any first-use allocation before counting starts.
        b.run(*inst.processor, 2, size == kSample64);
        testing_support::AllocationScope scope;
        for (int k = 0; k < 8; ++k) {
            b.outputEvents.clear();
            b.run(*inst.processor, 2, size == kSample64);
        }
        EXPECT_EQ(scope.Count(), 0);
    }
}

} // namespace
