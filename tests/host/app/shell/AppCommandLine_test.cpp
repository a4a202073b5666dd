/*
 * Passes argument lists to ParseCommandLine in-process and compares the returned screenshot path
 * and no-IO flag: first a table of ordinary lists, then one list with null pointers in it.
 */
#include "AppCommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct CommandLineCase {
    std::vector<const char*> args; // after the program name
    std::string screenshotPath;
    bool noIO;
};

TEST(AppCommandLine, ReadsEveryArgumentInOrder) {
    const CommandLineCase cases[] = {
        {{}, "", false},
        {{"--screenshot", "a.png"}, "a.png", false},
        {{"--no-io"}, "", true},
        {{"--no-io", "--screenshot"}, "", true},         // a trailing --screenshot is ignored
        {{"--screenshot", "--no-io"}, "--no-io", false}, // the next argument is the path, whatever it is
        {{"-x", "--screenshot", "b.png", "-y"}, "b.png", false}, // unknown arguments are ignored
        {{"--screenshot", "a.png", "--screenshot", "c.png"}, "c.png", false},
        {{"--screenshot", "a.png", "--no-io"}, "a.png", true},
    };
    for (const CommandLineCase& c : cases) {
        // The program name takes index 0 as in main, so even the empty case passes a count of 1.
        std::vector<const char*> argv{"mirelume"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const auto line = mirelume::app::ParseCommandLine(static_cast<int>(argv.size()), argv.data());
        std::string joined;
        // The arguments are joined only to label a failure, since the loop would not otherwise
        // show which case broke.
        for (const char* a : c.args) joined += std::string(a) + " ";
        EXPECT_EQ(line.screenshotPath, c.screenshotPath) << joined;
        EXPECT_EQ(line.noIO, c.noIO) << joined;
    }
}

TEST(AppCommandLine, ToleratesNullArguments) {
    // The null at index 3 stands where the path would be, so --screenshot ends up with no path.
    const char* argv[] = {"mirelume", nullptr, "--screenshot", nullptr};
    const auto line = mirelume::app::ParseCommandLine(4, argv);
    EXPECT_TRUE(line.screenshotPath.empty());
    EXPECT_FALSE(line.noIO);
}

} // namespace
