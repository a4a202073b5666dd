/*
 * Checks how a control's value is changed and reported without any widget: proposals are clamped,
 * snapped and written through the model's callbacks, scrolling nudges the value, typed text is
 * parsed as a percentage, and the context menu is assembled. A fixture plays the owner of the
 * value, with the model reading and writing it through lambdas. Log lines go to a sink that the
 * whole process shares, so the fixture installs its own and removes it again at the end. The
 * parsing test also switches the process-wide numeric locale and puts the old one back.
 */
#include "kit/model/ControlAffordanceModel.h"
#include "kit/model/DesktopControlProbe.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

namespace {

using namespace MirelumeApp;

// The lambdas and the sink capture this, so a Fixture must stay where it was built: a copy's model
// would still write to the first one's fields.
struct Fixture {
    float value = 0.5f;
    std::vector<float> changes;
    std::vector<std::string> lines;
    ControlAffordanceModel model{ControlAffordanceInputs{}};

    Fixture() {
        auto& in = model.inputs();
        in.label = "Pad";
        in.value = [this] { return value; };
        in.setValue = [this](float v) { value = v; };
        in.onChange = [this](float v) { changes.push_back(v); };
        DesktopControlProbe::sink() = [this](const std::string& l) { lines.push_back(l); };
    }
    // The sink outlives the fixture; left in place, it would append to a destroyed vector at the
    // next log line.
    ~Fixture() { DesktopControlProbe::sink() = nullptr; }
};

// Clamping to 0...1 has to deal with two kinds of non-finite input: infinity ends at 1 like any
// large value, while NaN, which compares false with everything, must become 0. Each case starts
// from a new fixture at 0.5, so the expected result can't be left over from the case before.
TEST(ControlAffordanceModel, ApplyClampsNonFiniteAndOutOfRangeProposals) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::pair<float, float>> cases = {{1.7f, 1.0f},
                                                        {-0.2f, 0.0f},
                                                        {0.0f, 0.0f},
                                                        {nan, 0.0f},
                                                        {std::numeric_limits<float>::infinity(), 1.0f}};
    for (const auto& [proposed, expected] : cases) {
        Fixture f;
        EXPECT_TRUE(f.model.apply(proposed, "menu", DesktopControlPulse::discrete, "", {}));
        EXPECT_EQ(f.value, expected) << proposed;
    }
}

TEST(ControlAffordanceModel, SnapIsAppliedAfterClampingAndNotClampedAgain) {
    Fixture f;
    // Clamping leaves 0.9 alone and the snap makes it 1.65. That the value stays above 1 shows the
    // order: a snap function must itself return values in range.
    f.model.inputs().snap = [](float v) { return v + 0.75f; };
    EXPECT_TRUE(f.model.apply(0.9f, "menu", DesktopControlPulse::discrete, "", {}));
    EXPECT_FLOAT_EQ(f.value, 1.65f);
}

TEST(ControlAffordanceModel, ScrollWithoutSinkChangesTheValueAndLogsNothing) {
    Fixture f;
    DesktopControlProbe::sink() = nullptr;
    EXPECT_TRUE(f.model.scroll({0, 1, false, false}, {}));
    // One unit of scroll moves the value by 0.02, from 0.5 to 0.52.
    EXPECT_FLOAT_EQ(f.value, 0.52f);
    EXPECT_TRUE(f.lines.empty());
}

// A typed number is divided by 100 and clamped, so 150 gives 1 and 42.5 gives 0.425. Surrounding
// blanks are allowed, but whatever else is left over after the number rejects the text, a percent
// sign included, and so do nan and inf.
TEST(ControlAffordanceModel, TypedPercentagesReadInTheCLocale) {
    struct Case {
        const char* text;
        std::optional<float> value;
    };
    const Case cases[] = {
        {"150", 1.0f},         {"-5", 0.0f},          {" 42.5 ", 0.425f},    {"\t42.5\t", 0.425f},
        {"+10", 0.1f},         {"0", 0.0f},           {"1e1", 0.1f},         {"42%", std::nullopt},
        {"", std::nullopt},    {"   ", std::nullopt}, {"abc", std::nullopt}, {"42,5", std::nullopt},
        {"nan", std::nullopt}, {"inf", std::nullopt}, {"4 2", std::nullopt},
    };
    // A user locale with a decimal comma (where the machine has one) must not change the reading.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the string that the returned pointer
    // refers to.
    const std::string saved = previous ? previous : "C";
    // Where this locale isn't installed the call returns null and changes nothing, and the cases
    // then run in the current one.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    for (const auto& c : cases) {
        const auto got = readTypedPercentage(c.text);
        ASSERT_EQ(got.has_value(), c.value.has_value()) << '"' << c.text << '"';
        if (got) {
            EXPECT_FLOAT_EQ(*got, *c.value) << c.text;
        }
    }
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(typedValueFieldText(0.5f), "50.0");
    EXPECT_EQ(typedValueFieldText(0.4251f), "42.5");
}

TEST(ControlAffordanceModel, MenuWithoutOfferHasFourItemsAndReportsThem) {
    Fixture f;
    f.model.inputs().label = "Mix";
    f.model.inputs().defaultValue = 0.65f;
    f.model.inputs().format = [](float v) {
        return std::to_string(static_cast<int>(std::lround(v * 100))) + "%";
    };
    // A target alone, without a bridge, makes no offer.
    f.model.inputs().modTarget = OrvaneKit::OrvaneModTarget::reverbMix;
    const auto menu = f.model.openMenu({});
    ASSERT_EQ(menu.items.size(), 4u);
    EXPECT_EQ(menu.title, "Mix");
    EXPECT_EQ(menu.items[0].title, "MIX  50%");
    EXPECT_FALSE(menu.items[0].enabled());
    EXPECT_TRUE(menu.items[1].separator);
    EXPECT_EQ(menu.items[2].title, "Set to Default (65%)");
    EXPECT_EQ(menu.items[3].title, "Enter Value\u2026");
    // Opening the menu logs one line. Its count of 4 includes the disabled heading and the
    // separator, not just the two entries that act.
    EXPECT_EQ(f.lines,
              (std::vector<std::string>{"CTLMENU label=Mix value=0.5000 items=4 modRows=0 modSlotRows=0"}));
}

} // namespace
