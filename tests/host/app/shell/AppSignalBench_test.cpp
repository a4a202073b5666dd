// The Signal Bench in the real `mirelume` program, offscreen, chosen by the environment: with
// QV_BENCH_DIAG=1 its standard output carries one QVBENCHDIAG line about once a second, full
// exactly when the printed size is at least 900 x 560 and listing that layout's regions; with the
// text cache switched off no line counts a hit or miss; without the switch (or with "true") there
// is no line.
#include "AppProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

std::vector<std::string> benchLines(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        if (line.find("QVBENCHDIAG") != std::string::npos) lines.push_back(line);
    return lines;
}

std::string regionPattern(const std::vector<const char*>& names) {
    std::string s;
    for (const char* n : names) s += std::string(" r_") + n + "_p50=\\d+ r_" + n + "_p99=\\d+";
    return s;
}

struct SwitchCase {
    std::vector<std::pair<std::string, std::string>> environment;
    bool lines;
    bool cacheOff;
};

class AppSignalBench : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(AppSignalBench, TheReportLinesFollowTheSwitches) {
    const SwitchCase& run = GetParam();
    app_testing::AppProcess app;
    app.environment = run.environment;
    app.environment.emplace_back("QV_VIZ_SKIN", "signalBench");
    app.start({"--no-io"});
    // Three seconds of frames; a line-carrying run may take longer to start on a loaded machine.
    const auto earliest = std::chrono::steady_clock::now() + 3s;
    const auto deadline = app_testing::AppProcess::deadlineAfter(60s);
    while (!app.finished()) {
        const auto now = std::chrono::steady_clock::now();
        if (now > deadline || (now > earliest && (!run.lines || benchLines(app.output()).size() >= 2))) break;
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_FALSE(app.finished()) << "the program keeps running: " << app.errors();
    ::kill(app.pid(), SIGTERM);
    app.wait(20s);
    const std::vector<std::string> lines = benchLines(app.output());
    if (!run.lines) {
        EXPECT_TRUE(lines.empty()) << lines.front();
        return;
    }
    ASSERT_GE(lines.size(), 2u) << app.output();
    const std::string head =
        "QVBENCHDIAG t=\\d+\\.\\d\\ds mode=(full|compact) size=(\\d+)x(\\d+) frames=\\d+ tick_p50_us=\\d+ "
        "tick_p99_us=\\d+ draw_p50_us=\\d+ draw_p99_us=\\d+ total_p99_us=\\d+ chrome_renders=\\d+ "
        "txt_hits=(\\d+) "
        "txt_misses=(\\d+)";
    const std::regex full(head + regionPattern({"header", "chain", "mod", "particles", "notes", "spectrum",
                                                "gonio", "system", "tooltip"}));
    const std::regex compact(head + regionPattern({"chain", "timeline", "mod", "right", "spectrum", "gonio",
                                                   "footer", "tooltip"}));
    for (const std::string& line : lines) {
        std::smatch m;
        const bool isFull = std::regex_match(line, m, full);
        ASSERT_TRUE(isFull || std::regex_match(line, m, compact)) << line;
        EXPECT_EQ(m[1] == "full", isFull) << line;
        const bool big = std::stoi(m[2]) >= 900 && std::stoi(m[3]) >= 560;
        EXPECT_EQ(isFull, big) << line;
        if (run.cacheOff) {
            EXPECT_EQ(m[4], "0") << line;
            EXPECT_EQ(m[5], "0") << line;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Switches, AppSignalBench,
    ::testing::Values(SwitchCase{{{"QV_BENCH_DIAG", "1"}}, true, false},
                      SwitchCase{{{"QV_BENCH_DIAG", "1"}, {"QV_BENCH_TEXT_CACHE", "0"}}, true, true},
                      SwitchCase{{}, false, false}, SwitchCase{{{"QV_BENCH_DIAG", "true"}}, false, false}));

} // namespace
