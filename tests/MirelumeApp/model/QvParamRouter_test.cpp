// The parameter router against a real engine and the fake plug-in: host brackets with the scope
// closed and open, closing a scope, host echoes, the engine fields and shadows, and every trace
// line byte for byte.
#include "model/FakePluginPort.h"
#include "model/QvParamRouter.h"
#include "model/RealEngine.h"
#include "model/RouterFixture.h"

#include "OrvaneKit/OrvanePatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using MirelumeApp::QvParamField;
using MirelumeApp::QvParamRouter;
using MirelumeApp::QvRoutedValue;
using MirelumeApp::QvRouteLog;
using MirelumeTest::printedLines;
using F = QvParamField;
using Lines = std::vector<std::string>;

// Each test routes values through one router and checks two records: the calls that reached the
// host store and the trace lines captured from the output. The router is built on the engine,
// store, plug-in and patch beside it, so those members have to stay declared above it: members are
// initialised in declaration order and destroyed in reverse.
class QvParamRouterTest : public ::testing::Test {
protected:
    // Normalises on the plug-in table's ranges, as the facade does with the host's.
    QvParamRouter::Normalize normalize = [this](int index, float value) {
        // Runs when a value is routed, not when the fixture is built, so it may use the plug-in
        // although that member is declared further down.
        const auto i = static_cast<unsigned>(index);
        return MirelumeApp::normalizeOnRange(value, plugin.paramMin(i), plugin.paramMax(i));
    };

    MirelumeTest::RealEngine real;
    OrvaneKit::OrvanePatch patch;
    MirelumeTest::RecordingStore host;
    MirelumeTest::FakePluginPort plugin;
    QvParamRouter router{host.store, real.engine, normalize, plugin, plugin.plugin(), patch};
    // Keeps the trace on while a test runs; without it the captured line lists would be empty.
    MirelumeTest::RouteLogOn logOn;

    // Routes one value and returns the trace lines it printed. The value goes in next to the
    // patch's current parameters and is not written into the patch here, so a test that needs the
    // two to agree edits the patch first.
    Lines route(QvParamField field, QvRoutedValue value) {
        return printedLines([&] { router.route(field, value, patch.params.get()); });
    }
    Lines close() {
        return printedLines([&] { router.closeGestureScope(); });
    }
};

// With no scope open, a single route is a complete gesture: begin, send, end, and index 12 is no
// longer active afterwards.
TEST_F(QvParamRouterTest, ScopeClosedBracketsEachRoute) {
    const Lines lines = route(F::reverbMix, QvRoutedValue::ofFloat(0.5f));
    EXPECT_EQ(host.events, (Lines{"begin(12)", "send(12, 0.5)", "end(12)"}));
    // A single true means that there was one send and that the store already counted the gesture
    // as active at that moment.
    EXPECT_EQ(host.activeDuringSend, std::vector<bool>{true});
    EXPECT_FALSE(host.store.isActive(12));
    EXPECT_EQ(lines, (Lines{"[QV-D4-ROUTE] ROUTE Begin idx=12 (reverbMix)",
                            "[QV-D4-ROUTE] ROUTE Send  idx=12 (reverbMix) real=0.5 norm=0.5000",
                            "[QV-D4-ROUTE] ROUTE End   idx=12 (reverbMix)"}));
}

