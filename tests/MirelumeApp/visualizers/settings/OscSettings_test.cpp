// The oscilloscope's preferences against real standard-preferences files in this program's own
// configuration folder: read once per process on the first frame, each value a JSON number
// clamped to 0 … 1, anything else the default.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <foundation/PreferenceSuite.h>

#include "visualizers/OscSettings.h"
#include "visualizers/OscilloscopePlanner.h"

using namespace MirelumeApp;

namespace {

// Truncating lets a second call replace the earlier text whole. The temporary stream closes at the
// end of its statement, so the text is on disk before the caller goes on to read it.
void writeFile(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::trunc) << text;
}

} // namespace

// The one test that touches the process-wide pair: nothing else in this program reads it.
TEST(OscSettings, TheStandardPreferencesAreReadOnceOnTheFirstFrame) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    ASSERT_NE(config, nullptr);
    const auto file = std::filesystem::path(config) / "Mirelume" / "com.Brackwell.app.Mirelume.json";
    // Written before the first plan(), since the first frame fixes the pair. Level 1 and speed 0
    // both differ from the 0.5 defaults, so a file that went unread would not pass for one that
    // was read.
    writeFile(file, R"({"viz.osc.level": 1, "viz.osc.speed": 0})");

    OscilloscopePlanner planner;
    VizFrameInput frame;
    frame.drawableSize = {1280, 760};
    frame.scope.assign(320, VizFloatPair{0.1f, 0.1f});
    planner.plan(frame);
    EXPECT_FLOAT_EQ(planner.gain(), 10.0f);
    EXPECT_EQ(planner.span(), 320);
    EXPECT_EQ(foundation::PreferenceSuite::standard()->file(), file) << "the file the program reads";

    // Both values are swapped and the suite reloaded, so a pair that is still {1, 0} must come
    // from what the first frame kept, not from the file.
    writeFile(file, R"({"viz.osc.level": 0, "viz.osc.speed": 1})");
    foundation::PreferenceSuite::standard()->reload();
    EXPECT_EQ(OscSettings::refreshed(), (OscSettings::Levels{1.0f, 0.0f}));
    OscilloscopePlanner later;
    later.plan(frame);
    EXPECT_FLOAT_EQ(later.gain(), 10.0f) << "a later oscilloscope keeps the pair of the first frame";
    EXPECT_EQ(later.span(), 320);
}

TEST(OscSettings, EachValueIsANumberWithinZeroToOneOrTheDefault) {
    const auto folder = std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "cases";
    struct Case {
        const char* json;
        OscSettings::Levels levels;
    };
    // An out-of-range number goes to the nearer bound, 7 to 1 and -3 to 0, while a string or a
    // boolean counts as no number and gives 0.5; true is not taken as 1.
    const Case cases[] = {
        {R"({})", {0.5f, 0.5f}},
        {R"({"viz.osc.level": 0, "viz.osc.speed": 0})", {0.0f, 0.0f}},
        {R"({"viz.osc.level": "x", "viz.osc.speed": true})", {0.5f, 0.5f}},
        {R"({"viz.osc.level": 7, "viz.osc.speed": -3})", {1.0f, 0.0f}},
        {R"({"viz.osc.level": 0.25, "viz.osc.speed": 0.75})", {0.25f, 0.75f}},
        {R"(not json)", {0.5f, 0.5f}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // A new file for each case, so no suite can pick up an earlier case's values.
        const auto file = folder / ("case" + std::to_string(n++) + ".json");
        writeFile(file, c.json);
        const auto suite = foundation::PreferenceSuite::openFile(file);
        // This holds for the malformed text too: the file must still open as a suite, from which
        // read() then gives the defaults.
        ASSERT_TRUE(suite);
        EXPECT_EQ(OscSettings::read(*suite), c.levels);
    }
}
