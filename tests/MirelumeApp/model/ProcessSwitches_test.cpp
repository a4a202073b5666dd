// The process's own environment reaches the switches: run by the `editor_model_process_switches`
// test with QV_VIZ_SOAK=3, QV_VIZ_SOAK_INTERVAL=0.25, QV_UI_SCRIPT="", QV_VIZ_DIAG=true and
// QV_D4_ROUTE_LOG=1; skipped in the ordinary run, whose environment sets none of them.
#include <gtest/gtest.h>

#include "model/QvChromeController.h"
#include "model/QvSkinSelection.h"
#include "model/QvUIScriptRunner.h"
#include "model/QvVizDiagnostics.h"

#include <foundation/MainQueue.h>

#include <cstdlib>
#include <vector>

using namespace MirelumeApp;
using S = OrvaneKit::VisualizerSkinID;

// Checks the readers of the process environment against one fixed set of variables, in a separate
// process, and skips itself when the marker variable is absent. The static readers come first,
// since the objects built later depend on the same switches. A soak run is then driven by the
// manual clock, and the preference suite shared by all three objects shows that a present UI
// script, even an empty one, keeps skin and window changes out of storage. The soak claim belongs
// to the process, so the order of the two selections matters.
TEST(ProcessSwitches, TheEditorReadsTheProcessEnvironment) {
    if (!std::getenv("QV_TEST_PROCESS_SWITCHES")) GTEST_SKIP() << "needs the switches' own environment";
    foundation::ManualDriver driver;
    auto prefs = foundation::PreferenceSuite::inMemory("process-switches");

    EXPECT_EQ(QvSkinSelection::soakSwitches(), 3);
    EXPECT_DOUBLE_EQ(QvSkinSelection::soakInterval(), 0.25);
    EXPECT_EQ(QvSkinSelection::soakSkins().size(), 46u);
    EXPECT_TRUE(QvUIScriptRunner::scripted()) << "present, whatever its value";
    EXPECT_FALSE(QvVizDiagnostics::enabled()) << "\"true\" is not \"1\"";
    EXPECT_TRUE(QvRouteTrace::process().enabled());

    QvSkinSelection selection(S::cloud, QvSkinSelection::Setup{prefs});
    selection.startSoakIfRequested();
    driver.advance(1.0);
    // Three switches 0.25 s apart fit into 0.75 s, so one second leaves room to spare; the skin
    // must rest on entry 3 of the list.
    EXPECT_EQ(selection.skin.get(), QvSkinSelection::soakSkins()[3]);
    EXPECT_TRUE(QvSkinSelection::soakClaimed());
    selection.stop();
    selection.skin.set(S::frost);
    EXPECT_FALSE(prefs->contains(QvSkinSelection::kSkinKey)) << "a UI script is running";

    QvChromeController chrome(false, QvChromeController::Setup{prefs});
    chrome.setHeroMaximized(true);
    EXPECT_FALSE(prefs->contains(QvChromeController::kMaximizedKey));

    QvSkinSelection reopened(S::cloud, QvSkinSelection::Setup{prefs});
    // stop() on the first selection does not give the claim back, so this one gets no timer.
    reopened.startSoakIfRequested();
    EXPECT_FALSE(reopened.hasTimer()) << "one soak per process";
}
