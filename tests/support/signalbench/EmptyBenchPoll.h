#pragma once
// A bench poll with no engine, plug-in or telemetry behind it: every reading absent, the state the
// bench's hit tests and tooltips must cope with before anything is playing.
#include <cstdint>
#include <memory>

#include "signalbench/model/QvBenchPoll.h"
#include "signalbench/model/QvBenchTipKey.h"

namespace signalbench_test {

inline constexpr std::int32_t kAbsent = MirelumeApp::QvBenchTipKey::kAbsent;

inline std::unique_ptr<MirelumeApp::QvBenchPoll> makePoll() {
    return std::make_unique<MirelumeApp::QvBenchPoll>(
        nullptr, nullptr, nullptr, MirelumeApp::QvBenchModSource{}, MirelumeApp::QvBenchPluginSource{},
        MirelumeApp::QvBenchTelemetrySource{});
}

} // namespace signalbench_test
