// Host changes coming back: into the patch without a re-emit, the panels' re-read, the reseed
// after a host state restore, and the editor document's size rule.
#include "FacadeFixture.h"

#include <thread>

namespace {

using MirelumeTest::FacadeTest;
using OrvaneKit::OrvanePresetParams;

// Feeds changes in from the host side and checks that they reach the patch without being sent out
// again. A host value is first compared with the patch: within a tolerance it is the editor's own
// echo and is skipped, otherwise it enters the patch and the last routed values together, so the
// next publication finds nothing to route. The panels' re-read is signalled by the load token,
// raised once on a later turn. A state restore replaces the whole patch, and documents go out to
// the plug-in only within the size limit.
constexpr int kChord = 6;
constexpr int kCloudSize = 9;
constexpr int kReverbMixIndex = 12;
constexpr int kPredelay = 15;

// Starts with an empty host log after the first publication, so that an empty log later on means
// that nothing was sent back.
class HostTest : public FacadeTest {
protected:
    HostTest() {
        open();
        turn();
        host.clear();
    }
    // Sets a known starting value, lets it be routed, and clears that bracket so it cannot be
    // mistaken for a reply to the host.
    void setReverbMix(float v) {
        edit([v](OrvanePresetParams& p) { p.reverbMix = v; });
        turn();
        host.clear();
    }
};

// The values differ by 0.000004, within the tolerance of 0.00001. The patch keeps 0.500004 instead
// of taking the host's rounded number, and the panels are not asked to re-read.
TEST_F(HostTest, AHostValueThePatchAlreadyHoldsIsTakenAsTheEditorsOwnEcho) {
    setReverbMix(0.500004f);
    const auto token = facade->loadToken.get();
    testing::internal::CaptureStdout();
    store->hostDidChange(kReverbMixIndex, 0.50000);
    turn();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[QV-D4-ROUTE] HOST idx=12 (reverbMix) norm=0.5000 "
                                                      "\xE2\x80\x94 already in patch, skipped (own echo)\n");
    EXPECT_EQ(facade->patch().params.get().reverbMix, 0.500004f);
    EXPECT_EQ(facade->loadToken.get(), token);
}

// 0.50002 is 0.000016 away from 0.500004, just over the tolerance, so it counts as a change made
// by the host.
TEST_F(HostTest, AForeignHostValueEntersThePatchAndIsNotSentBack) {
    setReverbMix(0.500004f);
    testing::internal::CaptureStdout();
    store->hostDidChange(kReverbMixIndex, 0.50002);
    turn();
    const std::string lines = testing::internal::GetCapturedStdout();
    EXPECT_EQ(lines, "[QV-D4-ROUTE] HOST idx=12 (reverbMix) norm=0.5000 real=0.50002 -> patch, NO re-emit\n");
    EXPECT_EQ(facade->patch().params.get().reverbMix, 0.50002f);
    // This copy has to move together with the patch; if it stayed at 0.500004, the next
    // publication would see an edit and send the value back.
    EXPECT_EQ(facade->lastParams().reverbMix, 0.50002f);
    EXPECT_TRUE(host.empty()); // the publication that followed routed nothing
    EXPECT_EQ(published().reverbMix, 0.50002f);
}

// The tolerance is 1e-5 of the span, here 200 * 1e-5 = 0.002 ms. A difference of 0.0015 is skipped
// as an echo, and 0.01 is taken.
TEST_F(HostTest, OnAWideRangeTheEchoToleranceScalesWithTheSpan) {
    // 0..200 ms: a host's float rounding of the editor's 120 ms is not a foreign change.
    edit([](OrvanePresetParams& p) { p.reverbPredelayMs = 120.0f; });
    turn();
    host.clear();
    store->hostDidChange(kPredelay, (120.0 + 0.0015) / 200.0);
    turn();
    EXPECT_EQ(facade->patch().params.get().reverbPredelayMs, 120.0f);
    store->hostDidChange(kPredelay, (120.0 + 0.01) / 200.0);
    turn();
    EXPECT_NEAR(facade->patch().params.get().reverbPredelayMs, 120.01f, 1e-4f);
    // On 0..1 the tolerance stays 1e-5.
    setReverbMix(0.5f);
    store->hostDidChange(kReverbMixIndex, 0.5 + 2e-5);
    turn();
    EXPECT_EQ(facade->patch().params.get().reverbMix, 0.50002f);
}