// The trace prints the value as it was given, while the host gets it normalised and clamped to
// 0..1. So 1.5 prints real=1.5 but sends 1.0, and -2 prints real=-2.0 but sends 0.0.
TEST_F(QvParamRouterTest, SendLinesShowTheRealAndNormalisedValues) {
    struct Case {
        QvParamField field;
        QvRoutedValue value;
        // Held as a double because the comparison is that fine. The bloom row expects 0.87f
        // widened to double, about 0.870000005, which EXPECT_DOUBLE_EQ tells apart from the double
        // 0.87.
        double sent;
        const char* line;
    };
    const std::vector<Case> cases{
        {F::resonatorModel, QvRoutedValue::ofInt(3), 3.0 / 11.0,
         "[QV-D4-ROUTE] ROUTE Send  idx=0 (resonatorModel) real=3.0 norm=0.2727"},
        {F::reverbPredelayMs, QvRoutedValue::ofFloat(120.0f), 0.6,
         "[QV-D4-ROUTE] ROUTE Send  idx=15 (reverbPredelayMs) real=120.0 norm=0.6000"},
        {F::bloom, QvRoutedValue::ofFloat(0.87f), 0.87f,
         "[QV-D4-ROUTE] ROUTE Send  idx=7 (bloom) real=0.87 norm=0.8700"},
        {F::delaySync, QvRoutedValue::ofFloat(1.0f), 1.0,
         "[QV-D4-ROUTE] ROUTE Send  idx=24 (delaySync) real=1.0 norm=1.0000"},
        {F::reverbMix, QvRoutedValue::ofFloat(1.5f), 1.0, // beyond the range: clamped
         "[QV-D4-ROUTE] ROUTE Send  idx=12 (reverbMix) real=1.5 norm=1.0000"},
        {F::resonatorPolyphony, QvRoutedValue::ofInt(-2), 0.0, // polyphony 1..4
         "[QV-D4-ROUTE] ROUTE Send  idx=5 (resonatorPolyphony) real=-2.0 norm=0.0000"},
    };
    for (const Case& c : cases) {
        // The cases share one recording, so it is emptied first; otherwise the count of one send
        // below would fail from the second case on.
        host.sent.clear();
        const Lines lines = route(c.field, c.value);
        // Begin, send and end make three lines. The assertion has to stop the test here, because
        // the next check indexes into the list.
        ASSERT_EQ(lines.size(), 3u) << c.line;
        EXPECT_EQ(lines[1], c.line);
        ASSERT_EQ(host.sent.size(), 1u);
        EXPECT_DOUBLE_EQ(host.sent[0], c.sent) << c.line;
    }
}

// A range of no width has nothing to divide by, so the normalised value is defined as 0 there. The
// same holds for a reversed range such as 2..1 and for a NaN input, neither of which may reach the
// host as a non-finite number.
TEST_F(QvParamRouterTest, EmptyHostRangeSendsZero) {
    // A second router on the fixture's store, so its send lands in the same recording; it differs
    // in its normaliser, where minimum and maximum are both 0.5.
    QvParamRouter flat{
        host.store, real.engine,     [](int, float v) { return MirelumeApp::normalizeOnRange(v, 0.5, 0.5); },
        plugin,     plugin.plugin(), patch};
    flat.route(F::reverbMix, QvRoutedValue::ofFloat(0.9f), patch.params.get());
    EXPECT_EQ(host.sent, std::vector<double>{0.0});
    EXPECT_EQ(MirelumeApp::normalizeOnRange(3.0f, 2.0, 1.0), 0.0);
    EXPECT_EQ(MirelumeApp::normalizeOnRange(std::nanf(""), 0.0, 1.0), 0.0);
}

