// The skin selection: what it keeps, and the soak that walks the host's skins on the main queue.
#include <gtest/gtest.h>

#include "model/QvSkinSelection.h"
#include "model/QvVizHostSkins.h"

#include <foundation/MainQueue.h>

#include <memory>
#include <string>
#include <vector>

using namespace MirelumeApp;
using OrvaneKit::VisualizerSkinID;
using S = VisualizerSkinID;

// Text that cannot be read falls back to 0 switches and an interval of 1.0. A negative count is
// passed on as it is, so whoever starts a soak has to check that the count is above zero.
TEST(QvSoakRequest, ReadsSwitchesAndBoundsTheInterval) {
    struct Case {
        QvEnvironment env;
        std::int64_t switches;
        double interval;
    };
    // A leading plus is accepted, but a space or a second sign is not, and a count too large for
    // 64 bits becomes 0, not the largest number. For the interval, positive finite values are
    // bounded to 0.05..86400, so 1e-9 is raised to 0.05, while 0, negative, infinite and NaN
    // values are replaced by 1.0.
    const std::vector<Case> cases{
        {{}, 0, 1.0},
        {{{"QV_VIZ_SOAK", "3"}, {"QV_VIZ_SOAK_INTERVAL", "0.25"}}, 3, 0.25},
        {{{"QV_VIZ_SOAK", "+7"}}, 7, 1.0},
        {{{"QV_VIZ_SOAK", "-2"}}, -2, 1.0},
        {{{"QV_VIZ_SOAK", "x"}, {"QV_VIZ_SOAK_INTERVAL", "x"}}, 0, 1.0},
        {{{"QV_VIZ_SOAK", ""}, {"QV_VIZ_SOAK_INTERVAL", ""}}, 0, 1.0},
        {{{"QV_VIZ_SOAK", " 3"}}, 0, 1.0},
        {{{"QV_VIZ_SOAK", "+-3"}}, 0, 1.0},
        {{{"QV_VIZ_SOAK", "99999999999999999999"}}, 0, 1.0},
        {{{"QV_VIZ_SOAK_INTERVAL", "0"}}, 0, 1.0},
        {{{"QV_VIZ_SOAK_INTERVAL", "-1"}}, 0, 1.0},
        {{{"QV_VIZ_SOAK_INTERVAL", "inf"}}, 0, 1.0},
        {{{"QV_VIZ_SOAK_INTERVAL", "nan"}}, 0, 1.0},
        {{{"QV_VIZ_SOAK_INTERVAL", "1e-9"}}, 0, 0.05},
        {{{"QV_VIZ_SOAK_INTERVAL", "1e300"}}, 0, 86400.0},
        {{{"QV_VIZ_SOAK_INTERVAL", "2.5e0"}}, 0, 2.5},
    };
    for (const Case& c : cases) {
        const auto request = QvSoakRequest::fromEnvironment(c.env);
        const auto label = c.env.empty() ? std::string("(none)") : c.env.begin()->second;
        EXPECT_EQ(request.switches, c.switches) << label;
        EXPECT_DOUBLE_EQ(request.interval, c.interval) << label;
    }
}

// The driver moves time by hand, so a soak of several seconds runs at once and the tests decide
// which firings happen. Each selection is built from setup(), which turns an environment into a
// soak request and ties it to the fixture's preferences and skin list.
class SkinSoakTest : public ::testing::Test {
protected:
    foundation::ManualDriver driver;
    std::shared_ptr<foundation::PreferenceSuite> prefs = foundation::PreferenceSuite::inMemory("soak");
    std::vector<S> soakSkins = QvSkinSelection::soakSkinsOf(QvVizHostSkins::selectableSkins());
    bool scripted = false;

    // The default claim is made anew on each call, so selections in one test do not block each
    // other unless they are given the same flag.
    QvSkinSelection::Setup setup(QvEnvironment env,
                                 std::shared_ptr<bool> claim = std::make_shared<bool>(false)) {
        // The lambda reads the member when it is asked, so a test can set scripted after the
        // selection has been built.
        return QvSkinSelection::Setup{prefs, QvSoakRequest::fromEnvironment(env), std::move(claim),
                                      [this] { return scripted; }, soakSkins};
    }
};

