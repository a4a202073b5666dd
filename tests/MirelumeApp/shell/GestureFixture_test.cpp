// Gestures of a control carrying the kit's scroll and right-click affordances, hosted under a real
// facade by the gesture fixture: one host bracket per gesture, its end when the scope closes.
#include "TestPad.h"
#include "kit/OrvaneKnob.h"
#include "shell/GestureFixture.h"

#include <OrvaneKit/OrvaneParamSpec.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <cstdio>
#include <string>
#include <vector>

namespace MirelumeTest {
namespace {

using MirelumeApp::QvParamField;

// Drives pointer gestures at a pad and a knob hosted by the gesture fixture, then reads back the
// fixture's log of host calls to check how edits are bracketed. The helpers build a control whose
// writes go through the fixture's field, and format or count send entries as the log spells them.
// A test then makes its gesture, advances the fixture's clock, and checks that begin, the sends
// and end stand in the right number and, in two tests, the right order. The clock is moved by
// hand, so a bracket that ends late shows up as a missing end entry at a known time.
std::string send12(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "send(12, %.4f)", v);
    return text;
}

// A pad bound to the fixture's field, writing it as a panel does.
TestPad* boundPad(GestureFixture& fixture) {
    TestPad::Options options;
    options.label = "Reverb Mix";
    options.value = fixture.value();
    options.defaultValue = 0.25f;
    options.onChange = [&fixture](float v) { fixture.write(v); };
    auto* pad = new TestPad(options);
    fixture.host(pad);
    return pad;
}

TEST(GestureFixture, TenWheelStepsMakeOneBracketThatEndsAQuarterSecondAfterTheLast) {
    // The start at 0.5 leaves room for ten steps of 0.02 upwards, so none of the expected values
    // runs into the top of the range.
    GestureFixture fixture({.field = QvParamField::reverbMix, .start = 0.5f, .defaultOverrides = {}});
    boundPad(fixture);
    EXPECT_TRUE(fixture.log().empty()) << "the starting value routes nothing";

    for (int step = 0; step < 10; ++step) {
        // The steps lie 0.1 s apart, well inside the quarter second that ends the gesture, so each
        // one has to prolong the bracket. Ten steps span 0.9 s, which a timer counted from the
        // first step would not survive.
        if (step > 0) fixture.advance(0.1);
        fixture.wheelLines(1.0);
    }
    const double lastStep = fixture.now();
    fixture.advance(0.249);
    EXPECT_EQ(fixture.count("end(12)"), 0) << "not before 250 ms";
    // Together with the 0.249 s above this makes 0.251 s since the last step, so the two checks
    // catch the end between 249 and 251 ms.
    fixture.advance(0.002);

    std::vector<std::string> expected{"[QV-D4-ROUTE] ROUTE gesture-scope OPEN", "begin(12)"};
    const auto& log = fixture.log();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(fixture.count("[QV-D4-ROUTE] ROUTE gesture-scope OPEN"), 1);
    EXPECT_EQ(fixture.count("[QV-D4-ROUTE] ROUTE gesture-scope CLOSE"), 1);
    EXPECT_EQ(fixture.count("begin(12)"), 1);
    EXPECT_EQ(fixture.count("end(12)"), 1);
    std::vector<std::string> sends;
    for (const auto& entry : log)
        if (entry.rfind("send(", 0) == 0) sends.push_back(entry);
    // A wrong count stops the test here, because the lines below index ten entries and call
    // front() and back() on the vector.
    ASSERT_EQ(sends.size(), 10u);
    // Step 0 gives 0.5200 and step 9 gives 0.7000. The comparison is on text with four decimals,
    // so float noise below that does not matter.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(sends[static_cast<std::size_t>(i)], send12(0.52 + 0.02 * i)) << i;
    // Order: the scope opens before the bracket; the end comes with the scope's close.
    const auto at = [&](const std::string& e) { return std::find(log.begin(), log.end(), e) - log.begin(); };
    // An entry that is missing gets the index log.size(), which would let it pass as the later one
    // of a pair. The counts checked above rule that out.
    EXPECT_LT(at("[QV-D4-ROUTE] ROUTE gesture-scope OPEN"), at("begin(12)"));
    EXPECT_LT(at("begin(12)"), at(sends.front()));
    EXPECT_LT(at(sends.back()), at("end(12)"));
    EXPECT_EQ(fixture.hostCallTimes().back().first, "end(12)");
    EXPECT_NEAR(fixture.hostCallTimes().back().second - lastStep, 0.25, 1e-6);
    // Every send reached the engine's parameter as the plug-in applies it.
    EXPECT_NEAR(fixture.port().paramValue(12), 0.7, 1e-6);
}

TEST(GestureFixture, SetToDefaultFromTheMenuIsOneBracket) {
    GestureFixture fixture({.field = QvParamField::reverbMix, .start = 0.5f, .defaultOverrides = {}});
    TestPad* pad = boundPad(fixture);
    fixture.rightClick();
    // The label carries the pad's default as a percentage, so 0.25f in boundPad and 25% here have
    // to change together.
    ASSERT_TRUE(fixture.chooseMenuItem(QStringLiteral("Set to Default (25%)")));
    // Half a second is twice the quarter second a wheel gesture waits, so a bracket that closes
    // late would still have closed by now.
    fixture.advance(0.5);
    EXPECT_FLOAT_EQ(pad->value, 0.25f);
    EXPECT_EQ(fixture.count("begin(12)"), 1);
    EXPECT_EQ(fixture.count(send12(0.25)), 1);
    EXPECT_EQ(fixture.count("end(12)"), 1);
    int sends = 0;
    for (const auto& entry : fixture.log()) sends += entry.rfind("send(", 0) == 0;
    // With the check on send12(0.25) this means the value jumped to the default in one write, with
    // no steps on the way from 0.5.
    EXPECT_EQ(sends, 1);
}

// A knob bound to the fixture's field, writing it as a panel does.
MirelumeApp::OrvaneKnob* boundKnob(GestureFixture& fixture,
                                   std::optional<OrvaneKit::OrvaneParamAddress> address) {
    MirelumeApp::KnobInputs inputs;
    inputs.label = "Bloom";
    inputs.value = [&fixture] { return fixture.value(); };
    inputs.setValue = [&fixture](float v) { fixture.write(v); };
    // Differs on purpose from the 0.46 that the double-click test expects, so the result tells
    // which of the two defaults was used when an address is given.
    inputs.defaultValue = 0.1f;
    inputs.externalAddress = address;
    auto* knob = new MirelumeApp::OrvaneKnob(std::move(inputs));
    knob->resize(knob->sizeHint());
    fixture.host(knob);
    return knob;
}

// Counts log entries by prefix. The comma belongs to the prefix: index 1 would otherwise also
// match "send(12, 0.5200)".
int sendsTo(GestureFixture& fixture, int index) {
    int n = 0;
    for (const auto& entry : fixture.log()) n += entry.rfind("send(" + std::to_string(index) + ",", 0) == 0;
    return n;
}

TEST(GestureFixture, AKnobDragOpensItsBracketAtTheFirstMoveAndEndsItAfterTheRelease) {
    GestureFixture fixture({.field = QvParamField::bloom, .start = 0.3f, .defaultOverrides = {}});
    MirelumeApp::OrvaneKnob* knob = boundKnob(fixture, std::nullopt);
    const QPointF centre = knob->dialCentre();
    fixture.press(centre);
    EXPECT_EQ(fixture.count("begin(7)"), 0) << "a press alone is no edit";

    std::vector<float> values;
    for (int step = 1; step <= 5; ++step) {
        fixture.advance(0.02);
        // Screen y grows downwards, so subtracting 6, 12 and so on up to 30 moves the pointer up,
        // which raises the value.
        fixture.move(centre - QPointF(0, 6.0 * step));
        values.push_back(fixture.fieldValue());
        if (step == 1) {
            EXPECT_EQ(fixture.count("begin(7)"), 1);
        }
    }
    // Repeated neighbours collapse to one, since a move that leaves the value as it was is not
    // expected to send. What remains is the number of sends checked below.
    values.erase(std::unique(values.begin(), values.end()), values.end());
    EXPECT_EQ(fixture.count("end(7)"), 0) << "not while the finger is down";
    // The same point as the fifth move, 5 × 6 = 30 above the centre, so letting go adds no
    // movement and no further send.
    fixture.release(centre - QPointF(0, 30));
    // Far shorter than the quarter second of the wheel, so the end has to come from the release
    // and not from that wait.
    fixture.advance(0.01);

    EXPECT_EQ(fixture.count("begin(7)"), 1);
    EXPECT_EQ(fixture.count("end(7)"), 1);
    EXPECT_EQ(sendsTo(fixture, 7), static_cast<int>(values.size()));
    EXPECT_GT(fixture.fieldValue(), 0.3f);
    EXPECT_EQ(fixture.hostCallTimes().back().first, "end(7)");
    // Reads the engine's own value, which shows that the sends arrived there and did not stop at
    // the field.
    EXPECT_NEAR(orve_get_bloom(fixture.real().h()), fixture.fieldValue(), 1e-6);
}

TEST(GestureFixture, DoubleClickOnAHostKnobResetsToTheHostDefaultInsideOneBracket) {
    GestureFixture fixture({.field = QvParamField::bloom, .start = 0.3f, .defaultOverrides = {}});
    MirelumeApp::OrvaneKnob* knob = boundKnob(fixture, OrvaneKit::OrvaneParamAddress::bloom);
    fixture.doubleClick(knob->dialCentre());
    fixture.advance(1.0); // the spring settles

    EXPECT_EQ(fixture.count("begin(7)"), 1);
    EXPECT_EQ(fixture.count("end(7)"), 1);
    EXPECT_EQ(fixture.count("send(7, 0.4600)"), 1);
    const auto& log = fixture.log();
    const auto begin = std::find(log.begin(), log.end(), "begin(7)");
    const auto end = std::find(log.begin(), log.end(), "end(7)");
    const auto reset = std::find(log.begin(), log.end(), "send(7, 0.4600)");
    // The counts above prove that all three entries exist, so none of these iterators is log.end()
    // and the comparison speaks about real positions.
    EXPECT_TRUE(begin < reset && reset < end);
    EXPECT_FLOAT_EQ(fixture.fieldValue(), 0.46f);
}

} // namespace
} // namespace MirelumeTest