// A plain host value and the integer the patch must hold after it.
struct ChordCase {
    double plain;
    std::int64_t expected;
};

// The expected results 3, 2 and 1 all differ, so no case can pass on the value left by the one
// before.
TEST_F(HostTest, IntegerFieldsRoundHalvesAwayFromZero) {
    for (const ChordCase c : {ChordCase{2.5, 3}, ChordCase{2.49, 2}, ChordCase{0.5, 1}}) {
        SCOPED_TRACE(c.plain);
        hostPlain(kChord, c.plain);
        EXPECT_EQ(facade->patch().params.get().resonatorChord, c.expected);
    }
}

// The first change schedules the re-read and the later ones join it, so three changes to two
// parameters raise the token by one. The second turn shows that nothing was left scheduled.
TEST_F(HostTest, HostChangesInOneTurnBumpTheLoadTokenOnce) {
    const auto token = facade->loadToken.get();
    store->hostDidChange(kReverbMixIndex, 0.1);
    store->hostDidChange(kReverbMixIndex, 0.2);
    store->hostDidChange(7, 0.3);
    EXPECT_TRUE(facade->reseedScheduled());
    turn();
    EXPECT_EQ(facade->loadToken.get(), token + 1);
    turn();
    EXPECT_EQ(facade->loadToken.get(), token + 1);
    EXPECT_TRUE(host.empty());
}

// Even a value that the echo check goes on to skip is re-asserted first, because the host's raw
// write has by then reached the engine past the clock.
TEST_F(HostTest, CloudSizeIsReassertedThroughTheClockEvenWhenUnchanged) {
    const float size = facade->patch().params.get().cloudSize;
    const double lo = port.paramMin(kCloudSize), hi = port.paramMax(kCloudSize);
    testing::internal::CaptureStdout();
    // Scales the patch's present size to 0..1, so the host reports exactly what the patch already
    // holds.
    store->hostDidChange(kCloudSize, (size - lo) / (hi - lo));
    const std::string lines = testing::internal::GetCapturedStdout();
    // rfind with position 0 tests for a prefix: the re-assert has to be the first line printed.
    EXPECT_EQ(lines.rfind("[QV-D4-ROUTE] HOST (cloudSize) -> CLOCK re-assert (undo raw applyParam)\n", 0), 0u)
        << lines;
    EXPECT_NE(lines.find("already in patch, skipped (own echo)"), std::string::npos);
}

TEST_F(HostTest, UnknownIndicesAreIgnored) {
    const auto before = facade->patch().params.get();
    store->hostDidChange(40, 0.5); // no field, not the auto-player's
    store->hostDidChange(500, 0.5);
    turn();
    EXPECT_EQ(facade->patch().params.get(), before);
}

