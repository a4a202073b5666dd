#pragma once
// What the router tests share: a host parameter store whose closures record every begin, send and
// end (and whether the index was active at that moment), the trace switched on for the test, and
// standard output captured as lines.
#include "model/QvParamStore.h"
#include "model/QvRouteLog.h"

#include <gtest/gtest.h>

#include <charconv>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace MirelumeTest {

struct RecordingStore {
    MirelumeApp::QvParamStore store;
    std::vector<std::string> events;                 // "begin(12)", "send(12, 0.5)", "end(12)"
    std::vector<double> sent;                        // the normalised values, in order
    std::vector<bool> activeDuringSend;              // the index was inside its bracket when sent
    std::vector<std::pair<int, double>> hostChanges; // what reached the hook

    RecordingStore() {
        store.setBeginToHost([this](int i) { events.push_back("begin(" + std::to_string(i) + ")"); });
        store.setSendToHost([this](int i, double v) {
            char text[32];
            const auto r = std::to_chars(text, text + sizeof text, v);
            events.push_back("send(" + std::to_string(i) + ", " + std::string(text, r.ptr) + ")");
            sent.push_back(v);
            activeDuringSend.push_back(store.isActive(i));
        });
        store.setEndToHost([this](int i) { events.push_back("end(" + std::to_string(i) + ")"); });
        store.setHostChangeHook([this](int i, double v) { hostChanges.emplace_back(i, v); });
    }
};

// Switches the trace on for the lifetime of the object.
struct RouteLogOn {
    explicit RouteLogOn(bool on = true) { MirelumeApp::QvRouteLog::setEnabledForTesting(on); }
    ~RouteLogOn() { MirelumeApp::QvRouteLog::setEnabledForTesting(false); }
};

// Standard output written by body, as lines (each must end in a newline).
inline std::vector<std::string> printedLines(const std::function<void()>& body) {
    ::testing::internal::CaptureStdout();
    body();
    const std::string out = ::testing::internal::GetCapturedStdout();
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t nl = out.find('\n'); nl != std::string::npos; nl = out.find('\n', start)) {
        lines.push_back(out.substr(start, nl - start));
        start = nl + 1;
    }
    if (start != out.size()) lines.push_back("<unterminated>" + out.substr(start));
    return lines;
}

} // namespace MirelumeTest