// The host's 48 skins less signalBench and vocalTract leave 46.
TEST_F(SkinSoakTest, SoakSkinsAreTheHostsWithoutTheOwnViews) {
    ASSERT_EQ(soakSkins.size(), 46u);
    EXPECT_EQ(soakSkins.front(), S::cloud);
    EXPECT_EQ(soakSkins.back(), S::wordFlipperPaper);
}

TEST_F(SkinSoakTest, NoUsableRequestCreatesNoTimer) {
    for (const char* value : {"0", "-2", "x", ""}) {
        auto claim = std::make_shared<bool>(false);
        QvSkinSelection selection(S::cloud, setup({{"QV_VIZ_SOAK", value}}, claim));
        selection.startSoakIfRequested();
        EXPECT_FALSE(selection.hasTimer()) << value;
        EXPECT_FALSE(selection.isSoaking()) << value;
        // An unusable request must leave the claim free, or it would use up the one soak that the
        // claim allows.
        EXPECT_FALSE(*claim) << value;
    }
    QvSkinSelection absent(S::cloud, setup({}));
    absent.startSoakIfRequested();
    EXPECT_FALSE(absent.hasTimer());
}

// At the default interval the switches come after 1, 2 and 3 seconds. The firing at 4 seconds
// finds none left and takes the timer down, so the timer outlives the last switch by one interval.
TEST_F(SkinSoakTest, ThreeSwitchesFromPositionFiveShowSixSevenEightThenStop) {
    QvSkinSelection selection(soakSkins[5], setup({{"QV_VIZ_SOAK", "3"}}));
    std::vector<S> shown;
    auto sub = selection.skin.subscribe([&shown](const S& s) { shown.push_back(s); }, {.dropFirst = 1});
    selection.startSoakIfRequested();
    EXPECT_TRUE(selection.isSoaking());
    driver.advance(3.0);
    EXPECT_EQ(shown, (std::vector<S>{soakSkins[6], soakSkins[7], soakSkins[8]}));
    EXPECT_TRUE(selection.hasTimer()) << "the fourth firing ends the soak";
    driver.advance(1.0);
    EXPECT_FALSE(selection.hasTimer());
    EXPECT_FALSE(selection.isSoaking());
    EXPECT_FALSE(prefs->contains(QvSkinSelection::kSkinKey)) << "a soak keeps nothing";
    // Further time changes nothing, which shows that the timer is really gone.
    driver.advance(5.0);
    EXPECT_EQ(shown.size(), 3u);

    selection.skin.set(S::frost); // after the soak a choice is kept again
    EXPECT_EQ(prefs->string(QvSkinSelection::kSkinKey), "frost");
}

// A skin that is not in the list counts as position 0, so the first switch shows position 1. From
// the last position, 45, the walk goes to 0 and then to 1.
TEST_F(SkinSoakTest, ASkinOutsideTheListStartsFromTheTopAndTheWalkWraps) {
    QvSkinSelection bench(S::signalBench, setup({{"QV_VIZ_SOAK", "1"}}));
    bench.startSoakIfRequested();
    driver.advance(1.0);
    EXPECT_EQ(bench.skin.get(), soakSkins[1]);
    // The one switch is done, but the timer would still be waiting for its closing firing when the
    // driver moves on for the second selection.
    bench.stop();

    QvSkinSelection last(soakSkins.back(), setup({{"QV_VIZ_SOAK", "2"}}));
    last.startSoakIfRequested();
    driver.advance(2.0);
    EXPECT_EQ(last.skin.get(), soakSkins[1]);
}