// Target 1001 switches freeze with a threshold of 0.5, which itself counts as on. Target 1000
// writes the feedback into the patch, to be routed like an edit, and 1002 raises the token as
// well. The unknown target 999 leaves it alone.
TEST_F(HostTest, MidiTargetsDriveFreezeFeedbackAndTheReread) {
    facade->applyMidiCcEngineTarget(1001, 0.5f);
    EXPECT_TRUE(facade->freeze());
    EXPECT_TRUE(orve_get_cloud_freeze(real.h()));
    facade->applyMidiCcEngineTarget(1001, 0.49f);
    EXPECT_FALSE(facade->freeze());
    EXPECT_FALSE(orve_get_cloud_freeze(real.h()));

    const auto token = facade->loadToken.get();
    testing::internal::CaptureStdout();
    facade->applyMidiCcEngineTarget(1000, 0.33f);
    EXPECT_EQ(facade->patch().params.get().cloudFeedback, 0.33f);
    turn();
    const std::string lines = testing::internal::GetCapturedStdout();
    EXPECT_NE(lines.find("ROUTE UI-only (cloudFeedback) -> orve_set_* (no host param)"), std::string::npos);
    EXPECT_EQ(facade->loadToken.get(), token + 1);

    facade->applyMidiCcEngineTarget(1002, 1.0f);
    turn();
    EXPECT_EQ(facade->loadToken.get(), token + 2);
    facade->applyMidiCcEngineTarget(999, 1.0f);
    turn();
    EXPECT_EQ(facade->loadToken.get(), token + 2);
}

// Two sources are merged. For reverbMix the host's value moved to 0.9 after the baseline, so it
// beats the document's 0.1; bloom did not move at the host, so the document's 0.77 stands.
TEST_F(HostTest, ARestoreTakesTheDocumentButTheHostsLaterEditsWin) {
    OrvanePresetParams doc;
    doc.reverbMix = 0.1f;
    doc.bloom = 0.77f;
    doc.exciterSlotAKind = 4;
    doc.modSlots[1].type = OrvaneKit::OrvaneModSlot::Kind::euclid;
    keepDocument(doc);
    port.setHostParamValue(kReverbMixIndex, 0.9); // changed by the host after the baseline
    port.setToParticlesSend(port.plugin(), 0.6f);
    port.setPresetName("Glass Choir");
    port.clearCalls();
    orve_set_cloud_freeze(real.h(), true);
    const auto revision = facade->modRevision.get();
    const auto token = facade->loadToken.get();

    // The patch, the engine, the shadows and the freeze state are replaced inside this call; only
    // the raise of the load token waits for the turn below.
    facade->reseedFromHostRestoredState();
    const auto& p = facade->patch().params.get();
    EXPECT_EQ(p.reverbMix, 0.9f);
    EXPECT_EQ(p.bloom, 0.77f);
    // Equal copies leave the next publication nothing to route, which is why the host log stays
    // empty at the end.
    EXPECT_EQ(facade->lastParams(), p);
    EXPECT_NEAR(orve_get_bloom(real.h()), 0.77f, 1e-6f); // pushed whole into the engine
    EXPECT_EQ(port.exciterSlotAKindShadow(), 4);
    EXPECT_EQ(facade->modRevision.get(), revision + 1);
    EXPECT_EQ(facade->toParticlesSend(), 0.6f);
    EXPECT_TRUE(facade->freeze());
    EXPECT_EQ(facade->hostRestoredPresetName.get(), "Glass Choir");
    turn();
    EXPECT_EQ(facade->loadToken.get(), token + 1);
    EXPECT_TRUE(host.empty()); // nothing goes back to the host
}

// With nothing stored, the restore stops before it touches the patch or the modulation revision,
// so the user's current state is kept.
TEST_F(HostTest, WithoutADocumentARestoreChangesNothing) {
    port.storeEditorState(port.plugin(), nullptr, 0);
    const auto before = facade->patch().params.get();
    const auto revision = facade->modRevision.get();
    facade->reseedFromHostRestoredState();
    EXPECT_EQ(facade->patch().params.get(), before);
    EXPECT_EQ(facade->modRevision.get(), revision);
}

// A patch whose document is exactly `bytes` long (padded in the custom scale text).
OrvanePresetParams patchOfSize(std::size_t bytes) {
    OrvanePresetParams p;
    const std::size_t base = p.encode()->size();
    // The padding character adds one byte to the document, so the length needed is the plain
    // difference. A size below the empty document's would wrap around, as the subtraction is
    // unsigned.
    p.tuningCustomSclText.assign(bytes - base, 'x');
    EXPECT_EQ(p.encode()->size(), bytes);
    return p;
}

