// The exciter mix fader's rules: where a press puts the value, that an unchanged value writes and
// reports nothing, the double-click's default, and the geometry of fill and thumb.
#include "panels/resonator/model/ExciterMixFaderModel.h"

#include <gtest/gtest.h>

#include <unordered_set>
#include <vector>

namespace {

using namespace MirelumeApp;

// A bound value with its writes and reports counted, as the embedding panel binds it.
struct Bound {
    // Tests may set this directly to stage a starting value. That bypasses the setter, so it adds
    // neither a write nor a report.
    float value = 0.0f;
    // Counted apart from the reports, so a write without a report, or the reverse, can be told
    // from a proper change.
    int writes = 0;
    std::vector<float> changes;

    // The callbacks capture this object's address, so it must outlive the model it returns and
    // must not be moved or copied away meanwhile.
    ExciterMixFaderModel model(float defaultValue = 0.0f) {
        return ExciterMixFaderModel({[this] { return value; },
                                     [this](float v) {
                                         value = v;
                                         ++writes;
                                     },
                                     [this](float v) { changes.push_back(v); }, defaultValue,
                                     ExciterMixAxis::horizontal});
    }
};

TEST(ExciterMixFaderModel, PressesAndDrags) {
    Bound b;
    ExciterMixFaderModel m = b.model();
    EXPECT_TRUE(m.pointerAt(200, 200));
    EXPECT_EQ(b.value, 1.0f);
    EXPECT_EQ(b.changes, std::vector<float>{1.0f});
    // The same place again: nothing written, nothing reported.
    EXPECT_FALSE(m.pointerAt(200, 200));
    EXPECT_EQ(b.writes, 1);
    EXPECT_EQ(b.changes.size(), 1u);

    // Positions off either end are clamped: -50 gives 0, and 260 / 200 = 1.3 gives 1. Inside the
    // channel the value is the plain ratio, 70 / 200 = 0.35.
    EXPECT_TRUE(m.pointerAt(-50, 200));
    EXPECT_EQ(b.value, 0.0f);
    EXPECT_TRUE(m.pointerAt(260, 200));
    EXPECT_EQ(b.value, 1.0f);
    EXPECT_TRUE(m.pointerAt(70, 200));
    EXPECT_EQ(b.value, 0.35f);
    // One entry for each press that changed the value; the repeated press at 200 left none.
    EXPECT_EQ(b.changes, (std::vector<float>{1.0f, 0.0f, 1.0f, 0.35f}));
}

TEST(ExciterMixFaderModel, ValueAtAlongTheChannel) {
    struct Case {
        double position, length;
        float value;
    };
    // A channel with no length, or a negative one, gives 0 whatever the position. Dividing would
    // go wrong here: 30 / 0 is infinity and would clamp to 1.
    for (const Case& c : std::vector<Case>{{0, 200, 0.0f},
                                           {100, 200, 0.5f},
                                           {200, 200, 1.0f},
                                           {-50, 200, 0.0f},
                                           {260, 200, 1.0f},
                                           {30, 0, 0.0f},
                                           {-30, 0, 0.0f},
                                           {30, -10, 0.0f}}) {
        EXPECT_EQ(ExciterMixFaderModel::valueAt(c.position, c.length), c.value)
            << c.position << "/" << c.length;
    }
}

TEST(ExciterMixFaderModel, DoubleClickRestoresTheDefaultOnlyWhenItDiffers) {
    Bound b;
    b.value = 0.25f;
    ExciterMixFaderModel m = b.model(0.25f);
    EXPECT_FALSE(m.restoreDefault());
    EXPECT_EQ(b.writes, 0);
    EXPECT_TRUE(b.changes.empty());
    // Moved away from the default directly, so the single report below can only come from
    // restoreDefault().
    b.value = 0.8f;
    EXPECT_TRUE(m.restoreDefault());
    EXPECT_EQ(b.value, 0.25f);
    EXPECT_EQ(b.changes, std::vector<float>{0.25f});
}

TEST(ExciterMixFaderModel, Geometry) {
    struct Case {
        float value;
        double fill;
        ExciterMixSpan thumb;
    };
    // The thumb is 12 long and centred on the end of the fill, so it starts at fill − 6: 94 for a
    // fill of 100. At the ends it overhangs the channel by half its length, from -6 or up to 206.
    for (const Case& c : std::vector<Case>{{0.0f, 0, {-6, 12}},
                                           {1.0f, 200, {194, 12}},
                                           {0.5f, 100, {94, 12}},
                                           // Drawn clamped; the bound value itself is untouched.
                                           {1.4f, 200, {194, 12}},
                                           {-0.3f, 0, {-6, 12}}}) {
        EXPECT_DOUBLE_EQ(ExciterMixFaderModel::fillLength(c.value, 200), c.fill) << c.value;
        EXPECT_EQ(ExciterMixFaderModel::thumbSpan(c.value, 200), c.thumb) << c.value;
    }
    EXPECT_EQ(ExciterMixFaderModel::spacing(ExciterMixAxis::horizontal), 4);
    EXPECT_EQ(ExciterMixFaderModel::spacing(ExciterMixAxis::vertical), 3);
    EXPECT_EQ(kAllExciterMixAxes[0], ExciterMixAxis::vertical);
    EXPECT_EQ(kAllExciterMixAxes[1], ExciterMixAxis::horizontal);
    // A set drops duplicates, so a size of 2 shows that the two axes are distinct.
    EXPECT_EQ(std::unordered_set<ExciterMixAxis>(kAllExciterMixAxes.begin(), kAllExciterMixAxes.end()).size(),
              2u);
}

TEST(ExciterMixFaderModel, AccessibleValue) {
    EXPECT_EQ(ExciterMixFaderModel::accessibleLabel(), "A to B blend");
    EXPECT_EQ(ExciterMixFaderModel::accessibleValue(0.5f), "50%");
    EXPECT_EQ(ExciterMixFaderModel::accessibleValue(0.0f), "0%");
    // The spoken value is not clamped: 1.4 is announced as 140% although the fill stops at full
    // length.
    EXPECT_EQ(ExciterMixFaderModel::accessibleValue(1.4f), "140%");
}

TEST(ExciterMixFaderModel, AnOutOfRangeValueStaysUntilMoved) {
    Bound b;
    b.value = 1.4f;
    ExciterMixFaderModel m = b.model();
    // Building the model and reading from it do not pull the value into range; only a move does.
    EXPECT_EQ(m.value(), 1.4f);
    EXPECT_EQ(b.writes, 0);
    // The press at the far end yields 1.0, which differs from 1.4 and so counts as a change.
    EXPECT_TRUE(m.pointerAt(200, 200));
    EXPECT_EQ(b.value, 1.0f);
}

} // namespace