// One second holds four steps of 0.25. The unreadable and the zero interval both mean 1.0 and give
// one step, and 1e-9 is raised to 0.05 and gives 20. With 100 switches requested, the count cannot
// run out first.
TEST_F(SkinSoakTest, TheIntervalSetsTheRate) {
    struct Case {
        const char* interval;
        std::size_t switchesInASecond;
    };
    for (const Case& c : {Case{"0.25", 4}, Case{"x", 1}, Case{"0", 1}, Case{"1e-9", 20}}) {
        QvSkinSelection selection(S::cloud,
                                  setup({{"QV_VIZ_SOAK", "100"}, {"QV_VIZ_SOAK_INTERVAL", c.interval}}));
        std::size_t switches = 0;
        auto sub = selection.skin.subscribe([&switches](const S&) { ++switches; }, {.dropFirst = 1});
        selection.startSoakIfRequested();
        driver.advance(1.0);
        EXPECT_EQ(switches, c.switchesInASecond) << c.interval;
        selection.stop();
    }
}

// Starting a soak sets the shared flag, and neither the end of the soak nor the destruction of the
// selection clears it. A reopened editor with the same claim therefore does not soak again.
TEST_F(SkinSoakTest, OneSoakPerClaimEvenAcrossSelections) {
    auto claim = std::make_shared<bool>(false);
    {
        QvSkinSelection first(S::cloud, setup({{"QV_VIZ_SOAK", "2"}}, claim));
        first.startSoakIfRequested();
        first.startSoakIfRequested(); // no second timer
        EXPECT_TRUE(*claim);
        driver.advance(1.0);
        // One step after one second; a second timer from the repeated start would have moved on to
        // position 2.
        EXPECT_EQ(first.skin.get(), soakSkins[1]);
    } // the editor closes mid-soak: its timer goes with it
    // Time passes after the selection is destroyed, so a timer left behind would fire here.
    driver.advance(5.0);
    QvSkinSelection reopened(S::cloud, setup({{"QV_VIZ_SOAK", "2"}}, claim));
    reopened.startSoakIfRequested();
    EXPECT_FALSE(reopened.hasTimer());
}

// Two conditions guard the preference: the skin must differ from the current one, and no script
// may be in control. A scripted change still shows on screen, while the last choice made without a
// script, koiPond, stays stored.
TEST_F(SkinSoakTest, ChangesAreKeptOnlyWhenRealAndUnscripted) {
    QvSkinSelection selection(S::cloud, setup({}));
    selection.skin.set(S::cloud);
    EXPECT_FALSE(prefs->contains(QvSkinSelection::kSkinKey)) << "an unchanged skin writes nothing";
    selection.skin.set(S::koiPond);
    EXPECT_EQ(prefs->string(QvSkinSelection::kSkinKey), "koiPond");

    scripted = true;
    selection.skin.set(S::ink);
    EXPECT_EQ(selection.skin.get(), S::ink) << "the hero still changes";
    EXPECT_EQ(prefs->string(QvSkinSelection::kSkinKey), "koiPond");
}

// Stopping takes effect between firings and leaves the skin where the soak had brought it, at
// position 1, with no return to the starting skin.
TEST_F(SkinSoakTest, StopEndsASoakAtOnce) {
    QvSkinSelection selection(S::cloud, setup({{"QV_VIZ_SOAK", "5"}}));
    selection.startSoakIfRequested();
    driver.advance(1.0);
    selection.stop();
    EXPECT_FALSE(selection.isSoaking());
    driver.advance(3.0);
    EXPECT_EQ(selection.skin.get(), soakSkins[1]);
}

// The stored skin is used if the host lists it, and the environment overrides it. signalBench is
// valid here although the soak leaves it out, because the check is against the host's full list.
TEST_F(SkinSoakTest, StartingSkinComesFromTheEditorSuite) {
    const auto host = QvVizHostSkins::selectableSkins();
    prefs->set(QvSkinSelection::kSkinKey, "signalBench");
    EXPECT_EQ(QvSkinSelection::startingSkin({}, prefs.get(), host), S::signalBench);
    EXPECT_EQ(QvSkinSelection::startingSkin({{"QV_VIZ_SKIN", "frost"}}, prefs.get(), host), S::frost);
    prefs->set(QvSkinSelection::kSkinKey, "veilChoir"); // a skin the host does not show
    EXPECT_EQ(QvSkinSelection::startingSkin({}, prefs.get(), host), S::cloud);
    // The suite is passed as a pointer and may be null, which counts as nothing stored.
    EXPECT_EQ(QvSkinSelection::startingSkin({}, nullptr, host), S::cloud);
}
