// The trace switch as a process sees it: QV_D4_ROUTE_LOG is read from the environment, and only
// the exact value "1" switches the trace on. Each value runs this program again with that
// environment and one small test that reports the switch.
#include "model/QvRouteLog.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

// Run on its own by the test below; in a full run it only prints the switch.
TEST(QvRouteLogChild, ReportsTheSwitch) {
    std::printf("TRACE=%s\n", MirelumeApp::QvRouteLog::enabled() ? "on" : "off");
}

std::string childReport(const std::string& environment) {
    const std::string command = environment + " /proc/" + std::to_string(::getpid()) +
                                "/exe --gtest_filter=QvRouteLogChild.ReportsTheSwitch 2>&1";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
        ::pclose(pipe);
    }
    for (const char* word : {"TRACE=on", "TRACE=off"})
        if (out.find(word) != std::string::npos) return word;
    return "no report: " + out;
}

TEST(QvRouteLogSwitch, ReadFromTheEnvironmentAndOnlyForExactlyOne) {
    const std::vector<std::pair<std::string, const char*>> cases{
        {"env QV_D4_ROUTE_LOG=1", "TRACE=on"},   {"env QV_D4_ROUTE_LOG=true", "TRACE=off"},
        {"env QV_D4_ROUTE_LOG=01", "TRACE=off"}, {"env 'QV_D4_ROUTE_LOG=1 '", "TRACE=off"},
        {"env QV_D4_ROUTE_LOG=", "TRACE=off"},   {"env -u QV_D4_ROUTE_LOG", "TRACE=off"},
    };
    for (const auto& [environment, expected] : cases)
        EXPECT_EQ(childReport(environment), expected) << environment;
}

} // namespace
