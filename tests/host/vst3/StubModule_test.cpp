// The test host and the VST3 wrapper, proven together against the stub plug-in module: a real
// dlopen of a real bundle, every call through the binary interface.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "AllocationCounter.h"
#include "Vst3TestHost.h"
#include "vst3/Strings.h"

namespace {

using namespace vst3;
using testhost::Block;
using testhost::Instance;

// The class id the stub bundle registers. The tests check it against the factory's answer and then
// create each instance with it.
const Iid kStubCid = makeIid(0x5354B001, 0x00000001, fourCharCode("Test"), fourCharCode("Stub"));
// First id of the hidden MIDI controller parameters. The id is base + 128 * channel + controller,
// so channel 5, controller 74 is 0x10000 + 714.
constexpr ParamID kCcBase = 0x10000;

// Opens the bundle afresh for each test. Members are destroyed in reverse order, so the host
// context goes before the module, while instances made in a test body are gone before either.
class StubModule : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // A failed assertion here makes GoogleTest skip the test body, so the tests use module
        // without checking it.
        module = testhost::Module::open(MIRELUME_VST3_STUB, error);
        ASSERT_NE(module, nullptr) << error;
    }
    std::unique_ptr<testhost::Module> module;
    testhost::HostContext context;
};

// Here n is the size of the fixed field, not the length of the text: "Input" read from a 128-unit
// name compares equal to the five letters alone.
std::string text16(const char16* s, std::size_t n) { return utf16ToUtf8(s, n); }

TEST_F(StubModule, FactoryDescribesItsOneClassThroughEveryVersion) {
    IPluginFactory* f = module->factory();
    PFactoryInfo info{};
    ASSERT_EQ(f->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "Mirelume Tests");
    EXPECT_EQ(info.flags, PFactoryInfo::kUnicode);
    ASSERT_EQ(f->countClasses(), 1);

    PClassInfo c1{};
    ASSERT_EQ(f->getClassInfo(0, &c1), kResultOk);
    EXPECT_TRUE(kStubCid.matches(c1.cid));
    EXPECT_EQ(c1.cardinality, kManyInstances);
    EXPECT_STREQ(c1.category, "Audio Module Class");
    // The factory has one class, so index 1 is the first one past the end.
    EXPECT_EQ(f->getClassInfo(1, &c1), kInvalidArgument);

    auto f2 = vst3::ComPtr<IPluginFactory>::share(f).query<IPluginFactory2>();
    ASSERT_TRUE(f2);
    PClassInfo2 c2{};
    ASSERT_EQ(f2->getClassInfo2(0, &c2), kResultOk);
    EXPECT_EQ(c2.classFlags, kSimpleModeSupported);
    EXPECT_STREQ(c2.subCategories, "Fx");
    EXPECT_STREQ(c2.version, "0.0.1");

    auto f3 = f2.query<IPluginFactory3>();
    ASSERT_TRUE(f3);
    PClassInfoW c3{};
    ASSERT_EQ(f3->getClassInfoUnicode(0, &c3), kResultOk);
    EXPECT_EQ(text16(c3.name, 64), "Mirelume Stub");
    EXPECT_EQ(text16(c3.sdkVersion, 64), "VST 3.8.1");
    EXPECT_EQ(f3->setHostContext(&context), kResultOk);
    // Takes the context back, so that the factory is not left with one the fixture destroys before
    // the module.
    EXPECT_EQ(f3->setHostContext(nullptr), kResultOk);

    // Asks the module's entry point for the factory a second time. It must hand out the same
    // object, and dropping this reference must leave the module's own one usable.
    auto again = module->factoryAgain();
    EXPECT_EQ(again.get(), f);
    EXPECT_EQ(again->countClasses(), 1);
}