// The limit of 1048576 bytes is inclusive, and one byte more is refused on both paths, the
// publication and the explicit store.
TEST_F(HostTest, DocumentsUpToOneMebibyteArePublishedAndStoredLargerOnesNot) {
    facade->loadPreset(patchOfSize(1048576));
    turn();
    EXPECT_EQ(port.publishedEditorState().size(), 1048576u);
    facade->persistEditorState();
    EXPECT_EQ(port.storedEditorState().size(), 1048576u);
    EXPECT_EQ(facade->oversizedDocumentSkips(), 0);

    port.clearCalls();
    testing::internal::CaptureStderr();
    facade->loadPreset(patchOfSize(1048577));
    turn();
    facade->persistEditorState();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(port.callsTo("qv_publish_editor_state").empty());
    EXPECT_TRUE(port.callsTo("qv_store_editor_state").empty());
    EXPECT_EQ(port.publishedEditorState().size(), 1048576u); // the plug-in keeps its last good copy
    // Both skips are counted, but the message below appears just once for the two.
    EXPECT_EQ(facade->oversizedDocumentSkips(), 2);
    EXPECT_EQ(err,
              "Mirelume: editor state of 1048577 bytes exceeds 1048576 bytes; the host keeps the previous "
              "editor state\n");
}

// After detaching, edits, storing and restoring can still be called. A port call that is still
// made carries a null plug-in, and the document is not published at all.
TEST_F(HostTest, ADetachedFacadeHandsThePlugInNothing) {
    facade->detachPlugin();
    EXPECT_EQ(facade->router().plugin(), nullptr);
    port.clearCalls();
    edit([](OrvanePresetParams& p) { p.exciterSlotAKind = 3; });
    turn();
    facade->persistEditorState();
    facade->reseedFromHostRestoredState();
    for (const auto& call : port.calls()) EXPECT_EQ(call.args[0], "null") << call.text();
    EXPECT_TRUE(port.callsTo("qv_publish_editor_state").empty());
}

// The result is the number of bytes written, 0 when the buffer is too small for the document, and
// -1 on another thread, where the patch must not be read.
TEST_F(HostTest, TheLiveDocumentIsPulledOnlyOnTheMainThread) {
    std::vector<std::uint8_t> buffer(1 << 16);
    const int n = facade->pullLiveEditorStateInto(buffer.data(), static_cast<int>(buffer.size()));
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + n), *facade->patch().params.get().encode());
    EXPECT_EQ(facade->pullLiveEditorStateInto(buffer.data(), 4), 0);
    int fromWorker = 0;
    // join() has to come before the read of fromWorker; without it the two threads would race on
    // the variable.
    std::thread([&] { fromWorker = facade->pullLiveEditorStateInto(buffer.data(), 1 << 16); }).join();
    EXPECT_EQ(fromWorker, -1);
}

} // namespace

namespace {

// Converting NaN or an out-of-range double to an integer is undefined in C++, so these inputs need
// their own results: NaN gives 0, and values too large either way stop at the limits of the 64-bit
// type.
TEST(QvEngineFacadeRounding, HalvesGoAwayFromZeroAndNothingOverflows) {
    using MirelumeApp::QvEngineFacade;
    struct Case {
        double in;
        std::int64_t out;
    };
    for (const Case c : {Case{2.5, 3}, Case{2.49, 2}, Case{-2.5, -3}, Case{-0.4, 0}, Case{std::nan(""), 0},
                         Case{1e300, std::numeric_limits<std::int64_t>::max()},
                         Case{-1e300, std::numeric_limits<std::int64_t>::min()}}) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(QvEngineFacade::roundHalfAway(c.in), c.out);
    }
}

} // namespace