// A value the host cannot take is turned away before any bracket begins, leaving one SKIP line and
// no begin without an end. A list counts as non-scalar even with a single element, and a bool is
// not turned into 0 or 1.
TEST_F(QvParamRouterTest, ValuesThatCannotGoToTheHostAreSkipped) {
    struct Case {
        QvRoutedValue value;
        const char* line;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // The three escaped bytes are an em dash in UTF-8. A hex escape runs on for as long as hex
    // digits follow, so the space after \x94 is what ends it.
    const std::vector<Case> cases{
        {QvRoutedValue::ofBool(true), "[QV-D4-ROUTE] ROUTE SKIP idx=7 (bloom) \xE2\x80\x94 non-scalar value"},
        {QvRoutedValue::ofFloats({0.5f}),
         "[QV-D4-ROUTE] ROUTE SKIP idx=7 (bloom) \xE2\x80\x94 non-scalar value"},
        {QvRoutedValue::ofFloat(std::nanf("")),
         "[QV-D4-ROUTE] ROUTE SKIP idx=7 (bloom) \xE2\x80\x94 non-finite value"},
        {QvRoutedValue::ofFloat(-inf),
         "[QV-D4-ROUTE] ROUTE SKIP idx=7 (bloom) \xE2\x80\x94 non-finite value"},
    };
    // The first pass runs with the scope closed, the second with it open. The lines must be the
    // same, without the [gesture] mark.
    for (bool scopeOpen : {false, true}) {
        if (scopeOpen) router.openGestureScope();
        for (const Case& c : cases) EXPECT_EQ(route(F::bloom, c.value), Lines{c.line});
    }
    EXPECT_TRUE(host.events.empty());
    // The scope is still open here, so a bracket begun for a skipped value would show up in this
    // set and in the store's active gestures.
    EXPECT_TRUE(router.openBrackets().empty());
    EXPECT_TRUE(host.store.activeGestures().empty());
}

// Inside a scope the first route to an index begins its gesture, later routes to that index just
// send, and the end waits until the scope closes.
TEST_F(QvParamRouterTest, OpenScopeKeepsOneBracketPerIndexUntilClosed) {
    router.openGestureScope();
    Lines lines = route(F::bloom, QvRoutedValue::ofFloat(0.25f));
    const Lines second = route(F::bloom, QvRoutedValue::ofFloat(0.5f));
    // Both captures are joined so that the expected list shows one Begin for the two sends.
    lines.insert(lines.end(), second.begin(), second.end());
    EXPECT_EQ(host.events, (Lines{"begin(7)", "send(7, 0.25)", "send(7, 0.5)"}));
    EXPECT_EQ(lines, (Lines{"[QV-D4-ROUTE] ROUTE Begin idx=7 (bloom) [gesture]",
                            "[QV-D4-ROUTE] ROUTE Send  idx=7 (bloom) real=0.25 norm=0.2500",
                            "[QV-D4-ROUTE] ROUTE Send  idx=7 (bloom) real=0.5 norm=0.5000"}));
    // Still active after two sends: the bracket belongs to the scope, not to a single route.
    EXPECT_TRUE(host.store.isActive(7));

    EXPECT_EQ(close(), (Lines{"[QV-D4-ROUTE] ROUTE End   idx=7 (bloom) [gesture]",
                              "[QV-D4-ROUTE] ROUTE gesture-scope CLOSE"}));
    EXPECT_EQ(host.events.back(), "end(7)");
    EXPECT_FALSE(router.gestureScopeOpen());
    EXPECT_TRUE(router.openBrackets().empty());
    EXPECT_TRUE(host.store.activeGestures().empty());
}

// The routes go to 21, 7 and 12 in that order, yet the ends come as 7, 12, 21. The open brackets
// are kept in a sorted set, so the order of closing does not depend on the order of touching.
TEST_F(QvParamRouterTest, ClosingEndsBracketsInAscendingOrder) {
    router.openGestureScope();
    for (QvParamField f : {F::delayMix, F::bloom, F::reverbMix}) route(f, QvRoutedValue::ofFloat(0.3f));
    EXPECT_EQ(router.openBrackets(), (std::set<int>{7, 12, 21}));
    // Drops the recorded begins and sends, leaving just what the close adds.
    host.events.clear();
    const Lines lines = close();
    EXPECT_EQ(host.events, (Lines{"end(7)", "end(12)", "end(21)"}));
    EXPECT_EQ(lines, (Lines{"[QV-D4-ROUTE] ROUTE End   idx=7 (bloom) [gesture]",
                            "[QV-D4-ROUTE] ROUTE End   idx=12 (reverbMix) [gesture]",
                            "[QV-D4-ROUTE] ROUTE End   idx=21 (delayMix) [gesture]",
                            "[QV-D4-ROUTE] ROUTE gesture-scope CLOSE"}));
}

// Closing is harmless without an open scope: it prints nothing and calls nothing on the host.
TEST_F(QvParamRouterTest, ClosingWithNothingOpenIsSilent) {
    EXPECT_TRUE(close().empty());
    EXPECT_TRUE(host.events.empty());
    // An open scope without brackets still closes, with only the scope line.
    router.openGestureScope();
    EXPECT_EQ(close(), Lines{"[QV-D4-ROUTE] ROUTE gesture-scope CLOSE"});
    // The close before has already ended the scope, so a second one is as silent as the first line
    // of this test.
    EXPECT_TRUE(close().empty());
}

// While the bracket for index 12 is open, a host change for 12 does not reach the hook. The hold
// is per index and ends with the bracket, so the same change gets through after the close.
TEST_F(QvParamRouterTest, HostEchoOfAnOpenBracketIsDropped) {
    router.openGestureScope();
    route(F::reverbMix, QvRoutedValue::ofFloat(0.5f));
    host.store.hostDidChange(12, 0.3);
    host.store.hostDidChange(13, 0.3); // another index is not held back
    EXPECT_EQ(host.hostChanges, (std::vector<std::pair<int, double>>{{13, 0.3}}));
    close();
    host.hostChanges.clear();
    host.store.hostDidChange(12, 0.3);
    EXPECT_EQ(host.hostChanges, (std::vector<std::pair<int, double>>{{12, 0.3}}));
}

// Finite values are clamped, 1.7 to 1.0 and -3.0 to 0.0, but infinities are dropped like NaN and
// not clamped to an end of the range. Three of the six values therefore arrive.
TEST_F(QvParamRouterTest, HostValuesAreClampedAndNonFiniteOnesDropped) {
    const double inf = std::numeric_limits<double>::infinity();
    for (double v : {1.7, -3.0, std::nan(""), inf, -inf, 0.25}) host.store.hostDidChange(12, v);
    EXPECT_EQ(host.hostChanges, (std::vector<std::pair<int, double>>{{12, 1.0}, {12, 0.0}, {12, 0.25}}));
    // Without a hook nothing happens.
    MirelumeApp::QvParamStore bare;
    bare.hostDidChange(12, 0.5);
}

// A store without host closures still keeps track of its gestures: index 7 becomes active on the
// route and inactive on the close, though there is nobody to call.
TEST_F(QvParamRouterTest, MissingClosuresAreSkipped) {
    MirelumeApp::QvParamStore bare;
    QvParamRouter quiet{bare, real.engine, normalize, plugin, plugin.plugin(), patch};
    quiet.openGestureScope();
    quiet.route(F::bloom, QvRoutedValue::ofFloat(0.5f), patch.params.get());
    EXPECT_TRUE(bare.isActive(7));
    quiet.closeGestureScope();
    EXPECT_FALSE(bare.isActive(7));
}

// These fields have no host parameter. Their values go to the engine's setters, and some print a
// second line: the buffer length for a clock re-sweep, the exciter fields for the copy kept as a
// shadow in the plug-in.
TEST_F(QvParamRouterTest, EngineFieldsGoToTheEngineWithShadowsAndResweeps) {
    // The router gets the patch's parameters along with each value, so the patch is first set to
    // the numbers routed below.
    patch.edit([](auto& p) {
        p.bufferLengthSeconds = 3.5f;
        p.exciterSlotAKind = 5;
        p.exciterSlotBKind = 9;
        p.exciterMode = 12;
    });
    EXPECT_EQ(route(F::bufferLengthSeconds, QvRoutedValue::ofFloat(3.5f)),
              (Lines{"[QV-D4-ROUTE] ROUTE UI-only (bufferLengthSeconds) -> orve_set_* (no host param)",
                     "[QV-D4-ROUTE] ROUTE UI-only (bufferLengthSeconds) -> CLOCK re-sweep"}));
    real.render(4);
    EXPECT_FLOAT_EQ(orve_get_buffer_length_seconds(real.h()), 3.5f);

    EXPECT_EQ(route(F::exciterSlotAKind, QvRoutedValue::ofInt(5)),
              (Lines{"[QV-D4-ROUTE] ROUTE UI-only (exciterSlotAKind) -> orve_set_* (no host param)",
                     "[QV-D4-ROUTE] ROUTE UI-only (exciterSlotAKind) -> shadow=5"}));
    // Entry 0 is the setter line, checked in full for slot A above; entry 1 is the shadow line.
    EXPECT_EQ(route(F::exciterSlotBKind, QvRoutedValue::ofInt(9))[1],
              "[QV-D4-ROUTE] ROUTE UI-only (exciterSlotBKind) -> shadow=9");
    // The shadow keeps the stored number, even one that names no mode.
    EXPECT_EQ(route(F::exciterMode, QvRoutedValue::ofInt(12))[1],
              "[QV-D4-ROUTE] ROUTE UI-only (exciterMode) -> shadow=12");
    // Reads the shadows back from the plug-in, since the trace alone would not show that the
    // numbers arrived there.
    EXPECT_EQ(plugin.exciterSlotAKindShadow(), 5);
    EXPECT_EQ(plugin.exciterSlotBKindShadow(), 9);
    EXPECT_EQ(plugin.exciterModeShadow(), 12);
    // This field has neither a shadow nor a re-sweep, hence one line.
    EXPECT_EQ(route(F::droneLevel, QvRoutedValue::ofFloat(0.5f)),
              Lines{"[QV-D4-ROUTE] ROUTE UI-only (droneLevel) -> orve_set_* (no host param)"});
    EXPECT_TRUE(host.events.empty());
}

// Detaching does not suppress the shadow call. It is still made through the port, now with a null
// plug-in, and the shadow the port holds stays at 0 instead of taking the 5.
TEST_F(QvParamRouterTest, DetachedPluginGetsNullShadowCalls) {
    router.setPlugin(nullptr);
    patch.edit([](auto& p) { p.exciterSlotAKind = 5; });
    route(F::exciterSlotAKind, QvRoutedValue::ofInt(5));
    EXPECT_EQ(plugin.callTexts(), Lines{"qv_set_exciter_slot_a_kind_shadow(null, 5)"});
    EXPECT_EQ(plugin.exciterSlotAKindShadow(), 0);
}

// The switch governs printing alone. The four silent steps cover a send, a skip, an engine field
// and the closing of the scope, and the host still sees the full bracket around bloom.
TEST_F(QvParamRouterTest, NothingIsPrintedWithTheTraceOff) {
    // Overrides the fixture's switch inside this test; as a local it is destroyed before the
    // fixture's own.
    MirelumeTest::RouteLogOn off(false);
    router.openGestureScope();
    EXPECT_TRUE(route(F::bloom, QvRoutedValue::ofFloat(0.5f)).empty());
    EXPECT_TRUE(route(F::bloom, QvRoutedValue::ofBool(true)).empty());
    EXPECT_TRUE(route(F::tempoBpm, QvRoutedValue::ofFloat(90.0f)).empty());
    EXPECT_TRUE(close().empty());
    EXPECT_EQ(host.events, (Lines{"begin(7)", "send(7, 0.5)", "end(7)"}));
}

// The text is the shortest decimal that reads back to the same float, so 0.1f gives 0.1 and a
// third needs 0.33333334. Whole numbers get a trailing .0, and 16777216 is written out without an
// exponent.
TEST(QvRouteLog, RealValuesInShortestFormWithWholeNumbersMarked) {
    const std::vector<std::pair<float, const char*>> cases{{0.5f, "0.5"},
                                                           {0.87f, "0.87"},
                                                           {120.0f, "120.0"},
                                                           {3.0f, "3.0"},
                                                           {0.0f, "0.0"},
                                                           {-2.0f, "-2.0"},
                                                           {0.1f, "0.1"},
                                                           {1.0f / 3.0f, "0.33333334"},
                                                           {16777216.0f, "16777216.0"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(QvRouteLog::realText(value), text);
    // Every printed value reads back to the same float.
    for (float v : {0.1f, 0.2f, 1e-7f, 123456.78f, 0.300009f})
        EXPECT_EQ(std::stof(QvRouteLog::realText(v)), v);
    // Normalised values have four fixed decimals instead: 0.272727... becomes 0.2727 and 0.6 is
    // padded to 0.6000.
    EXPECT_EQ(QvRouteLog::normText(3.0 / 11.0), "0.2727");
    EXPECT_EQ(QvRouteLog::normText(0.6), "0.6000");
}

// The comparison is with the exact text, not a number, so a leading zero or a stray space leaves
// the trace off.
TEST(QvRouteLog, OnlyExactlyOneSwitchesTheTraceOn) {
    EXPECT_TRUE(QvRouteLog::switchedOnBy("1"));
    for (const char* value : {"true", "01", "1 ", " 1", "", "0", "yes"})
        EXPECT_FALSE(QvRouteLog::switchedOnBy(value)) << '"' << value << '"';
    // Null is what getenv returns for a variable that is not set, so it has to be accepted and
    // mean off.
    EXPECT_FALSE(QvRouteLog::switchedOnBy(nullptr));
}

} // namespace