TEST_F(StubModule, CreateInstanceRefusesUnknownClassesAndInterfaces) {
    IPluginFactory* f = module->factory();
    // A non-null start value, so that finding null afterwards proves the factory cleared the
    // pointer on refusal. It is set again before the second refusal for the same reason.
    void* obj = reinterpret_cast<void*>(1);
    const Iid other = makeIid(1, 2, 3, 4);
    EXPECT_EQ(f->createInstance(other.data(), IComponent::iid.data(), &obj), kInvalidArgument);
    EXPECT_EQ(obj, nullptr);
    obj = reinterpret_cast<void*>(1);
    // The new instance is released again (AddressSanitizer reports it otherwise).
    EXPECT_EQ(f->createInstance(kStubCid.data(), IPluginFactory::iid.data(), &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
    // Asking directly for the processor face must work too, not only for the component. The raw
    // pointer carries a reference that no ComPtr owns, hence the release by hand.
    EXPECT_EQ(f->createInstance(kStubCid.data(), IAudioProcessor::iid.data(), &obj), kResultOk);
    ASSERT_NE(obj, nullptr);
    static_cast<IAudioProcessor*>(obj)->release();
}

// Interface rules say that asking any face of one object for FUnknown gives the same pointer. That
// lets a host see that component and controller are one object here and need no connection between
// them.
TEST_F(StubModule, FacesShareOneIdentityAndAnswerNoConnectionPoint) {
    Instance inst(module->factory(), kStubCid, context);
    ASSERT_TRUE(inst.valid());
    auto fromComponent = inst.component.query<FUnknown>();
    auto fromController = inst.controller.query<FUnknown>();
    EXPECT_EQ(fromComponent.get(), fromController.get());
    EXPECT_EQ(inst.controller.query<IComponent>().get(), inst.component.get());
    EXPECT_TRUE(inst.controller.query<IMidiMapping>());
    void* obj = nullptr;
    EXPECT_EQ(inst.component->queryInterface(kConnectionPointIid.data(), &obj), kNoInterface);
    EXPECT_EQ(inst.controller->queryInterface(kConnectionPointIid.data(), &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
    // The host context is held while initialised (twice, as Ardour does) and let go after.
    EXPECT_GT(context.references(), 1u);
}

// The count starts at 1, the context's own. The Instance initialises both faces yet the plug-in
// adds one reference only, giving 2, and a third initialize and its terminate leave that
// unchanged. The two terminates in the destructor bring it back to 1.
TEST_F(StubModule, InitialiseAndTerminateNestAndHoldTheHostContextOnce) {
    {
        Instance inst(module->factory(), kStubCid, context);
        ASSERT_TRUE(inst.valid());
        EXPECT_EQ(context.references(), 2u);
        EXPECT_EQ(inst.component->initialize(&context), kResultOk);
        EXPECT_EQ(context.references(), 2u);
        EXPECT_EQ(inst.component->terminate(), kResultOk);
        // One terminate undoes just the innermost initialize, so the context must still be held
        // here.
        EXPECT_EQ(context.references(), 2u);
    }
    EXPECT_EQ(context.references(), 1u);
}

TEST_F(StubModule, BusArrangementsAcceptOneOrTwoInputsIntoStereo) {
    // One proposal to the plug-in, the answer expected and the input width afterwards. A refused
    // proposal must leave the stereo default in place, which is why 5.1 in still expects 2
    // channels.
    struct Case {
        std::vector<SpeakerArrangement> in;
        std::vector<SpeakerArrangement> out;
        tresult expected;
        int32 inputChannels;
    };
    const Case cases[] = {
        {{speaker::kStereo}, {speaker::kStereo}, kResultOk, 2},
        {{speaker::kMono}, {speaker::kStereo}, kResultOk, 1},
        {{speaker::kStereo}, {speaker::kMono}, kResultFalse, 2},
        {{speaker::k51}, {speaker::kStereo}, kResultFalse, 2},
        {{speaker::kStereo, speaker::kStereo}, {speaker::kStereo}, kResultFalse, 2},
        {{}, {speaker::kStereo}, kResultFalse, 2},
    };
    for (const auto& c : cases) {
        Instance inst(module->factory(), kStubCid, context);
        // The call takes pointers to non-const arrangements, and the cases are const, so it works
        // on copies.
        auto in = c.in;
        auto out = c.out;
        EXPECT_EQ(inst.processor->setBusArrangements(in.data(), static_cast<int32>(in.size()), out.data(),
                                                     static_cast<int32>(out.size())),
                  c.expected)
            << in.size() << " inputs";
        BusInfo bus{};
        ASSERT_EQ(inst.component->getBusInfo(kAudio, kInput, 0, bus), kResultOk);
        EXPECT_EQ(bus.channelCount, c.inputChannels);
        EXPECT_EQ(text16(bus.name, 128), "Input");
    }
    Instance inst(module->factory(), kStubCid, context);
    EXPECT_EQ(inst.component->getBusCount(kEvent, kInput), 1);
    EXPECT_EQ(inst.component->getBusCount(kAudio, kOutput), 1);
    BusInfo midiOut{};
    ASSERT_EQ(inst.component->getBusInfo(kEvent, kOutput, 0, midiOut), kResultOk);
    EXPECT_EQ(midiOut.channelCount, 16);
    EXPECT_EQ(text16(midiOut.name, 128), "MIDI Output");
    // Index 1 lies past the single audio input. The BusInfo is only scratch space for this call.
    EXPECT_EQ(inst.component->getBusInfo(kAudio, kInput, 1, midiOut), kInvalidArgument);
    EXPECT_EQ(inst.processor->canProcessSampleSize(kSample32), kResultTrue);
    EXPECT_EQ(inst.processor->canProcessSampleSize(kSample64), kResultTrue);
    // The two sample sizes are 0 and 1, so 2 is the first value that names neither.
    EXPECT_EQ(inst.processor->canProcessSampleSize(2), kResultFalse);
}

// Keeps apart a parameter's index, its place in the list, and its id. For the three core
// parameters tested here they agree, but controllers start at index 3 and at id kCcBase.
TEST_F(StubModule, ParametersListTheCoreThenHiddenMidiControllers) {
    Instance inst(module->factory(), kStubCid, context);
    IEditController& c = *inst.controller;
    // Three core parameters and 128 controllers on each of 16 channels make 2051, so the last
    // valid index is 2050.
    ASSERT_EQ(c.getParameterCount(), 3 + 16 * 128);
    ParameterInfo p{};
    ASSERT_EQ(c.getParameterInfo(1, p), kResultOk);
    EXPECT_EQ(p.id, 1u);
    EXPECT_EQ(text16(p.title, 128), "Mode");
    EXPECT_EQ(p.stepCount, 3);
    // A step count of 3 means four values, 0 to 3, so the default of one third is value 1.
    EXPECT_NEAR(p.defaultNormalizedValue, 1.0 / 3.0, 1e-12);
    EXPECT_EQ(p.flags, ParameterInfo::kCanAutomate);
    ASSERT_EQ(c.getParameterInfo(2, p), kResultOk);
    EXPECT_EQ(text16(p.units, 128), "ms");
    // Channel 2, controller 7 sits at index 3 + 256 + 7 = 266, and its id is kCcBase + 263.
    ASSERT_EQ(c.getParameterInfo(3 + 128 * 2 + 7, p), kResultOk);
    EXPECT_EQ(p.id, kCcBase + 128 * 2 + 7);
    EXPECT_EQ(p.flags, ParameterInfo::kIsHidden);
    EXPECT_EQ(c.getParameterInfo(3 + 16 * 128, p), kInvalidArgument);

    auto mapping = inst.controller.query<IMidiMapping>();
    ParamID id = 0;
    // The arguments are bus, channel and controller. The id given must be the one the parameter
    // list shows for the same pair, or host automation would reach another controller.
    EXPECT_EQ(mapping->getMidiControllerAssignment(0, 2, 7, id), kResultTrue);
    EXPECT_EQ(id, kCcBase + 128 * 2 + 7);
    // The three refusals each step one past a limit: the single bus, the 16 channels and the 128
    // controllers.
    EXPECT_EQ(mapping->getMidiControllerAssignment(1, 0, 7, id), kResultFalse);
    EXPECT_EQ(mapping->getMidiControllerAssignment(0, 16, 7, id), kResultFalse);
    EXPECT_EQ(mapping->getMidiControllerAssignment(0, 0, 128, id), kResultFalse);

    String128 text{};
    // Parameter 2 runs linearly from 0 to 200 ms in these checks: 0.5 reads as 100, and typing 25
    // gives 25 / 200 = 0.125.
    ASSERT_EQ(c.getParamStringByValue(2, 0.5, text), kResultOk);
    EXPECT_EQ(text16(text, 128), "100.000");
    const std::u16string typed = u"25";
    ParamValue n = 0.0;
    // The interface takes a mutable string, hence the cast.
    ASSERT_EQ(c.getParamValueByString(2, const_cast<TChar*>(typed.c_str()), n), kResultOk);
    EXPECT_DOUBLE_EQ(n, 0.125);
    const std::u16string junk = u"fast";
    EXPECT_EQ(c.getParamValueByString(2, const_cast<TChar*>(junk.c_str()), n), kResultFalse);
    // Mode has 3 steps, so 2/3 * 3 is plain value 2.
    EXPECT_DOUBLE_EQ(c.normalizedParamToPlain(1, 2.0 / 3.0), 2.0);

    // Host values are outside input: non-finite ones are ignored, the rest clamped.
    EXPECT_EQ(c.setParamNormalized(0, 0.25), kResultOk);
    EXPECT_EQ(c.setParamNormalized(0, std::nan("")), kResultFalse);
    EXPECT_DOUBLE_EQ(c.getParamNormalized(0), 0.25);
    EXPECT_EQ(c.setParamNormalized(0, 7.0), kResultOk);
    EXPECT_DOUBLE_EQ(c.getParamNormalized(0), 1.0);
}

// Runs three stages on one instance: plain audio, then a block with events and a controller, then
// many blocks of the held note. The note started in the second stage is the one measured in the
// third.
TEST_F(StubModule, ProcessPlaysInputAndNotesAndEchoesMidiAtTheirOffsets) {
    Instance inst(module->factory(), kStubCid, context);
    ASSERT_TRUE(inst.start(48000.0, 256));
    Block b(256);
    std::fill(b.in[0].begin(), b.in[0].end(), 0.25f);
    std::fill(b.in[1].begin(), b.in[1].end(), -0.25f);
    ASSERT_EQ(b.run(*inst.processor), kResultOk);
    EXPECT_FLOAT_EQ(b.out[0][10], 0.25f); // gain 0.5 doubles to unity
    EXPECT_FLOAT_EQ(b.out[1][10], -0.25f);

    // Velocities become MIDI bytes rounded half away from zero; velocity 0 releases.
    b.inputEvents.noteOn(17, 3, 69, 0.504f);
    b.inputEvents.noteOn(30, 0, 60, 0.0f);
    b.inputEvents.noteOff(300, 0, 61, 1.0f); // an offset past the block is clamped into it
    // 0.5 * 127 is 63.5, which rounds away from zero to 64. The id carries channel 5 and
    // controller 74.
    b.parameters.add(kCcBase + 128 * 5 + 74, 9, 0.5);
    ASSERT_EQ(b.run(*inst.processor), kResultOk);
    const auto& out = b.outputEvents.events();
    // Nothing cleared the output list after the first run, so a count of 4 also shows that the
    // plain audio block sent no events. The assertion stops the test before the indexing below
    // could run past the end.
    ASSERT_EQ(out.size(), 4u);
    // The parameter queue came first (its controller message), then the events in order.
    EXPECT_EQ(out[0].type, Event::kLegacyMIDICCOutEvent);
    EXPECT_EQ(out[0].sampleOffset, 9);
    EXPECT_EQ(out[0].midiCCOut.channel, 5);
    EXPECT_EQ(out[0].midiCCOut.controlNumber, 74);
    EXPECT_EQ(out[0].midiCCOut.value, 64);
    EXPECT_EQ(out[1].type, Event::kNoteOnEvent);
    EXPECT_EQ(out[1].sampleOffset, 17);
    EXPECT_EQ(out[1].noteOn.channel, 3);
    EXPECT_EQ(out[1].noteOn.pitch, 69);
    EXPECT_FLOAT_EQ(out[1].noteOn.velocity, 64.0f / 127.0f);
    EXPECT_EQ(out[2].type, Event::kNoteOffEvent);
    EXPECT_EQ(out[2].noteOff.pitch, 60);
    EXPECT_EQ(out[3].type, Event::kNoteOffEvent);
    EXPECT_EQ(out[3].sampleOffset, 255);

    // The held note sounds: 440 Hz with silent input (zero crossings over many blocks).
    std::fill(b.in[0].begin(), b.in[0].end(), 0.0f);
    std::fill(b.in[1].begin(), b.in[1].end(), 0.0f);
    // A Block offers its events and parameters again on every run, so without these two calls the
    // note would start anew in each block and spoil the count.
    b.inputEvents.clear();
    b.parameters.clear();
    int crossings = 0;
    float last = 0.0f;
    // 75 blocks of 256 samples are 19200 samples, which at 48000 Hz last 0.4 s. At 440 Hz that is
    // 176 cycles.
    for (int k = 0; k < 75; ++k) { // 0.4 s
        b.outputEvents.clear();
        ASSERT_EQ(b.run(*inst.processor), kResultOk);
        for (float s : b.out[0]) {
            // Counts upward crossings only, one per cycle. The last sample is carried over from
            // block to block, so a crossing on a block border still counts.
            crossings += (last < 0.0f && s >= 0.0f) ? 1 : 0;
            last = s;
        }
    }
    // The margin of 2 allows for where in its cycle the tone stands at the first and last sample.
    EXPECT_NEAR(crossings, 176, 2);
}

TEST_F(StubModule, MidiOutputIsRefusedWithoutAnOutputList) {
    Instance inst(module->factory(), kStubCid, context);
    ASSERT_TRUE(inst.start(48000.0, 64));
    Block b(64);
    // Makes run() pass a null output list. The note would be echoed as MIDI, so the processor has
    // to cope with having nowhere to put it.
    b.withOutputEvents = false;
    b.inputEvents.noteOn(0, 0, 64, 1.0f);
    EXPECT_EQ(b.run(*inst.processor), kResultOk);
}

// Values sent through process() are read back from the controller, which shows that both faces
// work on the same parameters.
TEST_F(StubModule, ParameterQueuesApplyTheirLastFiniteValueClamped) {
    Instance inst(module->factory(), kStubCid, context);
    ASSERT_TRUE(inst.start(48000.0, 64));
    Block b(64);
    b.parameters.add(0, 0, 0.1);
    // Two points for parameter 0 share one queue. The later point, 0.3, is what must remain after
    // the block.
    b.parameters.add(0, 40, 0.3);
    b.parameters.add(2, 5, 1.5);
    ASSERT_EQ(b.run(*inst.processor), kResultOk);
    EXPECT_DOUBLE_EQ(inst.controller->getParamNormalized(0), 0.3);
    EXPECT_DOUBLE_EQ(inst.controller->getParamNormalized(2), 1.0);
    Block nan(0); // numSamples 0: parameters only
    // A separate Block has its own queues, so the earlier points are not sent again. The NaN must
    // leave 0.3 standing, and must not stop parameter 1 from being applied.
    nan.parameters.add(0, 0, std::nan(""));
    nan.parameters.add(1, 0, 1.0);
    ASSERT_EQ(nan.run(*inst.processor), kResultOk);
    EXPECT_DOUBLE_EQ(inst.controller->getParamNormalized(0), 0.3);
    EXPECT_DOUBLE_EQ(inst.controller->getParamNormalized(1), 1.0);
}

// Feeds the same signal and note to two instances, one per sample size, and compares them sample
// by sample. Block holds its input and output as floats in both cases and converts only around the
// wide call.
TEST_F(StubModule, SixtyFourBitProcessingMatchesThirtyTwoBit) {
    Instance narrow(module->factory(), kStubCid, context);
    Instance wide(module->factory(), kStubCid, context);
    ASSERT_TRUE(narrow.start(48000.0, 128, kSample32));
    ASSERT_TRUE(wide.start(48000.0, 128, kSample64));
    Block a(128);
    Block w(128);
    for (int i = 0; i < 128; ++i) {
        a.in[0][i] = w.in[0][i] = 0.5f * std::sin(0.1f * i);
        a.in[1][i] = w.in[1][i] = 0.3f * std::cos(0.07f * i);
    }
    a.inputEvents.noteOn(3, 0, 72, 0.8f);
    w.inputEvents.noteOn(3, 0, 72, 0.8f);
    for (int k = 0; k < 4; ++k) {
        ASSERT_EQ(a.run(*narrow.processor), kResultOk);
        ASSERT_EQ(w.run(*wide.processor, 2, true), kResultOk);
        for (int c = 0; c < 2; ++c) {
            for (int i = 0; i < 128; ++i) {
                ASSERT_NEAR(a.out[c][i], w.out[c][i], 1e-6);
            }
        }
        // The note is sent in the first block only. The other three blocks compare it as it is
        // held, so state carried between blocks is compared too.
        a.inputEvents.clear();
        w.inputEvents.clear();
    }
}

TEST_F(StubModule, MonoInputAndDeactivatedBusReachTheCore) {
    Instance inst(module->factory(), kStubCid, context);
    // The mono arrangement must be agreed here before run() may offer a single channel.
    ASSERT_TRUE(inst.start(48000.0, 64, kSample32, speaker::kMono));
    Block b(64);
    std::fill(b.in[0].begin(), b.in[0].end(), 0.5f);
    ASSERT_EQ(b.run(*inst.processor, 1), kResultOk);
    EXPECT_FLOAT_EQ(b.out[1][0], 0.5f); // the one channel feeds both sides
    // Switches the input bus off. The buffer still holds 0.5, so the zero expected below shows
    // that the input is ignored and not merely empty.
    ASSERT_EQ(inst.component->activateBus(kAudio, kInput, 0, 0), kResultOk);
    ASSERT_EQ(b.run(*inst.processor, 1), kResultOk);
    EXPECT_FLOAT_EQ(b.out[0][0], 0.0f);
}

TEST_F(StubModule, BlocksLongerThanPreparedAreSilentAndNonFiniteOutputIsZeroed) {
    Instance inst(module->factory(), kStubCid, context);
    ASSERT_TRUE(inst.start(48000.0, 64));
    // The instance was prepared for 64 frames and is given 128.
    Block b(128);
    std::fill(b.in[0].begin(), b.in[0].end(), 1.0f);
    // Filled with 9 beforehand, so that a zero at frame 100 proves the processor wrote silence
    // there and did not just leave the buffer alone.
    std::fill(b.out[0].begin(), b.out[0].end(), 9.0f);
    ASSERT_EQ(b.run(*inst.processor), kResultOk);
    EXPECT_EQ(b.out[0][100], 0.0f);
    Block inf(64);
    // One infinite sample on the way in must come out as 0 and not be passed on to the host.
    inf.in[0][5] = std::numeric_limits<float>::infinity();
    ASSERT_EQ(inf.run(*inst.processor), kResultOk);
    EXPECT_EQ(inf.out[0][5], 0.0f);
}

TEST_F(StubModule, StateRoundTripsAndOutsideStreamsAreJudgedWhole) {
    Instance a(module->factory(), kStubCid, context);
    a.controller->setParamNormalized(0, 0.75);
    a.controller->setParamNormalized(1, 1.0);
    const auto state = a.componentState();
    ASSERT_EQ(state.size(), 28u);

    Instance b(module->factory(), kStubCid, context);
    ASSERT_EQ(b.setComponentState(state), kResultOk);
    // Saving again and comparing bytes covers the whole state, where the single parameter check
    // below covers one value.
    EXPECT_EQ(b.componentState(), state);
    EXPECT_DOUBLE_EQ(b.controller->getParamNormalized(0), 0.75);

    // The controller face has no state of its own.
    testhost::MemoryStream empty;
    EXPECT_EQ(b.controller->getState(&empty), kResultOk);
    EXPECT_TRUE(empty.bytes().empty());
    EXPECT_EQ(b.controller->setState(&empty), kResultOk);

    // A stream past 16 MiB is refused without reading it into the plug-in.
    std::vector<uint8> huge(17u << 20, 0);
    // The oversized stream begins with a good state, so the refusal cannot be put down to bad
    // leading bytes.
    std::copy(state.begin(), state.end(), huge.begin());
    EXPECT_EQ(b.setComponentState(huge), kResultFalse);
    // One byte short, 27 of 28.
    std::vector<uint8> shortState(state.begin(), state.end() - 1);
    EXPECT_EQ(b.setComponentState(shortState), kResultFalse);
    // After both refusals the state must be byte for byte the old one, with no part of a refused
    // stream applied.
    EXPECT_EQ(b.componentState(), state);
    EXPECT_EQ(b.component->setState(nullptr), kInvalidArgument);
}

// Controller 20 moves parameter 1 from the audio thread. The host must hear of it as one begin,
// perform and end, sent from the thread that next calls the controller.
TEST_F(StubModule, LearnedControllerReachesTheHostOnItsNextUiCallOnThatThread) {
    Instance inst(module->factory(), kStubCid, context);
    testhost::RecordingHandler handler;
    ASSERT_EQ(inst.controller->setComponentHandler(&handler), kResultOk);
    ASSERT_TRUE(inst.start(48000.0, 64));
    std::thread audio([&] {
        Block b(64);
        // The top MIDI value, so parameter 1 is expected at exactly 1.0.
        b.parameters.add(kCcBase + 20, 0, 127.0 / 127.0);
        b.run(*inst.processor);
    });
    // Joining first means that any edit the audio thread made would be recorded by the time of the
    // check. A later thread may get the same id, so this check, not the id, rules out the audio
    // thread.
    audio.join();
    EXPECT_TRUE(handler.edits().empty()); // nothing from the audio thread itself
    std::thread ui([&] { inst.controller->getParamNormalized(0); });
    // Taken before the join, because a joined thread object no longer has an id.
    const auto uiId = ui.get_id();
    ui.join();
    const auto edits = handler.edits();
    ASSERT_EQ(edits.size(), 3u);
    EXPECT_EQ(edits[0].kind, 'b');
    EXPECT_EQ(edits[1].kind, 'p');
    EXPECT_EQ(edits[2].kind, 'e');
    for (const auto& e : edits) {
        EXPECT_EQ(e.id, 1u);
        EXPECT_EQ(e.thread, uiId);
    }
    EXPECT_DOUBLE_EQ(edits[1].value, 1.0);
    // The handler is declared after the instance and so destroyed before it. The plug-in has to
    // let go of it here, which the count of 1 confirms.
    inst.controller->setComponentHandler(nullptr);
    EXPECT_EQ(handler.references(), 1u);
}

TEST_F(StubModule, ProcessAllocatesNothing) {
    Instance inst(module->factory(), kStubCid, context);
    ASSERT_TRUE(inst.start(48000.0, 256, kSample64));
    Block b(256);
    b.inputEvents.noteOn(4, 0, 60, 0.5f);
    b.parameters.add(0, 0, 0.4);
    b.parameters.add(kCcBase + 7, 0, 0.4);
    // One run ahead of the count, so that work done only on a first block is left out.
    b.run(*inst.processor, 2, true);
    testing_support::AllocationScope scope;
    // The note and both parameter changes are sent again in each of the 8 blocks, so the count
    // covers event and controller handling as well as audio.
    for (int k = 0; k < 8; ++k) {
        b.outputEvents.clear();
        b.run(*inst.processor, 2, true);
    }
    EXPECT_EQ(scope.Count(), 0);
}

// The threads share only the factory and the host context. Each has an instance and a block of its
// own, and a good result is an output equal to the input at the default gain.
TEST_F(StubModule, InstancesCreatedOnEightThreadsAtOnceAllWork) {
    std::atomic<int> working{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            Instance inst(module->factory(), kStubCid, context);
            Block b(64);
            std::fill(b.in[0].begin(), b.in[0].end(), 0.5f);
            // The atomic counter gathers the results, and the test checks it once all threads have
            // been joined.
            if (inst.start(48000.0, 64) && b.run(*inst.processor) == kResultOk && b.out[0][0] == 0.5f) {
                working.fetch_add(1);
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(working.load(), 8);
}

// Runs parameter writes and state reads on this thread while another processes 2000 blocks. It
// asserts little beyond the state's size; its main use is to let a thread checker or a crash show
// a conflict.
TEST_F(StubModule, AudioThreadAgainstUiThreadSettingParametersAndReadingState) {
    Instance inst(module->factory(), kStubCid, context);
    ASSERT_TRUE(inst.start(48000.0, 64));
    std::atomic<bool> done{false};
    std::thread audio([&] {
        Block b(64);
        for (int k = 0; k < 2000; ++k) {
            b.outputEvents.clear();
            b.parameters.clear();
            // Sweeps controller 20 through the values 0 to 127, starting again at 0 when k reaches
            // 128.
            b.parameters.add(kCcBase + 20, 0, (k % 128) / 127.0);
            b.run(*inst.processor);
        }
        done = true;
    });
    // At least one round even when the audio thread wins the start on a loaded machine.
    int rounds = 0;
    do {
        inst.controller->setParamNormalized(0, (rounds % 10) / 10.0);
        EXPECT_EQ(inst.componentState().size(), 28u);
        ++rounds;
    } while (!done.load());
    // The audio thread uses the instance and the flag by reference, so it must end before they go
    // out of scope.
    audio.join();
    EXPECT_GT(rounds, 0);
}

} // namespace
