// The plug-in object and the editor side behind the registration hook (a fake here): the editor
// window, the editor state blobs, host-dirty tracking, reseeds after a state load, the stored patch
// pushed on reset, the route log, and the bridge's editor-state and diagnostic functions.
#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "FakeEditorServices.h"
#include "PluginFixture.h"
#include "RouteLog.h"
#include "qv_bridge.h"
#include "orvane_midi_cc.h"
#include "qv_editor.h"

using host_test::FakeEditorServices;
using host_test::PluginFixture;

namespace {

// Copies the characters without a terminating zero, so the sizes in the tests are plain text
// lengths.
std::vector<std::uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Asks for the size first and copies into a string of exactly that length, so an absent document
// reads as "". It shows the stored document, not the snapshot an open editor has published.
std::string storedState(void* p) {
    std::string s(static_cast<std::size_t>(qv_editor_state_size(p)), '\0');
    qv_copy_editor_state(p, reinterpret_cast<std::uint8_t*>(s.data()), static_cast<int>(s.size()));
    return s;
}

class EditorSide : public PluginFixture {
protected:
    // A state saved from the object itself, to load again.
    iplug::IByteChunk saved() {
        iplug::IByteChunk c;
        EXPECT_TRUE(plug->SerializeState(c));
        return c;
    }
    // The thread is joined before this returns, so the load itself is finished. Work it posted to
    // the main queue still waits until the test calls clock.runPending().
    void loadOnAnotherThread(const iplug::IByteChunk& c) {
        std::thread([&] { EXPECT_EQ(plug->UnserializeState(c, 0), c.Size()); }).join();
    }
};

// Notes how many opens the fake had seen when each parameter value reached the editor.
class OrderedReceiver : public iplug::IEditorReceiver {
public:
    explicit OrderedReceiver(FakeEditorServices& fake) : fake_(fake) {}
    void OnParamChangeUI(int, double) override {}
    void SendParameterValueFromDelegate(int index, double value, bool normalized) override {
        // Taking the number of opens at the moment of the call is what lets a test check order
        // later: 1 means the controller already existed when this value arrived, 0 would mean it
        // came too early.
        calls.push_back({index, value, normalized, fake_.opens.size()});
    }
    struct Call {
        int index;
        double value;
        bool normalized;
        std::size_t opensBefore;
    };
    std::vector<Call> calls;

private:
    // Held by reference, so the fake has to outlive the receiver; the test declares it first.
    FakeEditorServices& fake_;
};

TEST_F(EditorSide, OpenWindowOpensTheControllerThenSendsEveryValue) {
    FakeEditorServices fake;
    start();
    OrderedReceiver receiver(fake);
    // Attached before the window opens, since the values under test are sent during OpenWindow.
    plug->AttachEditorReceiver(&receiver);
    hostEdit(0, 5.0 / 11.0);
    // The address of a local stands in for the host's window handle; it is compared and never used
    // as a window.
    int parent = 0;
    void* view = plug->OpenWindow(&parent);

    ASSERT_EQ(fake.opens.size(), 1u);
    const auto& open = fake.opens[0];
    EXPECT_EQ(open.parent, &parent);
    EXPECT_EQ(open.plugin, p());
    EXPECT_EQ(open.engine, engine());
    EXPECT_EQ(open.analysisRing, &plug->analysisRing());
    EXPECT_EQ(open.recordingRing, &plug->recordingRing());
    EXPECT_EQ(view, fake.viewFor(fake.controllerFor(0)));
    EXPECT_EQ(qv_debug_view_controller(p()), fake.controllerFor(0));
    // Exactly one call per parameter, in index order and normalized, so a value that is missing,
    // repeated or out of order fails here or in the loop.
    ASSERT_EQ(receiver.calls.size(), static_cast<std::size_t>(Mirelume::kParamCount));
    for (int i = 0; i < Mirelume::kParamCount; ++i) {
        const auto& call = receiver.calls[static_cast<std::size_t>(i)];
        EXPECT_EQ(call.index, i);
        EXPECT_TRUE(call.normalized);
        EXPECT_DOUBLE_EQ(call.value, plug->GetParam(i)->GetNormalized());
        EXPECT_EQ(call.opensBefore, 1u);
    }
    // The receiver is a local while the plug-in belongs to the fixture, so it must be detached
    // before it goes out of scope or the plug-in would keep a dangling pointer.
    plug->DetachEditorReceiver(&receiver);
}

TEST_F(EditorSide, ReopeningClosesTheOldControllerAndKeepsItsLiveSnapshot) {
    FakeEditorServices fake;
    start();
    plug->OpenWindow(nullptr);
    const auto live = bytes("live document");
    // Publishing keeps the live snapshot apart from the stored document. Saving takes the
    // snapshot, while the stored document is still empty at this point.
    qv_publish_editor_state(p(), live.data(), static_cast<unsigned>(live.size()));
    EXPECT_EQ(plug->EditorStateForPersistence(), live) << "an open editor's snapshot is what gets saved";
    EXPECT_EQ(storedState(p()), "");

    // Opening again with no CloseWindow in between must close the first controller before the
    // second opens, and the snapshot published by the first becomes the stored document instead of
    // being lost with it.
    plug->OpenWindow(nullptr);
    const std::vector<std::string> expected = {"open", "close", "open"};
    EXPECT_EQ(fake.log, expected);
    ASSERT_EQ(fake.closes.size(), 1u);
    EXPECT_EQ(fake.closes[0], fake.controllerFor(0));
    EXPECT_EQ(storedState(p()), "live document");
    EXPECT_EQ(qv_debug_view_controller(p()), fake.controllerFor(1));
}

TEST_F(EditorSide, CloseWindowStopsTheBenchAndReleasesTheController) {
    FakeEditorServices fake;
    start();
    plug->OpenWindow(nullptr);
    qv_set_bench_telemetry_enabled(p(), true);
    // Enabling twice takes two references. Closing the window has to drop both, as a single
    // decrement would leave the count at 1 and the timing running.
    qv_set_bench_telemetry_enabled(p(), true);
    ASSERT_TRUE(plug->benchTimingEnabled());
    plug->CloseWindow();
    EXPECT_EQ(plug->benchReferenceCount(), 0);
    EXPECT_FALSE(plug->benchTimingEnabled());
    EXPECT_FALSE(plug->midiActivity().capturing());
    EXPECT_EQ(fake.closes.size(), 1u);
    EXPECT_EQ(qv_debug_view_controller(p()), nullptr);
    EXPECT_FALSE(plug->editorOpen());
}

TEST_F(EditorSide, StateLoadedOnAnotherThreadReseedsOnTheMainQueueUnlessStale) {
    FakeEditorServices fake;
    start();
    // One chunk serves every load in this test, including the one into the new object made near
    // the end.
    const iplug::IByteChunk c = saved();

    // On the main thread: at once.
    plug->OpenWindow(nullptr);
    ASSERT_EQ(plug->UnserializeState(c, 0), c.Size());
    EXPECT_EQ(fake.reseeds.size(), 1u);

    // From another thread: queued, run by the main queue.
    loadOnAnotherThread(c);
    // Still 1: the load has finished on its own thread, but the editor may not be touched from
    // there, so the second reseed waits for the queue.
    EXPECT_EQ(fake.reseeds.size(), 1u);
    clock.runPending();
    ASSERT_EQ(fake.reseeds.size(), 2u);
    EXPECT_EQ(fake.reseeds[1], fake.controllerFor(0));

    // The editor closed twice (and reopened) before the queue's turn: stale.
    loadOnAnotherThread(c);
    plug->CloseWindow();
    plug->OpenWindow(nullptr);
    plug->CloseWindow();
    // An editor is open again when the queue runs, so checking for an open window would not be
    // enough. The job has to notice that this is no longer the editor it was queued for.
    plug->OpenWindow(nullptr);
    clock.runPending();
    EXPECT_EQ(fake.reseeds.size(), 2u);

    // The object destroyed before the queue's turn: the job finds the token dead.
    loadOnAnotherThread(c);
    // The job is still queued when its plug-in goes away, so running it must not reach into the
    // destroyed object.
    plug.reset();
    clock.runPending();
    EXPECT_EQ(fake.reseeds.size(), 2u);

    // A closed editor is never reseeded.
    start();
    // This is the new object, whose window has not been opened.
    loadOnAnotherThread(c);
    clock.runPending();
    EXPECT_EQ(fake.reseeds.size(), 2u);
}

TEST_F(EditorSide, ConstructionStoresTheInitialPatchAndResetPushesIt) {
    FakeEditorServices fake;
    fake.initialPatch = bytes("initial patch");
    start(); // construction, then a reset
    EXPECT_EQ(storedState(p()), "initial patch");
    ASSERT_FALSE(fake.pushes.empty());
    EXPECT_EQ(fake.pushes.back(), fake.initialPatch);
    // A push that succeeds leaves 3, 10 and 4 in the shadows. The values set further down, 5, 6
    // and 7, differ from these, so a failing push that still overwrote them would be seen.
    EXPECT_EQ(qv_get_exciter_mode_shadow(p()), 3);
    EXPECT_EQ(qv_get_exciter_slot_b_kind_shadow(p()), 10);
    EXPECT_EQ(qv_get_exciter_slot_a_kind_shadow(p()), 4);

    // A failing push leaves the shadows as they were.
    fake.pushSucceeds = false;
    qv_set_exciter_mode_shadow(p(), 5);
    qv_set_exciter_slot_b_kind_shadow(p(), 6);
    qv_set_exciter_slot_a_kind_shadow(p(), 7);
    const std::size_t pushes = fake.pushes.size();
    // The log switch is shared by the whole process, so its setting is saved here and put back
    // afterwards to keep other tests unaffected.
    const bool was = mirelume::RouteLog::enabled();
    mirelume::RouteLog::setEnabledForTesting(true);
    testing::internal::CaptureStderr();
    reset();
    // The 13 is the length of "initial patch", the document stored at construction. The push was
    // attempted and refused, which is why the line says NOT DECODED and the push count below still
    // grows by one.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[QV-D4-ROUTE] OnReset pushed the patch from 13 state bytes (NOT DECODED), editor closed\n");
    mirelume::RouteLog::setEnabledForTesting(was);
    EXPECT_EQ(fake.pushes.size(), pushes + 1);
    EXPECT_EQ(qv_get_exciter_mode_shadow(p()), 5);
    EXPECT_EQ(qv_get_exciter_slot_b_kind_shadow(p()), 6);
    EXPECT_EQ(qv_get_exciter_slot_a_kind_shadow(p()), 7);
}

TEST_F(EditorSide, EffectEditionStartsWithoutAnEditorStateAndNeverRebasesOne) {
    FakeEditorServices fake;
    fake.initialPatch = bytes("initial patch");
    fake.baselineResult = bytes("rebased");
    // The fake offers an initial patch, yet this edition must leave the stored state empty, so the
    // size is 0 rather than 13.
    start(iplug::EEdition::kHostedEffect);
    EXPECT_EQ(qv_editor_state_size(p()), 0);
    const auto doc = bytes("effect document");
    qv_store_editor_state(p(), doc.data(), static_cast<int>(doc.size()));
    // In the default edition the same call asks the editor for a rebased document, as the next
    // test shows. Here the fake must not be asked, and the user's document stays.
    ASSERT_TRUE(plug->RestorePreset(1));
    EXPECT_TRUE(fake.baselines.empty());
    EXPECT_EQ(storedState(p()), "effect document");
}

TEST_F(EditorSide, ChunkWithoutTailRebasesTheStoredDocumentOnTheFactoryBaseline) {
    FakeEditorServices fake;
    start();
    const auto doc = bytes("user document");
    qv_store_editor_state(p(), doc.data(), static_cast<int>(doc.size()));
    fake.baselineResult = bytes("rebased");
    // Restoring a factory preset brings parameter values but no editor document, so the stored one
    // is handed to the editor for rebasing and replaced by the answer.
    ASSERT_TRUE(plug->RestorePreset(2));
    ASSERT_EQ(fake.baselines.size(), 1u);
    EXPECT_EQ(fake.baselines[0], doc);
    EXPECT_EQ(storedState(p()), "rebased");

    // A refusing editor leaves the document as it is.
    fake.baselineResult.clear();
    // An empty result makes the fake refuse. The preset still loads and returns true; the document
    // from the previous rebase is what remains.
    ASSERT_TRUE(plug->RestorePreset(3));
    EXPECT_EQ(storedState(p()), "rebased");
}

TEST_F(EditorSide, HostDirtyBitsFollowTheBaselineAndAnOpenEditorsSnapshot) {
    FakeEditorServices fake;
    start();
    EXPECT_FALSE(qv_is_param_host_dirty(p(), 3));
    hostEdit(3, 0.9);
    EXPECT_TRUE(qv_is_param_host_dirty(p(), 3));
    // Going back to the default does not clear the bit, because a bit records that the host moved
    // the parameter and not that its value differs now.
    hostEdit(3, plug->GetParam(3)->GetDefault(true));
    EXPECT_TRUE(qv_is_param_host_dirty(p(), 3)) << "bits accumulate until the baseline moves";
    EXPECT_FALSE(qv_is_param_host_dirty(p(), 71));

    const auto doc = bytes("doc");
    qv_store_editor_state(p(), doc.data(), 3);
    EXPECT_FALSE(qv_is_param_host_dirty(p(), 3)) << "a new editor state is a new baseline";

    // The edit comes before the snapshot is published, so the snapshot counts as already
    // containing it.
    hostEdit(4, 0.2);
    plug->OpenWindow(nullptr);
    qv_publish_editor_state(p(), doc.data(), 3);
    const auto unforced = plug->HostDirtyBits(false);
    EXPECT_EQ(unforced[0], 0u) << "the open editor's snapshot carries the change";
    // Passing true reports the bit in spite of the snapshot. Parameter 4 sits in word 0 as bit 4,
    // mask 16; bit 3 was cleared when the document was stored above.
    EXPECT_NE(plug->HostDirtyBits(true)[0] & (1u << 4), 0u);
}

TEST_F(EditorSide, EditorStateBlobsAndTheirLimits) {
    start();
    // One byte more than 1 MiB (1048576), the smallest size above that mark.
    const std::vector<std::uint8_t> huge(1048577, 0x5A);
    const auto first = bytes("first");
    qv_store_editor_state(p(), first.data(), static_cast<int>(first.size()));
    testing::internal::CaptureStderr();
    qv_store_editor_state(p(), huge.data(), static_cast<int>(huge.size()));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(storedState(p()), "first") << "an oversized state keeps the previous one";
    // The refusal is reported on stderr in exactly one line.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;

    std::uint8_t out[3] = {};
    // A destination shorter than the document gets its first bytes, and the return value is the
    // number copied: 3 of the 5 in "first".
    EXPECT_EQ(qv_copy_editor_state(p(), out, 3), 3);
    EXPECT_EQ(std::string(out, out + 3), "fir");
    EXPECT_EQ(qv_copy_editor_state(p(), nullptr, 3), 0);
    EXPECT_EQ(qv_copy_editor_state(p(), out, 0), 0);

    // No editor services are registered in this test; opening the window is enough for a published
    // snapshot to be taken as the live one.
    plug->OpenWindow(nullptr);
    const auto live = bytes("live");
    qv_publish_editor_state(p(), live.data(), 4);
    qv_publish_editor_state(p(), huge.data(), static_cast<unsigned>(huge.size()));
    EXPECT_EQ(plug->EditorStateForPersistence(), live) << "an oversized snapshot is ignored";
    plug->CloseWindow();

    qv_store_editor_state(p(), nullptr, 0);
    EXPECT_EQ(qv_editor_state_size(p()), 0) << "empty input clears";

    const auto injected = bytes("injected");
    // Here 1 means refused and 0 means stored. A null pointer and a zero length are both refused,
    // and 8 is the full length of "injected".
    EXPECT_EQ(qv_debug_inject_editor_state(p(), nullptr, 4), 1);
    EXPECT_EQ(qv_debug_inject_editor_state(p(), injected.data(), 0), 1);
    EXPECT_EQ(qv_debug_inject_editor_state(p(), injected.data(), 8), 0);
    EXPECT_EQ(storedState(p()), "injected");

    std::vector<std::uint8_t> dst(1024);
    const std::uint8_t braces[] = {'{', '}'};
    const int n = qv_debug_build_class_info_chunk(p(), braces, 2, dst.data(), static_cast<int>(dst.size()));
    ASSERT_EQ(n, 594);
    // The chunk needs 594 bytes, so a buffer one byte shorter gives -1 instead of a truncated
    // chunk.
    EXPECT_EQ(qv_debug_build_class_info_chunk(p(), braces, 2, dst.data(), 593), -1);
    iplug::IByteChunk c;
    c.PutBytes(dst.data(), n);
    // Parameter values lie in the chunk as 8-byte doubles from byte 12 on, so parameter 3 is at 12
    // + 24 = 36. They are plain values, not normalized ones, hence GetDefault() without an
    // argument.
    for (int i = 0; i < Mirelume::kParamCount; ++i) {
        double v = 0;
        c.Get(&v, 12 + 8 * i);
        EXPECT_EQ(v, plug->GetParam(i)->GetDefault()) << i;
    }
    // The return value is the position after the last byte read, so 594 means the whole chunk was
    // consumed, including the two-byte document checked next.
    ASSERT_EQ(plug->UnserializeState(c, 0), 594);
    EXPECT_EQ(storedState(p()), "{}");
}

TEST_F(EditorSide, RouteLogPrintsThePatchPushOnlyWhenSwitchedOn) {
    struct Value {
        const char* text;
        bool on;
    };
    // A null text stands for an unset variable. The accepted values are numeric: "10" switches the
    // log on, while "0", an empty text and the word "true" leave it off.
    const Value values[] = {{nullptr, false}, {"", false},  {"0", false},
                            {"1", true},      {"10", true}, {"true", false}};
    for (const Value& v : values)
        EXPECT_EQ(mirelume::RouteLog::switchedOnBy(v.text), v.on) << (v.text ? v.text : "unset");

    start(); // nothing registered: the push cannot decode
    std::vector<std::uint8_t> dst(1024);
    const std::uint8_t braces[] = {'{', '}'};
    // The chunk carries a two-byte document on purpose, since a load with an editor state is what
    // triggers the patch push being logged.
    const int n = qv_debug_build_class_info_chunk(p(), braces, 2, dst.data(), static_cast<int>(dst.size()));
    iplug::IByteChunk c;
    c.PutBytes(dst.data(), n);
    const bool was = mirelume::RouteLog::enabled();
    for (bool on : {true, false}) {
        mirelume::RouteLog::setEnabledForTesting(on);
        testing::internal::CaptureStderr();
        // The load succeeds and consumes all n bytes even though the push could not be decoded; a
        // failed push is not a failed load.
        ASSERT_EQ(plug->UnserializeState(c, 0), n);
        const std::string err = testing::internal::GetCapturedStderr();
        if (on)
            EXPECT_EQ(err, "[QV-D4-ROUTE] editor-state patch push (NOT DECODED) from 2 state bytes, editor "
                           "NEVER OPENED\n");
        else
            EXPECT_EQ(err, "");
    }
    mirelume::RouteLog::setEnabledForTesting(was);
}

TEST_F(EditorSide, LearnedEngineTargetsReachTheOpenEditorOnly) {
    FakeEditorServices fake;
    start();
    // Ties controller 20 to an engine target with the range 0 to 1, so a controller value of 0 has
    // to arrive at the editor as 0.0.
    orve_midi_cc_learn(engine(), 20, ORVE_MIDI_CC_TARGET_CLOUD_FEEDBACK, 0, 0.0f, 1.0f);
    // A controller move takes three steps in this order: the message is queued, the block handles
    // it on the audio side, and OnIdle then tells the editor. Leaving out the last step would
    // leave the editor uninformed.
    auto controller = [&](int value) {
        plug->EnqueueMidiMsg(iplug::IMidiMsg(0, 0xB0, 20, value));
        block();
        plug->OnIdle();
    };
    controller(127); // no editor: nobody to tell
    EXPECT_TRUE(fake.engineTargets.empty());

    plug->OpenWindow(nullptr);
    // A single entry with value 0.0 also shows that the earlier 127 was dropped, not kept for the
    // editor that opened later.
    controller(0);
    ASSERT_EQ(fake.engineTargets.size(), 1u);
    EXPECT_EQ(fake.engineTargets[0].first, ORVE_MIDI_CC_TARGET_CLOUD_FEEDBACK);
    EXPECT_FLOAT_EQ(fake.engineTargets[0].second, 0.0f);
}

TEST(EditorBridgeNull, FunctionsGiveTheirNeutralValuesForANullPlugin) {
    std::uint8_t buf[16] = {};
    int i = 7;
    float f = 7.0f;
    struct Case {
        const char* name;
        double got;
        double neutral;
    };
    // Unlike the table in Bridge_test.cpp, this one holds results, so the calls run while the
    // array is built and the loop merely compares. qv_debug_inject_editor_state gives 1 because 0
    // is its success code.
    const Case cases[] = {
        {"qv_debug_engine_bloom", qv_debug_engine_bloom(nullptr), -1},
        {"qv_debug_engine_delay_mix", qv_debug_engine_delay_mix(nullptr), -1},
        {"qv_debug_cloud_freeze", qv_debug_cloud_freeze(nullptr) ? 1.0 : 0.0, 0},
        {"qv_debug_cloud_head_position", qv_debug_cloud_head_position(nullptr, 0), -1},
        {"qv_debug_cloud_head_active", qv_debug_cloud_head_active(nullptr, 0) ? 1.0 : 0.0, 0},
        {"qv_debug_cloud_head_speed", qv_debug_cloud_head_speed(nullptr, 0), 0},
        {"qv_debug_cloud_stretch_heads_locked", qv_debug_cloud_stretch_heads_locked(nullptr) ? 1.0 : 0.0, 1},
        {"qv_debug_cloud_engine_mode", static_cast<double>(qv_debug_cloud_engine_mode(nullptr)), -1},
        {"qv_debug_build_class_info_chunk",
         static_cast<double>(qv_debug_build_class_info_chunk(nullptr, buf, 2, buf, 16)), -1},
        {"qv_debug_build_session_chunk",
         static_cast<double>(qv_debug_build_session_chunk(nullptr, 10, buf, 16, 0.4f)), -1},
        {"qv_debug_inject_editor_state", static_cast<double>(qv_debug_inject_editor_state(nullptr, buf, 2)),
         1},
        {"qv_is_param_host_dirty", qv_is_param_host_dirty(nullptr, 3) ? 1.0 : 0.0, 0},
        {"qv_editor_state_size", static_cast<double>(qv_editor_state_size(nullptr)), 0},
        {"qv_copy_editor_state", static_cast<double>(qv_copy_editor_state(nullptr, buf, 16)), 0},
        {"qv_debug_open_editor", qv_debug_open_editor(nullptr) ? 1.0 : 0.0, 0},
        {"qv_debug_view_controller", qv_debug_view_controller(nullptr) ? 1.0 : 0.0, 0},
        {"qv_debug_auto_gate", qv_debug_auto_gate(nullptr), 0},
        {"qv_debug_auto_accent", static_cast<double>(qv_debug_auto_accent(nullptr)), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.neutral) << c.name;
    // Setters and outs do nothing.
    qv_publish_editor_state(nullptr, buf, 2);
    qv_store_editor_state(nullptr, buf, 2);
    qv_factory_preset_apply(nullptr, 1);
    qv_debug_close_editor(nullptr);
    qv_debug_set_cloud_freeze(nullptr, 1);
    // The same float serves as four outs, so one check on f covers them all.
    qv_debug_auto_config(nullptr, &i, &f, &f, &f, &f);
    EXPECT_EQ(i, 7);
    EXPECT_EQ(f, 7.0f);

    EXPECT_STREQ(qv_product_name(), "Mirelume");
    EXPECT_STREQ(qv_product_version(), "1.4.1");
    // Searching backwards from position 0 can match at the very start alone, which makes this a
    // prefix test.
    EXPECT_EQ(std::string(qv_product_website_url()).rfind("https://", 0), 0u);
    EXPECT_NE(std::string(qv_product_copyright()).find("Brackwell"), std::string::npos);
    // The product is free software: the notice says under which licence, and claims no more.
    EXPECT_NE(std::string(qv_product_copyright()).find("Licence: GPL-3.0-or-later"), std::string::npos);
    EXPECT_EQ(std::string(qv_product_copyright()).find("All rights reserved"), std::string::npos);
    EXPECT_NE(std::string(qv_product_credits()).find("KISS FFT"), std::string::npos);
}

TEST(EditorCalls, WithNothingRegisteredOrNullArgumentsGiveTheirNeutralValues) {
    // Clears the registration first, so the calls below meet an empty hook whatever ran before.
    qv::registerEditorServices(nullptr);
    std::uint8_t buf[4] = {1, 2, 3, 4};
    int mode = 9;
    // Its address serves as a non-null controller or plug-in pointer, so the neutral results come
    // from the missing registration and not from a null check on that argument.
    int dummy = 0;
    EXPECT_EQ(QvEditorOpen(nullptr, &dummy, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(QvEditorView(&dummy), nullptr);
    EXPECT_EQ(QvEditorPullState(&dummy, buf, 4), -1);
    EXPECT_EQ(QvEditorDebugDroneLevel(&dummy), -1.0f);
    EXPECT_EQ(QvPushModSlotsFromState(nullptr, 48000, 64, buf, 4), -1);
    EXPECT_FALSE(QvPushPatchFromState(nullptr, 48000, 64, buf, 4, &mode, &mode, &mode));
    EXPECT_EQ(QvResolveFactoryPatch(buf, 4, buf, 4, false, 120, buf, 4), -1);
    EXPECT_EQ(QvDesktopInitPatch(buf, 4), -1);
    EXPECT_EQ(QvApplyFactoryBaseline(buf, 4, buf, 4), -1);
    QvEditorClose(&dummy);
    QvEditorReseedFromState(&dummy);
    QvEditorMidiCcEngineTarget(&dummy, 1, 0.5f);
    QvEditorDebugSetDroneLevel(&dummy, 0.5f);

    // Constructing the fake registers it, so from here on a neutral result has to come from the
    // arguments or from the fake's answer.
    FakeEditorServices fake;
    OrvaneEngine* engine = orve_create(64, 48000);
    // Registered, but a required argument is null.
    EXPECT_EQ(QvEditorOpen(nullptr, nullptr, engine, nullptr, nullptr), nullptr);
    EXPECT_FALSE(QvPushPatchFromState(engine, 48000, 64, nullptr, 4, &mode, &mode, &mode));
    EXPECT_FALSE(QvPushPatchFromState(engine, 48000, 64, buf, 0, &mode, &mode, &mode));
    // The calls with null or empty arguments were turned away before they reached the registered
    // services, so the fake saw none of them.
    EXPECT_TRUE(fake.opens.empty());
    EXPECT_TRUE(fake.pushes.empty());
    // A failing push leaves the caller's outs untouched, whatever the editor wrote.
    fake.pushSucceeds = false;
    // The two null outs are accepted, and mode keeps the 9 it was given at the top of the test.
    EXPECT_FALSE(QvPushPatchFromState(engine, 48000, 64, buf, 4, &mode, nullptr, nullptr));
    EXPECT_EQ(mode, 9);
    // A document result is copied only when it fits.
    fake.initialPatch = bytes("patch");
    // The patch is 5 bytes long: a 4-byte buffer gives -1, while the 8-byte one below takes it and
    // the length 5 is returned.
    EXPECT_EQ(QvDesktopInitPatch(buf, 4), -1);
    std::uint8_t big[8] = {};
    EXPECT_EQ(QvDesktopInitPatch(big, 8), 5);
    // The engine was created directly, without a plug-in to own it, so the test has to free it.
    orve_destroy(engine);
}

} // namespace
