// Edits going out: what a patch change routes, and how pointer gestures hold one host bracket per
// parameter open and close it.
#include "FacadeFixture.h"

namespace {

using MirelumeApp::DesktopControlPulse;
using MirelumeTest::FacadeTest;
using OrvaneKit::OrvanePresetParams;

// Sends edits and pointer gestures through the facade and reads the begin, send and end calls that
// reach the host. An edit changes the patch at once but is routed on a later turn. While a gesture
// scope is open, a parameter's bracket opens with its first send and stays open until the scope
// closes, which for a normal end also waits for a turn. Drags are counted by depth, scroll steps
// end through a 0.25 s debounce, and a 60 s watchdog covers a missing end.
constexpr int kBloom = 7;
constexpr int kReverbMix = 12;

// The constructor uses up the first publication, which routes nothing, so the host log of a test
// begins with its own first edit.
class GestureTest : public FacadeTest {
protected:
    GestureTest() {
        open();
        turn(); // the first publication
        relay = facade->gestureRelay();
    }
    // A knob step: the panel writes the patch, the publication routes it on the next turn.
    void step(float bloom) {
        edit([bloom](OrvanePresetParams& p) { p.bloom = bloom; });
        turn();
    }
    std::shared_ptr<MirelumeApp::DesktopControlGestureRelay> relay;
};

// Routing compares the patch with the last routed values. The current value is read first, so the
// test holds whatever the default is.
TEST_F(GestureTest, WritingTheSameValueRoutesNothing) {
    const float current = facade->patch().params.get().reverbMix;
    testing::internal::CaptureStdout();
    edit([current](OrvanePresetParams& p) { p.reverbMix = current; });
    turn();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(host.empty());
}

TEST_F(GestureTest, ANonNumberInAFloatFieldIsRoutedEveryTime) {
    // An engine-only field, so the host never sees it; the trace shows each route.
    testing::internal::CaptureStdout();
    edit([](OrvanePresetParams& p) { p.cloudFeedback = std::nanf(""); });
    turn();
    // NaN compares unequal to itself, so the second identical write still counts as a change.
    edit([](OrvanePresetParams& p) { p.cloudFeedback = std::nanf(""); });
    turn();
    const std::string lines = testing::internal::GetCapturedStdout();
    const std::string route = "ROUTE UI-only (cloudFeedback) -> orve_set_* (no host param)";
    EXPECT_NE(lines.find(route), std::string::npos);
    // The search resumes one character after the first hit and therefore succeeds only if the line
    // was printed twice.
    EXPECT_NE(lines.find(route, lines.find(route) + 1), std::string::npos) << lines;
}

// With no scope open, a send closes its own bracket straight away, so two steps give two complete
// brackets instead of one.
TEST_F(GestureTest, WithoutAGestureEachEditIsItsOwnBracket) {
    step(0.2f);
    step(0.3f);
    EXPECT_EQ(host,
              (std::vector<std::string>{"begin(7)", "send(7)", "end(7)", "begin(7)", "send(7)", "end(7)"}));
}

// Steps come 0.1 s apart, less than the 0.25 s debounce, so each pulse pushes the close further
// out. The values differ at every step, which gives ten sends inside a single bracket per
// parameter.
TEST_F(GestureTest, TenScrollStepsKeepOneScopeThatClosesAQuarterSecondAfterTheLast) {
    for (int i = 0; i < 10; ++i) {
        edit([i](OrvanePresetParams& p) {
            p.bloom = 0.1f + 0.05f * static_cast<float>(i);
            p.reverbMix = 0.2f + 0.01f * static_cast<float>(i);
        });
        // The pulse comes before the turn, so the scope is already open when this step's edit is
        // routed.
        relay->pulsed(DesktopControlPulse::scroll);
        turn();
        advance(0.1);
        EXPECT_TRUE(facade->router().gestureScopeOpen());
    }
    // 0.1 s after the last step: still open.
    EXPECT_TRUE(facade->scrollDebouncePending());
    EXPECT_EQ(count("end(7)"), 0);
    // 0.1 + 0.149 = 0.249 s since the last step, just short of the debounce; the next 0.002 s
    // passes it.
    advance(0.149);
    EXPECT_TRUE(facade->router().gestureScopeOpen());
    advance(0.002); // the debounce fires 0.25 s after the last step, the close on the next turn
    turn();
    EXPECT_FALSE(facade->router().gestureScopeOpen());
    EXPECT_EQ(count("begin(7)"), 1);
    EXPECT_EQ(count("end(7)"), 1);
    EXPECT_EQ(count("begin(12)"), 1);
    EXPECT_EQ(count("end(12)"), 1);
    EXPECT_EQ(count("send(7)"), 10);
    EXPECT_FALSE(facade->gestureWatchdogArmed());
}

// A debounce started here would close the drag's bracket 0.25 s later, with the pointer still
// down. Waiting 1.0 s shows that the scope stays open until the drag ends.
TEST_F(GestureTest, AScrollStepDuringADragStartsNoDebounce) {
    relay->began();
    step(0.2f);
    relay->pulsed(DesktopControlPulse::scroll);
    EXPECT_FALSE(facade->scrollDebouncePending());
    advance(1.0);
    EXPECT_TRUE(facade->router().gestureScopeOpen());
    relay->ended();
    turn();
    EXPECT_FALSE(facade->router().gestureScopeOpen());
    EXPECT_EQ(host, (std::vector<std::string>{"begin(7)", "send(7)", "end(7)"}));
}

// The depth goes 2, 1, 0. A turn at depth 1 must not close the scope, or the drag still running
// would lose its bracket.
TEST_F(GestureTest, OverlappingDragsCloseWithTheLastEnd) {
    relay->began();
    relay->began();
    step(0.25f);
    relay->ended();
    EXPECT_EQ(facade->dragDepth(), 1);
    turn();
    EXPECT_TRUE(facade->router().gestureScopeOpen());
    EXPECT_EQ(count("end(7)"), 0);
    relay->ended();
    EXPECT_EQ(facade->dragDepth(), 0);
    EXPECT_TRUE(facade->router().gestureScopeOpen()); // closed on the next turn
    turn();
    EXPECT_FALSE(facade->router().gestureScopeOpen());
    EXPECT_EQ(count("end(7)"), 1);
}

// The depth stops at zero. At -1, the next began() would only bring it back to 0 and its drag
// would not be counted.
TEST_F(GestureTest, AnEndWithoutABeginClosesTheScopeAndTheDepthStaysAtZero) {
    relay->pulsed(DesktopControlPulse::discrete);
    relay->ended();
    EXPECT_EQ(facade->dragDepth(), 0);
    turn();
    EXPECT_FALSE(facade->router().gestureScopeOpen());
}

// The edit is written before the pulse but is still routed inside the scope: the pulse opens the
// scope at once, while routing waits for the turn.
TEST_F(GestureTest, ADiscreteEditClosesOnTheNextTurn) {
    step(0.3f);
    host.clear();
    edit([](OrvanePresetParams& p) { p.bloom = 0.6f; });
    relay->pulsed(DesktopControlPulse::discrete);
    turn(); // routes inside the scope, then closes it
    turn();
    EXPECT_FALSE(facade->router().gestureScopeOpen());
    EXPECT_EQ(host, (std::vector<std::string>{"begin(7)", "send(7)", "end(7)"}));
}

// The pulse at 30 s moves the deadline from 60 s to 90 s. At 89.9 s the scope is still open, and
// at 90.1 s the depth is zero and the bracket has its end.
TEST_F(GestureTest, ALostEndIsClosedBySixtySecondsOfSilence) {
    testing::internal::CaptureStdout();
    relay->began();
    step(0.2f);
    advance(30.0);
    relay->pulsed(DesktopControlPulse::scroll); // re-arms the watchdog
    advance(59.9);
    EXPECT_EQ(facade->dragDepth(), 1);
    EXPECT_TRUE(facade->router().gestureScopeOpen());
    advance(0.2);
    const std::string lines = testing::internal::GetCapturedStdout();
    EXPECT_EQ(facade->dragDepth(), 0);
    EXPECT_FALSE(facade->router().gestureScopeOpen());
    EXPECT_EQ(count("end(7)"), 1);
    EXPECT_NE(lines.find("[QV-D4-ROUTE] ROUTE gesture-scope OPEN\n"), std::string::npos);
    EXPECT_NE(
        lines.find("[QV-D4-ROUTE] ROUTE gesture-scope WATCHDOG \xE2\x80\x94 forcing close after 60.0s; an "
                   "onEnded was lost\n"),
        std::string::npos)
        << lines;
}

// A host value that arrives during a gesture enters the patch at once, but the load token waits
// until the scope has closed, so the panels do not reload in the middle of a drag.
TEST_F(GestureTest, AHostEchoDuringAGestureBumpsTheLoadTokenOnceAtTheClose) {
    const auto before = facade->loadToken.get();
    relay->began();
    step(0.2f); // bloom's bracket is open
    hostPlain(kReverbMix, 0.7);
    EXPECT_EQ(facade->patch().params.get().reverbMix, 0.7f);
    turn();
    EXPECT_TRUE(facade->reseedPending());
    EXPECT_EQ(facade->loadToken.get(), before);
    relay->ended();
    turn();
    EXPECT_FALSE(facade->reseedPending());
    EXPECT_EQ(facade->loadToken.get(), before + 1);
    // The pending mark was used up by the close, so a further turn must not raise the token again.
    turn();
    EXPECT_EQ(facade->loadToken.get(), before + 1);
    // The echoed value was not sent back.
    EXPECT_EQ(count("send(12)"), 0);
}

// Unlike ended(), this closes without a turn, and it resets the depth although the drag was not
// ended.
TEST_F(GestureTest, ClosingThePointerScopeEndsEverythingAtOnce) {
    relay->began();
    relay->pulsed(DesktopControlPulse::scroll);
    step(0.2f);
    facade->closePointerGestureScope();
    EXPECT_EQ(facade->dragDepth(), 0);
    EXPECT_FALSE(facade->router().gestureScopeOpen());
    EXPECT_FALSE(facade->scrollDebouncePending());
    EXPECT_FALSE(facade->gestureWatchdogArmed());
    EXPECT_EQ(count("end(7)"), 1);
}

// Simulated gestures share the depth count: two opens need two closes, and the first close leaves
// the scope open at depth 1.
TEST_F(GestureTest, SimulatedGesturesUseNoTimers) {
    facade->simulateGestureOpen();
    facade->simulateGestureOpen();
    EXPECT_FALSE(facade->gestureWatchdogArmed());
    step(0.2f);
    facade->simulateGestureClose();
    EXPECT_TRUE(facade->router().gestureScopeOpen());
    facade->simulateGestureClose(); // depth 0: closes at once, no turn needed
    EXPECT_FALSE(facade->router().gestureScopeOpen());
    EXPECT_EQ(host, (std::vector<std::string>{"begin(7)", "send(7)", "end(7)"}));
    EXPECT_EQ(sent.back().first, kBloom);
}

} // namespace

namespace {

// The two brackets follow one another and do not nest: bloom has its end before reverbMix begins.
TEST_F(GestureTest, APatchChangeIsRoutedOnALaterTurnAndSeveralWritesAtOnce) {
    edit([](OrvanePresetParams& p) { p.bloom = 0.2f; });
    edit([](OrvanePresetParams& p) { p.reverbMix = 0.3f; });
    EXPECT_TRUE(host.empty()); // not inside the write
    turn();
    // The first delivery routes both changes; the second finds nothing left.
    EXPECT_EQ(host, (std::vector<std::string>{"begin(7)", "send(7)", "end(7)", "begin(12)", "send(12)",
                                              "end(12)"}));
}

} // namespace
